// The handheld appointment database: its 'Apt3' record codec, the times it
// gives the Date Book, and appointments written to a fixture handheld (Date
// Book first, then 'Apt3'), read by the peer and loaded back; the links
// rebuilt from the Date Book; a Date Book written by the peer loaded.
#include "planner/Conduit/AppointmentFixture.h"

#include "Conduit/Common/ClassicDateBookDB.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Date.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"

#include <boost/crc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The defaults are distinct byte patterns, so a field read from the wrong offset or with its bytes
// swapped shows up as a wrong value. mWord holds the existence in its top three bits: 0x2000 is
// deleted, 0x4000 archived, 0x8000 an annotation and 0 an appointment that exists.
struct AptFields {
    AppointmentID mID = 0x0102030405060708;
    std::uint16_t mWord = 0;
    WishID mWish = 0x1112131415161718;
    std::uint32_t mDateBookID = 0x00ABCDEF;
    std::uint32_t mCRC = 0xDEADBEEF;
    std::int32_t mDuration = 0;
};

// The stream order is the record layout, so it must follow the codec field by field. The 40, 50
// and 60 are fixed stamps; the middle one is what GetModificationStamp returns, which is why the
// first test expects 50.
Bytes AptRecord(const AptFields& fields) {
    VectorOutputStream out;
    out << fields.mID << fields.mWord << std::uint32_t(40) << std::uint32_t(50) << std::uint32_t(60)
        << fields.mWish << fields.mDateBookID << fields.mCRC << fields.mDuration;
    return out.GetData();
}

// Builds the information block: two 16-bit versions and a reserved 32-bit word, eight bytes in
// all. The tests read versions 1 and 1 successfully; the reserved word is kept as found.
Bytes AppInfo(std::uint16_t version, std::uint16_t dataVersion, std::uint32_t reserved = 0) {
    VectorOutputStream out;
    out << version << dataVersion << reserved;
    return out.GetData();
}

// The helpers work at two levels: ReadApt puts records straight into a database object in memory,
// while EventLines, MakePeerDateBook and CountRecords deal with the files of the fixture handheld.
// A test that uses ReadApt alone has therefore put nothing on the handheld yet.
class AppointmentDatabase_ : public AppointmentHandheldTest {
protected:
    // Passes the bytes through the database's own ReadRecord, so a format error reaches the caller
    // as an exception. The record ID is the one the handheld would have given; 9 is an arbitrary
    // nonzero value, and 0 stands for a record that has none yet.
    void ReadApt(TestAppointmentHandheld& handheld, Bytes bytes, std::uint32_t recordID = 9) {
        ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        handheld.mAppointments.ReadRecord(in, recordID);
    }
    // The peer's lines of the date book's events.
    std::vector<std::string> EventLines() const {
        std::vector<std::string> lines;
        const std::string dump = DumpDateBook();
        for (std::size_t start = 0; start < dump.size();) {
            const std::size_t end = dump.find('\n', start);
            const std::string line = dump.substr(start, end - start);
            // Lines that begin with "failed" are kept too, so that a peer that could not read the
            // file spoils the comparison instead of looking like an empty date book.
            if (line.starts_with("event ") || line.starts_with("failed")) {
                lines.push_back(line);
            }
            // A last line without a newline gives npos: substr has then already taken the rest of
            // the text, and setting start to the size ends the loop.
            start = end == std::string::npos ? dump.size() : end + 1;
        }
        return lines;
    }
    void MakePeerDateBook() {
        // The script prints nothing when it succeeds. ASSERT_EQ leaves only this helper on
        // failure, so the calling test still runs on and may report further failures.
        ASSERT_EQ(
            RunPeerScript("make-datebook.pl", "'" + HandheldPath("DatebookDB.pdb").string() + "'"),
            "");
        // The script creates the file behind the conduit's back, so whatever was remembered of the
        // handheld's directory has to be dropped before the next open.
        VantConduit::PalmDatabaseInfo::ForgetDirectory();
    }
    // Counts what is stored on the handheld, not the appointments in memory; the two differ when
    // an appointment was left out of the write.
    std::size_t CountRecords(const char* name) {
        PalmDBHandle database(name);
        return database.CountRecords();
    }
};
using AppointmentDatabaseTest = AppointmentDatabase_;

} // namespace

