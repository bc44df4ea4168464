// The handheld sync info database: its information block of both versions
// and its partner records, byte for byte; the identity it gives the data
// set; and on a handheld, only this sync's partner written back.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmHotSyncSyncDatabase.h"
#include "Conduit/Common/PalmHotSyncSyncInfoRecord.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/PalmSyncHandheld.h"
#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The data set and the handheld are one object here, so an identity taken over while loading shows
// at once in GetContextID. The partner is a plain member: a test changes it between writes to act
// as another desktop.
class TestHandheld : public DesktopContext, public PalmSyncHandheld {
public:
    TestHandheld()
        : DesktopContext(false) {}
    CFStringEncoding GetHandheldEncoding() const override { return kCFStringEncodingWindowsLatin1; }
    ContextID GetPartnerContextID() const override { return mPartner; }

    ContextID mPartner = 0x2222;
};

class TestSyncDatabase : public PalmHotSyncSyncDatabase {
public:
    // The one object serves as both arguments. The base goes back to it later, as a partner
    // changed between two writes must be noticed, so the handheld has to outlive the database.
    explicit TestSyncDatabase(TestHandheld& handheld)
        : PalmHotSyncSyncDatabase(handheld, handheld) {}
    using PalmHotSyncSyncDatabase::ConvertAppInfo;
    using PalmHotSyncSyncDatabase::ConvertRawRecord;
    using PalmHotSyncSyncDatabase::WriteAppInfo;

    // Taken by value because m_pBytes needs bytes it may write to, while the tests pass const or
    // temporary blocks. Both sizes get the full length, so the block counts as read completely.
    void LoadInfo(Bytes bytes) {
        CDbGenInfo info{};
        info.m_pBytes = bytes.data();
        info.m_TotalBytes = info.m_BytesRead = static_cast<std::uint32_t>(bytes.size());
        ConvertAppInfo(info);
    }
    // The 100 bytes are only room to write in. Cutting the buffer to the high-water mark leaves
    // what was really written, so a comparison also checks the length.
    Bytes WriteInfo() {
        Bytes buffer(100);
        ByteOutputStream out(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        WriteAppInfo(out);
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }
};

// A fixed part of 2 + 2 + 4 + 8 = 16 bytes, then one flag byte. A negative flag leaves that byte
// out, which differs from writing 0: it gives the version 1 form, or a version 2 block that is a
// byte short.
Bytes Info(std::uint16_t version, std::uint16_t second, std::uint32_t stamp, ContextID id,
           int flag) {
    VectorOutputStream out;
    out << version << second << stamp << id;
    if (flag >= 0) {
        out << static_cast<std::uint8_t>(flag);
    }
    return out.GetData();
}

// Numbers of 8 + 4 + 4 + 4 = 20 bytes, then the description as raw bytes in the handheld's
// encoding and a closing NUL. Without the NUL the description has no end.
Bytes Partner(ContextID id, std::uint32_t local, std::uint32_t remote, std::int32_t time,
              const std::string& description, bool terminated = true) {
    VectorOutputStream out;
    out << id << local << remote << time;
    out.WriteData(reinterpret_cast<const unsigned char*>(description.data()),
                  static_cast<std::uint32_t>(description.size()));
    if (terminated) {
        out << static_cast<std::uint8_t>(0);
    }
    return out.GetData();
}

class SyncHandheld : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
};

} // namespace

