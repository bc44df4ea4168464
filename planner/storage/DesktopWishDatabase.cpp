#include "storage/DesktopWishDatabase.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopWishRecord.h"

DesktopWishDatabase::DesktopWishDatabase(DesktopContext& context)
    : WishDatabase(context) {}

DesktopWishDatabase::~DesktopWishDatabase() = default;

DesktopContext& DesktopWishDatabase::GetContext() const {
    return static_cast<DesktopContext&>(WishDatabase::GetContext());
}

Wish DesktopWishDatabase::NewWishRecord(WishID id) {
    return new DesktopWishRecord(GetContext(), id);
}

Wish DesktopWishDatabase::NewWishRecord(DataInputStream& stream) {
    return new DesktopWishRecord(GetContext(), stream);
}
