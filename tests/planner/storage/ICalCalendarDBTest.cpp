// The calendar bookkeeping: its file form (older and foreign entries, kept
// slots, duplicates), its checkpoint paired with the data set's, and the
// group rules the calendar sync relies on.
#include "storage/ICalCalendarDB.h"

#include "Engine/ByteIOStream.h"
#include "Engine/CalendarDateStreaming.h"
#include "Engine/Checkpoint.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/CFArray.h"
#include "Platform/CalendarDate.h"
#include "Platform/Dictionary.h"
#include "Platform/TimeZone.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFTimeZone.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DescribeExisting;
using TestSupport::DumpDataSet;
using TestSupport::OutlineFixture;
using Vantrell::Merrow::ICalCalendar;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalRecord;
using Vantrell::Merrow::kICalEventRecord;
using Vantrell::Merrow::kICalRecurrenceRecord;
using Vantrell::Merrow::kICalTaskRecord;
using Vantrell::Merrow::MerrowDataDocument;
using SlotWriter = StorableObject::SlotWriter;
using Bytes = std::vector<unsigned char>;

namespace {

// The related tasks test hands this one value to its FixedClock and to the appointment it creates,
// so its result does not depend on when it runs.
constexpr Time kNow{221000000};

// The result is a temporary, so S(...).Get() is used within a single statement; a raw reference
// taken from it must not be stored for a later one.
String S(const char* text) {
    return String::UTF8(text);
}

// Takes the stored form as a value, so two states can be compared whole, including content that
// has no getter, such as unknown slots and another user's entries.
Bytes Body(StorableObject& object) {
    VectorOutputStream stream;
    object.Write(stream);
    return stream.GetData();
}

// The stream reads straight from the vector, which has to live until Read returns. Whatever Read
// throws passes through to the caller, and the test of too short settings relies on that.
void ReadBody(StorableObject& object, const Bytes& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    object.Read(stream);
}

// Slots of a bookkeeping body, written the way a file holds them.
struct BodyWriter {
    // A negative value leaves its byte out, to imitate a slot that ends early. The bytes have no
    // tags, so only the tail may be missing: Settings(5, 6, -1, 1) would put the frequency where
    // the reader expects the switch.
    void Settings(std::uint32_t calendarAnchor, std::uint32_t recordAnchor, int switchByte,
                  int frequency) {
        SlotWriter slot(out, 'ICda');
        out << calendarAnchor << recordAnchor;
        if (switchByte >= 0) {
            out << static_cast<std::uint8_t>(switchByte);
        }
        if (frequency >= 0) {
            out << static_cast<std::uint8_t>(frequency);
        }
    }
    void AttachNumbers(bool attach) {
        SlotWriter slot(out, 'ICmw');
        out << attach;
    }
    // Writes a calendar slot with its data slot nested inside. The context stands before the group
    // here, while Project puts the wish first and Record starts with the context; these orders are
    // the file form and must not be made alike.
    void Calendar(const char* title, const char* id, ContextID context, std::int32_t group,
                  std::int32_t index, bool unknownSlot = false) {
        SlotWriter slot(out, 'ICCA');
        {
            // The inner braces end the data slot before anything else is written, so the optional
            // extra slot and the closing zero become its siblings and not part of its data.
            SlotWriter data(out, 'CAda');
            out << S(title) << S(id) << false << context << group << index;
        }
        if (unknownSlot) {
            // A nested slot with a tag the reader does not know. It has to come back in the same
            // place with the same value for the byte comparison to hold.
            SlotWriter extra(out, 'CAzz');
            out << std::uint32_t(0xCAFE);
        }
        // A zero where the next tag would stand ends the list of nested slots, just as End does
        // for the outer list. Without it the reader would take the following slot for another
        // nested one.
        out << std::uint32_t(0);
    }
    void Project(WishID wish, ContextID context, std::int32_t group, std::int32_t index) {
        SlotWriter slot(out, 'ICPR');
        {
            SlotWriter data(out, 'PRda');
            out << wish << context << group << index;
        }
        out << std::uint32_t(0);
    }
    // The record is an event in calendar "cal" with one detached identifier, whatever the
    // arguments are. A lookup by appointment therefore has to ask for kICalEventRecord to find it.
    void Record(ContextID context, const char* id, WishID wish, AppointmentID appointment) {
        SlotWriter slot(out, 'ICRE');
        {
            SlotWriter data(out, 'REda');
            out << context << S(id) << std::uint8_t(kICalEventRecord) << S("") << S("") << S("cal")
                << wish << appointment;
        }
        {
            SlotWriter date(out, 'REod');
            out << Vantrell::CalendarDate();
        }
        {
            SlotWriter detached(out, 'REdt');
            out << S("detached-1");
        }
        out << std::uint32_t(0);
    }
    void Unknown() {
        SlotWriter slot(out, 'ICzz');
        out << std::uint32_t(7);
    }
    // Closes the outer list and returns a copy of the bytes. It belongs last and is called once
    // per writer; on a fresh writer it gives the smallest body, a lone zero.
    Bytes End() {
        out << std::uint32_t(0);
        return out.GetData();
    }

