#include "storage/DesktopWishRecord.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopWishDatabase.h"

DesktopWishRecord::DesktopWishRecord(DesktopContext& context, WishID id)
    : WishRecord(context, id, 0) {}

DesktopWishRecord::DesktopWishRecord(DesktopContext& context, DataInputStream& stream)
    : WishRecord(context, stream) {}

DesktopWishRecord::~DesktopWishRecord() = default;

DesktopContext& DesktopWishRecord::GetContext() const {
    return static_cast<DesktopContext&>(WishRecord::GetContext());
}

DesktopWishDatabase& DesktopWishRecord::GetDatabase() const {
    return GetContext().GetWishDB();
}

void DesktopWishRecord::Destroy() {
    const RecordExistence existence = GetRecordExistence();
    if (existence != kRecordAnnotation && existence != kRecordDestroyed) {
        GetContext().DestroyCompletionsOfWish(GetWishID());
    }
    WishRecord::Destroy();
}
