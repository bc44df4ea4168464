/*
 * Builds sync partners read from a stream as desktop records, each given this database's context.
 */
#include "storage/DesktopSyncDatabase.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopSyncInfoRecord.h"

DesktopSyncDatabase::DesktopSyncDatabase(DesktopContext& context)
    : SyncDatabase(context) {}

DesktopSyncDatabase::~DesktopSyncDatabase() = default;

DesktopContext& DesktopSyncDatabase::GetContext() const {
    // The unchecked cast holds because the constructor accepts nothing but a DesktopContext.
    return static_cast<DesktopContext&>(SyncDatabase::GetContext());
}

RefcountedReference<SyncInfoRecord>
DesktopSyncDatabase::NewSyncInfoRecord(DataInputStream& stream) {
    return new DesktopSyncInfoRecord(GetContext(), stream);
}
