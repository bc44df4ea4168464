// The task record of the in-memory data set.
#pragma once

#include "Engine/WishRecord.h"

#include <cstddef>

class DesktopContext;
class DesktopWishDatabase;
class RecordSlabs;

// Records live in the slabs of their data set's task database; they are
// made through New, and the class's own delete gives the slot back.
class DesktopWishRecord final : public WishRecord {
public:
    // A new record in the slabs of the context's task database.
    static Wish New(DesktopContext& context, WishID id);
    static Wish New(DesktopContext& context, DataInputStream& stream);
    ~DesktopWishRecord() override;

    static void* operator new(std::size_t size, RecordSlabs& slabs);
    // Frees the slot of a record whose constructor threw.
    static void operator delete(void* slot, RecordSlabs& slabs) noexcept;
    static void operator delete(void* slot) noexcept;

    DesktopContext& GetContext() const;
    DesktopWishDatabase& GetDatabase() const;

    // Destroys the task's completions first (an annotation has none of its
    // own: the completions under its ID belong to the task it shadows).
    void Destroy() override;

private:
    DesktopWishRecord(DesktopContext& context, WishID id);
    DesktopWishRecord(DesktopContext& context, DataInputStream& stream);
};