TEST_F(AppointmentDatabaseTest, Apt3RecordsWriteBack) {
    // Each row gives the word and duration as read, then both as they must be written, and whether
    // the record counts as changed straight after reading.
    struct Row {
        const char* mName;
        std::uint16_t mWord;
        std::int32_t mDuration;
        std::uint16_t mWrittenWord;
        std::int32_t mWrittenDuration;
        bool mChanged;
    };
    // A duration is written only where the Date Book can't hold it: 2880 minutes come back as
    // 2880, but 90 become 0 because the event's start and end already give them. A deleted record
    // loses even 2880. Of the word only the top three bits survive, so 0x1FFF is written as
    // 0x0000. In these rows a record that simply exists is unchanged, and the other states are
    // marked changed.
    const Row rows[] = {
        {"exists, two days", 0x0000, 2880, 0x0000, 2880, false},
        {"archived, a day", 0x4000, 1440, 0x4000, 1440, true},
        {"exists, a duration the Date Book holds", 0x0000, 0, 0x0000, 0, false},
        {"annotation", 0x8000, 0, 0x8000, 0, true},
        {"90 minutes are the Date Book's", 0x0000, 90, 0x0000, 0, false},
        {"deleted keeps no duration", 0x2000, 2880, 0x2000, 0, true},
        {"bits 0-12 dropped", 0x1FFF, 2880, 0x0000, 2880, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestAppointmentHandheld handheld;
        AptFields fields;
        fields.mWord = row.mWord;
        fields.mDuration = row.mDuration;
        ReadApt(handheld, AptRecord(fields));
        PalmHotSyncApptRecord* record = handheld.Handheld(fields.mID);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetWishID(), fields.mWish);
        EXPECT_EQ(record->GetRecordID(), 9u);
        EXPECT_EQ(record->GetModificationStamp(), 50u);
        EXPECT_EQ(record->IsChanged(), row.mChanged);
        VectorOutputStream out;
        record->WriteRecordBytes(out);
        // The same fields now describe the expected output. Only the word and the duration may
        // differ; the IDs, the three stamps and the CRC have to come back byte for byte.
        fields.mWord = row.mWrittenWord;
        fields.mDuration = row.mWrittenDuration;
        EXPECT_EQ(out.GetData(), AptRecord(fields));
    }

    TestAppointmentHandheld handheld;
    // Shifted by 13 these give 0xA000, 0xC000 and 0xE000, existence values the codec refuses
    // rather than maps to a known state.
    for (const std::uint16_t existence : {5, 6, 7}) {
        AptFields fields;
        fields.mWord = static_cast<std::uint16_t>(existence << 13);
        EXPECT_THROW(ReadApt(handheld, AptRecord(fields)), StorableObject::DataFormatError);
    }
    // One byte short cuts into the duration, the last field; a truncated record must be rejected
    // whole, not read with a partial value.
    Bytes shortRecord = AptRecord({});
    shortRecord.pop_back();
    EXPECT_THROW(ReadApt(handheld, shortRecord), StorableObject::DataFormatError);

    Bytes info = AppInfo(1, 1, 0xCAFEF00D);
    ByteInputStream in(info.data(), static_cast<std::uint32_t>(info.size()));
    handheld.mAppointments.ReadAppInfo(in);
    EXPECT_EQ(handheld.mAppointments.GetAppInfo().mReserved, 0xCAFEF00Du);
    // Changing either number from the accepted pair 1 and 1 is enough for refusal, and with a sync
    // error code rather than a format error: the block is well formed, only its version is not
    // supported.
    for (const auto& [version, dataVersion] : {std::pair{2, 1}, std::pair{1, 0}}) {
        Bytes old =
            AppInfo(static_cast<std::uint16_t>(version), static_cast<std::uint16_t>(dataVersion));
        ByteInputStream stream(old.data(), static_cast<std::uint32_t>(old.size()));
        try {
            handheld.mAppointments.ReadAppInfo(stream);
            ADD_FAILURE() << "an old version was read";
        } catch (const SyncErrorCodeException& error) {
            EXPECT_EQ(error.GetErrorCode(), 0x400E);
        }
    }
    // Seven of the eight bytes: the versions are complete and acceptable, but the reserved word is
    // cut, which makes this a format error.
    ByteInputStream cut(info.data(), 7);
    EXPECT_THROW(handheld.mAppointments.ReadAppInfo(cut), StorableObject::DataFormatError);
}

