// The handheld database cycle through a small database of text records:
// write, load, a failure in the middle of a load, purge; and the shared
// fixed-point encoding.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Conduit/Common/PalmRecordInputStream.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// An application info block of one 16-bit number, and records of text.
class TextDatabase : public PalmHotSyncDatabase {
public:
    TextDatabase()
        : PalmHotSyncDatabase("Merrow Test 3", 'Dara', 'Tst3', 3) {}

    std::uint16_t mNumber = 0;
    std::vector<std::string> mTexts;

protected:
    void ConvertAppInfo(CDbGenInfo& info) override {
        ByteInputStream in(info.m_pBytes, info.m_BytesRead);
        in >> mNumber;
    }
    // Texts are added as their records arrive, so a load that fails part way leaves the earlier
    // ones in mTexts.
    void ConvertRawRecord(CRawRecordInfo& record) override {
        VantConduit::PalmRecordInputStream in(record);
        std::string text;
        in >> text;
        mTexts.push_back(text);
    }
    void WriteAppInfo(ByteOutputStream& stream) override { stream << mNumber; }
    using PalmHotSyncDatabase::WriteAppInfo;
    // Writes one record per text in vector order. The tests compare whole vectors after a load, so
    // this order has to survive the round trip.
    void WriteRecords(PalmDBHandle& database) override {
        for (const std::string& text : mTexts) {
            VantConduit::PalmRecordOutputStream out;
            out << text;
            out.WriteToPalm(database);
            VantConduit::ConduitInterface::YieldCycles();
        }
    }
};

class HandheldDatabase : public HandheldTest {};

} // namespace

TEST_F(HandheldDatabase, WrittenThenLoadedAndAFailedReadEndsTheLoad) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    TextDatabase written;
    EXPECT_FALSE(written.Exists());
    written.mNumber = 513;
    written.mTexts = {"one", "two", "three"};
    EXPECT_EQ(written.WriteToPalm(), 0);
    EXPECT_TRUE(written.Exists());

    TextDatabase loaded;
    loaded.LoadFromPalm();
    EXPECT_EQ(loaded.mNumber, 513);
    EXPECT_EQ(loaded.mTexts, written.mTexts);

    // With the clock standing still the host has had its turn: open, app
    // info, count, record 0, then record 1 fails. The load stops rather than
    // go on without it.
    VantConduit::ConduitInterface::SetClock([] { return 1.0; });
    VantConduit::ConduitInterface::YieldCycles();
    TextDatabase failed;
    // Record 0 is call 4 and record 1 is call 5, which is why exactly one text, "one", has arrived
    // when the load throws.
    HandheldHooks::Get().mFailNthCall(5);
    EXPECT_THROW(failed.LoadFromPalm(), SyncErrorCodeException);
    EXPECT_EQ(failed.mTexts, std::vector<std::string>{"one"});
    // Zero turns the failure off, so the purge and load below reach the handheld undisturbed.
    HandheldHooks::Get().mFailNthCall(0);

    written.Purge();
    TextDatabase purged;
    purged.LoadFromPalm();
    EXPECT_TRUE(purged.mTexts.empty());
    // A new TextDatabase starts at 0, so 513 can come only from the handheld: the purge took the
    // records and left the application info block.
    EXPECT_EQ(purged.mNumber, 513);
}

TEST_F(HandheldDatabase, AWriteFailedAtAnyCallLeavesADatabaseThatOpens) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    VantConduit::ConduitInterface::SetClock([] { return 1.0; });
    VantConduit::ConduitInterface::YieldCycles();
    TextDatabase original;
    original.mTexts = {"a", "b"};
    original.WriteToPalm();
    TextDatabase changed;
    changed.mNumber = 7;
    changed.mTexts = {"c", "d", "e"};
    // The write between this line and the reading of mCountedCalls is the measured one: its number
    // of handheld calls sets how many failure points the loop tries.
    HandheldHooks::Get().mFailNthCall(0);
    changed.WriteToPalm();
    const UInt32 calls = HandheldHooks::Get().mCountedCalls();
    // A count near zero would let the loop pass having tried next to nothing.
    ASSERT_GT(calls, 3u);
    for (UInt32 n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        // Each round starts again from the two-record original, so a database half written in the
        // previous round does not carry over.
        original.Purge();
        original.WriteToPalm();
        HandheldHooks::Get().mFailNthCall(n);
        EXPECT_ANY_THROW(changed.WriteToPalm());
        HandheldHooks::Get().mFailNthCall(0);
        TextDatabase loaded;
        // The contents are not compared: after a failed write the database has to load without
        // throwing, whichever records it then holds.
        EXPECT_NO_THROW(loaded.LoadFromPalm());
    }
}

TEST_F(HandheldDatabase, VersionLinesAreTheSameWhateverTheVersions) {
    PalmHotSyncDatabase::LogVersionMismatch("Wish", 1, 2);
    const std::string first = HotSyncLog();
    PalmHotSyncDatabase::LogVersionMismatch("Place", 9, 0);
    // The second call appends exactly the text of the first, so neither the name nor the version
    // numbers enter the lines.
    EXPECT_EQ(HotSyncLog(), first + first);
    EXPECT_EQ(first.substr(0, first.find('\n')),
              "-1\tYour Merrow data appears to be of an old version.");
}

TEST(FixedPoint, RoundsClampsAndReadsBack) {
    struct Case {
        double mValue;
        std::uint32_t mFixed;
    };
    // The scale is 512 to the unit: 0.75 * 512 = 384, and 1/1024 * 512 = 0.5, which rounds to 1.
    // 8388607.998 * 512 is about 4294967294.98, which rounds to the largest 32-bit value without
    // clamping; 1e30 and infinity are clamped to it, while negative values and NaN give 0.
    const Case cases[] = {
        {0.75, 384},
        {1.0 / 1024, 1}, // rounds half away from zero
        {-3.0, 0},
        {std::nan(""), 0},
        {8388607.998, 0xFFFFFFFF},
        {1e30, 0xFFFFFFFF},
        {std::numeric_limits<double>::infinity(), 0xFFFFFFFF},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mValue);
        EXPECT_EQ(ToPalmFixedPoint(each.mValue), each.mFixed);
    }
    EXPECT_EQ(FromPalmFixedPoint(384), 0.75);
}
