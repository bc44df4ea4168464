// The task record of the in-memory data set.
#pragma once

#include "Engine/WishRecord.h"

class DesktopContext;
class DesktopWishDatabase;

class DesktopWishRecord : public WishRecord {
public:
    DesktopWishRecord(DesktopContext& context, WishID id);
    DesktopWishRecord(DesktopContext& context, DataInputStream& stream);
    ~DesktopWishRecord() override;

    DesktopContext& GetContext() const;
    DesktopWishDatabase& GetDatabase() const;

    // Destroys the task's completions first (an annotation has none of its
    // own: the completions under its ID belong to the task it shadows).
    void Destroy() override;
};