// Palm times pack the hour in the high byte and the minute in the low byte, so 10:30 is 0x0A1E. An
// untimed appointment has 0xFFFF for both ends.
TEST_F(AppointmentDatabaseTest, TimesOfDayTheDateBookIsGiven) {
    TestAppointmentHandheld handheld;
    struct Row {
        const char* mName;
        Time mStart;
        bool mTimed;
        std::int32_t mDuration;
        std::uint16_t mStartTime;
        std::uint16_t mEndTime;
        bool mRepresentable;
    };
    // The end wraps past midnight: 23:00 plus 120 minutes is 01:00, 0x0100. With only a time of
    // day to store, 1439 minutes is the longest span that stays distinct: 23:00 gives 22:59,
    // 0x163B. 1500 minutes are capped to that same end and reported as not representable, which is
    // what makes the 'Apt3' record keep the real duration.
    const Row rows[] = {
        {"untimed", Date(2009, 3, 5, 0, 0), false, 2880, 0xFFFF, 0xFFFF, false},
        {"90 minutes", Date(2009, 3, 5, 10, 30), true, 90, 0x0A1E, 0x0C00, true},
        {"past midnight", Date(2009, 3, 5, 23, 0), true, 120, 0x1700, 0x0100, true},
        {"1439 minutes", Date(2009, 3, 5, 23, 0), true, 1439, 0x1700, 0x163B, true},
        {"1500 minutes capped", Date(2009, 3, 5, 23, 0), true, 1500, 0x1700, 0x163B, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        const auto appointment =
            handheld.mAppointments.NewAppointmentRecord(1, 2, row.mStart, row.mTimed);
        appointment->StoreDuration(row.mDuration);
        auto* record = dynamic_cast<PalmHotSyncApptRecord*>(appointment.Get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetPalmStartTime(), row.mStartTime);
        EXPECT_EQ(record->GetPalmEndTime(), row.mEndTime);
        EXPECT_EQ(record->PalmCanRepresentDuration(), row.mRepresentable);
        EXPECT_FALSE(record->IsTemplate());
    }
    // The date alone makes the difference here: the appointments of 2009 above are not templates,
    // while one starting on 1 January 2020 is.
    EXPECT_TRUE(handheld.mAppointments.NewAppointmentRecord(1, 2, Date(2020, 1, 1, 9, 0), true)
                    ->IsTemplate());
    // Copies are handheld records too, so that the sync's splits reach the
    // handheld.
    const auto source = handheld.mAppointments.NewAppointmentRecord(1, 2, Time(), false);
    EXPECT_NE(dynamic_cast<PalmHotSyncApptRecord*>(
                  handheld.mAppointments.NewAppointmentRecord(3, *source).Get()),
              nullptr);
}

TEST_F(AppointmentDatabaseTest, AppointmentsReachTheDateBookAndLoadBack) {
    // The 5 and 0 are the default alarm that the peer later shows as "alarm 5/0" on both new
    // events and that loads back as an advance of 5.
    MakeDateBook(false, 5, 0);
    WishID dentist = 0;
    WishID travel = 0;
    AppointmentID visit = 0;
    AppointmentID trip = 0;
    AppointmentID cancelled = 0;
    AppointmentID far = 0;
    {
        TestAppointmentHandheld handheld;
        dentist = handheld.AddTask("Dentist");
        travel = handheld.AddTask("Travel");
        auto& database = handheld.mAppointments;
        const auto a = database.CreateAppointment(0, dentist, Date(2009, 3, 5, 10, 30), true);
        a->SetDuration(90);
        a->SetNotes(MacFramework::String::UTF8("bring card\rand form"));
        const auto b = database.CreateAppointment(0, travel, Date(2009, 4, 1, 0, 0), false);
        b->SetDuration(2880);
        // No task has this ID, so the appointment gets neither an event nor an 'Apt3' record, and
        // both of its IDs stay 0 below.
        const auto orphan = database.CreateAppointment(0, 999999, Date(2009, 3, 6, 9, 0), true);
        const auto d = database.CreateAppointment(0, travel, Date(2009, 3, 7, 9, 0), true);
        // Delete keeps the appointment as a deleted record that is still written to 'Apt3';
        // Destroy, used further down, removes the record altogether.
        d->Delete();
        // Too late for the Date Book, which leaves a line in the HotSync log, but the appointment
        // itself is still stored in 'Apt3' and loads back as existing.
        const auto e = database.CreateAppointment(0, dentist, Date(2035, 1, 1, 9, 0), true);
        visit = a->GetAppointmentID();
        trip = b->GetAppointmentID();
        cancelled = d->GetAppointmentID();
        far = e->GetAppointmentID();
        handheld.IncrementCurrentModificationStamp();
        // This one call makes the events and then stores their IDs and CRCs in 'Apt3'. The second
        // half of the test depends on those stored links to find the events again.
        EXPECT_EQ(database.WriteAppointmentsToPalm(handheld), 0);

        EXPECT_NE(handheld.Handheld(visit)->GetDateBookUniqueID(), 0u);
        EXPECT_NE(handheld.Handheld(trip)->GetDateBookUniqueID(), 0u);
        EXPECT_EQ(handheld.Handheld(orphan->GetAppointmentID())->GetDateBookUniqueID(), 0u);
        EXPECT_EQ(handheld.Handheld(cancelled)->GetDateBookUniqueID(), 0u);
        EXPECT_EQ(handheld.Handheld(far)->GetDateBookUniqueID(), 0u);
        EXPECT_EQ(handheld.Handheld(orphan->GetAppointmentID())->GetRecordID(), 0u);
        EXPECT_NE(HotSyncLog().find("after 2031 was not exported"), std::string::npos);

        // The peer reads what the handheld application stored: new events
        // with the date book's default alarm, the task's name, the notes
        // with the appointment's number.
        const std::uint32_t visitEvent = handheld.Handheld(visit)->GetDateBookUniqueID();
        const std::uint32_t tripEvent = handheld.Handheld(trip)->GetDateBookUniqueID();
        std::vector<std::string> expected = {
            "event " + std::to_string(visitEvent) +
                " 2009-03-05 10:30-12:00 alarm 5/0 repeat - exceptions [] description \"Dentist\" "
                "note \"MW" +
                std::to_string(visit) + "\\nbring card\\nand form\" location - other ",
            "event " + std::to_string(tripEvent) +
                " 2009-04-01 --:-----:-- alarm 5/0 repeat - exceptions [] description \"Travel\" "
                "note \"MW" +
                std::to_string(trip) + "\\n\" location - other ",
        };
        // (once the HotSync has ended: until then the events are in the
        // date book's journal)
        HandheldHooks::Get().mAttach(mHandheld.c_str());
        std::vector<std::string> lines = EventLines();
        // Both lists are sorted because the order in which the peer lists the events is not part
        // of what is tested.
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
        const Event event = ReadEvent(visitEvent);
        // The CRC must be that of the event as the handheld holds it, read back, since it is later
        // compared to tell whether the event has changed.
        EXPECT_EQ(handheld.Handheld(visit)->GetDateBookCRC(),
                  VantConduit::DateBookCRC(event.mBytes.data(), event.mBytes.size()));
        // Five appointments were created; the one without a task is missing, while the deleted one
        // and the one of 2035 are counted.
        EXPECT_EQ(CountRecords("Merrow Appointments 3"), 4u);
    }

    TestAppointmentHandheld loaded;
    // The tasks are not loaded from the handheld here, so they are added under their earlier IDs;
    // without them the loaded appointments would refer to tasks that don't exist.
    loaded.AddTask("Dentist", dentist);
    loaded.AddTask("Travel", travel);
    loaded.mAppointments.LoadFromPalm();
    EXPECT_EQ(loaded.CountAllAppointments(), 4u);
    PalmHotSyncApptRecord* a = loaded.Handheld(visit);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetStartTime(), Time(Date(2009, 3, 5, 10, 30)));
    // This value can only come from the event's 10:30 to 12:00, as 'Apt3' writes 0 for 90 minutes.
    // The 2880 of the untimed appointment below come from 'Apt3', because its event has no end
    // time.
    EXPECT_EQ(a->GetDuration(), 90);
    EXPECT_TRUE(a->IsSpecificTime());
    // Loading undoes what the write did to the note: the leading "MW" line with the number is
    // removed and newlines become carriage returns again.
    EXPECT_EQ(a->GetNotes().to_utf8(), "bring card\rand form");
    EXPECT_EQ(a->GetAlarmAdvance(), 5);
    EXPECT_EQ(a->GetDateBookDescription(), "Dentist");
    PalmHotSyncApptRecord* b = loaded.Handheld(trip);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetDuration(), 2880);
    EXPECT_FALSE(b->IsSpecificTime());
    EXPECT_EQ(b->GetStartTime(), Time(Date(2009, 4, 1, 0, 0)));
    EXPECT_EQ(loaded.Handheld(cancelled)->GetExistence(), kRecordDeleted);
    EXPECT_EQ(loaded.Handheld(far)->GetExistence(), kRecordExists);

    // Unchanged, the event is not written again.
    const std::string before = Read(HandheldPath("DatebookDB.pdb"));
    {
        // The inner scope ends the database object before the file is read again. The false result
        // is not enough by itself, since a call that does store an event can also return false, as
        // in FailuresOfTheHandheld; the byte comparison is the proof.
        VantConduit::ClassicDateBookDB dateBook(loaded);
        EXPECT_FALSE(dateBook.WriteAppointmentToHandheld(a, loaded));
    }
    EXPECT_EQ(Read(HandheldPath("DatebookDB.pdb")), before);

    // Moved and written: the event is rewritten in place; a destroyed
    // appointment leaves 'Apt3'.
    const std::uint32_t event = a->GetDateBookUniqueID();
    // Only the start moves; the 90 minutes stay, so the peer must show 14:00-15:30. Exactly one
    // such line and an unchanged event ID show that no second event was added.
    a->SetStartTime(Date(2009, 3, 5, 14, 0));
    b->Destroy();
    loaded.IncrementCurrentModificationStamp();
    EXPECT_EQ(loaded.mAppointments.WriteAppointmentsToPalm(loaded), 0);
    EXPECT_EQ(a->GetDateBookUniqueID(), event);
    const std::vector<std::string> lines = EventLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("2009-03-05 14:00-15:30") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(CountRecords("Merrow Appointments 3"), 3u);
}