TEST_F(SyncHandheld, InformationBlocksOfBothVersionsWriteBackIdentical) {
    struct Row {
        const char* mName;
        Bytes mBytes;
        bool mInProgress;
    };
    // The rows include a stamp with its top bit set, a second version other than 1 and an
    // information version above 2. What was read has to come out again, so neither version may be
    // replaced by the one a new database gets.
    const Row rows[] = {
        {"info 1, no flag byte", Info(1, 1, 77, 0x1122334455667788, -1), false},
        {"info 2, flag clear", Info(2, 1, 0x80000001, 0x1122334455667788, 0), false},
        {"info 2, flag set, other second version", Info(2, 9, 5, 0x1122334455667788, 1), true},
        {"info 3", Info(3, 1, 5, 0x1122334455667788, 1), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        TestSyncDatabase database(handheld);
        database.LoadInfo(row.mBytes);
        EXPECT_EQ(handheld.GetContextID(), 0x1122334455667788u);
        EXPECT_EQ(database.IsSyncInProgress(), row.mInProgress);
        EXPECT_EQ(database.WriteInfo(), row.mBytes);
    }

    // Version 1 never shows the flag; a short block is refused.
    TestHandheld handheld;
    TestSyncDatabase database(handheld);
    database.LoadInfo(Info(1, 1, 77, 5, -1));
    // The flag is set in memory, yet version 1 has no byte for it, so the same 16 bytes come out.
    database.SetSyncInProgress(true);
    EXPECT_EQ(database.WriteInfo(), Info(1, 1, 77, 5, -1));
    // 16 bytes are enough for version 1 but not for version 2, whose flag byte is missing. The
    // next block, at 15 bytes, lacks part of the fixed numbers.
    EXPECT_THROW(database.LoadInfo(Info(2, 1, 77, 5, -1)), StorableObject::DataFormatError);
    EXPECT_THROW(database.LoadInfo(Bytes(15, 0)), StorableObject::DataFormatError);
}

TEST_F(SyncHandheld, AnIdentityOfZeroIsNotTaken) {
    TestHandheld handheld;
    // Kept before loading, since loading can replace it. If it were 0 itself, the checks below
    // would hold even when the zero was taken over.
    const ContextID own = handheld.GetContextID();
    ASSERT_NE(own, 0u);
    TestSyncDatabase database(handheld);
    database.LoadInfo(Info(2, 1, 9, 0, 0));
    EXPECT_EQ(handheld.GetContextID(), own);
    // The block written differs from the one read: the data set's own identity fills the place of
    // the zero, while versions, stamp and flag stay.
    EXPECT_EQ(database.WriteInfo(), Info(2, 1, 9, own, 0));
}

TEST_F(SyncHandheld, PartnerRecordsWriteBackIdentical) {
    TestHandheld handheld;
    TestSyncDatabase database(handheld);
    // The first record has a remote stamp of all ones, a negative time, and a byte above 0x7F and
    // a line break in its description. The second ends in a lone NUL right after the 20 bytes of
    // numbers.
    for (const Bytes& bytes :
         {Partner(0x0102030405060708, 1, 0xFFFFFFFF, -5, "Desktop: Caf\xE9\nline"),
          Partner(9, 0, 0, 0, "")}) {
        SCOPED_TRACE(bytes.size());
        ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        PalmHotSyncSyncInfoRecord record(handheld, in, kCFStringEncodingWindowsLatin1);
        Bytes out(200);
        ByteOutputStream stream(out.data(), static_cast<std::uint32_t>(out.size()));
        record.WriteRawRecord(stream, kCFStringEncodingWindowsLatin1);
        out.resize(stream.GetHighWaterMark());
        EXPECT_EQ(out, bytes);
    }

    // A missing NUL costs just the description: the numbers before it are kept, the text is left
    // empty and one line is logged. The log is compared whole, so this also shows that the two
    // records above logged nothing.
    const Bytes unterminated = Partner(3, 4, 5, 6, "no end", false);
    ByteInputStream in(unterminated.data(), static_cast<std::uint32_t>(unterminated.size()));
    const PalmHotSyncSyncInfoRecord record(handheld, in, kCFStringEncodingWindowsLatin1);
    EXPECT_EQ(record.GetRemoteContextID(), 3u);
    EXPECT_EQ(record.GetRemoteStamp(), 5u);
    EXPECT_TRUE(record.GetRemoteDescription().empty());
    EXPECT_EQ(HotSyncLog(), "22\tUnable to read sync record name from handheld.\n");

    // One byte less than the 20 of the numbers, so the time is incomplete and the constructor
    // throws instead of logging.
    const Bytes cut(19, 0);
    ByteInputStream shortStream(cut.data(), 19);
    EXPECT_THROW(PalmHotSyncSyncInfoRecord(handheld, shortStream, kCFStringEncodingWindowsLatin1),
                 StorableObject::DataFormatError);
}

TEST_F(SyncHandheld, OnlyThisSyncsPartnerIsWrittenBack) {
    // A new database: created with info version 2, second version 1 and the
    // data set's identity.
    {
        TestHandheld handheld;
        handheld.mPartner = 0x1111;
        TestSyncDatabase database(handheld);
        // The database is new, so LookupSyncInfo has to return a usable entry for a partner not
        // seen before.
        database.LookupSyncInfo(0x1111)->SetRemoteDescription(MacFramework::String::UTF8("first"));
        database.LookupSyncInfo(0x2222)->SetRemoteDescription(MacFramework::String::UTF8("second"));
        EXPECT_EQ(database.WriteToPalm(), 0);
        handheld.mPartner = 0x2222;
        EXPECT_EQ(database.WriteToPalm(), 0);
        // No entry was looked up for 0x3333, yet the dump must show three partners, so this write
        // has to add the record by itself.
        handheld.mPartner = 0x3333;
        EXPECT_EQ(database.WriteToPalm(), 0);
        const std::string dump = DumpWithPeer(HandheldPath("Merrow Sync 3.pdb"));
        // Info version 2 and second version 1 take four hex digits each, the stamp 8, the identity
        // 16 and the flag 2. With its line break the line has 43 characters, so 80 leave room.
        char expected[80];
        std::snprintf(expected, sizeof expected, "appinfo 00020001%08x%016llx00\n",
                      database.GetCurrentModificationStamp(),
                      static_cast<unsigned long long>(handheld.GetContextID()));
        EXPECT_NE(dump.find("type Snc3 creator Dara version 0"), std::string::npos) << dump;
        EXPECT_NE(dump.find(expected), std::string::npos) << dump;
        // Three partners, each written once.
        EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 6) << dump;
    }

    // Loaded and written for partner 2: the other records stay as they were.
    const std::string before = DumpWithPeer(HandheldPath("Merrow Sync 3.pdb"));
    // A fresh object, so what it knows of the partners comes from the file. Its mPartner keeps the
    // default 0x2222.
    TestHandheld handheld;
    TestSyncDatabase database(handheld);
    database.LoadFromPalm();
    ASSERT_EQ(database.LookupSyncInfo(0x1111)->GetRemoteDescription().to_utf8(), "first");
    database.LookupSyncInfo(0x2222)->UpdateStamps(10, 20);
    // Changed in memory only: 0x1111 is not this sync's partner, so its stamps 30 and 40 must not
    // reach the file.
    database.LookupSyncInfo(0x1111)->UpdateStamps(30, 40);
    database.SetSyncInProgress(true);
    EXPECT_EQ(database.WriteToPalm(), 0);
    const std::string after = DumpWithPeer(HandheldPath("Merrow Sync 3.pdb"));
    auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    };
    const auto old = lines(before);
    const auto now = lines(after);
    ASSERT_EQ(old.size(), 6u) << before;
    ASSERT_EQ(now.size(), 6u) << after;
    EXPECT_NE(old[1], now[1]) << "the flag is set";
    EXPECT_EQ(now[1].substr(now[1].size() - 2), "01");
    EXPECT_EQ(old[3], now[3]);
    EXPECT_NE(old[4], now[4]);
    // The partner's ID in 16 hex digits, then the stamps 10 and 20 in 8 digits each.
    EXPECT_NE(now[4].find("00000000000022220000000a00000014"), std::string::npos) << now[4];
    EXPECT_EQ(old[5], now[5]);

    database.SetSyncInProgress(false);
    // Writes the information block on its own, so the flag is cleared while the partner's line
    // stays as the last write left it.
    database.OpenAndWriteAppInfo();
    const auto cleared = lines(DumpWithPeer(HandheldPath("Merrow Sync 3.pdb")));
    EXPECT_EQ(cleared[1].substr(cleared[1].size() - 2), "00");
    EXPECT_EQ(cleared[4], now[4]);
}
