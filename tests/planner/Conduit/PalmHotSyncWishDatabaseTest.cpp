// The handheld outline database: its record codec for each data version and
// the attribute word, values out of range refused, and tasks written to a
// fixture handheld and loaded back.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncWishDatabase.h"
#include "Conduit/Common/PalmHotSyncWishRecord.h"
#include "Conduit/Common/PalmWishHandheld.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A data set whose tasks are those of the handheld database, standing in for
// the handheld context: outline walks find the handheld's records, and the
// To Do database's updates are written down.
class TestHandheld : public DesktopContext, public PalmWishHandheld {
public:
    TestHandheld()
        : DesktopContext(false) {}

    // The lookup goes to the attached database once there is one, so a link held as an ID, such as
    // the parent of a task, resolves to a handheld record. Until TestWishDatabase's constructor
    // body has run, mWishes is null and the desktop set's own lookup answers.
    Wish FindWish(WishID id) override {
        return mWishes != nullptr ? mWishes->Find(id) : DesktopContext::FindWish(id);
    }
    // With no database attached this does nothing, and the desktop set's own version is not called
    // in either case.
    void RemoveReferencesTo(WishRecord* wish) override {
        if (mWishes != nullptr) {
            mWishes->RemoveReferencesTo(Wish(wish));
        }
    }
    CFStringEncoding GetHandheldEncoding() const override { return mEncoding; }
    int GetMaxLeadBytes() const override { return mLeadBytes; }
    void UpdateWishName(const Wish&, const MacFramework::String&) override {}
    void UpdateWishNote(const Wish&, const MacFramework::String&) override {}
    void UpdateWishIsDone(const Wish&, bool) override {}
    void UpdateWishSchedule(const Wish&, ScheduleType, Time) override {}
    void UpdateWishPlace(const Wish&) override {}
    // Keeps the IDs in the order of the calls, so a test can tell which tasks were withdrawn and
    // how often.
    void WithdrawWish(const Wish& wish) override { mWithdrawn.push_back(wish->GetWishID()); }

    // Not owned. The database attaches itself here and nothing sets this back to null, so the
    // handheld is declared before its database, and lookups through it need that database still
    // alive.
    WishDatabase* mWishes = nullptr;
    CFStringEncoding mEncoding = kCFStringEncodingWindowsLatin1;
    // The tests use 1 with Latin-1 and 5 for other encodings. It lowers the length at which a name
    // counts as full.
    int mLeadBytes = 1;
    std::vector<WishID> mWithdrawn;
};

// A database that can be fed bytes directly, without a handheld file, and asked for the bytes of
// one record. The handheld is passed twice because it serves both as the data set and as the
// handheld interface.
class TestWishDatabase : public PalmHotSyncWishDatabase {
public:
    explicit TestWishDatabase(TestHandheld& handheld)
        : PalmHotSyncWishDatabase(handheld, handheld) {
        // Runs after the base constructor, so lookups made while the base is being built do not
        // reach this database.
        handheld.mWishes = this;
    }
    using PalmHotSyncWishDatabase::ConvertAppInfo;
    using PalmHotSyncWishDatabase::NewWishRecord;
    using PalmHotSyncWishDatabase::WriteAppInfo;

