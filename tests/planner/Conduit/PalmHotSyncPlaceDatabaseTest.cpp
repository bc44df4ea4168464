// The handheld place database: its block and record codec, values out of
// range refused, merges followed into the block and the records, the To Do
// export settings, and places written to a fixture handheld and loaded back.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"
#include "Conduit/Common/PalmPlaceHandheld.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Hours.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A data set standing in for the handheld context: it gives the handheld's
// encoding.
class TestHandheld : public DesktopContext, public PalmPlaceHandheld {
public:
    TestHandheld()
        : DesktopContext(false) {}

    CFStringEncoding GetHandheldEncoding() const override { return kCFStringEncodingWindowsLatin1; }
    int GetMaxLeadBytes() const override { return mLeadBytes; }

    // Tests change this to move the length at which a name or note counts as full: 80 and 2000
    // bytes, less this number.
    int mLeadBytes = 1;
};

class TestPlaceDatabase : public PalmHotSyncPlaceDatabase {
public:
    // The one handheld object serves both as the data set and as the source of the encoding, so it
    // must outlive the database.
    explicit TestPlaceDatabase(TestHandheld& handheld)
        : PalmHotSyncPlaceDatabase(handheld, handheld) {}
    using PalmHotSyncPlaceDatabase::ConvertAppInfo;
    using PalmHotSyncPlaceDatabase::WriteAppInfo;

