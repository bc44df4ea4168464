// The sync-partner database of the in-memory data set.
#pragma once

#include "Engine/SyncDatabase.h"

// Partners read from a stream become desktop records; the using-declaration keeps the base's other
// overloads from being hidden by the override.
class DesktopContext;

class DesktopSyncDatabase : public SyncDatabase {
public:
    explicit DesktopSyncDatabase(DesktopContext& context);
    ~DesktopSyncDatabase() override;

    DesktopContext& GetContext() const;

protected:
    using SyncDatabase::NewSyncInfoRecord;
    RefcountedReference<SyncInfoRecord> NewSyncInfoRecord(DataInputStream& stream) override;
};
