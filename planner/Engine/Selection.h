// The data set's current selection. So far it holds a selected task; places
// and appointment occurrences join it with their records.
#pragma once

#include "Wish.h"

class Selection {
public:
    Selection() = default;

    bool IsEmpty() const { return !mWish; }
    const Wish& GetWish() const { return mWish; }

    // Makes the selection empty; broadcasts nothing.
    void Deselect();
    void Select(const Wish& wish);

private:
    Wish mWish;
};
