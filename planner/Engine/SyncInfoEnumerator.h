// Walks the sync-partner records of a data set.
#pragma once

class SyncInfoRecord;

class SyncInfoEnumerator {
public:
    virtual ~SyncInfoEnumerator() = default;

    virtual bool IsValid() const = 0;
    virtual void Next() = 0;
    // The current record, without an added reference.
    virtual SyncInfoRecord* GetSyncInfo() const = 0;
};
