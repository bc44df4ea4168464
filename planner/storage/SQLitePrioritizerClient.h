// Receives the priority computation's result for each task and stores it in
// the task's row, numbering the tasks in the order they are handed over so
// that ties keep that order.
#pragma once

#include "Engine/Prioritizer.h"

#include <cstdint>

class SQLiteContext;

class SQLitePrioritizerClient : public Prioritizer::Client {
public:
    explicit SQLitePrioritizerClient(SQLiteContext& context)
        : mContext(context) {}

    void SetWishIsParent(Wish wish) override;
    void SetWishIsHidden(Wish wish, double priority) override;
    // An unset time sorts after every set one.
    void SetWishPriority(Wish wish, double priority, Time windowStart, Time windowEnd) override;

private:
    SQLiteContext& mContext;
    std::int32_t mOrder = 0;
};
