// One completion of a task in a SQLite data set: a row of the completions
// table, identified by its three values.
#pragma once

#include "Engine/CompletionRecord.h"

class SQLiteContext;

class SQLiteCompletionRecord : public CompletionRecord {
public:
    SQLiteCompletionRecord(SQLiteContext& context, std::uint32_t stamp, WishID wish, Time time);
    ~SQLiteCompletionRecord() override;

    void InsertIntoDatabase();
    // Removes one row equal to the record: two equal completions are two
    // rows, and detaching one leaves the other.
    void DeleteFromDatabase();

private:
    SQLiteContext& mContext;
};