    // Reads the block and the records as a load does.
    void Load(Bytes info, std::vector<Bytes> records) {
        // The block goes first because it carries the data version. Both arguments are taken by
        // value, which gives the info structures writable bytes that stay alive until Load
        // returns.
        CDbGenInfo block{};
        block.m_pBytes = info.data();
        block.m_TotalBytes = block.m_BytesRead = static_cast<std::uint32_t>(info.size());
        ConvertAppInfo(block);
        std::uint32_t id = 100;
        for (Bytes& bytes : records) {
            CRawRecordInfo record{};
            // Incremented before use, so the first record gets ID 101, the second 102.
            record.m_RecId = ++id;
            record.m_pBytes = bytes.data();
            record.m_TotalBytes = record.m_RecSize = static_cast<std::uint32_t>(bytes.size());
            ConvertRawRecord(record);
        }
    }
    Bytes WriteInfo() {
        // A scratch buffer larger than the blocks used here; the high water mark then trims it to
        // the bytes written, so results can be compared with the input exactly.
        Bytes buffer(4000);
        ByteOutputStream out(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        WriteAppInfo(out);
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }
    // The cast gives null for a place that is not a PalmHotSyncPlaceRecord. Write and the tests
    // use the result unchecked, so they pass IDs known to be in the database.
    PalmHotSyncPlaceRecord* Record(PlaceID id) const {
        return dynamic_cast<PalmHotSyncPlaceRecord*>(Find(id).Get());
    }
    Bytes Write(PlaceID id) {
        Bytes buffer(4000);
        ByteOutputStream out(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        Record(id)->WriteRawRecord(out, GetDataVersion());
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }
};

// A wide ID takes eight bytes; a narrow one keeps the low four, so 0x0000000200000003 is written
// as 3.
void WriteID(VectorOutputStream& out, PlaceID id, bool wide) {
    if (wide) {
        out << std::uint64_t{id};
    } else {
        out << static_cast<std::uint32_t>(id);
    }
}

// An application info block: the six places, the data version and the
// places in name order.
Bytes InfoBlock(std::uint16_t infoVersion, std::uint16_t dataVersion,
                const std::vector<PlaceID>& byName = {}) {
    // Info version 3 and later hold 64-bit IDs. The data version therefore starts at byte 2 + 6 *
    // 8 = 50, or at 2 + 6 * 4 = 26 under version 2.
    const bool wide = infoVersion >= 3;
    VectorOutputStream out;
    out << infoVersion;
    // The first five are read back through GetReferencedPlaces and the sixth through
    // GetFurtherPlace. Values repeat elsewhere in the tests: 77 is the place merged away, 0x10 the
    // place it is merged into.
    for (const PlaceID id : {0x0102030405060708ull, 0ull, 77ull, 0ull, 0x10ull, 1ull}) {
        WriteID(out, wide ? id : id & 0xFFFFFFFFu, wide);
    }
    out << dataVersion << static_cast<std::uint16_t>(byName.size());
    for (const PlaceID id : byName) {
        WriteID(out, id, wide);
    }
    return out.GetData();
}

struct RecordFields {
    PlaceID mID = 0x1122334455667788;
    // The top four bits are the To Do category, 0x0800 is the export flag and the three bits below
    // it are the record's existence; the low byte is ignored. 0x5800 is thus category 5, exported,
    // existing.
    std::uint16_t mWord = 0x5800; // category 5, exported
    std::vector<PlaceID> mIncluded;
    std::string mName = "Office";
    std::string mNotes;
};

// A record in the handheld's layout, every field given a distinct value.
Bytes Record(const RecordFields& fields) {
    VectorOutputStream out;
    out << std::uint64_t{fields.mID};
    // Seven is odd, so the values stay distinct even after wrapping at 256. The hours take 42
    // bytes, which puts the attribute word at bytes 50 and 51.
    for (std::size_t i = 0; i < Hours::kByteCount; ++i) {
        out << static_cast<unsigned char>(i * 7 + 1);
    }
    // After the word come three 32-bit values at 52, a 64-bit one at 64 and the count of included
    // places at 72. The included IDs start at 74, or the name does when there are none.
    out << fields.mWord << std::uint32_t(40) << std::uint32_t(30) << std::uint32_t(35)
        << std::uint64_t(0xAABBCCDD00112233) << static_cast<std::uint16_t>(fields.mIncluded.size());
    for (const PlaceID id : fields.mIncluded) {
        out << std::uint64_t{id};
    }
    out.WriteData(reinterpret_cast<const unsigned char*>(fields.mName.data()),
                  static_cast<std::uint32_t>(fields.mName.size()));
    // Name and notes each end in a NUL, written even when the text is empty, so the shortest tail
    // is two zero bytes.
    out << static_cast<unsigned char>(0);
    out.WriteData(reinterpret_cast<const unsigned char*>(fields.mNotes.data()),
                  static_cast<std::uint32_t>(fields.mNotes.size()));
    out << static_cast<unsigned char>(0);
    return out.GetData();
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (const unsigned char byte : bytes) {
        // Two digits and the terminating NUL. Lower case and no separators, since the result is
        // searched for in the peer's dump.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

class PlaceHandheld : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        // The base fixture sets up first, as the conduit is built on its mProperties; TearDown
        // goes the other way and destroys the conduit before the base cleans up.
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
};

} // namespace

TEST_F(PlaceHandheld, BlocksAndRecordsWriteBackIdentical) {
    const PlaceID a = 0x1122334455667788;
    const PlaceID b = 0x0000000200000003; // its low half only under info version 2
    for (const std::uint16_t infoVersion : {2, 3}) {
        SCOPED_TRACE(infoVersion);
        TestHandheld handheld;
        TestPlaceDatabase database(handheld);
        RecordFields first;
        first.mName = "Zoo";
        // Kept in ascending order: the record holds its included places in a set and writes them
        // in that order, so any other order here would not come back byte for byte.
        first.mIncluded = {5, b, a + 1};
        RecordFields second;
        second.mID = b;
        second.mWord = 0xF000; // category 15, not exported
        second.mName = "Caf\xE9";
        second.mNotes = "line one\nline two";
        const Bytes records[] = {Record(first), Record(second)};
        // Only the block shortens IDs under version 2; the records carry all 64 bits under both
        // versions. The block's entry 3 has to be matched to the record 0x0000000200000003.
        const PlaceID secondAsListed = infoVersion >= 3 ? b : b & 0xFFFFFFFFu;
        // Name order, not record order: "Café" comes before "Zoo", although its record is the
        // second.
        const Bytes info = InfoBlock(infoVersion, 4, {secondAsListed, a});
        database.Load(info, {records[0], records[1]});
        EXPECT_EQ(database.GetInfoVersion(), infoVersion);
        EXPECT_EQ(database.GetReferencedPlaces()[0],
                  infoVersion >= 3 ? 0x0102030405060708u : 0x05060708u);
        EXPECT_EQ(database.GetFurtherPlace(), 1u);
        // The block goes back under the info version it was read with; version 2 is not widened to
        // version 3.
        EXPECT_EQ(database.WriteInfo(), info);
        EXPECT_EQ(database.Write(a), records[0]);
        EXPECT_EQ(database.Write(b), records[1]);

        const PalmHotSyncPlaceRecord* cafe = database.Record(b);
        EXPECT_EQ(cafe->GetName().to_utf8(), "Caf\u00E9");
        // A line feed on the handheld becomes a carriage return in memory. The identical bytes
        // checked above show that writing turns it back.
        EXPECT_EQ(cafe->GetNotes().to_utf8(), "line one\rline two");
        EXPECT_EQ(cafe->GetAttributes().mToDoCategory, 15);
        EXPECT_FALSE(cafe->GetAttributes().mExport);
        EXPECT_EQ(database.Record(a)->GetIncludedPlaces(), (std::set<PlaceID>{5, b, a + 1}));
        EXPECT_EQ(database.Record(a)->GetRecordID(), 101u);
    }
}

TEST_F(PlaceHandheld, AttributeWordIsReadAndRefreshed) {
    struct Row {
        const char* mName;
        std::uint16_t mRead;
        std::uint16_t mWritten;
        RecordExistence mExistence;
        bool mChanged; // rewritten at the end of the sync
    };
    // Existence is bits 8 to 10 of the word: 0x0100 gives 1, deleted; 0x3A00 gives 2, archived,
    // with category 3 and the export flag; 0x0400 gives 4, annotation. Clearing the low byte of
    // 0x58FF does not by itself mark the place as changed.
    const Row rows[] = {
        {"low byte ignored", 0x58FF, 0x5800, kRecordExists, false},
        {"deleted", 0x0100, 0x0100, kRecordDeleted, true},
        {"archived, exported", 0x3A00, 0x3A00, kRecordArchived, true},
        {"annotation", 0x0400, 0x0400, kRecordAnnotation, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        TestPlaceDatabase database(handheld);
        RecordFields fields;
        fields.mWord = row.mRead;
        database.Load(InfoBlock(3, 4), {Record(fields)});
        const PalmHotSyncPlaceRecord* place = database.Record(fields.mID);
        EXPECT_EQ(place->GetRecordExistence(), row.mExistence);
        EXPECT_EQ(place->IsChanged(), row.mChanged);
        // Only an existing place is listed by name.
        EXPECT_EQ(database.Count(), row.mExistence == kRecordExists ? 1 : 0);
        const Bytes written = database.Write(fields.mID);
        // The word is stored high byte first, after the 8-byte ID and the 42 bytes of hours.
        EXPECT_EQ((written[50] << 8) | written[51], row.mWritten);
    }
}

TEST_F(PlaceHandheld, ValuesOutOfRangeAreTheDataFormatError) {
    RecordFields fields;
    // With one included place the name starts at byte 82, and "Office" with its NUL ends at byte
    // 88; the cuts below count on these offsets.
    fields.mIncluded = {9};
    const Bytes good = Record(fields);
    struct Row {
        const char* mName;
        std::vector<Bytes> mRecords;
    };
    std::vector<Row> rows;
    // The three existence bits can hold 5 to 7, but the last valid value is 4, annotation.
    for (std::uint16_t existence = 5; existence <= 7; ++existence) {
        RecordFields bad = fields;
        bad.mWord = static_cast<std::uint16_t>(existence << 8);
        rows.push_back({"existence", {Record(bad)}});
    }
    // Sixty bytes end after the second of the three 32-bit values.
    rows.push_back({"cut in the fixed fields", {Bytes(good.begin(), good.begin() + 60)}});
    Bytes countPastEnd = good;
    // The low byte of the count: 200 places would need 1600 bytes, far more than the record has.
    countPastEnd[73] = 200;
    rows.push_back({"count past the end", {countPastEnd}});
    rows.push_back({"notes without NUL", {Bytes(good.begin(), good.end() - 1)}});
    // Eighty-five bytes leave "Off" with no terminator.
    rows.push_back({"name without NUL", {Bytes(good.begin(), good.begin() + 85)}});
    for (const PlaceID id : {kPlaceAnywhere, kPlaceAnyOpen}) {
        RecordFields noPlace = fields;
        noPlace.mID = id;
        rows.push_back({"PlaceID 0 or 1", {Record(noPlace)}});
    }
    // The same ID under another name: it is the repeated ID that is refused, even though each
    // record is valid alone.
    RecordFields other = fields;
    other.mName = "Other";
    rows.push_back({"one place twice", {good, Record(other)}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        TestPlaceDatabase database(handheld);
        EXPECT_THROW(database.Load(InfoBlock(3, 4), row.mRecords), StorableObject::DataFormatError);
    }

    TestHandheld handheld;
    TestPlaceDatabase database(handheld);
    for (const std::uint16_t infoVersion : {2, 3}) {
        const Bytes info = InfoBlock(infoVersion, 4);
        // Cut before the data version.
        EXPECT_THROW(
            database.Load(Bytes(info.begin(), info.begin() + (infoVersion == 3 ? 50 : 26)), {}),
            StorableObject::DataFormatError);
    }
    // Each pair has one version too old: info version 1 with a current data version, then the
    // reverse. Either is enough for the refusal.
    for (const auto& [info, data] : {std::pair{1, 4}, std::pair{3, 3}}) {
        try {
            database.Load(
                InfoBlock(static_cast<std::uint16_t>(info), static_cast<std::uint16_t>(data)), {});
            ADD_FAILURE() << "an old version was read";
        } catch (const SyncErrorCodeException& error) {
            EXPECT_EQ(error.GetErrorCode(), 0x400E);
        }
    }
    EXPECT_NE(HotSyncLog().find("Your Merrow data appears to be of an old version."),
              std::string::npos);
}

TEST_F(PlaceHandheld, NameAndNotesAtMaximumDependOnTheEncoding) {
    struct Row {
        const char* mName;
        int mLeadBytes;
        std::size_t mNameLength;
        std::size_t mNotesLength;
        bool mAtMaximum;
    };
    // A text counts as full once another character might not fit: at 80 - 1 = 79 bytes of name
    // when a character needs one byte, at 80 - 5 = 75 when the handheld gives 5. Notes follow the
    // same rule from 2000.
    const Row rows[] = {
        {"Latin-1 79", 1, 79, 1999, true},
        {"Latin-1 78", 1, 78, 1998, false},
        {"other 75", 5, 75, 1995, true},
        {"other 74", 5, 74, 1994, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        handheld.mLeadBytes = row.mLeadBytes;
        TestPlaceDatabase database(handheld);
        RecordFields fields;
        fields.mName = std::string(row.mNameLength, 'a');
        fields.mNotes = std::string(row.mNotesLength, 'n');
        database.Load(InfoBlock(3, 4), {Record(fields)});
        EXPECT_EQ(database.Record(fields.mID)->NameIsMaximumLength(), row.mAtMaximum);
        EXPECT_EQ(database.Record(fields.mID)->NoteIsMaximumLength(), row.mAtMaximum);
    }
}

TEST_F(PlaceHandheld, AMergeIsFollowedIntoTheBlockAndTheIncludingPlaces) {
    TestHandheld handheld;
    TestPlaceDatabase database(handheld);
    const PlaceID merged = 77;
    RecordFields including;
    including.mID = 500;
    including.mIncluded = {merged};
    RecordFields other;
    other.mID = 600;
    other.mName = "Other";
    other.mIncluded = {9};
    RecordFields gone;
    gone.mID = merged;
    gone.mName = "Gone";
    database.Load(InfoBlock(3, 4), {Record(including), Record(other), Record(gone)});

    // 77 stands in the block's third slot and among the places included by 500. Slot five already
    // holds 0x10 and keeps it, so one place may fill several slots.
    database.ReplaceReferences(merged, 0x10);
    EXPECT_EQ(database.GetReferencedPlaces()[2], 0x10u);
    EXPECT_EQ(database.GetReferencedPlaces()[4], 0x10u);
    EXPECT_EQ(database.GetFurtherPlace(), 1u);
    EXPECT_TRUE(database.Record(500)->IsChanged());
    EXPECT_EQ(database.Record(500)->GetIncludedPlaces(), std::set<PlaceID>{0x10});
    // Place 600 does not include the merged place, so it must not be marked for rewriting.
    EXPECT_FALSE(database.Record(600)->IsChanged());
    // The merged place leaves the count at once, without having been destroyed.
    EXPECT_EQ(database.Count(), 2);
}

TEST_F(PlaceHandheld, ADeletedToDoCategoryMovesItsPlacesToCategoryZero) {
    TestHandheld handheld;
    TestPlaceDatabase database(handheld);
    std::vector<Bytes> records;
    // Category 5 exported, category 5 not exported, and category 3 exported. The first two move to
    // category 0 with their export flags kept; the third is neither altered nor marked as changed.
    const std::uint16_t words[] = {0x5800, 0x5000, 0x3800};
    for (std::size_t i = 0; i < 3; ++i) {
        RecordFields fields;
        fields.mID = 10 + i;
        fields.mName = "Place " + std::to_string(i);
        fields.mWord = words[i];
        records.push_back(Record(fields));
    }
    database.Load(InfoBlock(3, 4), records);
    database.RemoveReferencesToToDoCategory(5);
    const std::uint8_t categories[] = {0, 0, 3};
    const bool exported[] = {true, false, true};
    for (std::size_t i = 0; i < 3; ++i) {
        const PalmHotSyncPlaceRecord* place = database.Record(10 + i);
        EXPECT_EQ(place->GetAttributes().mToDoCategory, categories[i]);
        EXPECT_EQ(place->GetAttributes().mExport, exported[i]);
        EXPECT_EQ(place->IsChanged(), i < 2);
    }
}

TEST_F(PlaceHandheld, PlacesWrittenToTheHandheldLoadBackTheSame) {
    // Kept outside the block below so that the file can be compared after the first database and
    // its handheld are gone.
    Bytes firstFile;
    PlaceID office = 0;
    PlaceID garden = 0;
    PlaceID shop = 0;
    {
        TestHandheld handheld;
        TestPlaceDatabase written(handheld);
        office = written.Create(MacFramework::String::UTF8("Office"), 0).GetPlaceID();
        garden = written.Create(MacFramework::String::UTF8("Garden \u00E9t\u00E9"), 0).GetPlaceID();
        // 81 Latin-1 bytes: cut to 80 at a character boundary.
        const Place shopPlace = written.Create(
            MacFramework::String::UTF8(std::string(78, 's') + "\u00E9\u00E9\u00E9"), 0);
        shop = shopPlace.GetPlaceID();
        // A reference from one new place to another, to show that IDs given by Create still match
        // after the round trip.
        shopPlace->AddIncludedPlace(office);
        // A new place goes to the To Do List under category 0.
        EXPECT_TRUE(written.Record(office)->GetAttributes().mExport);
        EXPECT_EQ(written.Record(office)->GetAttributes().mToDoCategory, 0);
        EXPECT_EQ(written.WriteToPalm(), 0);
        const std::string log = HotSyncLog();
        EXPECT_NE(log.find("Place name truncated when exporting to handheld."), std::string::npos);
        EXPECT_EQ(log.find("Place notes truncated"), std::string::npos);
        const std::string file = Read(HandheldPath("Merrow Places 3.pdb"));
        firstFile.assign(file.begin(), file.end());

        // An independent reader finds the block and the records.
        const std::string dump = DumpWithPeer(HandheldPath("Merrow Places 3.pdb"));
        EXPECT_NE(dump.find("database 'Merrow Places 3' type Plc3 creator Dara version 0"),
                  std::string::npos)
            << dump;
        // Writing the block again in memory gives the bytes already on the handheld, so
        // WriteToPalm did not alter what it wrote.
        EXPECT_NE(dump.find("appinfo " + Hex(written.WriteInfo()) + "\n"), std::string::npos)
            << dump;
        EXPECT_NE(dump.find(Hex(written.Write(office)) + "\n"), std::string::npos) << dump;
    }

    // A new data set, so everything checked from here on came from the file.
    TestHandheld handheld;
    TestPlaceDatabase loaded(handheld);
    loaded.LoadFromPalm();
    ASSERT_EQ(loaded.Count(), 3);
    // Alphabetic order, not order of creation: Garden comes before Office and Shop's run of "s".
    EXPECT_EQ(loaded.FindByAlphabeticIndex(0).GetPlaceID(), garden);
    EXPECT_EQ(loaded.Record(garden)->GetName().to_utf8(), "Garden \u00E9t\u00E9");
    EXPECT_EQ(loaded.Record(shop)->GetName().to_utf8(), std::string(78, 's') + "\u00E9\u00E9");
    // The cut name has 80 bytes, at or above the limit of 79 for this encoding, so it still reads
    // as full after loading.
    EXPECT_TRUE(loaded.Record(shop)->NameIsMaximumLength());
    EXPECT_FALSE(loaded.Record(office)->NameIsMaximumLength());
    EXPECT_EQ(loaded.Record(shop)->GetIncludedPlaces(), std::set<PlaceID>{office});
    EXPECT_EQ(loaded.GetReferencedPlaces()[0], 0u);
    EXPECT_EQ(loaded.GetFurtherPlace(), 1u);

    // Nothing changed: past the header (dates, modification number), the
    // file is as it was.
    EXPECT_EQ(loaded.WriteToPalm(), 0);
    const std::string file = Read(HandheldPath("Merrow Places 3.pdb"));
    constexpr std::size_t kHeaderSize = 78;
    ASSERT_GT(file.size(), kHeaderSize);
    // Equal bytes here mean that record order, record IDs and contents all survive a load and a
    // write with no edits between.
    EXPECT_EQ(Bytes(file.begin() + kHeaderSize, file.end()),
              Bytes(firstFile.begin() + kHeaderSize, firstFile.end()));

    // A deleted place, once destroyed, leaves the handheld on the next write.
    loaded.ReplaceReferences(garden, 0);
    loaded.Find(garden)->Destroy();
    EXPECT_FALSE(loaded.Find(garden));
    EXPECT_EQ(loaded.WriteToPalm(), 0);
    TestHandheld again;
    TestPlaceDatabase reloaded(again);
    reloaded.LoadFromPalm();
    EXPECT_EQ(reloaded.Count(), 2);
    EXPECT_FALSE(reloaded.Find(garden));
    EXPECT_TRUE(reloaded.Find(shop));
}

TEST_F(PlaceHandheld, ALongNameIsCutWithOneLogLine) {
    TestHandheld handheld;
    TestPlaceDatabase database(handheld);
    const Place place = database.Create(MacFramework::String::UTF8(std::string(81, 'x')), 0);
    const Bytes record = database.Write(place.GetPlaceID());
    // The name starts at byte 74 because a newly created place includes no others. What follows it
    // is its NUL and the NUL of the empty notes.
    const std::string written(record.begin() + 74, record.end());
    EXPECT_EQ(written, std::string(80, 'x') + '\0' + '\0');
    const std::string log = HotSyncLog();
    const std::string line = "Place name truncated when exporting to handheld.";
    ASSERT_NE(log.find(line), std::string::npos);
    // Searching on from just past the first match finds no second line, though the name is encoded
    // and cut in a single Write.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

TEST_F(PlaceHandheld, ToDoExportSettingsAreSavedAndRestored) {
    std::map<PlaceID, unsigned char> saved;
    {
        // No database on the handheld: nothing to collect, no failure.
        TestHandheld handheld;
        TestPlaceDatabase database(handheld);
        database.SaveToDoExportCategories(saved);
        EXPECT_TRUE(saved.empty());
    }
    std::map<PlaceID, unsigned char> expected;
    {
        TestHandheld handheld;
        TestPlaceDatabase database(handheld);
        const struct {
            bool mExport;
            std::uint8_t mCategory;
        } settings[] = {{true, 5}, {false, 5}, {true, 15}};
        for (const auto& setting : settings) {
            const Place place = database.Create(MacFramework::String::UTF8("Place"), 0);
            database.Record(place.GetPlaceID())->SetToDoExport(setting.mExport, setting.mCategory);
            // Places not exported are left out of the saved map altogether, so the second
            // setting's category 5 is not expected.
            if (setting.mExport) {
                expected[place.GetPlaceID()] = setting.mCategory;
            }
        }
        EXPECT_EQ(database.WriteToPalm(), 0);
    }
    TestHandheld handheld;
    TestPlaceDatabase database(handheld);
    // This database has loaded nothing itself; the settings are collected from what the previous
    // block wrote to the handheld.
    database.SaveToDoExportCategories(saved);
    EXPECT_EQ(saved, expected);

    const PlaceID kept = database.Create(MacFramework::String::UTF8("Kept"), 0).GetPlaceID();
    const PlaceID dropped = database.Create(MacFramework::String::UTF8("Dropped"), 0).GetPlaceID();
    // The category is the low four bits, so 0x27 gives 7. A place missing from the map loses its
    // export flag, even though Create had set it.
    database.RestoreToDoExportCategories({{kept, 0x27}});
    EXPECT_TRUE(database.Record(kept)->GetAttributes().mExport);
    EXPECT_EQ(database.Record(kept)->GetAttributes().mToDoCategory, 7);
    EXPECT_FALSE(database.Record(dropped)->GetAttributes().mExport);

    // An empty map is not a request to leave things alone: it turns export off for the place
    // restored just above.
    database.RestoreToDoExportCategories({});
    EXPECT_FALSE(database.Record(kept)->GetAttributes().mExport);
}