    // Reads the block and the records as a load does.
    void Load(Bytes info, std::vector<Bytes> records) {
        // The block points into the parameter rather than copying it. Info and records are taken
        // by value, so the bytes are writable and last until the load returns.
        CDbGenInfo block{};
        block.m_pBytes = info.data();
        block.m_TotalBytes = block.m_BytesRead = static_cast<std::uint32_t>(info.size());
        // The block has to come first: it alone carries the data version, and a record's layout
        // depends on that version. A version 6 record, for example, lacks the last 32-bit field
        // that version 7 has.
        ConvertAppInfo(block);
        std::uint32_t id = 100;
        for (Bytes& bytes : records) {
            CRawRecordInfo record{};
            // Record IDs run 101, 102 and so on. They are apart from the WishIDs, which are inside
            // the record bytes, so a mix-up of the two would show.
            record.m_RecId = ++id;
            record.m_pBytes = bytes.data();
            record.m_TotalBytes = record.m_RecSize = static_cast<std::uint32_t>(bytes.size());
            ConvertRawRecord(record);
        }
    }
    Bytes Write(WishID id) {
        // The ID must belong to a loaded task, since the result of the cast is used without a
        // check.
        auto* record = dynamic_cast<PalmHotSyncWishRecord*>(Find(id).Get());
        Bytes buffer(4000);
        ByteOutputStream out(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        record->WriteRawRecord(out, GetDataVersion());
        // Cuts the 4000-byte buffer down to what was written, so the result can be compared whole
        // with the bytes that were loaded.
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }
};

// Builds an outline information block. Fields the outline logic has no use for here also get
// recognisable values, so that a load and a write that lose them can be noticed.
Bytes InfoBlock(std::uint16_t infoVersion, std::uint16_t dataVersion,
                const std::vector<std::pair<std::uint32_t, WishID>>& pairs = {}) {
    VectorOutputStream out;
    WishDBInfoV7 info;
    info.mInfoVersion = infoVersion;
    info.mDataVersion = dataVersion;
    info.mFirstWish = 1;
    info.mLastWish = 2;
    info.mReserved1 = -5;
    info.mValue32 = 0xDEADBEEF;
    info.mCategories[3] = 'x';
    info.mCreationTimes[9] = 1234;
    info.Write(out);
    // The pairs follow the fixed part as a 16-bit count and then a 32-bit value and a WishID for
    // each. The value is in 512ths: 768 reads back as 1.5.
    out << static_cast<std::uint16_t>(pairs.size());
    for (const auto& [value, id] : pairs) {
        out << value << id;
    }
    return out.GetData();
}

// The parts of a record that the tests vary. The defaults give a lone top-level task with ID 1 and
// no links, where 0 stands for no task.
struct RecordFields {
    WishID mID = 1;
    WishID mNext = 0;
    WishID mPrev = 0;
    std::int16_t mLevel = 1;
    std::uint16_t mWord = 0;
    WishID mParent = 0;
    std::string mName = "Task";
    std::string mNotes;
};

// A record in the handheld's layout, every field given a distinct value.
Bytes Record(const RecordFields& fields, std::uint16_t dataVersion) {
    // The stream writes big-endian with no padding, and a WishID takes 8 bytes. Level is therefore
    // at offset 28, the attribute word at 30 and the first time at 40, offsets that later tests
    // use directly. Importance and credits are in 512ths: 384 is 0.75 and 1536 is 3.0.
    VectorOutputStream out;
    out << fields.mID << fields.mNext << fields.mPrev << std::uint32_t(384) << fields.mLevel
        << fields.mWord << std::uint64_t(0x1122334455667788) << std::int32_t(2000000)
        << std::int32_t(1999000) << std::int32_t(1998000) << std::int32_t(-60)
        << std::int32_t(10080) << std::uint32_t(1536) << std::int32_t(1997000) << std::uint32_t(257)
        << std::int32_t(1996000) << std::uint32_t(1024) << fields.mParent << WishID(0)
        << std::uint32_t(512) << std::uint32_t(40) << std::uint32_t(30) << std::uint32_t(0);
    // This field ends the fixed part, which is 112 bytes in version 6 and 116 from version 7 on.
    if (dataVersion >= 7) {
        out << std::uint32_t(35);
    }
    // The name goes in as raw bytes in the handheld's encoding, so a test can give it characters
    // outside ASCII.
    out.WriteData(reinterpret_cast<const unsigned char*>(fields.mName.data()),
                  static_cast<std::uint32_t>(fields.mName.size()));
    out << static_cast<unsigned char>(0);
    out.WriteData(reinterpret_cast<const unsigned char*>(fields.mNotes.data()),
                  static_cast<std::uint32_t>(fields.mNotes.size()));
    // Empty notes still have their terminator, so the default version 8 record is 116 + 5 + 1 =
    // 122 bytes.
    out << static_cast<unsigned char>(0);
    return out.GetData();
}

// Adds a conduit to the fixture handheld. The conduit is made after the base fixture is set up and
// released before it is taken down, because it is built on the base's properties.
class WishHandheld : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        // A static call, so what it clears is not tied to one fixture object and could otherwise
        // carry over from an earlier test.
        VantConduit::PalmDatabaseInfo::ForgetDirectory();
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
    TestHandheld mHandheld;
};

} // namespace

