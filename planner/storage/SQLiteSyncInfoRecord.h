// What a SQLite data set remembers about one sync partner, kept in one row
// of the sync table.
#pragma once

#include "Engine/SyncInfoRecord.h"

class SQLiteContext;

class SQLiteSyncInfoRecord : public SyncInfoRecord {
public:
    SQLiteSyncInfoRecord(SQLiteContext& context, ContextID remote);
    ~SQLiteSyncInfoRecord() override;

    SQLiteContext& GetContext() const;

    bool LoadFromDatabase();
    void InsertIntoDatabase();
    void MarkRowGone() { mRowRemoved = true; }

    void StoreRemoteContextID(ContextID remote) override;
    void StoreRemoteDescription(const MacFramework::String& description) override;
    void StoreLocalStamp(std::uint32_t stamp) override;
    void StoreRemoteStamp(std::uint32_t stamp) override;
    void StoreLastSyncTime(Time time) override;

private:
    template <typename Bind>
    void Update(const char* sql, Bind bind);

    bool mRowRemoved = false;
};