    VectorOutputStream out;
};

class ICalCalendarDBTest : public testing::Test {
protected:
    // Flipping the lowest bit gives a context that is sure to differ from the current one: 6
    // becomes 7, and 7 becomes 6. It may thus be the lower or the higher of the two, which tests
    // that write both must allow for.
    ICalCalendarDBTest()
        : mDB(mDocument.GetICalCalendarDB())
        , mCurrent(mDB.GetCurrentContextID())
        , mOther(mCurrent ^ 1) {}

    // Collects the titles in the order of iteration, so a comparison checks the order as well as
    // the content. An empty range gives an empty list.
    std::vector<std::string> CalendarTitles(ICalCalendarDB::CalendarIterator first,
                                            ICalCalendarDB::CalendarIterator last) {
        std::vector<std::string> titles;
        for (; first != last; ++first) {
            titles.push_back(first->second->GetName().to_utf8());
        }
        return titles;
    }

    // Builds the properties UpdateCalendarRecord is given for a calendar. The title and the
    // read-only flag together decide whether a new identifier joins a known calendar, so both are
    // set here.
    static MacFramework::Dictionary CalendarRecord(const char* title, bool readOnly) {
        MacFramework::MutableDictionary dictionary;
        dictionary.Set("title", S(title));
        dictionary.Set("read only", readOnly);
        return MacFramework::Dictionary(dictionary);
    }

    // The calendar is set as a relation and not as a plain value, because it names another record
    // by its identifier. FindProjectWish and MoveWishOnCalendarChange start from this entry.
    static MacFramework::Dictionary InCalendar(const char* calendar) {
        MacFramework::MutableDictionary dictionary;
        dictionary.SetRelation("calendar", S(calendar).Get());
        return MacFramework::Dictionary(dictionary);
    }

