// The task database of the in-memory data set; its records are
// DesktopWishRecords.
#pragma once

#include "Engine/WishDatabase.h"

class DesktopContext;
class RecordSlabs;

class DesktopWishDatabase : public WishDatabase {
public:
    explicit DesktopWishDatabase(DesktopContext& context);
    // Abandons the slabs; they go with the last record, which is usually
    // when the index lets go of its records just after.
    ~DesktopWishDatabase() override;

    DesktopContext& GetContext() const;
    // Where the database's records live.
    RecordSlabs& GetSlabs() const { return *mSlabs; }

protected:
    Wish NewWishRecord(WishID id) override;
    Wish NewWishRecord(DataInputStream& stream) override;
    void ReserveRecords(std::size_t count) override;

private:
    RecordSlabs* mSlabs;
};
