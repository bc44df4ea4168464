/*
 * Ties a sync partner read from a stream to its desktop context, through which the database is
 * looked up at each call instead of being stored.
 */
#include "storage/DesktopSyncInfoRecord.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopSyncDatabase.h"

DesktopSyncInfoRecord::DesktopSyncInfoRecord(DesktopContext& context, DataInputStream& stream)
    : SyncInfoRecord(context, stream) {}

DesktopSyncInfoRecord::~DesktopSyncInfoRecord() = default;

DesktopContext& DesktopSyncInfoRecord::GetContext() const {
    return static_cast<DesktopContext&>(SyncInfoRecord::GetContext());
}

DesktopSyncDatabase& DesktopSyncInfoRecord::GetDatabase() const {
    return GetContext().GetSyncDB();
}
