// The sync-partner record of the in-memory data set.
#pragma once

#include "Engine/SyncInfoRecord.h"

class DesktopContext;
class DesktopSyncDatabase;

class DesktopSyncInfoRecord : public SyncInfoRecord {
public:
    DesktopSyncInfoRecord(DesktopContext& context, DataInputStream& stream);
    ~DesktopSyncInfoRecord() override;

    DesktopContext& GetContext() const;
    DesktopSyncDatabase& GetDatabase() const;
};
