// The Date Book and Calendar exchange: packed events converted into handheld
// appointments and packed again byte for byte, the conversions at the edges,
// values out of range refused, and events written to the stand-in's date
// book as the handheld application and the peer (Palm::Datebook) see them.
#include "planner/Conduit/AppointmentFixture.h"

#include "Conduit/Common/ClassicDateBookDB.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Conduit/Common/PalmHotSyncDateBookPrefs.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Date.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using VantConduit::ClassicDateBookDB;

// Packs the years since 1904 above bit 9, the month into bits 5 to 8 and the day into bits 0 to 4.
// 2009-03-05 gives 105 * 512 + 3 * 32 + 5 = 0xD265. Nothing is checked, so tests can also build a
// month 0 or a February 30.
std::uint16_t Day(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1904) << 9) | (month << 5) | day);
}

// A packed event; the flags follow from what is given.
struct EventFields {
    std::uint16_t mStart = 0x0A1E; // 10:30
    // Times have the hour in the high byte and the minute in the low one, so this is 12:00.
    std::uint16_t mEnd = 0x0C00;
    std::uint16_t mDate = Day(2009, 3, 5);
    bool mAlarm = false;
    std::int8_t mAdvance = 0;
    std::uint8_t mUnit = 0;
    bool mRepeat = false;
    std::uint8_t mType = 0;
    // 0xFFFF stands for a repeat without an end.
    std::uint16_t mEndDate = 0xFFFF;
    std::uint8_t mFrequency = 1;
    // Read according to the type: for weekly repeats one bit per weekday with Sunday as bit 0, for
    // monthly repeats by week the number week * 7 + weekday.
    std::uint8_t mRepeatOn = 0;
    std::uint8_t mStartOfWeek = 0;
    std::vector<std::uint16_t> mExceptions;
    // Description and note have switches of their own, apart from the text. A location, exceptions
    // or blobs are present when they are not empty.
    bool mDescription = true;
    std::string mDescriptionText = "Dentist";
    bool mNote = true;
    // The first line of the note links the event to the appointment with ID 42.
    std::string mNoteText = "MW42\n";
    std::string mLocation;
    std::vector<std::pair<std::uint32_t, std::string>> mBlobs;
};

void WriteText(VectorOutputStream& out, const std::string& text) {
    out.WriteData(reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<std::uint32_t>(text.size()));
    out << static_cast<std::uint8_t>(0);
}

// Writes the parts in the one order a reader can follow: 8 fixed bytes, then alarm, repeat,
// exceptions, description, note, location and blobs. The flags byte at offset 6 tells which parts
// are there. With the defaults only note and description are set, 0x10 | 0x04 = 0x14.
Bytes EventBytes(const EventFields& fields) {
    VectorOutputStream out;
    std::uint8_t flags = 0;
    flags |= fields.mAlarm ? 0x40 : 0;
    flags |= fields.mRepeat ? 0x20 : 0;
    flags |= fields.mNote ? 0x10 : 0;
    flags |= fields.mExceptions.empty() ? 0 : 0x08;
    flags |= fields.mDescription ? 0x04 : 0;
    flags |= fields.mLocation.empty() ? 0 : 0x02;
    out << fields.mStart << fields.mEnd << fields.mDate << flags << std::uint8_t(0);
    if (fields.mAlarm) {
        // The alarm part is 2 bytes, so when it is present the advance is at offset 8 and the unit
        // at 9.
        out << fields.mAdvance << fields.mUnit;
    }
    if (fields.mRepeat) {
        // The repeat part is 8 bytes, with the repeat-on byte 5 bytes into it. Without an alarm
        // that is offset 8 + 5 = 13 of the event.
        out << fields.mType << std::uint8_t(0) << fields.mEndDate << fields.mFrequency
            << fields.mRepeatOn << fields.mStartOfWeek << std::uint8_t(0);
    }
    if (!fields.mExceptions.empty()) {
        // The 16-bit count comes before the days and has to agree with them, since the description
        // starts right after the last one.
        out << static_cast<std::uint16_t>(fields.mExceptions.size());
        for (const std::uint16_t day : fields.mExceptions) {
            out << day;
        }
    }
    if (fields.mDescription) {
        WriteText(out, fields.mDescriptionText);
    }
    if (fields.mNote) {
        WriteText(out, fields.mNoteText);
    }
    if (!fields.mLocation.empty()) {
        WriteText(out, fields.mLocation);
    }
    // No flag announces the blobs. Each has a 4-byte tag and a 2-byte length, and they fill the
    // rest of the record.
    for (const auto& [tag, bytes] : fields.mBlobs) {
        out << tag << static_cast<std::uint16_t>(bytes.size());
        out.WriteData(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<std::uint32_t>(bytes.size()));
    }
    return out.GetData();
}

