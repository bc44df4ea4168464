// Credits: decay with a half-life, its cut-offs, repairs and stream form.
#include "Engine/Credits.h"
#include "Engine/FixedClock.h"
#include "Engine/SanityChecker.h"
#include "Engine/VectorOutputStream.h"

#include <gtest/gtest.h>

TEST(Credits, DecayTable) {
    const Time t(200000000);
    const Credits credits(8.0, t);
    struct Row {
        std::int32_t elapsed;
        double expected;
    };
    const Row rows[] = {
        {-100, 8.0}, {0, 8.0}, {1440, 4.0}, {2880, 2.0}, {8306, 0.1468}, {8311, 0.0}, {8640, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.elapsed);
        EXPECT_NEAR(credits.AsOf(t + Minutes(row.elapsed), Minutes(1440)), row.expected, 5e-5);
    }
    EXPECT_EQ(credits.AsOf(t + Minutes(10), Minutes(0)), 0.0);
    EXPECT_EQ(credits.AsOf(t + Minutes(10), Minutes(-5)), 0.0);
    EXPECT_EQ(Credits(8.0, Time()).AsOf(t, Minutes(1440)), 8.0);
    EXPECT_NEAR(Credits(-8.0, t).AsOf(t + Minutes(1440), Minutes(1440)), -4.0, 1e-6);
    const Credits decayed(credits, t + Minutes(1440), Minutes(1440));
    EXPECT_NEAR(decayed.GetAmount(), 4.0, 1e-6);
    EXPECT_EQ(decayed.GetStamp(), t + Minutes(1440));
}

TEST(Credits, SanityCheckRepairsNegativeAmounts) {
    SanityChecker checker;
    Credits credits(-1.0, Time::Now());
    credits.SanityCheck(checker);
    EXPECT_EQ(credits.GetAmount(), 0.0);
    EXPECT_EQ(checker.GetProblemCount(), 1u);
}

// A tick made where the clock showed a later time (a zone to the east, a
// computer whose clock runs ahead) is no damage up to 26 hours ahead, the
// widest the zones span (UTC+14 to UTC-12), and a few minutes more for
// the clocks; beyond that the stamp is, and only the stamp is repaired.
TEST(Credits, SanityCheckTakesTicksUpToTheZonesSpanAheadOfTheClock) {
    const Time now(221000000);
    const FixedClock clock(now);
    const struct {
        const char* name;
        std::int32_t ahead;
        bool damaged;
    } rows[] = {{"AMinute", 1, false},
                {"AQuarterHour", 15, false},
                {"TwentyThreeHours", 23 * 60, false},
                {"ADay", 24 * 60, false},
                {"TwentySixHours", 26 * 60, false},
                {"TwentySixHoursAndAQuarter", 26 * 60 + 15, false},
                {"TwentySixHoursAndAHalf", 26 * 60 + 30, true},
                {"AYear", 365 * 24 * 60, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SanityChecker checker;
        Credits credits(3.0, now + Minutes(row.ahead));
        credits.SanityCheck(checker);
        EXPECT_EQ(checker.GetProblemCount(), row.damaged ? 1u : 0u);
        EXPECT_EQ(credits.GetStamp(), row.damaged ? now : now + Minutes(row.ahead));
        EXPECT_EQ(credits.GetAmount(), 3.0);
    }
}

TEST(Credits, StreamForm) {
    VectorOutputStream out;
    out << Credits();
    EXPECT_EQ(out.GetData(), std::vector<unsigned char>(12, 0));
    out.clear();
    out << Credits(1.0, Time(0x01020304));
    EXPECT_EQ(out.GetData(),
              (std::vector<unsigned char>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
}
