/*
 * Creates task records through DesktopWishRecord::New, which comes back to this database for the
 * slabs that hold them.
 */
#include "storage/DesktopWishDatabase.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopWishRecord.h"

#include "Engine/RecordSlabs.h"

// One slot size fits each record, since DesktopWishRecord is final.
DesktopWishDatabase::DesktopWishDatabase(DesktopContext& context)
    : WishDatabase(context)
    , mSlabs(new RecordSlabs(sizeof(DesktopWishRecord))) {}

DesktopWishDatabase::~DesktopWishDatabase() {
    // The base destructor runs after this body and may still release records, whose slots must
    // outlive it.
    mSlabs->Abandon();
}

DesktopContext& DesktopWishDatabase::GetContext() const {
    return static_cast<DesktopContext&>(WishDatabase::GetContext());
}

Wish DesktopWishDatabase::NewWishRecord(WishID id) {
    return DesktopWishRecord::New(GetContext(), id);
}

Wish DesktopWishDatabase::NewWishRecord(DataInputStream& stream) {
    return DesktopWishRecord::New(GetContext(), stream);
}

void DesktopWishDatabase::ReserveRecords(std::size_t count) {
    WishDatabase::ReserveRecords(count);
    mSlabs->Reserve(count);
}
