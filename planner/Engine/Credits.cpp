#include "Engine/Credits.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/SanityChecker.h"
#include "Engine/TimeStreaming.h"
#include "Platform/DebugBlock.h"

#include <cmath>

Credits::Credits(const Credits& other, Time now, Minutes halfLife)
    : mAmount(other.AsOf(now, halfLife))
    , mStamp(now) {}

double Credits::AsOf(Time now, Minutes halfLife) const {
    DebugBlock block('cred', "Credits::AsOf");
    if (mAmount == 0.0 || !mStamp.IsSet() || mStamp >= now) {
        return mAmount;
    }
    if (halfLife.GetValue() <= 0) {
        return 0.0;
    }
    const std::int64_t elapsed = std::int64_t(now.GetValue()) - mStamp.GetValue();
    if (elapsed / halfLife.GetValue() > 6) {
        DebugBlock::Print("timeDifference / halfLife > 6");
        return 0.0;
    }
    const double x = (double(elapsed) / double(halfLife.GetValue())) * 0.69314718;
    if (x > 4.0) {
        return 0.0;
    }
    return mAmount / std::exp(x);
}

void Credits::SanityCheck(SanityChecker& checker) {
    // An amount that is not a number is no more usable than a negative one.
    if (!(mAmount >= 0.0) && checker.RepairProblem("Negative credits")) {
        mAmount = 0.0;
    }
    // Nor is an infinite one, which turns every share it meets into not a
    // number.
    if (std::isinf(mAmount) && checker.RepairProblem("Credits not a finite number")) {
        mAmount = 0.0;
    }
    // A tick stamps the credits with the local clock of the computer it was
    // made on: a move to a zone to the west, or another computer whose clock
    // runs a little behind, finds the stamp ahead of its own clock. Up to
    // 26 hours and a quarter is the widest gap zones and clocks make; only
    // a stamp beyond that is damage.
    const Time now = Time::Now();
    if (mStamp > now + kFarthestTickAhead && checker.RepairProblem("Credits in the future")) {
        mStamp = now;
    }
}

DataOutputStream& operator<<(DataOutputStream& stream, const Credits& credits) {
    return stream << credits.GetAmount() << credits.GetStamp();
}

DataInputStream& operator>>(DataInputStream& stream, Credits& credits) {
    double amount = 0.0;
    Time stamp;
    stream >> amount >> stamp;
    credits = Credits(amount, stamp);
    return stream;
}
