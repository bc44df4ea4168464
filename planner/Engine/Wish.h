// The handle through which every layer passes tasks around.
#pragma once

#include "Engine/RecordTypes.h"

class WishRecord;

// Handles of tasks are used where WishRecord is only declared.
void RefcountedAddReference(WishRecord* record);
void RefcountedRemoveReference(WishRecord* record);

#include "Engine/RefcountedReference.h"

class Wish : public RefcountedReference<WishRecord> {
public:
    using RefcountedReference<WishRecord>::RefcountedReference;
    using RefcountedReference<WishRecord>::operator=;
    Wish() = default;

    // 0 for an empty handle.
    WishID GetWishID() const;

    // Steps to the next or previous task in outline order; empty past either
    // end, and an empty handle stays empty.
    Wish& operator++();
    Wish operator++(int);
    Wish& operator--();
    Wish operator--(int);
};
