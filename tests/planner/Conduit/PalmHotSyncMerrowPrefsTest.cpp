// The handheld application's preferences on a fixture handheld: read and
// written back byte for byte, the values the conduit sets, old, missing and
// short preferences, and the import rules following merges and removals.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncMerrowPrefs.h"
#include "Conduit/Common/PalmHotSyncPrefsInputStream.h"
#include "Conduit/Common/PalmHotSyncPrefsOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kMappingsOffset = 1458;

// Preference 1 with a distinct value in every field, its flags 0 or 1 and
// its reserved bytes 0, so that it reads and writes back unchanged; the
// fixed-point value at 1444 is negative.
Bytes Preference1(std::uint16_t version, std::size_t tail = 0) {
    VectorOutputStream out;
    out << version << std::uint8_t(0xA2) << std::uint8_t(0) << std::int16_t(-3)
        << std::int16_t(300);
    for (std::uint32_t i = 0; i < 351; ++i) {
        out << (i + 1) * 0x01000193u;
    }
    out << std::uint32_t(0x12345678) << std::uint8_t(1) << std::uint8_t(0);
    out << std::uint32_t(384) << std::int32_t(20160) << std::int32_t(-45)
        << std::uint32_t(0xCAFEBABE) << std::uint32_t(0x0BADF00D) << std::int32_t(600)
        << std::uint16_t(0xBEEF) << std::uint32_t(0xFFFFFE00) << std::uint8_t(0x7F)
        << std::uint8_t(0) << std::uint32_t('date') << std::uint8_t(1) << std::uint8_t(0)
        << std::uint8_t(1) << std::uint8_t(1);
    for (std::uint64_t i = 0; i < 16; ++i) {
        out << (i + 1) * 0x100000001ull << (i + 1) * 1000 << std::uint8_t(i % 2) << std::uint8_t(0);
    }
    out << std::uint8_t(1) << std::uint8_t(7) << std::uint8_t(0) << std::uint8_t(1)
        << std::uint8_t(1) << std::uint8_t(0) << std::int32_t(480) << std::uint8_t(1)
        << std::uint8_t(0);
    for (std::size_t i = 0; i < tail; ++i) {
        out << static_cast<std::uint8_t>(0xE0 + i);
    }
    return out.GetData();
}

// Preference 2: weight (fixed point), half-life and start time, each with
// its stamp.
Bytes Preference2(const std::vector<std::uint32_t>& words) {
    VectorOutputStream out;
    for (const std::uint32_t word : words) {
        out << word;
    }
    return out.GetData();
}

void Store(std::uint16_t id, std::uint16_t version, const Bytes& bytes) {
    PalmHotSyncPrefsOutputStream out('Dara', true, id, version);
    out.WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    out.Commit();
}

struct Stored {
    std::uint16_t mVersion = 0;
    Bytes mBytes;
};

// The preference as the handheld holds it; version 0 and no bytes when it
// has none.
Stored Load(std::uint16_t id) {
    try {
        PalmHotSyncPrefsInputStream in('Dara', true, id);
        Stored stored;
        stored.mVersion = in.GetVersion();
        stored.mBytes.resize(in.GetSize());
        in.ReadData(stored.mBytes.data(), in.GetSize());
        return stored;
    } catch (const SyncErrorCodeException&) {
        return {};
    }
}

std::uint32_t WordAt(const Bytes& bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

class HandheldPrefs : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    std::size_t CountInLog(const std::string& text) const {
        const std::string log = HotSyncLog();
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
};

} // namespace