class DateBook : public AppointmentHandheldTest {
protected:
    // A new appointment of the handheld converted from the bytes.
    RefcountedReference<PalmHotSyncApptRecord>
    Convert(Bytes bytes, ClassicDateBookDB::Format format = ClassicDateBookDB::kDateBookFormat) {
        // Starts blank, with ID 0, no task, no time and duration 0, so what the tests read
        // afterwards comes from the event's bytes.
        RefcountedReference<PalmHotSyncApptRecord> appointment(
            new PalmHotSyncApptRecord(mHandheld.mAppointments, 0, 0, Time(), false));
        CRawRecordInfo raw{};
        raw.m_pBytes = bytes.data();
        raw.m_RecSize = raw.m_TotalBytes = static_cast<std::uint32_t>(bytes.size());
        // Category and the secret attribute lie outside the event's bytes; the fixed values let a
        // test check that they are taken over too.
        raw.m_CatId = 3;
        raw.m_Attribs = kSyncRecordSecret;
        ClassicDateBookDB::ConvertDatebookRecord(raw, appointment.Get(), format);
        return appointment;
    }
    // The appointment packed by the date book; empty when it was refused.
    Bytes Pack(PalmHotSyncApptRecord& appointment) {
        // Built anew on each call, so it starts from the handheld and the mDateBookCreator that
        // are current at that moment.
        ClassicDateBookDB dateBook(mHandheld);
        Bytes buffer(32767);
        ByteOutputStream out(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        if (!dateBook.PackAppointment(appointment, mHandheld, out)) {
            // A packed event has at least its 8 fixed bytes, so an empty result can only mean a
            // refusal.
            return {};
        }
        // Cuts the buffer down to the bytes that were written, which allows a direct comparison
        // with EventBytes.
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }

    // As a member it is built before SetUp runs and destroyed after TearDown.
    TestAppointmentHandheld mHandheld;
};

} // namespace

