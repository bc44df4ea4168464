// Handheld database access over the stand-in handheld: opening and
// creating, records through the record streams, the handheld's contract
// (exclusive opens, fresh IDs, small buffers, archived records, corrupt
// files), preferences and remote calls.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncPrefsInputStream.h"
#include "Conduit/Common/PalmHotSyncPrefsOutputStream.h"
#include "Conduit/Common/PalmRecordInputStream.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <boost/crc.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using VantConduit::PalmRecordInputStream;
using VantConduit::PalmRecordOutputStream;
using Vantrell::HotSync::GetBestSyncManager;

namespace {

// The tests drive databases, preferences and calls to the handheld application through the
// conduit's classes or the bare Sync Manager, then look at the result codes and the files left
// behind. WriteRecord and ReadByIndex fill the raw record structure by hand, so a test sees the
// ID, attributes and code just as the manager gives them. CodeOfOpening turns a failed open into
// its code. An open handle shuts out other opens, so handles sit in inner scopes and close before
// the next open. The hooks attach a folder as the handheld or make a chosen call fail.
class HandheldAccess : public HandheldTest {
protected:
    // Writes a new record of the bytes with the attributes and category;
    // answers its ID.
    static std::uint32_t WriteRecord(PalmDBHandle& database, const std::string& bytes,
                                     std::uint8_t attributes = 0, std::int16_t category = 0) {
        // Value-initialised, so the ID goes in as zero; the write puts the new record's ID there,
        // and that is what the caller gets.
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_Attribs = attributes;
        record.m_CatId = category;
        record.m_pBytes = reinterpret_cast<UInt8*>(const_cast<char*>(bytes.data()));
        record.m_RecSize = static_cast<UInt32>(bytes.size());
        record.m_TotalBytes = record.m_RecSize;
        EXPECT_EQ(GetBestSyncManager().SyncWriteRec(record), 0);
        return record.m_RecId;
    }
    // Hands back the code instead of checking it, so that a test can also ask for a failure. The
    // record points into the caller's buffer, which must outlive it. After a success only the
    // first m_RecSize bytes belong to this record; what follows may be left from an earlier read.
    static std::int32_t ReadByIndex(PalmDBHandle& database, std::uint16_t index,
                                    CRawRecordInfo& record, std::vector<UInt8>& buffer) {
        record = CRawRecordInfo{};
        record.m_FileHandle = database.GetHandle();
        record.m_RecIndex = index;
        record.m_pBytes = buffer.data();
        record.m_TotalBytes = static_cast<UInt32>(buffer.size());
        return GetBestSyncManager().SyncReadRecordByIndex(record);
    }
};

// Zero stands for an open that worked, and the handle is closed again before the caller gets it.
// Each failure also has its message checked, so every test that asks for a code tests the text
// too.
std::int32_t CodeOfOpening(const char* name) {
    try {
        PalmDBHandle database(name);
    } catch (const SyncErrorCodeException& error) {
        EXPECT_EQ(
            error.GetMessage(), "Error 0x" +
                                    [&] {
                                        char code[16];
                                        // Eight hex digits padded with zeros: a code of 0x1A would
                                        // read 0000001A. With the terminator that takes 9 of the
                                        // 16 characters.
                                        std::snprintf(code, sizeof code, "%08X",
                                                      static_cast<unsigned>(error.GetErrorCode()));
                                        return std::string(code);
                                    }() +
                                    " opening Palm database '" + name + "'");
        return error.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST_F(HandheldAccess, OpeningByNameFailsWhenAbsentAndOpenOrCreateMakesABackedUpDatabase) {
    EXPECT_EQ(CodeOfOpening("Merrow Places 3"), kSyncErrNotFound);
    {
        // The constructor takes the creator before the type, while the dump below prints the type
        // first.
        PalmDBHandle created("Merrow Places 3", 'Dara', 'Plc3', 7);
        EXPECT_EQ(created.CountRecords(), 0);
        // Exclusive: nobody else opens it while it is open.
        EXPECT_EQ(CodeOfOpening("Merrow Places 3"), kSyncErrAlreadyOpen);
    }
    // The seed is still 0 because no record has been written; the test below writes four and finds
    // seed 4.
    EXPECT_EQ(DumpWithPeer(HandheldPath("Merrow Places 3.pdb")),
              "database 'Merrow Places 3' type Plc3 creator Dara version 7 modnum 1 seed 0 "
              "flags [Backup]\nappinfo \nsortinfo \n");
    EXPECT_EQ(CodeOfOpening("Merrow Places 3"), 0);
}

TEST_F(HandheldAccess, RecordsGetFreshIDsAndKeepAttributesAndCategories) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    {
        PalmDBHandle database("ToDoDB", 'todo', 'DATA', 0);
        first = WriteRecord(database, "one", 0, 3);
        second = WriteRecord(database, "two", kSyncRecordSecret, 15);
        // Archived: kept with its data, marked deleted.
        WriteRecord(database, "archived", kSyncRecordArchived, 2);
        // Deleted: its data goes.
        WriteRecord(database, "gone", kSyncRecordDeleted, 4);
        // Zero is what went in as the ID, so a record that still has it was never given one.
        EXPECT_NE(first, 0u);
        EXPECT_NE(first, second);
        // A Palm database file keeps a record's ID in three bytes, so a larger one could not be
        // stored.
        EXPECT_LE(second, 0xFFFFFFu);
    }
    PalmDBHandle database("ToDoDB");
    // Deleted and archived records still count and keep their index. The assertion ends the test
    // here because the loop below relies on four entries.
    ASSERT_EQ(database.CountRecords(), 4);
    std::vector<UInt8> buffer(100);
    struct Expected {
        const char* mBytes;
        UInt8 mAttributes;
        SInt16 mCategory;
    };
    // Two rows differ from what was written: the archived record comes back with the deleted bit
    // added, and the deleted one has lost the four bytes of its data but kept category 4.
    const Expected expected[] = {{"one", 0, 3},
                                 {"two", kSyncRecordSecret, 15},
                                 {"archived", kSyncRecordDeleted | kSyncRecordArchived, 2},
                                 {"", kSyncRecordDeleted, 4}};
    for (std::uint16_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        CRawRecordInfo record;
        ASSERT_EQ(ReadByIndex(database, index, record, buffer), 0);
        PalmRecordInputStream in(record);
        // Sized only after the read, which sets m_RecSize. For the deleted record that is 0, and
        // the stream is asked for no bytes.
        std::string bytes(record.m_RecSize, '\0');
        in.ReadData(reinterpret_cast<unsigned char*>(bytes.data()), record.m_RecSize);
        EXPECT_EQ(bytes, expected[index].mBytes);
        EXPECT_EQ(record.m_Attribs, expected[index].mAttributes);
        EXPECT_EQ(record.m_CatId, expected[index].mCategory);
    }
    CRawRecordInfo record;
    // The indexes run from 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(ReadByIndex(database, 4, record, buffer), kSyncErrNotFound);
    database.Close();
    // The data is in hex: 6f6e65 is "one" and 6172636869766564 is "archived". Archived and deleted
    // records both show as [Delete] without a category here, so only the remaining data tells them
    // apart.
    EXPECT_EQ(DumpWithPeer(HandheldPath("ToDoDB.pdb")),
              "database 'ToDoDB' type DATA creator todo version 0 modnum 1 seed 4 flags [Backup]\n"
              "appinfo \nsortinfo \n"
              "record 1 category 3 [] 6f6e65\n"
              "record 2 category 15 [Secret] 74776f\n"
              "record 3 category - [Delete] 6172636869766564\n"
              "record 4 category - [Delete] \n");
}

TEST_F(HandheldAccess, ARecordOfTheBufferSizeIsWrittenAndOneByteMoreFailsBeforeAnythingIsSent) {
    PalmDBHandle database("Merrow Outline 3", 'Dara', 'Wsh3', 0);
    PalmRecordOutputStream full;
    const std::vector<unsigned char> bytes(VantConduit::kPalmRecordBufferSize, 0xA5);
    // Fills the stream to its last byte; the limit itself must still be accepted.
    full.WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    full.WriteToPalm(database);
    EXPECT_NE(full.mRecordID, 0u);

    PalmRecordOutputStream over;
    over.WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The write of the full record has already made calls, so the count has to start over before
    // the failing write is tried.
    HandheldHooks::Get().mFailNthCall(0);
    const unsigned char one = 1;
    // The stream itself refuses the byte, at the moment it is added and not when the record would
    // be sent. That is why no call is counted and the database still holds just the first record.
    EXPECT_THROW(over.WriteData(&one, 1), std::runtime_error);
    EXPECT_EQ(HandheldHooks::Get().mCountedCalls(), 0u);
    EXPECT_EQ(database.CountRecords(), 1);

    // A buffer too small for the record copies nothing.
    std::vector<UInt8> small(100, 0x11);
    CRawRecordInfo record;
    EXPECT_EQ(ReadByIndex(database, 0, record, small), kSyncErrBufferTooSmall);
    // The 0x11 fill shows that not even the first 100 bytes of the record were copied.
    EXPECT_EQ(small, std::vector<UInt8>(100, 0x11));
}

TEST_F(HandheldAccess, ACorruptFileHasItsOwnCodeAndIsLeftAsItWas) {
    // A count of entries that do not fit in the file.
    std::string bytes(78, '\0');
    bytes.replace(0, 4, "Bad");
    bytes[77] = 5;
    Write("user/Handheld/Bad.pdb", bytes);
    // A damaged file must not look like a missing one: a caller that creates a database on "not
    // found" would otherwise write over it.
    EXPECT_EQ(CodeOfOpening("Bad"), kSyncErrCorruptDatabase);
    // Open-or-create does not create a new database over it.
    EXPECT_THROW(PalmDBHandle("Bad", 'Dara', 'Wsh3', 0), SyncErrorCodeException);
    // Compared with the string first written, after both failed opens, so neither may have changed
    // a byte.
    EXPECT_EQ(Read(HandheldPath("Bad.pdb")), bytes);
}

TEST_F(HandheldAccess, AnUnchangedDatabaseIsNotRewrittenAndAChangedOneIsReplacedWhole) {
    {
        PalmDBHandle database("Merrow Sync 3", 'Dara', 'Snc3', 0);
        WriteRecord(database, "x");
    }
    // Time and contents are both kept: a rewrite with the same bytes would show only in the time.
    const auto before = std::filesystem::last_write_time(HandheldPath("Merrow Sync 3.pdb"));
    const std::string bytes = Read(HandheldPath("Merrow Sync 3.pdb"));
    {
        PalmDBHandle database("Merrow Sync 3");
        EXPECT_EQ(database.CountRecords(), 1);
    }
    EXPECT_EQ(std::filesystem::last_write_time(HandheldPath("Merrow Sync 3.pdb")), before);
    EXPECT_EQ(Read(HandheldPath("Merrow Sync 3.pdb")), bytes);
    {
        PalmDBHandle database("Merrow Sync 3");
        // The purge is the change that makes this third opening rewrite the file; the one before
        // it only counted.
        EXPECT_EQ(GetBestSyncManager().SyncPurgeAllRecs(database.GetHandle()), 0);
    }
    PalmDBHandle database("Merrow Sync 3");
    EXPECT_EQ(database.CountRecords(), 0);
    // A single name in the folder shows that the replacement left no second file beside the
    // database.
    EXPECT_EQ(Listing(mHandheld), "Merrow Sync 3.pdb");
}

TEST_F(HandheldAccess, PreferencesRoundTripAndAnAbsentOneIsNotFound) {
    try {
        PalmHotSyncPrefsInputStream absent('Dara', true, 1);
        // Reached only when the constructor does not throw, which would otherwise pass unnoticed.
        FAIL() << "read a preference that does not exist";
    } catch (const SyncErrorCodeException& error) {
        EXPECT_EQ(error.GetErrorCode(), kSyncErrNotFound);
    }
    {
        PalmHotSyncPrefsOutputStream out('Dara', true, 2, 13);
        // Four bytes and two bytes, so the preference is 6 bytes long: 01 02 03 04 00 05.
        out << std::uint32_t{0x01020304} << std::uint16_t{5};
        // Moves the write position back to the second byte, so the 0xFF replaces the 02. The first
        // number then reads 0x01FF0304, and the size stays 6 because nothing was added at the end.
        out.SetMarker(1);
        out << std::uint8_t{0xFF};
        out.Commit();
    }
    PalmHotSyncPrefsInputStream in('Dara', true, 2);
    EXPECT_EQ(in.GetVersion(), 13);
    ASSERT_EQ(in.GetSize(), 6u);
    std::uint32_t first = 0;
    std::uint16_t second = 0;
    in >> first >> second;
    EXPECT_EQ(first, 0x01FF0304u);
    EXPECT_EQ(second, 5);
    // Saved and unsaved preferences are apart.
    EXPECT_THROW(PalmHotSyncPrefsInputStream('Dara', false, 2), SyncErrorCodeException);
}

TEST_F(HandheldAccess, TheHandheldApplicationStoresMarksAndJournalsAndRefusesOtherCalls) {
    { PalmDBHandle dateBook("DatebookDB", 'date', 'DATA', 0); }
    const std::string event = "packed event";
    // Filled with 0xEE so that the zeros expected after the first eight bytes can only have come
    // from the call.
    std::vector<unsigned char> answer(14, 0xEE);
    CCallModuleParams call{};
    call.m_dwCreatorID = 'Dara';
    call.m_dwTypeID = 'appl';
    call.m_wActionCode = 0x8004;
    call.m_pParam = event.data();
    call.m_dwParamSize = static_cast<UInt32>(event.size());
    call.m_pResultBuf = answer.data();
    call.m_dwResultBufSize = 14;
    ASSERT_EQ(GetBestSyncManager().SyncCallRemoteModule(&call), 0);
    // The answer starts with the new record's ID, high byte first, followed by a checksum in the
    // same order.
    const std::uint32_t id = (answer[0] << 24) | (answer[1] << 16) | (answer[2] << 8) | answer[3];
    // The top byte is widened before the shift: a value of 0x80 or more moved up by 24 bits would
    // not fit in an int.
    const std::uint32_t crc =
        (std::uint32_t{answer[4]} << 24) | (answer[5] << 16) | (answer[6] << 8) | answer[7];
    boost::crc_32_type expected;
    // Worked out here over the bytes that were sent, so a match shows the application received all
    // twelve unaltered.
    expected.process_bytes(event.data(), event.size());
    EXPECT_EQ(crc, expected.checksum());
    EXPECT_EQ(std::vector<unsigned char>(answer.begin() + 8, answer.end()),
              std::vector<unsigned char>(6, 0));

    // The ID goes back in the byte order in which it came, as the whole parameter of the second
    // call.
    const unsigned char mark[4] = {
        static_cast<unsigned char>(id >> 24), static_cast<unsigned char>(id >> 16),
        static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id)};
    CCallModuleParams dirty{};
    dirty.m_dwCreatorID = 'Dara';
    dirty.m_dwTypeID = 'appl';
    dirty.m_wActionCode = 0x8003;
    dirty.m_pParam = mark;
    dirty.m_dwParamSize = 4;
    EXPECT_EQ(GetBestSyncManager().SyncCallRemoteModule(&dirty), 0);
    // The HotSync ends: the date book's file holds what the application
    // stored.
    HandheldHooks::Get().mAttach(mHandheld.c_str());
    // Seed 1 matches the one stored event, and the hex data is "packed event" again.
    EXPECT_EQ(DumpWithPeer(HandheldPath("DatebookDB.pdb")),
              "database 'DatebookDB' type DATA creator date version 0 modnum 2 seed 1 "
              "flags [Backup]\nappinfo \nsortinfo \n"
              "record 1 category 0 [Dirty] 7061636b6564206576656e74\n");

    // The literal is split because the D of "Done" is a hex digit and would otherwise be read as
    // part of the \x02 escape. The first four bytes make 0x102, the 258 in the expected line.
    const char journal[] = "\x00\x00\x01\x02"
                           "Done\r\rnotes\n";
    CCallModuleParams note{};
    note.m_dwCreatorID = 'Dara';
    note.m_dwTypeID = 'appl';
    note.m_wActionCode = 0x8005;
    note.m_pParam = journal;
    // Counts the literal's closing zero as well: 4 bytes of number, 12 of text and 1 terminator
    // make 17.
    note.m_dwParamSize = sizeof journal;
    EXPECT_EQ(GetBestSyncManager().SyncCallRemoteModule(&note), 0);
    // Carriage returns and line feeds inside the text come out as two-character escapes, so an
    // entry stays on one line; only the last newline is a real one.
    EXPECT_EQ(Read(HandheldPath("Journal")), "258\tDone\\r\\rnotes\\n\n");

    // Codes on either side of the 0x8003 to 0x8005 used above.
    for (const std::uint16_t action : {0x7FFF, 0x8006}) {
        CCallModuleParams other{};
        other.m_dwCreatorID = 'Dara';
        other.m_dwTypeID = 'appl';
        other.m_wActionCode = action;
        EXPECT_EQ(GetBestSyncManager().SyncCallRemoteModule(&other), kSyncErrUnknownRequest);
    }
}

// The application's records go to a journal beside the date book, synced
// before each call answers: the files a process killed after an answer
// leaves hold that record; a torn last entry (a call killed before it
// answered) is dropped; a journal left beside a file that was written with
// its records is ignored.
TEST_F(HandheldAccess, AnsweredEventsOutliveAKillAndATornOneIsDropped) {
    { PalmDBHandle dateBook("DatebookDB", 'date', 'DATA', 0); }
    // Stores into whichever folder is attached at the time, so the same call serves the original
    // handheld and, later, a copy.
    const auto store = [](const std::string& event) {
        std::vector<unsigned char> answer(12);
        CCallModuleParams call{};
        call.m_dwCreatorID = 'Dara';
        call.m_dwTypeID = 'appl';
        call.m_wActionCode = 0x8004;
        call.m_pParam = event.data();
        call.m_dwParamSize = static_cast<UInt32>(event.size());
        call.m_pResultBuf = answer.data();
        call.m_dwResultBufSize = static_cast<UInt32>(answer.size());
        EXPECT_EQ(GetBestSyncManager().SyncCallRemoteModule(&call), 0);
    };
    // Attaches the folder and leaves it attached, then joins its events in index order, as in
    // "first;second;". The handle closes on return, so the next call can open the date book again.
    const auto events = [](const std::filesystem::path& handheld) {
        HandheldHooks::Get().mAttach(handheld.c_str());
        PalmDBHandle dateBook("DatebookDB");
        std::vector<UInt8> buffer(64);
        std::string names;
        for (std::uint16_t i = 0; i < dateBook.CountRecords(); ++i) {
            CRawRecordInfo record{};
            record.m_FileHandle = dateBook.GetHandle();
            record.m_RecIndex = i;
            record.m_pBytes = buffer.data();
            record.m_TotalBytes = static_cast<UInt32>(buffer.size());
            EXPECT_EQ(GetBestSyncManager().SyncReadRecordByIndex(record), 0);
            // The buffer is reused for every record, so the text is cut to this record's size.
            names += std::string(buffer.begin(), buffer.begin() + record.m_RecSize) + ";";
        }
        return names;
    };
    const std::string journal = ".DatebookDB.pdb.journal";
    std::vector<std::filesystem::path> killed;
    for (const char* event : {"first", "second", "third"}) {
        store(event);
        killed.push_back(PathOf(std::string("killed after ") + event));
        // A copy taken right after the answer stands for what a kill at that moment leaves on
        // disk.
        std::filesystem::copy(mHandheld, killed.back(), std::filesystem::copy_options::recursive);
    }
    // The database file is the same after one event as after three, so the later events can only
    // be in the journal.
    EXPECT_EQ(Read(killed[0] / "DatebookDB.pdb"), Read(killed[2] / "DatebookDB.pdb"));
    // Read before the folder is attached, while the journal still holds its three entries; two
    // later steps need these bytes.
    const std::string threeEntries = Read(killed[2] / journal);
    EXPECT_EQ(events(killed[0]), "first;");
    EXPECT_EQ(events(killed[2]), "first;second;third;");

    // Killed while appending the third: its entry is torn.
    Write((killed[1] / journal).lexically_relative(mFolder), threeEntries);
    // Cuts 3 bytes off the end, so the third entry is incomplete while the two before it stay
    // whole.
    std::filesystem::resize_file(killed[1] / journal,
                                 std::filesystem::file_size(killed[1] / journal) - 3);
    EXPECT_EQ(events(killed[1]), "first;second;");
    // Goes to the copy attached by the line before. The fourth event must follow the second, with
    // nothing of the torn entry in between.
    store("fourth");
    EXPECT_EQ(events(killed[1]), "first;second;fourth;");

    // The HotSync ended: the file holds the events and the journal is gone.
    EXPECT_EQ(events(mHandheld), "first;second;third;");
    HandheldHooks::Get().mAttach(nullptr);
    EXPECT_EQ(Listing(mHandheld), "DatebookDB.pdb");
    // Killed before the journal was removed.
    Write((mHandheld / journal).lexically_relative(mFolder), threeEntries);
    // The file already holds the three events, so a journal read again would give each of them
    // twice.
    EXPECT_EQ(events(mHandheld), "first;second;third;");
}

TEST_F(HandheldAccess, AFailedReopenThrowsUnlessAnotherExceptionIsOnItsWay) {
    PalmDBHandle database("DatebookDB", 'date', 'DATA', 0);
    // The close is the first call of the scope, the reopen the second.
    HandheldHooks::Get().mFailNthCall(2);
    // The scope closes the database when it begins and reopens it when it ends, so the exception
    // comes from a destructor.
    EXPECT_THROW({ const PalmDBHandle::WithDatabaseTemporarilyClosed closed(database); },
                 SyncErrorCodeException);
    EXPECT_FALSE(database.IsOpen());

    // The failed reopen left the database closed, and the second case has to start with it open.
    // The failure is set only afterwards, so that this call is not counted.
    database.Reopen();
    HandheldHooks::Get().mFailNthCall(2);
    try {
        const PalmDBHandle::WithDatabaseTemporarilyClosed closed(database);
        // Thrown while the scope is alive, so the reopen fails during unwinding. A second
        // exception leaving the destructor there would end the program, which is why the failure
        // goes to the log and the first one arrives intact.
        throw std::runtime_error("the first failure");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the first failure");
    }
    // One line for two failures: the first case threw its error and logged nothing.
    EXPECT_EQ(HotSyncLog(), "22\tCould not reopen the Palm database 'DatebookDB' "
                            "(SyncErrorCodeException).\n");
}

TEST_F(HandheldAccess, ROMDatabasesAreListedAfterRAMAndRefuseChanges) {
    { const PalmDBHandle built("Builtin", 'psys', 'DATA', 1); }
    std::filesystem::create_directory(HandheldPath("ROM"));
    // The database is built as an ordinary one and moved once its handle is closed; lying in the
    // ROM folder is what makes it count as ROM.
    std::filesystem::rename(HandheldPath("Builtin.pdb"), HandheldPath("ROM/Builtin.pdb"));
    { const PalmDBHandle ram("Merrow Sync 3", 'Dara', 'Snc3', 0); }
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    const CCardInfo& card = VantConduit::PalmDatabaseInfo::GetCardInfo();
    EXPECT_EQ(card.m_RamDbCount, 1);
    EXPECT_EQ(card.m_RomDbCount, 1);
    EXPECT_TRUE(VantConduit::PalmDatabaseInfo('psys', 'DATA').IsFound());

    // Opening works as for any other database; only the write and the purge below are refused.
    PalmDBHandle rom("Builtin");
    const std::string bytes = "x";
    CRawRecordInfo record{};
    record.m_FileHandle = rom.GetHandle();
    record.m_pBytes = reinterpret_cast<UInt8*>(const_cast<char*>(bytes.data()));
    record.m_RecSize = 1;
    record.m_TotalBytes = 1;
    EXPECT_EQ(GetBestSyncManager().SyncWriteRec(record), kSyncErrReadOnly);
    EXPECT_EQ(GetBestSyncManager().SyncPurgeAllRecs(rom.GetHandle()), kSyncErrReadOnly);
}
