/*
 * Places task records in their database's slabs and removes a task's completions along with it.
 * New passes the slabs to the class's own operator new, and both forms of delete return the slot.
 */
#include "storage/DesktopWishRecord.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopWishDatabase.h"

#include "Engine/RecordSlabs.h"

// The context's task database must already exist, as its slabs are fetched before the constructor
// runs.
Wish DesktopWishRecord::New(DesktopContext& context, WishID id) {
    return new (context.GetWishDB().GetSlabs()) DesktopWishRecord(context, id);
}

Wish DesktopWishRecord::New(DesktopContext& context, DataInputStream& stream) {
    return new (context.GetWishDB().GetSlabs()) DesktopWishRecord(context, stream);
}

void* DesktopWishRecord::operator new(std::size_t size, RecordSlabs& slabs) {
    return slabs.Allocate(size);
}

void DesktopWishRecord::operator delete(void* slot, RecordSlabs&) noexcept {
    RecordSlabs::Free(slot);
}

// An ordinary delete has no slabs to name, so Free works from the slot alone.
void DesktopWishRecord::operator delete(void* slot) noexcept {
    RecordSlabs::Free(slot);
}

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
    // Read before the base call, which may change it. A record already destroyed is passed over
    // like an annotation, so a repeated call leaves completions under that ID alone.
    const RecordExistence existence = GetRecordExistence();
    if (existence != kRecordAnnotation && existence != kRecordDestroyed) {
        GetContext().DestroyCompletionsOfWish(GetWishID());
    }
    WishRecord::Destroy();
}