TEST_F(DateBook, EventsConvertAndPackBackIdentical) {
    struct Row {
        const char* mName;
        bool mCalendar;
        EventFields mFields;
    };
    std::vector<Row> rows;
    rows.push_back({"timed, alarm, note", false, {}});
    rows.back().mFields.mAlarm = true;
    rows.back().mFields.mAdvance = 10;
    rows.back().mFields.mUnit = 1;
    rows.back().mFields.mNoteText = "MW42\nbring the card\nand the form";
    rows.push_back({"untimed", false, {}});
    // An event without a time has 0xFFFF both as its start and as its end.
    rows.back().mFields.mStart = rows.back().mFields.mEnd = 0xFFFF;
    rows.push_back({"weekly with exceptions, ends", false, {}});
    rows.back().mFields.mRepeat = true;
    rows.back().mFields.mType = 2;
    rows.back().mFields.mFrequency = 2;
    // 0x2A sets bits 1, 3 and 5: Monday, Wednesday and Friday.
    rows.back().mFields.mRepeatOn = 0x2A;
    rows.back().mFields.mStartOfWeek = 1;
    rows.back().mFields.mEndDate = Day(2009, 12, 31);
    // In ascending order and without duplicates, because conversion sorts the days and drops
    // repeats; otherwise the packed bytes would differ.
    rows.back().mFields.mExceptions = {Day(2009, 3, 9), Day(2009, 3, 16)};
    rows.push_back({"monthly, second Tuesday", false, {}});
    rows.back().mFields.mRepeat = true;
    rows.back().mFields.mType = 3;
    // 9 = 1 * 7 + 2: the second week, Tuesday.
    rows.back().mFields.mRepeatOn = 9;
    rows.push_back({"monthly, last Friday", false, {}});
    rows.back().mFields.mRepeat = true;
    rows.back().mFields.mType = 3;
    // 33 = 4 * 7 + 5: week 4 means the last one, here with Friday.
    rows.back().mFields.mRepeatOn = 33;
    for (const std::uint8_t type : {1, 4, 5}) {
        rows.push_back({"daily, by date, yearly", false, {}});
        rows.back().mFields.mRepeat = true;
        rows.back().mFields.mType = type;
        rows.back().mFields.mFrequency = 3;
    }
    rows.push_back({"Calendar, location and blobs", true, {}});
    rows.back().mFields.mLocation = "Room 4";
    // The length 7 is given because the bytes contain zeros, at which a plain C string would end.
    // The next blob is empty, and the last, with 300 bytes, needs both bytes of the length.
    rows.back().mFields.mBlobs = {{'Bd00', std::string("\x00\x01zone\x00", 7)},
                                  {'Bd01', ""},
                                  {0xFFFFFFFF, std::string(300, 'x')}};
    // Without a location the blobs follow the note directly, so they must not be taken for a
    // location.
    rows.push_back({"Calendar, blobs without location", true, {}});
    rows.back().mFields.mBlobs = {{7, "seven"}};

    MakeDateBook();
    bool calendar = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        // The Calendar's database is made once, at the first row that needs it. The Date Book rows
        // come before it, so they run on a handheld without the Calendar.
        if (row.mCalendar && !calendar) {
            MakeDateBook(true);
            calendar = true;
        }
        const Bytes bytes = EventBytes(row.mFields);
        const auto appointment = Convert(bytes, row.mCalendar ? ClassicDateBookDB::kCalendarFormat
                                                              : ClassicDateBookDB::kDateBookFormat);
        // The 42 comes from the first line of the note.
        EXPECT_EQ(appointment->GetAppointmentID(), 42u);
        EXPECT_EQ(appointment->GetDateBookCategory(), 3);
        EXPECT_TRUE(appointment->IsPrivate());
        // A linked event carries its own alarm.
        appointment->SetDateBookUniqueID(7);
        // Equal bytes also show that what the appointment does not use itself, such as the
        // Calendar's blobs, is kept and written back in place.
        EXPECT_EQ(Pack(*appointment), bytes);
    }
}

