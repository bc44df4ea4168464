// The client of the priority computation that builds the To Do list: every
// task reported with a priority, highest first, stored into a PriorityList.
#pragma once

#include "Engine/Prioritizer.h"
#include "Engine/RecordTypes.h"
#include "Engine/Time.h"

#include <cstddef>
#include <utility>
#include <vector>

class Context;
class PriorityList;

class PrioritizerBase : public Prioritizer::Client {
public:
    struct PriorityPair {
        double mPriority;
        // 0 when the task has no window.
        Time mWindowStart;
    };

    // The order of the list: the higher priority first; on equal priorities
    // the earlier window start, a task without a window last. A priority
    // that is not a number (imported data) comes after every number, and
    // such keys are equivalent among themselves, so the order stays a strict
    // weak order. Equivalent keys keep their report order.
    struct Prioritize {
        bool operator()(const PriorityPair& a, const PriorityPair& b) const;
    };

    // The results in report order; StoreResults puts them in list order.
    struct Result {
        PriorityPair mKey;
        WishID mWish;
    };
    using Results = std::vector<Result>;

    // Yields (priority, task) pairs from the results.
    class IteratorAdapter {
    public:
        explicit IteratorAdapter(Results::const_iterator it)
            : mIterator(it) {}
        std::pair<double, WishID> operator*() const {
            return {mIterator->mKey.mPriority, mIterator->mWish};
        }
        IteratorAdapter& operator++() {
            ++mIterator;
            return *this;
        }
        friend bool operator==(const IteratorAdapter& a, const IteratorAdapter& b) {
            return a.mIterator == b.mIterator;
        }

    private:
        Results::const_iterator mIterator;
    };

    explicit PrioritizerBase(Context& context);

    void WillReport(std::size_t tasks) override;
    void SetWishIsParent(Wish) override {}
    void SetWishIsHidden(Wish, double) override {}
    void SetWishPriority(Wish wish, double priority, Time windowStart, Time windowEnd) override;

    void StoreResults(PriorityList& list, Time time) const;
    bool CanSkipWishes() const { return true; }

private:
    Context& mContext;
    Results mResults;
};