    // Members are initialised in the order of declaration: the document has to come before the
    // reference into it, and the current context before the other one derived from it.
    MerrowDataDocument mDocument{false};
    ICalCalendarDB& mDB;
    ContextID mCurrent;
    ContextID mOther;
};

// Bodies that the writer gives back byte for byte.
TEST_F(ICalCalendarDBTest, KeepsOtherContextsAndUnknownSlotsWordForWord) {
    // Either context may be the lower one, so the body is laid out by value and the expectations
    // below ask which of the two is the current user's. The order matters because the result is
    // compared byte for byte.
    const ContextID low = std::min(mCurrent, mOther);
    const ContextID high = std::max(mCurrent, mOther);
    BodyWriter body;
    // Both optional bytes are present here. A shorter slot would be written back whole and could
    // not match the bytes that were read.
    body.Settings(11, 12, 1, 1);
    body.AttachNumbers(true);
    body.Calendar(low == mCurrent ? "Mine" : "Theirs", "cal-a", low, 1, 0, true);
    body.Calendar(high == mCurrent ? "Mine" : "Theirs", "cal-b", high, 1, 0);
    // The same project is in group 1 for one context and in group 2 for the other, so the group
    // number found later shows which entry was used.
    body.Project(100, low, 1, 0);
    body.Project(100, high, 2, 0);
    body.Record(low, "rec-1", 100, 0);
    body.Record(high, "rec-1", 200, 0);
    body.Unknown();
    const Bytes bytes = body.End();

    ReadBody(mDB, bytes);
    // Compared before any lookup or change, so this covers reading and writing alone, with the
    // unknown slots 'CAzz' and 'ICzz' included.
    EXPECT_EQ(Body(mDB), bytes);

    EXPECT_EQ(mDB.GetCalendarAnchor(), 11U);
    EXPECT_EQ(mDB.GetRecordAnchor(), 12U);
    EXPECT_TRUE(mDB.GetSyncWithICal());
    EXPECT_EQ(mDB.GetSyncFrequency(), ICalCalendarDB::kSyncAutomatically);
    EXPECT_TRUE(mDB.GetAttachMWNumbers());

    // Only this user's entries are seen.
    EXPECT_EQ(CalendarTitles(mDB.GroupedCalendarsBegin(), mDB.GroupedCalendarsEnd()),
              std::vector<std::string>{"Mine"});
    EXPECT_EQ(mDB.FindCalendar(S(low == mCurrent ? "cal-b" : "cal-a").Get()), nullptr);
    EXPECT_EQ(mDB.FindCalendarByName(S("Theirs").Get()), nullptr);
    ASSERT_NE(mDB.FindRecord(S("rec-1").Get()), nullptr);
    // The identifier "rec-1" appears under both contexts without being a duplicate, since
    // identifiers are unique within a context. The wish tells the two apart: 100 for the lower
    // context, 200 for the higher.
    EXPECT_EQ(mDB.FindRecord(S("rec-1").Get())->GetWishID(), low == mCurrent ? 100U : 200U);
    EXPECT_EQ(mDB.FindRecord(WishID(low == mCurrent ? 200 : 100)), nullptr);
    EXPECT_EQ(mDB.ProjectToGroupNumber(100), low == mCurrent ? 1 : 2);
    // This user's project is in group 1 only when the current context is
    // the low one, where the calendar of group 1 is its own.
    EXPECT_EQ(mDB.HasValidGroups(), low == mCurrent);

    // Erasing this user's settings leaves the other user's entries as read.
    mDB.EraseAllSyncSettingsForCurrentICalContext();
    EXPECT_EQ(mDB.GroupedProjectsBegin(), mDB.GroupedProjectsEnd());
    // The calendar itself survives the erasing and merely loses its group, so it moves from the
    // grouped range to the ungrouped one.
    EXPECT_EQ(CalendarTitles(mDB.UngroupedCalendarsBegin(), mDB.UngroupedCalendarsEnd()),
              std::vector<std::string>{"Mine"});
    MerrowDataDocument reread(false);
    ReadBody(reread.GetICalCalendarDB(), Body(mDB));
    // Erasing again after reading back must change nothing. If the first erasing had left
    // something of this user's settings in the file, the two bodies would differ here.
    reread.GetICalCalendarDB().EraseAllSyncSettingsForCurrentICalContext();
    EXPECT_EQ(Body(reread.GetICalCalendarDB()), Body(mDB));
}

// What the bookkeeping keeps of the calendar's own values (the zone of an
// event's start, its dates as the calendar holds them, the schedule they
// stand for, a rule's values and its refusal) stays with its record; a
// record without them writes what it always wrote.
TEST_F(ICalCalendarDBTest, AnEventKeepsTheCalendarsValues) {
    Vantrell::Merrow::ICalRecord* zoned =
        mDB.NewRecord(S("ev-zoned").Get(), Vantrell::Merrow::kICalEventRecord);
    zoned->SetStartZone(S("America/New_York"));
    // The last argument keeps the name from being tried as an abbreviation, so it has to match a
    // zone's full name.
    const Vantrell::TimeZone newYork(
        CFTimeZoneCreateWithName(nullptr, S("America/New_York").Get(), false));
    const Vantrell::Merrow::ICalDate start{Vantrell::CalendarDate(758682000.0, newYork), true};
    const Vantrell::Merrow::ICalDate end{Vantrell::CalendarDate(758678400.0, nullptr), false};
    // One date has a zone and the other has none, and both are used again as the exceptions, so a
    // single record covers both forms in single values and in the list.
    zoned->SetCalendarDates(start, end, {start, end});
    // The digest needs more than 32 bits. If it were cut on the way through the file, 0x89ABCDEF
    // would come back and the comparison below would fail.
    zoned->SetScheduleDigest(0x123456789ABCDEFULL);
    Vantrell::Merrow::ICalRecord* rule =
        mDB.NewRecord(S("rule-refused").Get(), Vantrell::Merrow::kICalRecurrenceRecord);
    rule->SetRefusedDigest(42);
    rule->SetCalendarRule("<plist><dict/></plist>");
    // This record sets none of the optional values. After reading it must show an empty zone, no
    // start, a digest of 0 and no refusal, so that absence stays distinct from a stored value.
    mDB.NewRecord(S("ev-plain").Get(), Vantrell::Merrow::kICalEventRecord);
    MerrowDataDocument reread(false);
    ReadBody(reread.GetICalCalendarDB(), Body(mDB));
    const Vantrell::Merrow::ICalRecord* read =
        reread.GetICalCalendarDB().FindRecord(S("ev-zoned").Get());
    EXPECT_EQ(read->GetStartZone().to_utf8(), "America/New_York");
    // The checks that follow dereference both dates, so the test has to stop here if either is
    // absent.
    ASSERT_TRUE(read->GetCalendarStart() && read->GetCalendarEnd());
    EXPECT_TRUE(read->GetCalendarStart()->zoned);
    EXPECT_EQ(read->GetCalendarStart()->date.Description().to_utf8(),
              start.date.Description().to_utf8());
    EXPECT_FALSE(read->GetCalendarEnd()->zoned);
    EXPECT_EQ(read->GetCalendarEnd()->date, end.date);
    ASSERT_EQ(read->GetCalendarExceptions().size(), 2U);
    EXPECT_TRUE(read->GetCalendarExceptions()[0].zoned);
    EXPECT_EQ(read->GetScheduleDigest(), 0x123456789ABCDEFULL);
    EXPECT_TRUE(reread.GetICalCalendarDB().FindRecord(S("rule-refused").Get())->IsRefused());
    EXPECT_EQ(reread.GetICalCalendarDB().FindRecord(S("rule-refused").Get())->GetCalendarRule(),
              "<plist><dict/></plist>");
    const Vantrell::Merrow::ICalRecord* plain =
        reread.GetICalCalendarDB().FindRecord(S("ev-plain").Get());
    EXPECT_EQ(plain->GetStartZone().to_utf8(), "");
    EXPECT_FALSE(plain->GetCalendarStart());
    EXPECT_EQ(plain->GetScheduleDigest(), 0U);
    EXPECT_FALSE(plain->IsRefused());
    // Writing the reread bookkeeping must give the same bytes again. This also covers what is not
    // checked one by one above, such as the second exception.
    EXPECT_EQ(Body(reread.GetICalCalendarDB()), Body(mDB));
}

struct SettingsCase {
    // Becomes part of the generated test's name, so it has to be unique among the cases and made
    // of letters, digits or underscores.
    const char* name;
    int switchByte; // -1: the slot ends before it
    int frequency;  // -1: the slot ends before it
    // The calendar of the test is in group 1, so 1 gives the project a valid group and 2 leaves it
    // in a group without a calendar.
    int projectGroup;
    bool syncOn;
    ICalCalendarDB::SyncFrequency expectedFrequency;
};

class ICalSettingsSlotTest : public ICalCalendarDBTest,
                             public testing::WithParamInterface<SettingsCase> {};

// Without a switch byte, synchronisation is on exactly when the groups are valid: project group 1
// turns it on, 2 leaves it off. A stored switch wins over the groups, so SwitchOffWithoutFrequency
// stays off in spite of a valid group, and Complete stays on without one. A missing frequency
// reads as on request.
TEST_P(ICalSettingsSlotTest, ShortBodiesTakeTheSwitchFromTheGroups) {
    const SettingsCase& c = GetParam();
    BodyWriter body;
    body.Settings(5, 6, c.switchByte, c.frequency);
    body.Calendar("Work", "cal-1", mCurrent, 1, 0);
    body.Project(100, mCurrent, c.projectGroup, 0);
    ReadBody(mDB, body.End());

    EXPECT_EQ(mDB.GetCalendarAnchor(), 5U);
    EXPECT_EQ(mDB.GetRecordAnchor(), 6U);
    EXPECT_EQ(mDB.GetSyncWithICal(), c.syncOn);
    EXPECT_EQ(mDB.GetSyncFrequency(), c.expectedFrequency);

    // Written back whole, the settings survive another reading.
    MerrowDataDocument reread(false);
    ReadBody(reread.GetICalCalendarDB(), Body(mDB));
    EXPECT_EQ(reread.GetICalCalendarDB().GetSyncWithICal(), c.syncOn);
    EXPECT_EQ(reread.GetICalCalendarDB().GetSyncFrequency(), c.expectedFrequency);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ICalSettingsSlotTest,
    testing::Values(
        SettingsCase{"AnchorsOnlyValidGroup", -1, -1, 1, true, ICalCalendarDB::kSyncOnRequest},
        SettingsCase{"AnchorsOnlyProjectWithoutCalendar", -1, -1, 2, false,
                     ICalCalendarDB::kSyncOnRequest},
        SettingsCase{"SwitchOffWithoutFrequency", 0, -1, 1, false, ICalCalendarDB::kSyncOnRequest},
        SettingsCase{"Complete", 1, 1, 2, true, ICalCalendarDB::kSyncAutomatically}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// With no settings slot the switch is again derived from the groups, and with no groups that gives
// off. The test of duplicates has no settings slot either, but its valid group turns the switch
// on.
TEST_F(ICalCalendarDBTest, EmptyBookkeepingStartsSwitchedOff) {
    ReadBody(mDB, BodyWriter().End());
    EXPECT_FALSE(mDB.GetSyncWithICal());
    EXPECT_EQ(mDB.GetSyncFrequency(), ICalCalendarDB::kSyncOnRequest);
    EXPECT_EQ(mDB.GroupedCalendarsBegin(), mDB.GroupedCalendarsEnd());
}

// The slot holds one anchor of four bytes where two are required. The switch and the frequency may
// be missing, but a body without the second anchor is refused and not filled up with a default.
TEST_F(ICalCalendarDBTest, TooShortSettingsAreADataFormatError) {
    VectorOutputStream out;
    {
        SlotWriter slot(out, 'ICda');
        out << std::uint32_t(5);
    }
    out << std::uint32_t(0);
    EXPECT_THROW(ReadBody(mDB, out.GetData()), StorableObject::DataFormatError);
}

// Entries are reachable in several ways: by identifier, name, group, wish and appointment. When a
// later entry replaces an earlier one, the old one has to leave each of these, or a lookup by an
// old key would still reach it.
TEST_F(ICalCalendarDBTest, ADuplicateIdentifierReplacesTheEarlierEntryEverywhere) {
    BodyWriter body;
    body.Calendar("Old", "cal-1", mCurrent, 1, 0);
    body.Calendar("New", "cal-1", mCurrent, 2, 0);
    body.Project(100, mCurrent, 1, 0);
    body.Project(100, mCurrent, 2, 0);
    body.Record(mCurrent, "rec-1", 100, 10);
    body.Record(mCurrent, "rec-1", 200, 20);
    ReadBody(mDB, body.End());

    ASSERT_NE(mDB.FindCalendar(S("cal-1").Get()), nullptr);
    EXPECT_EQ(mDB.FindCalendar(S("cal-1").Get())->GetName().to_utf8(), "New");
    // The replaced calendar was the one in group 1, so that group must now be empty and not lead
    // to the old entry or to the new one, which is in group 2.
    EXPECT_EQ(mDB.FirstCalendarInGroup(1), nullptr);
    EXPECT_EQ(mDB.FindCalendarByName(S("Old").Get()), nullptr);
    EXPECT_EQ(mDB.FirstProjectInGroup(1), nullptr);
    EXPECT_EQ(mDB.ProjectToGroupNumber(100), 2);

    ICalRecord* record = mDB.FindRecord(S("rec-1").Get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetWishID(), 200U);
    EXPECT_EQ(mDB.FindRecord(WishID(100)), nullptr);
    EXPECT_EQ(mDB.FindRecord(AppointmentID(10), kICalEventRecord), nullptr);
    // The lookups by identifier, wish and appointment must arrive at the same object, not at equal
    // copies.
    EXPECT_EQ(mDB.FindRecord(WishID(200)), record);
    EXPECT_EQ(mDB.FindRecord(AppointmentID(20), kICalEventRecord), record);

    // One of each is written back.
    BodyWriter expected;
    // The body that was read had no settings slot, so these are the derived values: both anchors
    // 0, the switch on because calendar and project share group 2, and 2 as the stored form of
    // syncing on request.
    expected.Settings(0, 0, 1, 2);
    expected.AttachNumbers(false);
    expected.Calendar("New", "cal-1", mCurrent, 2, 0);
    expected.Project(100, mCurrent, 2, 0);
    expected.Record(mCurrent, "rec-1", 200, 20);
    EXPECT_EQ(Body(mDB), expected.End());
}

// The document's checkpoint covers the data set and the bookkeeping: after
// a rollback both dump as before, and objects held across it see their old
// content; a commit keeps every change.
TEST_F(ICalCalendarDBTest, CheckpointRestoresDataSetAndBookkeepingTogether) {
    // The digit after a name is its outline level, so Report and Call are children of Work.
    const OutlineFixture outline(mDocument, "Work1 Report2 Call2");
    mDB.SetCalendarAnchor(3);
    ICalCalendar* calendar = nullptr;
    mDB.UpdateCalendarRecord(S("cal-1").Get(), CalendarRecord("Work", false));
    // UpdateCalendarRecord returns an identifier and not the calendar, so the object is looked up.
    // The pointer is kept through both passes of the loop to show that a rollback restores the
    // object itself.
    calendar = mDB.FindCalendar(S("cal-1").Get());
    calendar->SetGroupNumber(1);
    mDB.NewProject(outline["Work"].GetWishID(), 1, 0);
    ICalRecord* report = mDB.NewRecord(S("rec-report").Get(), kICalTaskRecord);
    report->SetWishID(outline["Report"].GetWishID());
    ICalRecord* call = mDB.NewRecord(S("rec-call").Get(), kICalTaskRecord);
    call->SetWishID(outline["Call"].GetWishID());
    outline["Report"]->SetWishScheduleType(kScheduleByDueDate);
    outline["Report"]->SetWishDueDate(
        Time(Date(2025, 1, 17, 0, 0)) + mDocument.GetDefaultAppointmentStartTime(), false);

    // Both pictures are taken once the setup is complete and before the first checkpoint; any
    // setup step placed after them would make the rollback comparison fail.
    const std::string dataBefore = DumpDataSet(mDocument);
    const Bytes bookkeepingBefore = Body(mDB);

    // Rollback has to come first: it returns everything to the starting state, which the commit
    // pass then changes again. In the other order the second pass would work on records already
    // deleted for good.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        std::unique_ptr<Vantrell::Merrow::Checkpoint> checkpoint = mDocument.NewCheckpoint();
        outline["Report"]->SetName(S("Renamed"));
        outline["Report"]->SetDueForm(kDueFormDay);
        mDocument.CreateWish(S("Added"), outline["Work"], 1);
        // Points the record at another wish, so the index by wish changes along with the field.
        // After the rollback the record must be found under Report's wish again.
        report->SetWishID(outline["Call"].GetWishID());
        report->SetCalendarID(S("cal-2"));
        // The pointer is used again after the rollback, so a deletion under a checkpoint must keep
        // the object until the outcome is known.
        mDB.DeleteRecord(call);
        mDB.NewRecord(S("rec-new").Get(), kICalEventRecord)->SetAppointmentID(77);
        calendar->SetGroupNumber(4);
        mDB.UpdateCalendarRecord(S("cal-2").Get(), CalendarRecord("Home", true));
        // Removes the project of group 1 while the calendar has just gone to group 4. The sync
        // group of Work is valid again only if the rollback restores both halves.
        mDB.EraseAllProjectsForCurrentICalContext();
        mDB.SetCalendarAnchor(9);
        mDB.SetSyncWithICal(true);

        if (commit) {
            checkpoint->Commit();
            EXPECT_NE(Body(mDB), bookkeepingBefore);
            EXPECT_NE(mDB.FindRecord(S("rec-new").Get()), nullptr);
            EXPECT_EQ(mDB.FindRecord(S("rec-call").Get()), nullptr);
            EXPECT_EQ(mDB.GetCalendarAnchor(), 9U);
        } else {
            checkpoint->Rollback();
            EXPECT_EQ(DumpDataSet(mDocument), dataBefore);
            EXPECT_EQ(Body(mDB), bookkeepingBefore);
            // Compares addresses: the deleted record has to come back as the same object, not as a
            // new one with equal content.
            EXPECT_EQ(mDB.FindRecord(S("rec-call").Get()), call);
            EXPECT_EQ(mDB.FindRecord(outline["Report"].GetWishID()), report);
            EXPECT_EQ(report->GetCalendarID().to_utf8(), "");
            EXPECT_EQ(mDB.FindRecord(S("rec-new").Get()), nullptr);
            // The new record was also entered under its appointment, so taking it back must clear
            // that index as well as the one by identifier.
            EXPECT_EQ(mDB.FindRecord(AppointmentID(77), kICalEventRecord), nullptr);
            EXPECT_EQ(mDB.FirstCalendarInGroup(1), calendar);
            EXPECT_EQ(mDB.FindCalendar(S("cal-2").Get()), nullptr);
            EXPECT_TRUE(mDB.IsInValidSyncGroup(outline["Work"].GetWishID()));
            EXPECT_FALSE(mDB.GetSyncWithICal());
        }
    }
}

// UpdateCalendarRecord answers with an empty string when the calendar is kept under the identifier
// given, and with the known calendar's identifier when the new one joins it. A caller has to go on
// with the returned identifier in the second case.
TEST_F(ICalCalendarDBTest, CalendarsFromTheCalendarApplication) {
    // A new calendar is kept under its identifier.
    EXPECT_EQ(mDB.UpdateCalendarRecord(S("cal-1").Get(), CalendarRecord("Work", false)).to_utf8(),
              "");
    ICalCalendar* work = mDB.FindCalendar(S("cal-1").Get());
    ASSERT_NE(work, nullptr);
    work->SetGroupNumber(1);

    // Another identifier with the same title and flag joins it.
    EXPECT_EQ(mDB.UpdateCalendarRecord(S("cal-9").Get(), CalendarRecord("Work", false)).to_utf8(),
              "cal-1");
    // The joined identifier gets no entry of its own, so there is still a single calendar with
    // this title and flag.
    EXPECT_EQ(mDB.FindCalendar(S("cal-9").Get()), nullptr);
    // A read-only one of that title does not.
    EXPECT_EQ(mDB.UpdateCalendarRecord(S("cal-8").Get(), CalendarRecord("Work", true)).to_utf8(),
              "");

    // A slow calendar sync marks all, and what comes again keeps its group;
    // a renamed calendar is renamed in place.
    mDB.EraseAllCalendars();
    // The update takes the mark off "cal-1" before the marked calendars are removed. "cal-8" is
    // not reported again, so it is still marked and goes with the next call.
    mDB.UpdateCalendarRecord(S("cal-1").Get(), CalendarRecord("Office", false));
    mDB.DeleteErasedCalendars();
    // The calendar must be the same object as before the marking, which is why its group number
    // survives. The test stops here otherwise, since the old pointer would be of no use.
    ASSERT_EQ(mDB.FindCalendar(S("cal-1").Get()), work);
    EXPECT_EQ(work->GetName().to_utf8(), "Office");
    EXPECT_EQ(mDB.CalendarToGroupNumber(S("cal-1").Get()), 1);
    EXPECT_EQ(mDB.FindCalendar(S("cal-8").Get()), nullptr);
}

TEST_F(ICalCalendarDBTest, GroupsDecideWhichTasksSync) {
    const OutlineFixture outline(mDocument, "Work1 Report2 Draft3 Home1 Garden2 Loose1 Note2");
    mDB.UpdateCalendarRecord(S("cal-work").Get(), CalendarRecord("Work", false));
    mDB.FindCalendar(S("cal-work").Get())->SetGroupNumber(1);
    mDB.NewProject(outline["Work"].GetWishID(), 1, 0);
    // A project whose group has no calendar.
    mDB.NewProject(outline["Home"].GetWishID(), 2, 0);

    EXPECT_TRUE(mDB.HasValidGroups());
    EXPECT_TRUE(mDB.IsInValidSyncGroup(outline["Work"].GetWishID()));
    EXPECT_FALSE(mDB.IsInValidSyncGroup(outline["Home"].GetWishID()));
    EXPECT_TRUE(mDB.IsInValidSyncGroup(mDB.FindCalendar(S("cal-work").Get())));
    // The number comes from the nearest project above the task: Draft reaches Work through Report
    // and gives 1. Garden gives 2 although group 2 has no calendar, so a number alone does not
    // mean that the group is valid. 0 stands for no group, also for a null task.
    EXPECT_EQ(mDB.ContainingGroupNumber(outline["Draft"].Get()), 1);
    EXPECT_EQ(mDB.ContainingGroupNumber(outline["Garden"].Get()), 2);
    EXPECT_EQ(mDB.ContainingGroupNumber(outline["Note"].Get()), 0);
    EXPECT_EQ(mDB.ContainingGroupNumber(nullptr), 0);
    // The lookup goes from the calendar's identifier to its group and from there to the project in
    // that group; an unknown calendar ends it with an empty wish.
    EXPECT_EQ(mDB.FindProjectWish(InCalendar("cal-work")), outline["Work"]);
    EXPECT_FALSE(mDB.FindProjectWish(InCalendar("cal-unknown")));

    // A task whose calendar moved to the Work group moves under its project.
    mDB.MoveWishOnCalendarChange(outline["Note"].Get(), InCalendar("cal-work"));
    EXPECT_EQ(mDB.ContainingGroupNumber(outline["Note"].Get()), 1);
    EXPECT_EQ(outline["Note"]->GetLevel(), 2);

    // Only calendar-scheduled leaf tasks inside valid groups are deleted.
    for (const char* name : {"Draft", "Garden", "Note"}) {
        outline[name]->SetWishScheduleType(kScheduleByCalendar);
    }
    // The next section is fetched before the deletion, because the outline may change under the
    // current one. The loop header has no step for that reason.
    for (Wish section = mDocument.FindFirstExistingWish(); section;) {
        const Wish next = section->NextExistingSection();
        mDB.DeleteTasksWithAppointments(section.Get(), false);
        section = next;
    }
    // Draft goes, and so does Note, which was moved into the Work group above. Garden stays
    // because its group has no calendar. Report has lost its only child and is now a leaf, but it
    // stays because it is not scheduled by calendar.
    EXPECT_EQ(DescribeExisting(mDocument), "Work Report Home Garden Loose");
}

TEST_F(ICalCalendarDBTest, RelatedTasksAndAppointmentsFollowTheRelations) {
    // The clock is not mentioned again; it works by existing, so it is declared first and lasts
    // until the end of the test.
    const FixedClock clock(kNow);
    const OutlineFixture outline(mDocument, "Work1 Meeting2");
    const Context::Appointment appointment =
        mDocument.CreateAppointment(outline["Meeting"].GetWishID(), kNow, true, 0);
    ICalRecord* event = mDB.NewRecord(S("event").Get(), kICalEventRecord);
    // The event gets an appointment but no wish. Finding Meeting from it, or from a record related
    // to it, therefore has to go through the appointment to its task.
    event->SetAppointmentID(appointment->GetAppointmentID());

    // A detached event finds its task through the main event.
    ICalRecord* detached = mDB.NewRecord(S("moved").Get(), kICalEventRecord);
    detached->SetMainRecordID(S("event"));
    EXPECT_EQ(mDB.FindRelatedWish(detached), outline["Meeting"]);
    // A main event finds it through a detached one.
    ICalRecord* other = mDB.NewRecord(S("other").Get(), kICalEventRecord);
    MacFramework::MutableDictionary relations;
    relations.Set("detached events", static_cast<CFArrayRef>(Vantrell::CFArray(S("event").Get())));
    // The detached identifiers are taken from the dictionary, as they would come from the
    // calendar; the single entry names the event that has the appointment.
    other->ReadFromDictionary(MacFramework::Dictionary(relations));
    EXPECT_EQ(other->GetDetachedIDs().size(), 1U);
    EXPECT_EQ(mDB.FindRelatedWish(other), outline["Meeting"]);

    // A repeat rule reaches the appointment through its owner, and a rule
    // linked to an appointment gets that appointment's event as owner.
    ICalRecord* rule = mDB.NewRecord(S("rule").Get(), kICalRecurrenceRecord);
    MacFramework::MutableDictionary owner;
    owner.SetRelation("owner", S("event").Get());
    rule->ReadFromDictionary(MacFramework::Dictionary(owner));
    EXPECT_EQ(mDB.FindRelatedAppointment(rule), appointment);
    ICalRecord* linked = mDB.NewRecord(S("linked").Get(), kICalRecurrenceRecord);
    // This rule is given no owner relation, unlike the one before. Its main record identifier can
    // come only from the event that shares its appointment.
    linked->SetAppointmentID(appointment->GetAppointmentID());
    EXPECT_EQ(mDB.FindRelatedAppointment(linked), appointment);
    EXPECT_EQ(linked->GetMainRecordID().to_utf8(), "event");

    // The event and the linked rule share one appointment, so the record type is part of the
    // lookup. Deleting the rules must clear their entry and leave the event's in place.
    mDB.DeleteAllRecordsOfType(kICalRecurrenceRecord);
    EXPECT_EQ(mDB.FindRecord(S("rule").Get()), nullptr);
    EXPECT_EQ(mDB.FindRecord(appointment->GetAppointmentID(), kICalRecurrenceRecord), nullptr);
    EXPECT_EQ(mDB.FindRecord(appointment->GetAppointmentID(), kICalEventRecord), event);
}

} // namespace