TEST_F(WishHandheld, RecordsOfEachDataVersionWriteBackIdentical) {
    struct Row {
        const char* mName;
        std::uint16_t mDataVersion;
        // The due flag is in bits 9 and 10, so 0x0600 is 3 and 0x0200 is 1. From version 8 on, bit
        // 3 adds 4: 0x0008 alone is 4, and with 0x0600 it is 7.
        std::uint16_t mWord;
        std::uint8_t mDueFlag;
    };
    // Done, schedule 3, due flag, staged, handheld flag and archived; bit 3
    // is the due flag's high bit from data version 8 on.
    const Row rows[] = {
        {"D6", 6, 0x9000 | 0x0600 | 0x0100 | 0x0080 | 0x0020, 3},
        {"D7", 7, 0x0800 | 0x0200 | 0x0010, 1},
        {"D8 due 4", 8, 0x0008, 4},
        {"D8 due 7", 8, 0x1E00 | 0x0008 | 0x0040, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        TestWishDatabase database(handheld);
        RecordFields fields;
        fields.mWord = row.mWord;
        fields.mName = "Caf\xE9";
        fields.mNotes = "line one\nline two";
        const Bytes bytes = Record(fields, row.mDataVersion);
        database.Load(InfoBlock(7, row.mDataVersion), {bytes});
        const Wish wish = database.Find(1);
        ASSERT_TRUE(wish);
        EXPECT_EQ(wish->GetName().to_utf8(), "Caf\u00E9");
        EXPECT_EQ(wish->GetImportance(), 0.75);
        EXPECT_EQ(wish->GetCredits().GetAmount(), 3.0);
        // Version 7 has a field of its own for this stamp, here 35. A version 6 record has none,
        // and the stamp falls back to the earlier field holding 40.
        EXPECT_EQ(wish->GetStructuralModificationStamp(), row.mDataVersion >= 7 ? 35u : 40u);
        EXPECT_EQ(dynamic_cast<PalmHotSyncWishRecord*>(wish.Get())->GetAttributes().mDueFlag,
                  row.mDueFlag);
        // Comparing whole records also covers the fields with no check of their own above, and
        // shows that the name goes back to the single byte E9.
        EXPECT_EQ(database.Write(1), bytes);
    }
}

// Whether the due date is a day or a time goes after the notes, where the
// task states it, and comes back with the record; where the handheld
// changed the due time since, the record states none, and the task reads
// as one that never said.
TEST_F(WishHandheld, TheDueDatesFormComesBackWithTheRecord) {
    // Three WishIDs (24), a 32-bit value (4), level and word (2 each) and a 64-bit value (8) come
    // before it: 40 bytes.
    constexpr std::size_t kScheduledTimeAt = 40;
    for (const DueForm form : {kDueFormDay, kDueFormTime}) {
        SCOPED_TRACE(form);
        TestHandheld handheld;
        TestWishDatabase database(handheld);
        RecordFields fields;
        fields.mWord = 0x1800; // by due date
        const Bytes bytes = Record(fields, 8);
        database.Load(InfoBlock(7, 8), {bytes});
        const Wish wish = database.Find(1);
        ASSERT_TRUE(wish);
        EXPECT_EQ(wish->GetDueForm(), kDueFormUnstated);
        // A task that states no form adds nothing after the notes, so records without one keep
        // their exact bytes.
        EXPECT_EQ(database.Write(1), bytes);
        wish->StoreDueForm(form);
        Bytes written = database.Write(1);
        // The stated form costs 9 bytes after the notes' terminator.
        ASSERT_EQ(written.size(), bytes.size() + 9);
        {
            TestHandheld again;
            TestWishDatabase read(again);
            read.Load(InfoBlock(7, 8), {written});
            EXPECT_EQ(read.Find(1)->GetDueForm(), form);
            // Writing again must replace the added bytes, not append a second set.
            EXPECT_EQ(read.Write(1), written);
        }
        // Flips the lowest bit of the big-endian time, turning 2000000 into 2000001 while the
        // added bytes stay as they were. They no longer match the record, so the form is dropped.
        written[kScheduledTimeAt + 3] ^= 1;
        TestHandheld changed;
        TestWishDatabase read(changed);
        read.Load(InfoBlock(7, 8), {written});
        EXPECT_EQ(read.Find(1)->GetDueForm(), kDueFormUnstated);
    }
}

// Loads a parent and one child and writes the parent back. Bits 13 and 14 hold a state that is
// worked out again from the children on writing: without an existing child it is 0, with one a 0
// becomes 2, and 1 or 3 is kept. A nonzero existence in bits 4 to 6, such as 0x0010, means the
// task does not count as existing.
TEST_F(WishHandheld, AttributeWordIsRefreshedOnWriting) {
    struct Row {
        const char* mName;
        std::uint16_t mDataVersion;
        std::uint16_t mParentWord; // read
        std::uint16_t mChildWord;
        std::uint16_t mWritten; // the parent's word written back
    };
    const Row rows[] = {
        {"reserved bits dropped", 8, 0x0007, 0x0010, 0x0000},
        {"bit 3 ignored below 8", 7, 0x0008, 0x0010, 0x0000},
        {"state 1 without existing children", 8, 0x2000, 0x0010, 0x0000},
        {"first existing child gives 2", 8, 0x0000, 0x0000, 0x4000},
        {"state 1 kept with children", 8, 0x2000, 0x0000, 0x2000},
        {"state 3 kept with children", 8, 0x6000, 0x0000, 0x6000},
        {"deleted parent gives 0", 8, 0x6010, 0x0000, 0x0010},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        TestWishDatabase database(handheld);
        RecordFields parent;
        parent.mNext = 2;
        parent.mWord = row.mParentWord;
        RecordFields child;
        child.mID = 2;
        child.mPrev = 1;
        child.mLevel = 2;
        child.mWord = row.mChildWord;
        child.mParent = 1;
        database.Load(InfoBlock(7, row.mDataVersion),
                      {Record(parent, row.mDataVersion), Record(child, row.mDataVersion)});
        const Bytes written = database.Write(1);
        // The attribute word is at offset 30, high byte first.
        EXPECT_EQ((written[30] << 8) | written[31], row.mWritten);
    }
}

TEST_F(WishHandheld, ValuesOutOfRangeAreTheDataFormatError) {
    RecordFields fields;
    const Bytes good = Record(fields, 8);
    struct Row {
        const char* mName;
        Bytes mRecord;
    };
    std::vector<Row> rows;
    // Existence has three bits. The values 5 to 7 fit the field but are refused, while 1, 2 and 4
    // are read in the round-trip test above.
    for (std::uint16_t existence = 5; existence <= 7; ++existence) {
        RecordFields bad = fields;
        bad.mWord = static_cast<std::uint16_t>(existence << 4);
        rows.push_back({"existence", Record(bad, 8)});
    }
    // The fixed part of a version 8 record is 116 bytes, so 100 ends inside it.
    rows.push_back({"cut in the fixed fields", Bytes(good.begin(), good.begin() + 100)});
    rows.push_back({"notes without NUL", Bytes(good.begin(), good.end() - 1)});
    // Keeps the 116 fixed bytes and "Ta", so the data ends within the name.
    rows.push_back({"name without NUL", Bytes(good.begin(), good.begin() + 118)});
    RecordFields noID = fields;
    noID.mID = 0;
    rows.push_back({"WishID 0", Record(noID, 8)});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        TestWishDatabase database(handheld);
        EXPECT_THROW(database.Load(InfoBlock(7, 8), {row.mRecord}),
                     StorableObject::DataFormatError);
    }

    TestHandheld handheld;
    TestWishDatabase database(handheld);
    Bytes countPastEnd = InfoBlock(7, 8, {{512, 1}});
    // The count still says one pair, but that pair is now a byte short.
    countPastEnd.pop_back();
    EXPECT_THROW(database.Load(countPastEnd, {}), StorableObject::DataFormatError);
    const Bytes info = InfoBlock(7, 8);
    EXPECT_THROW(database.Load(Bytes(info.begin(), info.begin() + 300), {}),
                 StorableObject::DataFormatError);
    // One version is too old in each pair, so both the information version and the data version
    // must be checked for themselves.
    for (const auto& [info, data] : {std::pair{6, 8}, std::pair{7, 5}}) {
        try {
            database.Load(
                InfoBlock(static_cast<std::uint16_t>(info), static_cast<std::uint16_t>(data)), {});
            ADD_FAILURE() << "an old version was read";
        } catch (const SyncErrorCodeException& error) {
            EXPECT_EQ(error.GetErrorCode(), 0x400E);
        }
    }
    EXPECT_THROW(PalmHotSyncWishDatabase::DatabaseToDataVersion(3), ErrorCodeException);
}

