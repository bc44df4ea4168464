// The task database of the in-memory data set; its records are
// DesktopWishRecords.
#pragma once

#include "Engine/WishDatabase.h"

class DesktopContext;

class DesktopWishDatabase : public WishDatabase {
public:
    explicit DesktopWishDatabase(DesktopContext& context);
    ~DesktopWishDatabase() override;

    DesktopContext& GetContext() const;

protected:
    Wish NewWishRecord(WishID id) override;
    Wish NewWishRecord(DataInputStream& stream) override;
};
