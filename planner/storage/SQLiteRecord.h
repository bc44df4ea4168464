// What the SQLite task and place records share over their record base: the
// data set and database they live in, the write of one value to their row,
// and their entry in the data set's record cache.
#pragma once

#include "storage/SQLite.h"
#include "storage/SQLiteValues.h"

#include <cstdint>

class SQLiteContext;
class DataInputStream;

// Base is the engine's record class; GetID names the getter of the row's
// record ID (its other key column is the owning ContextID).
template <typename Base, auto GetID>
class SQLiteRecord : public Base {
public:
    explicit SQLiteRecord(SQLiteContext& context);
    SQLiteRecord(SQLiteContext& context, DataInputStream& stream);
    SQLiteRecord(SQLiteContext& context, std::uint64_t id, std::uint64_t owner);

    SQLiteContext& GetContext() const;
    Vantrell::SQLite::Database& GetDatabase() const;

protected:
    // The order of the two key parameters after the values in a statement's
    // WHERE clause.
    enum class KeyOrder { kContextThenID, kIDThenContext };

    // Binds the values, then the row's key, and steps the statement, which
    // must change exactly this row. Nothing is written while the data set
    // has removed the row on purpose.
    template <typename Bind>
    void Update(const char* sql, int values, KeyOrder order, Bind bind) {
        if (mRowRemoved) {
            return;
        }
        const std::uint64_t id = (this->*GetID)();
        const std::uint64_t owner = this->GetContextID();
        Vantrell::SQLite::PreparedStatement statement(GetDatabase(), sql);
        bind(*statement);
        SQLiteValues::BindID(*statement, values + 1,
                             order == KeyOrder::kContextThenID ? owner : id);
        SQLiteValues::BindID(*statement, values + 2,
                             order == KeyOrder::kContextThenID ? id : owner);
        statement->Step();
        SQLiteValues::RequireOneChange(GetDatabase());
    }

    // Set while the data set has removed the row on purpose.
    bool mRowRemoved = false;
};

// A record's entry in the data set's cache, from the end of the record's
// construction to the start of its bases' destruction: a member of the
// final record class, so the cache is only ever handed a whole record.
template <typename Record>
class SQLiteCacheEntry {
public:
    explicit SQLiteCacheEntry(Record& record);
    ~SQLiteCacheEntry();
    SQLiteCacheEntry(const SQLiteCacheEntry&) = delete;
    SQLiteCacheEntry& operator=(const SQLiteCacheEntry&) = delete;

private:
    Record& mRecord;
};