TEST_F(HandheldPrefs, PreferencesWriteBackUnchanged) {
    struct Row {
        const char* mName;
        std::uint16_t mVersion;
        std::size_t mTail;
    };
    const Row rows[] = {{"version 12", 12, 0}, {"version 13", 13, 0}, {"later, longer", 40, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        const Bytes first = Preference1(row.mVersion, row.mTail);
        ASSERT_EQ(first.size(), 1758 + row.mTail);
        Store(1, 7, first);
        // Under a version of its own, to tell whether it is written again.
        Store(2, 5, Preference2({256, 11, 10080, 12, 600, 13}));
        PalmHotSyncMerrowPrefs prefs;
        prefs.Read();
        ASSERT_TRUE(prefs.PreferencesRead());
        EXPECT_FALSE(prefs.SynchronizedChanged());
        const auto& data = prefs.GetData();
        EXPECT_EQ(data.mRebalanceWeight, 0.75);
        EXPECT_EQ(data.mCreditHalfLife, 20160);
        EXPECT_EQ(data.mDateBookCreator, std::uint32_t('date'));
        EXPECT_TRUE(data.mToDoListImport);
        EXPECT_TRUE(data.mToDoListExport);
        EXPECT_EQ(data.mMappings[1].mPlaceID, 2000u);
        EXPECT_TRUE(data.mMappings[1].mFlag);
        EXPECT_TRUE(data.mNoPlaceExport);
        EXPECT_EQ(data.mNoPlaceCategory, 7);
        EXPECT_EQ(data.mImportMode, 1u);
        EXPECT_EQ(data.mDefaultStartTime, 480);
        EXPECT_TRUE(data.mJournalExport);
        EXPECT_EQ(prefs.GetSynchronized().mRebalanceWeight, 0.5);
        EXPECT_EQ(prefs.GetSynchronized().mCreditHalfLifeStamp, 12u);

        // Preference 2 unchanged is not written again; preference 1 is, under
        // its own version field.
        prefs.Write();
        const Stored written = Load(1);
        EXPECT_EQ(written.mVersion, row.mVersion);
        EXPECT_EQ(written.mBytes, first);
        EXPECT_EQ(Load(2).mVersion, 5);
    }
}

TEST_F(HandheldPrefs, WrittenValuesFollowTheirRules) {
    Bytes first = Preference1(12);
    first[3] = 0x55;                 // reserved
    first[1416] = 2;                 // a flag
    first[kMappingsOffset + 16] = 2; // a rule's flag
    first[kMappingsOffset + 17] = 9; // a rule's reserved byte
    Store(1, 12, first);
    PalmHotSyncMerrowPrefs prefs;
    prefs.Read();
    ASSERT_TRUE(prefs.PreferencesRead());
    // No preference 2: the defaults stand, to be written back.
    EXPECT_TRUE(prefs.SynchronizedChanged());
    EXPECT_EQ(prefs.GetSynchronized().mCreditHalfLife, 20160);

    prefs.SetRebalanceWeight(0.75, 50);
    prefs.SetCreditHalfLife(20160, 51); // the value held: its stamp stays 0
    prefs.SetDefaultAppointmentStartTime(-30, 52);
    prefs.Write();

    Bytes expected = first;
    expected[3] = 0;
    expected[1416] = 1;
    expected[kMappingsOffset + 16] = 1;
    expected[kMappingsOffset + 17] = 0;
    expected[1752] = expected[1753] = expected[1754] = 0xFF;
    expected[1755] = 0xE2; // -30
    EXPECT_EQ(Load(1).mBytes, expected);
    EXPECT_EQ(Load(2).mBytes,
              Preference2({384, 50, 20160, 0, static_cast<std::uint32_t>(-30), 52}));

    // A negative weight, NaN and a weight past 32 bits are kept in range.
    struct Row {
        double mWeight;
        std::uint32_t mWritten;
    };
    for (const Row& row :
         {Row{-1.0, 0}, Row{std::nan(""), 0}, Row{1e12, 0xFFFFFFFF}, Row{1.0 / 1024, 0}}) {
        SCOPED_TRACE(row.mWeight);
        prefs.SetRebalanceWeight(row.mWeight, 60);
        prefs.Write();
        EXPECT_EQ(WordAt(Load(1).mBytes, 1418), row.mWritten);
        EXPECT_EQ(WordAt(Load(2).mBytes, 0), row.mWritten);
    }
}

TEST_F(HandheldPrefs, TheSynchronizedSettingsChangeOnlyWithTheirValues) {
    Store(1, 12, Preference1(12));
    Store(2, 1, Preference2({256, 11, 10080, 12, 600, 13}));
    PalmHotSyncMerrowPrefs prefs;
    prefs.Read();
    prefs.SetCreditHalfLife(10080, 99);
    prefs.SetRebalanceWeight(0.5, 99);
    prefs.SetDefaultAppointmentStartTime(600, 99);
    EXPECT_FALSE(prefs.SynchronizedChanged());
    EXPECT_EQ(prefs.GetSynchronized().mCreditHalfLifeStamp, 12u);
    prefs.SetCreditHalfLife(20160, 99);
    EXPECT_TRUE(prefs.SynchronizedChanged());
    EXPECT_EQ(prefs.GetSynchronized().mCreditHalfLife, 20160);
    EXPECT_EQ(prefs.GetSynchronized().mCreditHalfLifeStamp, 99u);
}

TEST_F(HandheldPrefs, OldMissingAndShortPreferences) {
    const std::string shortLine = "preferences on the handheld are incomplete";
    {
        // The handheld application never ran: only preference 2 is written,
        // with the defaults.
        PalmHotSyncMerrowPrefs prefs;
        prefs.Read();
        EXPECT_FALSE(prefs.PreferencesRead());
        prefs.Write();
        EXPECT_EQ(Load(1).mVersion, 0);
        const Stored second = Load(2);
        EXPECT_EQ(second.mVersion, 1);
        EXPECT_EQ(second.mBytes, Preference2({256, 0, 20160, 0, 540, 0}));
        EXPECT_EQ(CountInLog(shortLine), 0u);
    }
    {
        // Too short to hold its layout: as if missing, left as it is, one
        // line; preference 2 is not read.
        const Bytes first = Preference1(12);
        const Bytes cut(first.begin(), first.end() - 1);
        Store(1, 12, cut);
        Store(2, 1, Preference2({1024, 1, 60, 2, 0, 3}));
        PalmHotSyncMerrowPrefs prefs;
        prefs.Read();
        EXPECT_FALSE(prefs.PreferencesRead());
        EXPECT_EQ(prefs.GetSynchronized().mRebalanceWeight, 0.5);
        EXPECT_EQ(CountInLog(shortLine), 1u);
        prefs.Write();
        EXPECT_EQ(Load(1).mBytes, cut);
    }
    {
        // A short preference 2 keeps the defaults, written back whole.
        Store(1, 12, Preference1(12));
        Store(2, 1, Bytes(23, 0x11));
        PalmHotSyncMerrowPrefs prefs;
        prefs.Read();
        EXPECT_TRUE(prefs.PreferencesRead());
        EXPECT_TRUE(prefs.SynchronizedChanged());
        EXPECT_EQ(prefs.GetSynchronized().mCreditHalfLife, 20160);
        EXPECT_EQ(CountInLog(shortLine), 2u);
        prefs.Write();
        EXPECT_EQ(Load(2).mBytes, Preference2({256, 0, 20160, 0, 540, 0}));
    }
    // Version 11 is refused with the version lines.
    Store(1, 11, Preference1(11));
    PalmHotSyncMerrowPrefs prefs;
    try {
        prefs.Read();
        ADD_FAILURE() << "version 11 was read";
    } catch (const SyncErrorCodeException& error) {
        EXPECT_EQ(error.GetErrorCode(), 0x4001);
    }
    EXPECT_FALSE(prefs.PreferencesRead());
    EXPECT_EQ(CountInLog("Your Merrow data appears to be of an old version."), 1u);
}

TEST_F(HandheldPrefs, ImportRulesFollowMergesAndRemovedSections) {
    DesktopContext context(false);
    const TestSupport::OutlineFixture outline(context, "A1 B2 C2 D1");
    Bytes first = Preference1(12);
    auto setRule = [&first](std::size_t category, WishID wish, PlaceID place) {
        const std::size_t at = kMappingsOffset + category * 18;
        for (int i = 0; i < 8; ++i) {
            first[at + i] = static_cast<unsigned char>(wish >> (56 - 8 * i));
            first[at + 8 + i] = static_cast<unsigned char>(place >> (56 - 8 * i));
        }
    };
    setRule(0, outline["B"].GetWishID(), 70);
    setRule(1, outline["D"].GetWishID(), 70);
    setRule(2, 0x123456789, 71);
    setRule(3, 0, 70);
    Store(1, 12, first);

    PalmHotSyncMerrowPrefs prefs;
    // Nothing read yet: nothing follows.
    prefs.ReplaceReferences(70, 80);
    prefs.Read();
    prefs.ReplaceReferences(70, 80);
    prefs.RemoveReferencesToWishSection(outline["A"]);
    const auto& rules = prefs.GetData().mMappings;
    EXPECT_EQ(rules[0].mWishID, 0u);
    EXPECT_EQ(rules[1].mWishID, outline["D"].GetWishID());
    EXPECT_EQ(rules[2].mWishID, 0u);
    for (std::size_t category : {0, 1, 3}) {
        EXPECT_EQ(rules[category].mPlaceID, 80u);
    }
    EXPECT_EQ(rules[2].mPlaceID, 71u);
    // The place of the preference itself is not a rule's.
    EXPECT_EQ(prefs.GetData().mPlace.Get(), 0x12345678u);
}

TEST_F(HandheldPrefs, AFailedWriteSaysWhatFailed) {
    Store(1, 12, Preference1(12));
    PalmHotSyncMerrowPrefs prefs;
    prefs.Read();
    // The second handheld call of the write fails; what was stored stays.
    HandheldHooks::Get().mFailNthCall(2);
    try {
        prefs.Write();
        ADD_FAILURE() << "the write did not fail";
    } catch (const SyncErrorCodeException& error) {
        EXPECT_EQ(error.GetContextMessage().to_utf8(),
                  "Unable to write Merrow preferences to Palm");
    }
    EXPECT_EQ(Load(1).mBytes, Preference1(12));
}
