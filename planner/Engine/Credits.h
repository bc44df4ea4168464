// Effort spent on a task or section: an amount valid at a time stamp. Read as
// of a moment, the amount decays with a half-life; nothing decays it in place.
#pragma once

#include "Engine/Time.h"

class DataInputStream;
class DataOutputStream;
class SanityChecker;

class Credits {
public:
    Credits() = default;
    Credits(double amount, Time stamp)
        : mAmount(amount)
        , mStamp(stamp) {}
    // The other's value decayed to now, stamped now.
    Credits(const Credits& other, Time now, Minutes halfLife);
    Credits(const Credits&) = default;
    Credits& operator=(const Credits&) = default;

    // The amount decayed from the stamp to now; a stamp at or after now does
    // not decay, and an amount below about 1.8% of its value is 0.
    double AsOf(Time now, Minutes halfLife) const;
    // How far ahead of the clock a stamp may lie and still be a tick: the
    // local times of two places differ by up to 26 hours (UTC+14 to
    // UTC-12), and the clocks of two computers by a few minutes more.
    static constexpr Minutes kFarthestTickAhead{26 * 60 + 15};

    // Negative (or not-a-number) amounts become 0, and stamps more than
    // kFarthestTickAhead ahead of the clock become now, when the checker
    // allows the repair.
    void SanityCheck(SanityChecker& checker);

    double GetAmount() const { return mAmount; }
    Time GetStamp() const { return mStamp; }

    bool operator==(const Credits& other) const {
        return mAmount == other.mAmount && mStamp == other.mStamp;
    }
    bool operator!=(const Credits& other) const { return !(*this == other); }

private:
    double mAmount = 0.0;
    Time mStamp;
};

// 12 bytes: the amount as a big-endian double, then the stamp.
DataOutputStream& operator<<(DataOutputStream& stream, const Credits& credits);
DataInputStream& operator>>(DataInputStream& stream, Credits& credits);
