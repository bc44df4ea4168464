// Walks a set of tasks that a data set or database hands out. It holds no
// references of its own, so the index it walks must not change while it is
// in use.
#pragma once

#include "Engine/Wish.h"

class WishEnumerator {
public:
    virtual ~WishEnumerator() = default;

    virtual bool IsValid() const = 0;
    virtual void Next() = 0;
    virtual Wish GetWish() const = 0;
};
