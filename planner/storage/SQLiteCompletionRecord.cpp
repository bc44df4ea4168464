/*
 * Stores and removes single rows of the completions table by binding a record's stamp, task ID and
 * time, in the same order, to both statements; no row number is kept, so a removal finds its row
 * by those three values.
 */
#include "storage/SQLiteCompletionRecord.h"

#include "storage/SQLiteContext.h"
#include "storage/SQLiteValues.h"

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

constexpr char kInsert[] =
    "INSERT INTO completions (modStamp, wishID, completionTime) VALUES (?, ?, ?)";
// The inner SELECT picks one rowid because DELETE takes a LIMIT of its own only where SQLite was
// built with that option. Where no row matches, nothing is deleted.
constexpr char kDelete[] =
    "DELETE FROM completions WHERE rowid IN (SELECT rowid FROM completions WHERE (modStamp = ?) "
    "AND (wishID = ?) AND (completionTime = ?) LIMIT 1)";

} // namespace

SQLiteCompletionRecord::SQLiteCompletionRecord(SQLiteContext& context, std::uint32_t stamp,
                                               WishID wish, Time time)
    : CompletionRecord(context, stamp, wish, time)
    , mContext(context) {}

SQLiteCompletionRecord::~SQLiteCompletionRecord() = default;

void SQLiteCompletionRecord::InsertIntoDatabase() {
    PreparedStatement statement(mContext.GetDatabase(), kInsert);
    BindU32(*statement, 1, GetStamp());
    BindID(*statement, 2, GetWishID());
    BindTime(*statement, 3, GetTime());
    statement->Step();
}

void SQLiteCompletionRecord::DeleteFromDatabase() {
    PreparedStatement statement(mContext.GetDatabase(), kDelete);
    BindU32(*statement, 1, GetStamp());
    BindID(*statement, 2, GetWishID());
    BindTime(*statement, 3, GetTime());
    statement->Step();
}
