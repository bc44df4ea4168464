// The conduit interface: the yield throttle on its clock, log text cut at
// a character, the sanity checker's problem lines, and the handheld's
// directory read once per HotSync, so that two handhelds synced in turn in
// one process each see their own databases.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/ConduitSanityChecker.h"
#include "Conduit/Common/HotSyncLog.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"

#include <gtest/gtest.h>

using VantConduit::ConduitInterface;
using VantConduit::PalmDatabaseInfo;

namespace {

// Time in seconds, set by hand in the test, so the throttle is checked without waiting.
double gNow = 0;
double FakeClock() {
    return gNow;
}

class Conduit : public HandheldTest {};

} // namespace

TEST_F(Conduit, TheHostRunsAtMostEveryQuarterSecond) {
    gNow = 100.0;
    ConduitInterface::SetClock(&FakeClock);
    HandheldHooks::Get().mFailNthCall(0);
    ConduitInterface::YieldCycles();
    gNow = 100.2;
    // Only 0.2 seconds have passed since the first yield, so this call does nothing.
    ConduitInterface::YieldCycles();
    EXPECT_EQ(HandheldHooks::Get().mYields(), 1u);
    // Exactly 0.25 seconds after the yield at 100.0, so the limit itself is enough. The skipped
    // call at 100.2 did not restart the interval, or only 0.05 would have passed. Both 100.0 and
    // 100.25 are exact in binary, so rounding plays no part.
    gNow = 100.25;
    ConduitInterface::YieldCycles();
    EXPECT_EQ(HandheldHooks::Get().mYields(), 2u);
    // Yields are not among the calls the fault hooks count.
    EXPECT_EQ(HandheldHooks::Get().mCountedCalls(), 0u);
    // The clock is static: left in place, it would go on giving later tests the frozen gNow.
    ConduitInterface::SetClock(nullptr);
}

TEST_F(Conduit, LogTextPastTheLimitIsCutBeforeTheCharacterThatCrossesIt) {
    // 1021 bytes and two letters of 2 bytes each make 1025. The first letter ends at 1023 and
    // stays; the second would be split and is dropped whole.
    const std::string text = std::string(1021, 'a') + "\u00e9\u00e9";
    ConduitInterface::LogMessage(kActivityWarning, "%s", text.c_str());
    EXPECT_EQ(HotSyncLog(), "22\t" + std::string(1021, 'a') + "\u00e9\n");
    // The euro sign takes 3 bytes, so the text has 5. A limit of 4 falls inside the sign and
    // leaves 2 bytes, while 5 keeps it all.
    EXPECT_EQ(VantConduit::CutAtCharacter("ab\u20ac", 4), "ab");
    EXPECT_EQ(VantConduit::CutAtCharacter("ab\u20ac", 5), "ab\u20ac");
}

TEST_F(Conduit, TheLogDestinationWarnsOfErrorsAndWritesTheRestAsText) {
    {
        // The destination lives only within this block, so it is gone before the log is compared.
        const Vantrell::Debugging::HotSyncLog log(Vantrell::Debugging::kAllMessages);
        Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages,
                                                     "an error");
        Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kConduitMessages,
                                                     "a note");
    }
    EXPECT_EQ(HotSyncLog(), "22\tan error\n-1\ta note\n");
}

TEST_F(Conduit, ARunOfIdenticalProblemsTakesOneLineWithItsCount) {
    ConduitInterface conduit(nullptr, mProperties);
    { ConduitSanityChecker quiet(conduit, "Palm"); }
    // A checker that met no problem writes nothing, not even the heading.
    EXPECT_EQ(HotSyncLog(), "");
    {
        // The report is written when the checker is destroyed at the end of the block, so the log
        // is read only after that.
        ConduitSanityChecker checker(conduit, "Palm");
        checker.RepairProblem("Wish 7 has no parent");
        // Comes through the other method but has the same text, and so joins the same line.
        checker.RepairWishProblem("Wish 7 has no parent");
        checker.RepairProblem("Wish 7 has no parent");
        checker.RepairProblem("Place 3 is unnamed");
        // Counts each report, 3 + 1 = 4, and not the lines written.
        EXPECT_EQ(checker.GetProblemCount(), 4u);
    }
    EXPECT_EQ(HotSyncLog(), "22\tThe Merrow conduit detected problems in your Palm data:\n"
                            "22\t    Wish 7 has no parent (3 times)\n"
                            "22\t    Place 3 is unnamed (1 times)\n");
}

TEST_F(Conduit, EachHotSyncReadsItsOwnHandheldsDirectory) {
    AttachHandheld("first");
    {
        ConduitInterface conduit(nullptr, mProperties);
        { const PalmDBHandle outline("Merrow Outline 3", 'Dara', 'Wsh3', 1); }
        // Created during this HotSync, after the directory was read: not
        // listed until the next.
        EXPECT_FALSE(PalmDatabaseInfo('Dara', 'Plc3').IsFound());
        { const PalmDBHandle places("Merrow Places 3", 'Dara', 'Plc3', 0); }
        // Creating the database does not refresh the directory that this HotSync has already read.
        EXPECT_FALSE(PalmDatabaseInfo('Dara', 'Plc3').IsFound());
    }
    AttachHandheld("second");
    // Puts a file under the ROM folder that is no database; the count of RAM databases further
    // down is still 1.
    Write("second/Handheld/ROM/.keep", "");
    {
        ConduitInterface conduit(nullptr, mProperties);
        // The outline exists only on the first handheld. Finding it here would mean that the first
        // directory was still in use.
        EXPECT_FALSE(PalmDatabaseInfo('Dara', 'Wsh3').IsFound());
        const PalmDBHandle places("Merrow Places 3", 'Dara', 'Plc3', 4);
    }
    {
        // A new conduit on the same handheld reads the directory again and now lists the places
        // database made just before.
        ConduitInterface conduit(nullptr, mProperties);
        EXPECT_EQ(PalmDatabaseInfo::GetCardInfo().m_RamDbCount, 1);
        EXPECT_FALSE(PalmDatabaseInfo('Dara', 'Wsh3').IsFound());
        const PalmDatabaseInfo places('Dara', 'Plc3');
        ASSERT_TRUE(places.IsFound());
        // The version is 4. Both comparisons are strict, so it is newer than 3 but not older than
        // 4.
        EXPECT_TRUE(places.NewerThanVersion(3));
        EXPECT_FALSE(places.OlderThanVersion(4));
        EXPECT_EQ(places.RecordCount(), 0u);
        // Without records or blocks the size is the 80 bytes that precede the record entries' own
        // 8 bytes each.
        EXPECT_EQ(places.GetTotalSize(), 80u);
    }
    AttachHandheld("first");
    ConduitInterface conduit(nullptr, mProperties);
    EXPECT_EQ(PalmDatabaseInfo::GetCardInfo().m_RamDbCount, 2);
    const PalmDatabaseInfo outline('Dara', 'Wsh3');
    ASSERT_TRUE(outline.IsFound());
    EXPECT_EQ(outline.GetEntry().m_Version, 1);
    // A database that is not there is neither newer nor older than a given version, so a false
    // answer from one comparison does not imply the other. Ask IsFound first.
    const PalmDatabaseInfo absent('Dara', 'Apt3');
    EXPECT_FALSE(absent.NewerThanVersion(0));
    EXPECT_FALSE(absent.OlderThanVersion(9));
    EXPECT_EQ(absent.GetTotalSize(), 0u);
    EXPECT_EQ(absent.RecordCount(), 0u);
}