TEST_F(AppointmentDatabaseTest, ADateBookWrittenByThePeerLoads) {
    MakePeerDateBook();
    const WishID task = 500;
    {
        TestAppointmentHandheld writer;
        writer.AddTask("Task", task);
        // Each pair links an appointment to an event of the peer's date book. Event 105 is deleted
        // there and 999 does not exist, so appointments 79 and 6 must end up deleted.
        const std::pair<AppointmentID, std::uint32_t> links[] = {{4242, 101}, {77, 102}, {78, 103},
                                                                 {5, 104},    {79, 105}, {6, 999}};
        for (const auto& [id, event] : links) {
            AptFields fields;
            fields.mID = id;
            fields.mWish = task;
            fields.mDateBookID = event;
            // Record ID 0 marks the records as not yet on the handheld, so WriteToPalm has to add
            // them.
            ReadApt(writer, AptRecord(fields), 0);
        }
        Bytes info = AppInfo(1, 1);
        ByteInputStream in(info.data(), static_cast<std::uint32_t>(info.size()));
        writer.mAppointments.ReadAppInfo(in);
        EXPECT_EQ(writer.mAppointments.WriteToPalm(), 0);
    }
    TestAppointmentHandheld loaded;
    loaded.AddTask("Task", task);
    loaded.mAppointments.LoadFromPalm();

    const PalmHotSyncApptRecord* dentist = loaded.Handheld(4242);
    EXPECT_EQ(dentist->GetStartTime(), Time(Date(2009, 3, 5, 9, 30)));
    // The 'Apt3' records were built with a duration of 0, so this and the 120 minutes of the shift
    // are worked out from the events.
    EXPECT_EQ(dentist->GetDuration(), 90);
    EXPECT_EQ(dentist->GetAlarmAdvance(), 15);
    EXPECT_EQ(dentist->GetDateBookCategory(), 1);
    EXPECT_EQ(dentist->GetNotes().to_utf8(), "bring card\r");
    EXPECT_EQ(dentist->GetDateBookDescription(), "Dentist");

    const PalmHotSyncApptRecord* swim = loaded.Handheld(77);
    EXPECT_FALSE(swim->IsSpecificTime());
    EXPECT_EQ(swim->GetRepeatType(), kRepeatWeekly);
    // 0x0A sets bits 1 and 3, one bit for each weekday of the repeat; both exception dates below
    // are Mondays.
    EXPECT_EQ(swim->GetRepeatDaysOfWeek(), 0x0A);
    EXPECT_EQ(swim->GetRepeatStartOfWeek(), 1);
    EXPECT_EQ(swim->GetExceptions(),
              (std::vector<Time>{Date(2009, 3, 9, 0, 0), Date(2009, 3, 16, 0, 0)}));

    const PalmHotSyncApptRecord* shift = loaded.Handheld(78);
    EXPECT_EQ(shift->GetRepeatType(), kRepeatMonthlyByWeek);
    EXPECT_EQ(shift->GetRepeatDaysOfWeek(), 0x20);
    EXPECT_EQ(shift->GetRepeatOccurrence(), -1);
    EXPECT_EQ(shift->GetRepeatLastTime(), Time(Date(2009, 12, 31, 0, 0)));
    EXPECT_EQ(shift->GetDuration(), 120);

    const PalmHotSyncApptRecord* lunch = loaded.Handheld(5);
    EXPECT_EQ(lunch->GetDateBookDescription(), "");
    // A note without an "MW" number is kept whole. The event is still found, because loading
    // follows the event ID in the 'Apt3' record and not the note.
    EXPECT_EQ(lunch->GetNotes().to_utf8(), "no number here");

    // Deleted on the handheld (archived or not) and missing: deleted here.
    EXPECT_EQ(loaded.Handheld(79)->GetExistence(), kRecordDeleted);
    EXPECT_EQ(loaded.Handheld(6)->GetExistence(), kRecordDeleted);
    EXPECT_EQ(loaded.Handheld(4242)->GetExistence(), kRecordExists);
}

