// Rows of different heights by position and by identifier.
#include "Interface/Controls/ObjectLocator.h"
#include "Interface/Controls/ObjectLocatorBase.h"

#include <gtest/gtest.h>

TEST(ObjectLocatorBase, PositionsGapsAndRowsByIdentifier) {
    ObjectLocatorBase locator(2);
    EXPECT_EQ(locator.GetTotalHeight(), 0);
    locator.AddBase(45, 9); // added out of order
    locator.AddBase(20, 7);
    EXPECT_EQ(locator.GetTotalHeight(), 45);

    struct Case {
        std::int32_t y;
        std::uint64_t id;
        std::int32_t top, bottom;
    };
    const Case cases[] = {
        {0, 7, 0, 20},   {19, 7, 0, 20},  {20, 0, 22, 45}, {21, 0, 22, 45},
        {22, 9, 22, 45}, {44, 9, 22, 45}, {45, 0, -1, -1}, {1000, 0, -1, -1},
    };
    for (const Case& c : cases) {
        std::int32_t top = -1;
        std::int32_t bottom = -1;
        EXPECT_EQ(locator.LocationToIDBase(c.y, top, bottom), c.id) << c.y;
        EXPECT_EQ(top, c.top) << c.y;
        EXPECT_EQ(bottom, c.bottom) << c.y;
    }

    using Extent = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(locator.IDToLocationBase(9), Extent(22, 45));
    EXPECT_EQ(locator.IDToLocationBase(7), Extent(0, 20));
    EXPECT_EQ(locator.IDToLocationBase(3), Extent(0, 0));

    std::vector<std::uint64_t> walked;
    for (auto i = locator.begin_base(); i != locator.end_base(); ++i) {
        walked.push_back(i.IDBase());
        if (i.IDBase() == 9) {
            EXPECT_EQ(i.Low(), 22);
            EXPECT_EQ(i.High(), 45);
        }
    }
    EXPECT_EQ(walked, (std::vector<std::uint64_t>{7, 9}));

    // A second row at a recorded bottom takes that bottom over; both
    // identifiers still know it.
    locator.AddBase(20, 8);
    EXPECT_EQ(locator.LocationToIDBase(5), 8u);
    EXPECT_EQ(locator.IDToLocationBase(7), Extent(0, 20));

    locator.clear();
    EXPECT_EQ(locator.GetTotalHeight(), 0);
    EXPECT_EQ(locator.LocationToIDBase(5), 0u);
}

// The typed locator keeps full 64-bit identifiers (two IDs that agree in
// their low 32 bits stay apart) and hands back the caller's type.
TEST(ObjectLocator, TypedIdentifiersRoundTripInFull) {
    using RowID = std::uint64_t;
    constexpr RowID kLow = 7;
    constexpr RowID kHigh = 0x8000000100000007ULL;
    ObjectLocator<RowID> locator(0);
    locator.Add(10, kHigh);
    locator.Add(25, kLow);
    EXPECT_EQ(locator.LocationToID(3), kHigh);
    std::int32_t top = -1, bottom = -1;
    EXPECT_EQ(locator.LocationToID(10, top, bottom), kLow);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, 25);
    EXPECT_EQ(locator.LocationToID(25), RowID());
    EXPECT_EQ(locator.IDToLocation(kHigh), (std::pair<std::int32_t, std::int32_t>(0, 10)));
    EXPECT_EQ(locator.IDToLocation(kLow), (std::pair<std::int32_t, std::int32_t>(10, 25)));

    std::vector<RowID> walked;
    for (auto i = locator.begin(); i != locator.end(); ++i) {
        walked.push_back(i.ID());
    }
    EXPECT_EQ(walked, (std::vector<RowID>{kHigh, kLow}));

    enum class Slot : std::uint16_t { kNone = 0, kFirst = 1, kSecond = 0xFFFF };
    ObjectLocator<Slot> slots(4);
    slots.Add(8, Slot::kSecond);
    slots.Add(20, Slot::kFirst);
    EXPECT_EQ(slots.LocationToID(2), Slot::kSecond);
    EXPECT_EQ(slots.LocationToID(9), Slot::kNone); // the spacing gap
    EXPECT_EQ(slots.LocationToID(12), Slot::kFirst);
    EXPECT_EQ(slots.GetTotalHeight(), 20);
}

// A list lays its rows out again after clear(): with the same rows moved
// (a resize), with fewer rows, and in a new order; each layout answers by
// position and by identifier as if the locator were new.
TEST(ObjectLocatorBase, LayingOutAgainAnswersForTheNewLayoutOnly) {
    using Extent = std::pair<std::int32_t, std::int32_t>;
    ObjectLocatorBase locator(0);
    for (std::uint64_t id = 1; id <= 3; ++id) {
        locator.AddBase(std::int32_t(10 * id), id);
    }
    EXPECT_EQ(locator.IDToLocationBase(3), Extent(20, 30));

    locator.clear(); // the same rows, taller
    for (std::uint64_t id = 1; id <= 3; ++id) {
        locator.AddBase(std::int32_t(15 * id), id);
    }
    EXPECT_EQ(locator.IDToLocationBase(2), Extent(15, 30));
    EXPECT_EQ(locator.LocationToIDBase(40), 3u);

    locator.clear(); // row 3 gone
    locator.AddBase(10, 1);
    locator.AddBase(20, 2);
    EXPECT_EQ(locator.IDToLocationBase(3), Extent(0, 0));
    EXPECT_EQ(locator.GetTotalHeight(), 20);
    EXPECT_EQ(locator.LocationToIDBase(25), 0u);

    locator.clear(); // a new order, and an identifier twice
    locator.AddBase(10, 2);
    locator.AddBase(20, 1);
    locator.AddBase(30, 2);
    EXPECT_EQ(locator.IDToLocationBase(1), Extent(10, 20));
    EXPECT_EQ(locator.IDToLocationBase(2), Extent(20, 30));
    EXPECT_EQ(locator.LocationToIDBase(5), 2u);

    locator.clear(); // fewer rows again: the earlier row of 2 is its only one
    locator.AddBase(10, 2);
    EXPECT_EQ(locator.IDToLocationBase(2), Extent(0, 10));
    EXPECT_EQ(locator.IDToLocationBase(1), Extent(0, 0));

    std::vector<std::uint64_t> walked;
    for (auto i = locator.begin_base(); i != locator.end_base(); ++i) {
        walked.push_back(i.IDBase());
    }
    EXPECT_EQ(walked, (std::vector<std::uint64_t>{2}));
}

// The last row goes and comes back (a task deleted and undeleted at the end
// of a list): once looked up without it, the row is found again by its
// identifier when it is laid out again.
TEST(ObjectLocatorBase, ALastRowThatComesBackIsFoundAgain) {
    using Extent = std::pair<std::int32_t, std::int32_t>;
    ObjectLocatorBase locator(0);
    auto layOut = [&](std::uint64_t rows) {
        locator.clear();
        for (std::uint64_t id = 1; id <= rows; ++id) {
            locator.AddBase(std::int32_t(10 * id), id);
        }
    };
    layOut(3);
    EXPECT_EQ(locator.IDToLocationBase(3), Extent(20, 30));
    layOut(2);
    EXPECT_EQ(locator.IDToLocationBase(3), Extent(0, 0));
    layOut(3);
    EXPECT_EQ(locator.IDToLocationBase(3), Extent(20, 30));
    EXPECT_EQ(locator.IDToLocationBase(1), Extent(0, 10));
}