TEST_F(DateBook, ConversionsAtTheEdges) {
    MakeDateBook();
    EventFields untimed;
    untimed.mStart = untimed.mEnd = 0xFFFF;
    const auto allDay = Convert(EventBytes(untimed));
    // An event without a time starts at midnight of its day, and the flag for a specific time
    // tells it from a real 00:00.
    EXPECT_EQ(allDay->GetStartTime(), Time(Date(2009, 3, 5, 0, 0)));
    EXPECT_EQ(allDay->GetDuration(), 0);
    EXPECT_FALSE(allDay->IsSpecificTime());
    EXPECT_EQ(allDay->GetPalmStartTime(), 0xFFFF);
    EXPECT_EQ(allDay->GetPalmEndTime(), 0xFFFF);

    EventFields overnight;
    // From 23:00 to 01:00. An end before the start lies on the next day, so the duration is 60 +
    // 60 = 120 minutes.
    overnight.mStart = 0x1700;
    overnight.mEnd = 0x0100;
    const auto night = Convert(EventBytes(overnight));
    EXPECT_EQ(night->GetStartTime(), Time(Date(2009, 3, 5, 23, 0)));
    EXPECT_EQ(night->GetDuration(), 120);
    EXPECT_TRUE(night->IsSpecificTime());

    // An 'Apt3' duration stands; the event's only fills a duration of 0.
    RefcountedReference<PalmHotSyncApptRecord> long_(
        new PalmHotSyncApptRecord(mHandheld.mAppointments, 0, 0, Time(), false));
    // 1500 minutes are 25 hours, more than an event with only two times of day can express. The
    // duration has to be set before the conversion, so the record is built here and not by
    // Convert.
    long_->StoreDuration(1500);
    Bytes bytes = EventBytes(overnight);
    CRawRecordInfo raw{};
    raw.m_pBytes = bytes.data();
    raw.m_RecSize = raw.m_TotalBytes = static_cast<std::uint32_t>(bytes.size());
    ClassicDateBookDB::ConvertDatebookRecord(raw, long_.Get(), ClassicDateBookDB::kDateBookFormat);
    EXPECT_EQ(long_->GetDuration(), 1500);
    // The end is capped so that it does not pass the start again: 23:00 plus 23 hours 59 minutes
    // is 22:59, or 0x16 and 0x3B. The appointment itself keeps 1500.
    EXPECT_EQ(long_->GetPalmEndTime(), 0x163B); // 22:59, 1439 minutes on

    struct Monthly {
        const char* mName;
        std::uint8_t mRepeatOn;
        std::uint8_t mDays;
        std::int8_t mOccurrence;
        std::uint8_t mWritten;
    };
    // The code splits into week = code / 7 and weekday = code % 7. 27 gives week 3 and Saturday,
    // bit 6 = 0x40. From week 4 on the occurrence is -1, so 35 and 40 are read as last Sunday and
    // last Friday and written back as 28 + 0 and 28 + 5.
    const Monthly monthly[] = {
        {"first Sunday", 0, 0x01, 0, 0},
        {"fourth Saturday", 27, 0x40, 3, 27},
        {"last Friday", 33, 0x20, -1, 33},
        {"code 35 is the last Sunday", 35, 0x01, -1, 28},
        {"code 40 is the last Friday", 40, 0x20, -1, 33},
    };
    for (const Monthly& row : monthly) {
        SCOPED_TRACE(row.mName);
        EventFields fields;
        fields.mRepeat = true;
        fields.mType = 3;
        fields.mRepeatOn = row.mRepeatOn;
        const auto appointment = Convert(EventBytes(fields));
        EXPECT_EQ(appointment->GetRepeatType(), kRepeatMonthlyByWeek);
        EXPECT_EQ(appointment->GetRepeatDaysOfWeek(), row.mDays);
        EXPECT_EQ(appointment->GetRepeatOccurrence(), row.mOccurrence);
        // The expected event has the code as it is written back, which differs from the one read
        // in the last two rows.
        fields.mRepeatOn = row.mWritten;
        EXPECT_EQ(Pack(*appointment), EventBytes(fields));
    }

    EventFields unknown;
    unknown.mRepeat = true;
    unknown.mType = 9;
    // An unknown repeat type makes the event a single one; it is not refused.
    EXPECT_EQ(Convert(EventBytes(unknown))->GetRepeatType(), kRepeatNone);

    EventFields exceptions;
    exceptions.mRepeat = true;
    exceptions.mType = 1;
    // Out of order and with March 20 twice. The appointment has them sorted, once each, at
    // midnight.
    exceptions.mExceptions = {Day(2009, 3, 20), Day(2009, 3, 7), Day(2009, 3, 20), Day(2009, 3, 9)};
    EXPECT_EQ(Convert(EventBytes(exceptions))->GetExceptions(),
              (std::vector<Time>{Date(2009, 3, 7, 0, 0), Date(2009, 3, 9, 0, 0),
                                 Date(2009, 3, 20, 0, 0)}));

    // The handheld's own events: a description only when flagged; a note
    // without the number is the note as it stands.
    EventFields own;
    own.mDescription = false;
    own.mNoteText = "call back\nafter 5";
    const auto plain = Convert(EventBytes(own));
    EXPECT_EQ(plain->GetDateBookDescription(), "");
    // Line feeds of the handheld become carriage returns in the notes.
    EXPECT_EQ(plain->GetNotes().to_utf8(), "call back\rafter 5");
    // Without the number line the event belongs to no appointment, which 0 expresses.
    EXPECT_EQ(plain->GetAppointmentID(), 0u);
}