TEST_F(AppointmentDatabaseTest, LinksAreRebuiltFromTheDateBook) {
    MakePeerDateBook();
    TestAppointmentHandheld handheld;
    // With the event ID and CRC at 0 the records have lost their links; all that still connects
    // them to the date book is the appointment number in the events' notes.
    for (const AppointmentID id : {4242, 77}) {
        AptFields fields;
        fields.mID = id;
        fields.mDateBookID = 0;
        fields.mCRC = 0;
        ReadApt(handheld, AptRecord(fields));
    }
    handheld.mAppointments.FetchDatebookIDs();
    const PalmHotSyncApptRecord* dentist = handheld.Handheld(4242);
    EXPECT_EQ(dentist->GetDateBookUniqueID(), 101u);
    // The record was read as existing and so unchanged; finding its event must mark it changed, or
    // the rebuilt link would not be written to 'Apt3'.
    EXPECT_TRUE(dentist->IsChanged());
    EXPECT_EQ(dentist->GetAlarmAdvance(), 15);
    EXPECT_EQ(dentist->GetDateBookCategory(), 1);
    const Event first = ReadEvent(101);
    EXPECT_EQ(dentist->GetDateBookCRC(),
              VantConduit::DateBookCRC(first.mBytes.data(), first.mBytes.size()));
    EXPECT_EQ(handheld.Handheld(77)->GetDateBookUniqueID(), 102u);
    // The second event of 4242 is deleted.
    const Event second = ReadEvent(106);
    // A deleted event may be gone already or still be there with its delete attribute, 0x80, until
    // it is purged; either will do.
    EXPECT_TRUE(second.mResult == kSyncErrNotFound || (second.mAttributes & 0x80) != 0);
}

