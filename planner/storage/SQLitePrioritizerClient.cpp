#include "storage/SQLitePrioritizerClient.h"

#include "Engine/WishRecord.h"

void SQLitePrioritizerClient::SetWishIsParent(Wish wish) {
    wish->SetPriority(0.0, Time(), ++mOrder);
}

void SQLitePrioritizerClient::SetWishIsHidden(Wish wish, double) {
    wish->SetPriority(0.0, Time(), ++mOrder);
}

void SQLitePrioritizerClient::SetWishPriority(Wish wish, double priority, Time windowStart, Time) {
    if (!windowStart.IsSet()) {
        windowStart = Time::DistantFuture();
    }
    wish->SetPriority(priority, windowStart, ++mOrder);
}
