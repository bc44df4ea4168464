/*
 * Holds one sync partner's description, stamps and last sync time in memory, in step with a row of
 * the sync table. Loading and inserting move the whole record between the two; after that a setter
 * runs a one-column UPDATE keyed by the partner's ID, and only when it succeeds does the base
 * class take the new value. While mRowRemoved is set the UPDATE is skipped and memory alone
 * changes; a successful load or insert clears the flag. The record enters the context's cache when
 * it is built, and has to leave and re-enter it when its ID changes.
 */
#include "storage/SQLiteSyncInfoRecord.h"

#include "Platform/DebugBlock.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteValues.h"

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

constexpr char kSelect[] = "SELECT remoteDescription, localStamp, remoteStamp, lastSyncTime FROM "
                           "sync WHERE remoteContextID = ?";
constexpr char kInsert[] = "INSERT INTO sync (remoteContextID, remoteDescription, localStamp, "
                           "remoteStamp, lastSyncTime) VALUES (?, ?, ?, ?, ?)";
constexpr char kUpdateDescription[] =
    "UPDATE sync SET remoteDescription = ? WHERE remoteContextID = ?";
constexpr char kUpdateLocalStamp[] = "UPDATE sync SET localStamp = ? WHERE remoteContextID = ?";
constexpr char kUpdateRemoteStamp[] = "UPDATE sync SET remoteStamp = ? WHERE remoteContextID = ?";
constexpr char kUpdateLastSyncTime[] = "UPDATE sync SET lastSyncTime = ? WHERE remoteContextID = ?";
// Parameter 1 is the new ID and parameter 2 the old one, which memory still holds when Update
// binds it.
constexpr char kUpdateRemoteContextID[] =
    "UPDATE sync SET remoteContextID = ? WHERE remoteContextID = ?";

} // namespace

SQLiteSyncInfoRecord::SQLiteSyncInfoRecord(SQLiteContext& context, ContextID remote)
    : SyncInfoRecord(context, remote) {
    context.AddToCache(this);
}

SQLiteSyncInfoRecord::~SQLiteSyncInfoRecord() {
    GetContext().RemoveFromCache(this);
}

SQLiteContext& SQLiteSyncInfoRecord::GetContext() const {
    return static_cast<SQLiteContext&>(SyncInfoRecord::GetContext());
}

template <typename Bind>
void SQLiteSyncInfoRecord::Update(const char* sql, Bind bind) {
    // Without a row the UPDATE would change nothing and RequireOneChange would throw; returning
    // here lets the setter go on to store the value in memory.
    if (mRowRemoved) {
        return;
    }
    auto& database = GetContext().GetDatabase();
    PreparedStatement statement(database, sql);
    bind(*statement);
    BindID(*statement, 2, GetRemoteContextID());
    statement->Step();
    RequireOneChange(database);
}

bool SQLiteSyncInfoRecord::LoadFromDatabase() {
    DebugBlock block('ipsy', "LoadFromDatabase");
    PreparedStatement statement(GetContext().GetDatabase(), kSelect);
    BindID(*statement, 1, GetRemoteContextID());
    if (!statement->Step()) {
        DebugBlock::Print("record not found");
        return false;
    }
    sqlite3_stmt* row = statement.GetHandle();
    const MacFramework::String description = ReadText(row, 0);
    DebugBlock::Print(description.to_utf8().c_str());
    // The base class is named because a plain call would reach the overrides below, which would
    // write the values just read back to the row.
    SyncInfoRecord::StoreRemoteDescription(description);
    SyncInfoRecord::StoreLocalStamp(ReadU32(row, 1));
    SyncInfoRecord::StoreRemoteStamp(ReadU32(row, 2));
    SyncInfoRecord::StoreLastSyncTime(ReadTime(row, 3));
    mRowRemoved = false;
    return true;
}

void SQLiteSyncInfoRecord::InsertIntoDatabase() {
    DebugBlock block('ipsy', "InsertIntoDatabase");
    DebugBlock::Print(GetRemoteDescription().to_utf8().c_str());
    PreparedStatement statement(GetContext().GetDatabase(), kInsert);
    BindID(*statement, 1, GetRemoteContextID());
    BindText(*statement, 2, GetRemoteDescription());
    BindU32(*statement, 3, GetLocalStamp());
    BindU32(*statement, 4, GetRemoteStamp());
    BindTime(*statement, 5, GetLastSyncTime());
    statement->Step();
    // Cleared only after the Step, so an insert that throws leaves the flag as it was.
    mRowRemoved = false;
}

void SQLiteSyncInfoRecord::StoreRemoteDescription(const MacFramework::String& description) {
    Update(kUpdateDescription,
           [&](Vantrell::SQLite::Statement& s) { BindText(s, 1, description); });
    SyncInfoRecord::StoreRemoteDescription(description);
}

void SQLiteSyncInfoRecord::StoreLocalStamp(std::uint32_t stamp) {
    Update(kUpdateLocalStamp, [&](Vantrell::SQLite::Statement& s) { BindU32(s, 1, stamp); });
    SyncInfoRecord::StoreLocalStamp(stamp);
}

void SQLiteSyncInfoRecord::StoreRemoteStamp(std::uint32_t stamp) {
    Update(kUpdateRemoteStamp, [&](Vantrell::SQLite::Statement& s) { BindU32(s, 1, stamp); });
    SyncInfoRecord::StoreRemoteStamp(stamp);
}

void SQLiteSyncInfoRecord::StoreLastSyncTime(Time time) {
    Update(kUpdateLastSyncTime, [&](Vantrell::SQLite::Statement& s) { BindTime(s, 1, time); });
    SyncInfoRecord::StoreLastSyncTime(time);
}

void SQLiteSyncInfoRecord::StoreRemoteContextID(ContextID remote) {
    Update(kUpdateRemoteContextID, [&](Vantrell::SQLite::Statement& s) { BindID(s, 1, remote); });
    // The cache entry goes while the record still has its old ID and comes back under the new one.
    // An UPDATE that throws reaches none of these steps.
    GetContext().RemoveFromCache(this);
    SyncInfoRecord::StoreRemoteContextID(remote);
    GetContext().AddToCache(this);
}