TEST_F(AppointmentDatabaseTest, FailuresOfTheHandheld) {
    MakePeerDateBook();
    TestAppointmentHandheld handheld;
    AptFields fields;
    fields.mID = 4242;
    fields.mDateBookID = 101;
    ReadApt(handheld, AptRecord(fields));
    PalmHotSyncApptRecord* dentist = handheld.Handheld(4242);
    {
        // A failed read ends the load and deletes nothing.
        VantConduit::ClassicDateBookDB dateBook(handheld);
        // The very next handheld call fails. An unreadable event must not be taken for a missing
        // one, which would delete the appointment; passing 0 switches the failure off, and the
        // same object can then load the event.
        HandheldHooks::Get().mFailNthCall(1);
        EXPECT_THROW(dateBook.LoadDataIntoAppointment(dentist), SyncErrorCodeException);
        HandheldHooks::Get().mFailNthCall(0);
        EXPECT_EQ(dentist->GetExistence(), kRecordExists);
        dateBook.LoadDataIntoAppointment(dentist);
        EXPECT_EQ(dentist->GetStartTime(), Time(Date(2009, 3, 5, 9, 30)));
    }
    // The handheld application cannot store the new event: it is written
    // directly.
    const WishID task = handheld.AddTask("Call");
    const auto call =
        handheld.mAppointments.CreateAppointment(0, task, Date(2009, 5, 1, 8, 0), true);
    auto* record = dynamic_cast<PalmHotSyncApptRecord*>(call.Get());
    {
        VantConduit::ClassicDateBookDB dateBook(handheld);
        // Set after the database object is made, so that the count starts with the calls of the
        // write itself.
        HandheldHooks::Get().mFailNthCall(2);
        EXPECT_FALSE(dateBook.WriteAppointmentToHandheld(record, handheld));
        HandheldHooks::Get().mFailNthCall(0);
    }
    // The call returned false, so the nonzero ID is what shows that the event was stored. The CRC
    // is again checked against the bytes read back, as this path must record it as well.
    ASSERT_NE(record->GetDateBookUniqueID(), 0u);
    const Event event = ReadEvent(record->GetDateBookUniqueID());
    ASSERT_EQ(event.mResult, 0);
    EXPECT_EQ(record->GetDateBookCRC(),
              VantConduit::DateBookCRC(event.mBytes.data(), event.mBytes.size()));
}