TEST_F(DateBook, RulesTheDateBookCannotHoldAreWrittenAsDecided) {
    MakeDateBook();
    // The appointments below name this task and have no description of their own, so its name has
    // to appear in the packed event.
    const WishID task = mHandheld.AddTask("Weekly review");
    struct Row {
        const char* mName;
        AppointmentRecord::RepeatType mType;
        std::uint8_t mDays;
        std::int8_t mOccurrence;
        std::uint8_t mRepeatOn; // written
    };
    // The start, 2009-03-05, is a Thursday (4).
    const Row rows[] = {
        {"monthly, no weekday: the start's", kRepeatMonthlyByWeek, 0x00, 1, 7 + 4},
        {"monthly, several weekdays: the lowest", kRepeatMonthlyByWeek, 0x24, 0, 2},
        {"monthly, fifth week: the last", kRepeatMonthlyByWeek, 0x02, 4, 28 + 1},
        {"monthly, last week", kRepeatMonthlyByWeek, 0x02, -1, 28 + 1},
        {"weekly, no weekday: the start's", kRepeatWeekly, 0x00, 0, 0x10},
        {"weekly, several weekdays kept", kRepeatWeekly, 0x15, 0, 0x15},
    };
    // In the rows, 0x24 has bits 2 and 5, and the lower one gives 0 * 7 + 2 = 2. A missing weekday
    // becomes Thursday: 1 * 7 + 4 = 11 for monthly, bit 4 = 0x10 for weekly. Occurrence 4 and -1
    // both become week 4.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        RefcountedReference<PalmHotSyncApptRecord> appointment(new PalmHotSyncApptRecord(
            mHandheld.mAppointments, 42, task, Date(2009, 3, 5, 10, 30), true));
        appointment->StoreDuration(90);
        appointment->StoreRepeatType(row.mType);
        appointment->StoreRepeatDaysOfWeek(row.mDays);
        appointment->StoreRepeatOccurrence(row.mOccurrence);
        const Bytes packed = Pack(*appointment);
        // 8 fixed bytes and 8 of the repeat part, which covers the offsets 13 and 6 read next.
        ASSERT_GE(packed.size(), 16u);
        EXPECT_EQ(packed[13], row.mRepeatOn);
        // No description read: the task's name; no date book alarm: none.
        EXPECT_EQ(packed[6], 0x20 | 0x10 | 0x04);
        // With no alarm and no exceptions the description starts right after the repeat part, at
        // 16, and the name's 13 characters end at 29.
        EXPECT_EQ(std::string(packed.begin() + 16, packed.begin() + 29), "Weekly review");
    }
}

