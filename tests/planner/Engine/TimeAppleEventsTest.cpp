// Time in Apple events: the 'ldt ' and missing-value forms written through a
// stream and read back, and the dates that lie outside Time's range.
#include "Engine/TimeAppleEvents.h"

#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

using AppleEventWrappers::AEParameter;
using AppleEventWrappers::Desc;
using TimeReader = AEParameter<Time, typeLongDateTime>;

// The seconds are signed and count from the 1904 origin, so negative values stand for earlier
// dates.
Desc LongDateTime(std::int64_t seconds) {
    return Desc(typeLongDateTime, &seconds, sizeof seconds);
}

// Returns 0 when nothing is thrown, which no expected error code equals. An exception of another
// type passes through and fails the test by itself.
std::int32_t CodeThrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

TEST(TimeAppleEvents, ReadingTakesTheMinuteRoundedDown) {
    const DescType missing = cMissingValue;
    struct Row {
        const char* mName;
        Desc mDesc;
        std::int32_t mExpected;
    };
    const std::int32_t base = kLongDateTimeBase.GetValue();
    // Seconds are divided by 60 rounding down, not towards zero: 59 stays in minute 0, while -30
    // belongs to minute -1, the same as -60. The last two rows are the ends of the 32-bit minute
    // count, and the 64-bit arithmetic keeps their seconds from overflowing.
    const Row rows[] = {
        {"missing value", Desc(typeType, &missing, sizeof missing), 0},
        {"the 1904 origin", LongDateTime(0), base},
        {"59 seconds in", LongDateTime(59), base},
        {"30 seconds before", LongDateTime(-30), base - 1},
        {"a minute before", LongDateTime(-60), base - 1},
        {"never", LongDateTime((0x7FFFFFFFLL - base) * 60), 0x7FFFFFFF},
        {"the earliest time", LongDateTime((INT32_MIN - static_cast<std::int64_t>(base)) * 60),
         INT32_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        EXPECT_EQ(TimeReader(&row.mDesc).Get().GetValue(), row.mExpected);
    }
}

TEST(TimeAppleEvents, DatesOutsideTheRangeAndOtherTypesAreRefused) {
    const std::int32_t base = kLongDateTimeBase.GetValue();
    const DescType task = 'Task';
    const std::string text = "tomorrow";
    struct Row {
        const char* mName;
        Desc mDesc;
    };
    // The first two rows miss the range by the least possible amount: minute 0x80000000 is one
    // past the last, and one second before the first minute already rounds down to the minute
    // below it. The 64-bit extremes would overflow a careless addition or subtraction.
    const Row rows[] = {
        {"a minute after the last", LongDateTime((0x80000000LL - base) * 60)},
        {"a second before the first",
         LongDateTime((INT32_MIN - static_cast<std::int64_t>(base)) * 60 - 1)},
        {"the largest seconds", LongDateTime(INT64_MAX)},
        {"the smallest seconds", LongDateTime(INT64_MIN)},
        {"a type other than missing", Desc(typeType, &task, sizeof task)},
        {"text", Desc(text)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        // Constructing the reader is what must throw; Get is not reached.
        EXPECT_EQ(CodeThrownBy([&] { TimeReader reader(&row.mDesc); }), errAECoercionFail);
    }
}

TEST(TimeAppleEvents, WrittenTimesReadBackTheSame) {
    // The list holds the unset time, the 1904 origin, a minute before 1601, the last time and
    // 2001-01-14 09:30, which is 13 days and 570 minutes after the start of 2001.
    for (const Time time : {Time(), kLongDateTimeBase, Time(-1), Time::DistantFuture(),
                            Time(kCFDateTimeBase.GetValue() + 13 * 1440 + 570)}) {
        SCOPED_TRACE(time.GetValue());
        AppleEventWrappers::Stream stream;
        stream << time;
        const Desc written(stream);
        // Only the unset time goes out as a type descriptor; the others are long dates.
        EXPECT_EQ(written.descriptorType,
                  time.IsSet() ? DescType{typeLongDateTime} : DescType{typeType});
        EXPECT_EQ(TimeReader(&written).Get(), time);
    }
    // Never is far beyond 32 bits of seconds.
    AppleEventWrappers::Stream stream;
    stream << Time::DistantFuture();
    const Desc written(stream);
    // Starts at 0 so that a failed read cannot pass the comparison. The expected value is
    // 1988123167 minutes times 60, or 119287390020 seconds.
    std::int64_t seconds = 0;
    AEGetDescData(&written, &seconds, sizeof seconds);
    EXPECT_EQ(seconds, (0x7FFFFFFFLL - kLongDateTimeBase.GetValue()) * 60);
}

} // namespace