TEST_F(AppointmentDatabaseTest, CategoriesFollowTheCalendarGroups) {
    MakeDateBook();
    // Runs for both handheld objects, since the calendars and tasks are set up in memory each
    // time. The calendar record has to exist before FindCalendar can give it group 1, and
    // NewProject then puts only the grouped task in that group.
    const auto setUp = [](TestAppointmentHandheld& handheld, WishID grouped, WishID loose) {
        handheld.AddTask("Home chores", grouped);
        handheld.AddTask("Loose end", loose);
        auto& calendars = handheld.GetICalCalendarDB();
        MacFramework::MutableDictionary record;
        record.Set("title", MacFramework::String::UTF8("Home"));
        record.Set("read only", false);
        calendars.UpdateCalendarRecord(MacFramework::String::UTF8("cal-home").Get(),
                                       MacFramework::Dictionary(record));
        calendars.FindCalendar(MacFramework::String::UTF8("cal-home").Get())->SetGroupNumber(1);
        calendars.NewProject(grouped, 1, 0);
    };
    AppointmentID home = 0;
    AppointmentID other = 0;
    {
        TestAppointmentHandheld handheld;
        setUp(handheld, 700, 701);
        home = handheld.mAppointments.CreateAppointment(0, 700, Date(2009, 5, 2, 9, 0), true)
                   ->GetAppointmentID();
        other = handheld.mAppointments.CreateAppointment(0, 701, Date(2009, 5, 3, 9, 0), true)
                    ->GetAppointmentID();
        handheld.IncrementCurrentModificationStamp();
        handheld.mAppointments.WriteAppointmentsToPalm(handheld);
    }
    // The handheld application stored the new events in no category; the
    // next write moves the grouped one into its calendar's category, though
    // its bytes are the same.
    TestAppointmentHandheld handheld;
    setUp(handheld, 700, 701);
    handheld.mAppointments.LoadFromPalm();
    EXPECT_EQ(handheld.Handheld(home)->GetDateBookCategory(), 0);
    // Nothing was edited since loading, so the write must compare the category as well as the
    // event's bytes. "Home" takes index 2, the grouped event moves there, and the loose one stays
    // in 0.
    handheld.mAppointments.WriteAppointmentsToPalm(handheld);
    EXPECT_EQ(handheld.mAppointments.GetCategories().CategoryGetName(2), "Home");
    EXPECT_EQ(ReadEvent(handheld.Handheld(home)->GetDateBookUniqueID()).mCategory, 2);
    EXPECT_EQ(ReadEvent(handheld.Handheld(other)->GetDateBookUniqueID()).mCategory, 0);
}