TEST_F(WishHandheld, TasksWrittenToTheHandheldLoadBackTheSame) {
    Bytes firstFile;
    {
        TestHandheld handheld;
        TestWishDatabase written(handheld);
        EXPECT_EQ(written.GetDataVersion(), 8);
        const Wish a = written.Create(0);
        const Wish b = written.Create(0);
        const Wish c = written.Create(0);
        a->SetName(MacFramework::String::UTF8("Write the report"));
        b->SetNotes(MacFramework::String::UTF8("call first"));
        c->SetName(MacFramework::String::UTF8(std::string(300, 'n')));
        c->SetWishImportance(0.5);
        // Gives the new database its information block, with no records, so the created tasks
        // stay. The pairs need the tasks' IDs, hence the order.
        written.Load(InfoBlock(7, 8, {{768, a->GetWishID()}, {256, b->GetWishID()}}), {});
        // The block names tasks 1 and 2 as first and last, so the real ends of the outline are set
        // after it is loaded.
        written.SetFirstWishID(a->GetWishID());
        written.SetLastWishID(c->GetWishID());
        b->Destroy();
        // The handle still gives the ID after the task is destroyed.
        EXPECT_EQ(handheld.mWithdrawn, std::vector<WishID>{b->GetWishID()});
        EXPECT_EQ(written.WriteToPalm(), 0);
        // The 300-character name does not fit. It is cut to 255 on writing, which is logged but
        // does not fail the write.
        EXPECT_NE(HotSyncLog().find("Task name truncated when exporting to handheld."),
                  std::string::npos);
        const std::string file = Read(HandheldPath("Merrow Outline 3.pdb"));
        firstFile.assign(file.begin(), file.end());
    }

    TestHandheld handheld;
    TestWishDatabase loaded(handheld);
    loaded.LoadFromPalm();
    EXPECT_EQ(loaded.Count(), 2u);
    const Wish a = loaded.FindFirstWish();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetName().to_utf8(), "Write the report");
    // The destroyed task lay between these two, so the link has to lead straight from the first to
    // the third.
    const Wish c = a->Next();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetName().to_utf8(), std::string(255, 'n'));
    EXPECT_TRUE(c->NameIsMaximumLength());
    EXPECT_FALSE(a->NameIsMaximumLength());
    EXPECT_EQ(c->GetImportance(), 0.5);
    EXPECT_EQ(loaded.GetLastWishID(), c->GetWishID());
    // These two values came only from the information block, so they show that it was carried
    // through the file.
    EXPECT_EQ(loaded.GetInfo().mValue32, 0xDEADBEEFu);
    EXPECT_EQ(loaded.GetCreationTime(9), Time(1234));
    // The pair of the destroyed task is gone.
    ASSERT_EQ(loaded.GetPriorityPairs().size(), 1u);
    EXPECT_EQ(loaded.GetPriorityPairs()[0], std::make_pair(1.5, a->GetWishID()));

    // Nothing changed: past the header (dates, modification number), the
    // file is as it was.
    EXPECT_EQ(loaded.WriteToPalm(), 0);
    const std::string file = Read(HandheldPath("Merrow Outline 3.pdb"));
    constexpr std::size_t kHeaderSize = 78;
    ASSERT_GT(file.size(), kHeaderSize);
    // What follows the header includes the record list, so record order, attributes and IDs must
    // be unchanged as well as the contents.
    EXPECT_EQ(Bytes(file.begin() + kHeaderSize, file.end()),
              Bytes(firstFile.begin() + kHeaderSize, firstFile.end()));

    // A task destroyed after loading leaves the handheld on the next write.
    c->Destroy();
    // The same database object writes for the second time, so the removal has to reach a file that
    // already holds the record.
    EXPECT_EQ(loaded.WriteToPalm(), 0);
    TestHandheld again;
    TestWishDatabase reloaded(again);
    reloaded.LoadFromPalm();
    EXPECT_EQ(reloaded.Count(), 1u);
    EXPECT_TRUE(reloaded.Find(a->GetWishID()));
}

// A name counts as full when one more character might not fit in 255 bytes, that is from 255 less
// the lead bytes: 254 with 1 and 250 with 5. The rows take the limit and the length just below it.
TEST_F(WishHandheld, NameAtMaximumDependsOnTheEncoding) {
    struct Row {
        const char* mName;
        int mLeadBytes;
        std::size_t mLength;
        bool mAtMaximum;
    };
    const Row rows[] = {
        {"Latin-1 254", 1, 254, true},
        {"Latin-1 253", 1, 253, false},
        {"other 250", 5, 250, true},
        {"other 249", 5, 249, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        // Set before the record is loaded, so that the load already sees the row's encoding limit.
        handheld.mLeadBytes = row.mLeadBytes;
        TestWishDatabase database(handheld);
        RecordFields fields;
        fields.mName = std::string(row.mLength, 'a');
        database.Load(InfoBlock(7, 8), {Record(fields, 8)});
        EXPECT_EQ(database.Find(1)->NameIsMaximumLength(), row.mAtMaximum);
        // The notes are empty here, so a full name must not mark them as full too.
        EXPECT_FALSE(database.Find(1)->NoteIsMaximumLength());
    }
}
