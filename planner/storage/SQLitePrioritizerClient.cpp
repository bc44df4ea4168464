/*
 * Passes the priority computation's results to the wish records in memory. The three callbacks
 * share one counter, which numbers the wishes from 1 in call order.
 */
#include "storage/SQLitePrioritizerClient.h"

#include "storage/SQLiteWishRecord.h"

namespace {

// The data set writes the changed priorities when the computation ends.
void Computed(const Wish& wish, double priority, Time time, std::int32_t order) {
    static_cast<SQLiteWishRecord*>(wish.Get())->SetPriorityInMemory(priority, time, order);
}

} // namespace

void SQLitePrioritizerClient::SetWishIsParent(Wish wish) {
    Computed(wish, 0.0, Time(), ++mOrder);
}

// The priority handed in is dropped: a hidden wish gets 0.0, as a parent does.
void SQLitePrioritizerClient::SetWishIsHidden(Wish wish, double) {
    Computed(wish, 0.0, Time(), ++mOrder);
}

void SQLitePrioritizerClient::SetWishPriority(Wish wish, double priority, Time windowStart, Time) {
    if (!windowStart.IsSet()) {
        windowStart = Time::DistantFuture();
    }
    Computed(wish, priority, windowStart, ++mOrder);
}
