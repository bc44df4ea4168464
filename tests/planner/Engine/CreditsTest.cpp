// Credits: decay with a half-life, its cut-offs, repairs and stream form.
#include "Engine/Credits.h"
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

TEST(Credits, SanityCheckRepairsNegativeAmountsAndFutureStamps) {
    SanityChecker checker;
    Credits credits(-1.0, Time::Now() + Minutes(600));
    credits.SanityCheck(checker);
    EXPECT_EQ(credits.GetAmount(), 0.0);
    EXPECT_LE(credits.GetStamp(), Time::Now());
    EXPECT_EQ(checker.GetProblemCount(), 2u);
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