TEST_F(DateBook, ValuesOutOfRangeAreTheDataFormatError) {
    MakeDateBook();
    struct Row {
        const char* mName;
        Bytes mBytes;
    };
    std::vector<Row> rows;
    // Starts from an event that is valid and changes one thing, so an exception can be traced to
    // that change.
    auto add = [&](const char* name, auto change) {
        EventFields fields;
        change(fields);
        rows.push_back({name, EventBytes(fields)});
    };
    add("month 0", [](EventFields& f) { f.mDate = Day(2009, 0, 5); });
    add("month 13", [](EventFields& f) { f.mDate = Day(2009, 13, 5); });
    add("day 0", [](EventFields& f) { f.mDate = Day(2009, 3, 0); });
    add("February 30", [](EventFields& f) { f.mDate = Day(2009, 2, 30); });
    // 0xFFFF is allowed as a repeat's end, where it means none, but an event needs a real date.
    // Unpacked it would be month 15.
    add("no date", [](EventFields& f) { f.mDate = 0xFFFF; });
    add("hour 24", [](EventFields& f) { f.mStart = 0x1800; });
    // 0x0B3C is 11:60; the end is checked like the start.
    add("minute 60", [](EventFields& f) { f.mEnd = 0x0B3C; });
    // Start and end have to be 0xFFFF together or not at all.
    add("start without end", [](EventFields& f) { f.mEnd = 0xFFFF; });
    add("repeat end month 0", [](EventFields& f) {
        // EventBytes writes the end date only for a repeating event, so without this the bad value
        // would not reach the bytes.
        f.mRepeat = true;
        f.mType = 1;
        f.mEndDate = Day(2010, 0, 1);
    });
    add("exception day 0", [](EventFields& f) {
        f.mRepeat = true;
        f.mType = 1;
        f.mExceptions = {Day(2009, 4, 0)};
    });
    Bytes countPastEnd = EventBytes(EventFields{});
    // Keeps the 8 fixed bytes and sets only the exceptions flag. The count then claims 9 days, or
    // 18 bytes, while a single day, 0xD265, follows.
    countPastEnd.resize(8);
    countPastEnd[6] = 0x08;
    countPastEnd.insert(countPastEnd.end(), {0x00, 0x09, 0xD2, 0x65});
    rows.push_back({"exception count past the end", countPastEnd});
    const Bytes good = EventBytes(EventFields{});
    // One byte short of the 8 fixed ones.
    rows.push_back({"cut in the fixed part", Bytes(good.begin(), good.begin() + 7)});
    // The note is the last part of this event, so its last byte is the closing zero.
    rows.push_back({"note without its NUL", Bytes(good.begin(), good.end() - 1)});
    // 12 bytes end after "Dent", in the middle of the description.
    rows.push_back({"description without its NUL", Bytes(good.begin(), good.begin() + 12)});
    EventFields alarm;
    alarm.mAlarm = true;
    Bytes cutAlarm = EventBytes(alarm);
    // Leaves the advance but not the unit of the 2-byte alarm part.
    cutAlarm.resize(9);
    rows.push_back({"alarm cut", cutAlarm});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        EXPECT_THROW(Convert(row.mBytes), StorableObject::DataFormatError);
    }
}

