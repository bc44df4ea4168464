#include "Selection.h"

#include "DebugBlock.h"
#include "WishRecord.h"

void Selection::Deselect() {
    DebugBlock block('Sele', "Selection::Deselect()");
    mWish = Wish();
}

void Selection::Select(const Wish& wish) {
    DebugBlock block('Sele', "Selection::Select(Wish)");
    Deselect();
    mWish = wish;
}