TEST_F(DateBook, DatesBeyondTheDateBookStayOut) {
    MakeDateBook();
    struct Row {
        const char* mName;
        Time mStart;
        Time mRepeatEnd;
        Time mException;
        bool mWritten;
    };
    // The 7 bits of the year reach from 1904 to 1904 + 127 = 2031, and the first four rows stand
    // on both sides of these limits. The last two start within the range but have another date
    // outside it, which keeps the whole event out.
    const Row rows[] = {
        {"2031-12-31", Date(2031, 12, 31, 9, 0), Time(), Time(), true},
        {"1904-01-01", Date(1904, 1, 1, 9, 0), Time(), Time(), true},
        {"2032-01-01", Date(2032, 1, 1, 9, 0), Time(), Time(), false},
        {"1903-12-31", Date(1903, 12, 31, 9, 0), Time(), Time(), false},
        {"repeat ending 2040", Date(2009, 1, 1, 9, 0), Date(2040, 1, 1, 0, 0), Time(), false},
        {"exception in 2033", Date(2009, 1, 1, 9, 0), Time(), Date(2033, 1, 1, 0, 0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        RefcountedReference<PalmHotSyncApptRecord> appointment(
            new PalmHotSyncApptRecord(mHandheld.mAppointments, 42, 0, row.mStart, true));
        // An unset Time means that the row does not test that date. Either one needs a repeating
        // appointment, so the daily type is stored for both.
        if (row.mRepeatEnd.IsSet() || row.mException.IsSet()) {
            appointment->StoreRepeatType(kRepeatDaily);
            appointment->StoreRepeatLastTime(row.mRepeatEnd);
            if (row.mException.IsSet()) {
                appointment->StoreExceptions({row.mException});
            }
        }
        EXPECT_EQ(Pack(*appointment).empty(), !row.mWritten);
    }
    // A refusal is not silent: it leaves a warning in the log. The text is searched for, as the
    // log may have other lines as well.
    EXPECT_NE(HotSyncLog().find("22\tAn event dated before 1904 or after 2031 was not exported"),
              std::string::npos);
}

TEST_F(DateBook, DefaultAlarmComesFromTheDateBookPreferences) {
    struct Row {
        const char* mName;
        bool mCalendar;
        std::uint32_t mCreator; // what the handheld preferences name
        std::int8_t mAdvance;   // of the date book's preference; -1: none
        std::int8_t mWritten;   // the new event's advance; -1: no alarm
    };
    // The creator decides whose preference is looked up. In the last row the preference is stored
    // under 'PDat' while the handheld's preferences name no creator, so the Date Book's own is
    // sought and none is found.
    const Row rows[] = {
        {"Date Book, 5 minutes", false, 0, 5, 5},
        {"no preference, no alarm", false, 0, -1, -1},
        {"Calendar named by the preferences", true, 'PDat', 15, 15},
        {"Calendar preference unused for the Date Book", true, 0, 15, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        // A handheld for each row, so that a preference written for an earlier row cannot supply
        // the alarm.
        AttachHandheld(row.mName);
        MakeDateBook(row.mCalendar, row.mAdvance, 2);
        mHandheld.mDateBookCreator = row.mCreator;
        RefcountedReference<PalmHotSyncApptRecord> appointment(new PalmHotSyncApptRecord(
            mHandheld.mAppointments, 42, 0, Date(2009, 3, 5, 10, 30), true));
        // 30 occurs in no row, so an event that took over the appointment's own alarm would be
        // noticed.
        appointment->SetAlarm(30, 0); // never for a new event
        appointment->SetDateBookDescription("Dentist");
        // No date book unique ID was set, unlike in the round-trip test, and this makes the event
        // a new one that takes the default alarm.
        const Bytes packed = Pack(*appointment);
        ASSERT_GE(packed.size(), 10u);
        if (row.mWritten == -1) {
            EXPECT_EQ(packed[6] & 0x40, 0);
        } else {
            EXPECT_EQ(packed[6] & 0x40, 0x40);
            // Compared as a signed byte, the type in which the advance is stored.
            EXPECT_EQ(static_cast<std::int8_t>(packed[8]), row.mWritten);
            EXPECT_EQ(packed[9], 2);
        }
    }
    // A new event whose own advance is -1 on a handheld without
    // preferences has no alarm at all.
    AttachHandheld("bare");
    // The default advance of -1 makes a date book without writing a preference.
    MakeDateBook();
    mHandheld.mDateBookCreator = 0;
    RefcountedReference<PalmHotSyncApptRecord> bare(
        new PalmHotSyncApptRecord(mHandheld.mAppointments, 42, 0, Date(2009, 3, 5, 10, 30), true));
    bare->SetDateBookDescription("Dentist");
    EventFields expected;
    // The appointment has no duration, so the end equals the start, 10:30. The expected note is
    // still the default "MW42" line, written for the appointment's ID 42.
    expected.mEnd = 0x0A1E;
    EXPECT_EQ(Pack(*bare), EventBytes(expected));
}
