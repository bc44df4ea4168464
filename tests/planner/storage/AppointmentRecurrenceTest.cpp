// An appointment's repeat fields as a recurrence rule, both ways, checked
// through the occurrences they give; and the undoable setting of a rule.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

using MacFramework::String;

namespace {

// One rule text, the repeat fields it should turn into, the text those fields should be written
// back as, and the occurrence that follows from them.
struct MappingRow {
    const char* name;
    const char* rule;
    AppointmentRepeatType type;
    std::uint16_t frequency;
    // One bit for each weekday, Sunday being the lowest: Monday and Wednesday give 0x02 + 0x08 =
    // 0x0A, Friday alone 0x20.
    std::uint8_t days;
    // Which week of the month, counted from zero, so "2SU" gives 1 and "5TH" gives 4; -1 stands
    // for the last one.
    std::int8_t occurrence;
    // Often not the text that went in: the interval is spelled out even when it is 1, and parts
    // that the fields do not hold are gone.
    const char* written;
    // The first occurrence after Monday 14 January 2008 10:00.
    Time next;
};

// The clock is declared before the document so that it is already fixed when the document and its
// appointment are made, four days ahead of the appointment's start.
class RuleMapping : public testing::TestWithParam<MappingRow> {
protected:
    FixedClock mClock{Date(2008, 1, 10, 12, 0)};
    DesktopContext mContext{false};
};

// Sets the rule on an appointment starting Monday 14 January 2008 at 9:00, then checks the fields,
// the rule read back from them, and the next occurrence. The last check catches fields that look
// right but are taken to mean another day.
TEST_P(RuleMapping, BothWays) {
    const MappingRow& row = GetParam();
    TestSupport::OutlineFixture outline(mContext, "Task1");
    auto appointment =
        mContext.CreateAppointment(outline["Task"]->GetWishID(), Date(2008, 1, 14, 9, 0), true, 0);
    appointment->SetRecurrence(String::UTF8(row.rule));
    EXPECT_EQ(appointment->GetRepeatType(), row.type);
    EXPECT_EQ(appointment->GetRepeatFrequency(), row.frequency);
    // The weekdays matter to these two types only, and the week of the month just to the second.
    // For other types the table's zeros are fillers and are not compared.
    if (row.type == kRepeatWeekly || row.type == kRepeatMonthlyByWeek) {
        EXPECT_EQ(appointment->GetRepeatDaysOfWeek(), row.days);
    }
    if (row.type == kRepeatMonthlyByWeek) {
        EXPECT_EQ(appointment->GetRepeatOccurrence(), row.occurrence);
    }
    EXPECT_EQ(appointment->GetRecurrence().to_utf8(), row.written);
    // Asks from 10:00, an hour after that day's occurrence, so the answer has to be a later one.
    EXPECT_EQ(Date(appointment->NextOccurrence(Date(2008, 1, 14, 10, 0), false)), Date(row.next));
}

// An unset time is the answer when no further occurrence exists, as for the appointment that does
// not repeat.
const Time kNoMore = Time();

// Some rules come back reduced. COUNT=10 is dropped. "7TH,2MO" keeps its first day only, with week
// 7 lowered to 5, hence occurrence 4 and Thursday 31 January. A yearly rule on a weekday becomes a
// monthly one with an interval of 12; its BYMONTH=5 is dropped, so the month is that of the start,
// and the second Sunday of January 2009 is the 11th.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleMapping,
    testing::Values(
        MappingRow{"None", "", kRepeatNone, 1, 0, 0, "", kNoMore},
        MappingRow{"Daily", "FREQ=DAILY", kRepeatDaily, 1, 0, 0, "FREQ=DAILY;INTERVAL=1",
                   Date(2008, 1, 15, 9, 0)},
        MappingRow{"WeeklyEveryTwo", "FREQ=WEEKLY;UNTIL=20080331;INTERVAL=2;BYDAY=MO,WE",
                   kRepeatWeekly, 2, 0x0A, 0, "FREQ=WEEKLY;UNTIL=20080331;INTERVAL=2;BYDAY=MO,WE",
                   Date(2008, 1, 16, 9, 0)},
        MappingRow{"WeeklyCountIgnored", "FREQ=WEEKLY;COUNT=10;BYDAY=TU", kRepeatWeekly, 1, 0x04, 0,
                   "FREQ=WEEKLY;INTERVAL=1;BYDAY=TU", Date(2008, 1, 15, 9, 0)},
        MappingRow{"WeekStart", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;WKST=MO", kRepeatWeekly, 2, 0x01,
                   0, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;WKST=MO", Date(2008, 1, 20, 9, 0)},
        MappingRow{"LastFriday", "FREQ=MONTHLY;BYDAY=-1FR", kRepeatMonthlyByWeek, 1, 0x20, -1,
                   "FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR", Date(2008, 1, 25, 9, 0)},
        MappingRow{"WeekBeyondFifth", "FREQ=MONTHLY;BYDAY=7TH,2MO", kRepeatMonthlyByWeek, 1, 0x10,
                   4, "FREQ=MONTHLY;INTERVAL=1;BYDAY=5TH", Date(2008, 1, 31, 9, 0)},
        MappingRow{"ByDate", "FREQ=MONTHLY;INTERVAL=3", kRepeatMonthlyByDate, 3, 0, 0,
                   "FREQ=MONTHLY;INTERVAL=3", Date(2008, 4, 14, 9, 0)},
        MappingRow{"Yearly", "FREQ=YEARLY", kRepeatYearly, 1, 0, 0, "FREQ=YEARLY;INTERVAL=1",
                   Date(2009, 1, 14, 9, 0)},
        MappingRow{"YearlyOnAWeekday", "FREQ=YEARLY;BYDAY=2SU;BYMONTH=5", kRepeatMonthlyByWeek, 12,
                   0x01, 1, "FREQ=MONTHLY;INTERVAL=12;BYDAY=2SU", Date(2009, 1, 11, 9, 0)}),
    [](const testing::TestParamInfo<MappingRow>& info) { return info.param.name; });

// The refused rules are tried in turn on the same appointment, so a rule that changed something
// before throwing would be seen at once.
TEST(RuleRefusal, LeavesTheAppointmentAsItWas) {
    FixedClock clock{Date(2008, 1, 10, 12, 0)};
    DesktopContext context(false);
    TestSupport::OutlineFixture outline(context, "Task1");
    auto appointment =
        context.CreateAppointment(outline["Task"]->GetWishID(), Date(2008, 1, 14, 9, 0), true, 0);
    // An interval of 3 is not a default, so a refusal that reset the fields would not pass for one
    // that left them alone.
    appointment->SetRecurrence(String::UTF8("FREQ=DAILY;INTERVAL=3"));
    // The intervals fail on size: 65536 is one more than the 16 bit frequency holds, 5462 years
    // become 5462 * 12 = 65544 months, and 99999999999 does not fit 32 bits either. "WEEKLY" lacks
    // its "FREQ=", and hours end at 23.
    for (const char* rule : {"FREQ=HOURLY", "WEEKLY", "FREQ=WEEKLY;INTERVAL=65536",
                             "FREQ=YEARLY;INTERVAL=5462;BYDAY=1MO", "FREQ=DAILY;BYHOUR=24",
                             "FREQ=WEEKLY;INTERVAL=99999999999"}) {
        EXPECT_THROW(appointment->SetRecurrence(String::UTF8(rule)), ErrorCodeException) << rule;
        EXPECT_EQ(appointment->GetRecurrence().to_utf8(), "FREQ=DAILY;INTERVAL=3") << rule;
    }
    // The largest interval that fits is still accepted, which pins the limit from the other side.
    appointment->SetRecurrence(String::UTF8("FREQ=WEEKLY;INTERVAL=65535;BYDAY=MO"));
    EXPECT_EQ(appointment->GetRepeatFrequency(), 65535);
}

// A rule whose start would move past its end, or whose end comes before the
// start, would give a series that never occurs: refused, with a sentence,
// and the appointment stays as it was.
TEST(RuleRefusal, ARuleThatEndsBeforeItsFirstOccurrence) {
    FixedClock clock{Date(2025, 4, 20, 12, 0)};
    DesktopContext context(false);
    TestSupport::OutlineFixture outline(context, "Task1");
    const Time start = Date(2025, 5, 1, 9, 0);
    auto appointment = context.CreateAppointment(outline["Task"]->GetWishID(), start, true, 0);
    // In the third case the new rule names no end, and the end of the earlier rule, 14 May, stays
    // in force; that is why the move to 28 May is refused. In the fourth, 1 May 2025 is a
    // Thursday, so the first Friday is the 2nd, one day past the end.
    struct Case {
        const char* before; // the rule set first, or empty
        const char* rule;
    };
    // The last Wednesday of May is the 28th; the start moves there.
    for (const Case& c :
         {Case{"", "FREQ=MONTHLY;BYDAY=-1WE;UNTIL=20250514"}, Case{"", "FREQ=DAILY;UNTIL=20250430"},
          Case{"FREQ=DAILY;UNTIL=20250514", "FREQ=MONTHLY;BYDAY=-1WE"},
          Case{"", "FREQ=WEEKLY;BYDAY=FR;UNTIL=20250501"}}) {
        SCOPED_TRACE(c.rule);
        // The earlier rule goes in first and the start after it, so each case begins on 1 May
        // whatever the cases before it did. An empty rule clears the repeat left by the previous
        // case.
        appointment->SetRecurrence(String::UTF8(c.before));
        appointment->SetStartTime(start);
        // Read back and not taken from c.before, because the written form differs from the text
        // given, for example by its INTERVAL=1.
        const std::string before = appointment->GetRecurrence().to_utf8();
        try {
            appointment->SetRecurrence(String::UTF8(c.rule));
            // Reached only when nothing was thrown. The exception is caught by hand because its
            // message is checked as well as its type.
            ADD_FAILURE() << "not refused";
        } catch (const ErrorCodeException& error) {
            EXPECT_EQ(error.GetMessage(), "The recurrence rule ends before its first occurrence.");
        }
        EXPECT_EQ(appointment->GetRecurrence().to_utf8(), before);
        EXPECT_EQ(appointment->GetStartTime(), start);
    }
    // Ending on the day the moved start falls is a series of one.
    appointment->SetRecurrence(String::UTF8(""));
    appointment->SetRecurrence(String::UTF8("FREQ=MONTHLY;BYDAY=-1WE;UNTIL=20250528"));
    // Asked from an unset time, the answer is the first occurrence. The end date counts as a whole
    // day, so 9:00 on the 28th is still inside; asked from that very moment, nothing follows.
    EXPECT_EQ(appointment->NextOccurrence(Time(), false), Time(Date(2025, 5, 28, 9, 0)));
    EXPECT_EQ(appointment->NextOccurrence(Date(2025, 5, 28, 9, 0), false), Time());
}

// A daily series from 14 January 2008, changed through actions so that undo and redo are covered
// too. SetUp gives it its rule directly, outside the action queue, so the first undo in a test
// takes back the test's own action.
class RecurrenceAction : public testing::Test {
protected:
    void SetUp() override {
        mSeries = mContext.CreateAppointment(mOutline["Task"]->GetWishID(), Date(2008, 1, 14, 9, 0),
                                             true, 0);
        mSeries->SetRecurrence(String::UTF8("FREQ=DAILY"));
    }
    // Counts the events of the whole document: 1 for the series alone, 2 once an occurrence has
    // been cut from it.
    std::size_t CountAppointments() { return mContext.CountExistingAppointments(); }

    FixedClock mClock{Date(2008, 1, 10, 12, 0)};
    DesktopContext mContext{false};
    TestSupport::OutlineFixture mOutline{mContext, "Task1"};
    Context::Appointment mSeries;
};

TEST_F(RecurrenceAction, WholeSeriesUndoAndRedo) {
    // The occurrence is left unset, as the flag takes the whole series and nothing is cut. A
    // Tuesday rule does not fit a Monday start, so undo has to bring back the start as well as the
    // old rule.
    mContext.Perform(std::make_unique<SetAppointmentRecurrenceAction>(
        mContext, mSeries, Time(), String::UTF8("FREQ=WEEKLY;UNTIL=20080301;BYDAY=TU"),
        kModifyAllOccurrences));
    EXPECT_EQ(mSeries->GetRecurrence().to_utf8(), "FREQ=WEEKLY;UNTIL=20080301;INTERVAL=1;BYDAY=TU");
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(mSeries->GetRecurrence().to_utf8(), "FREQ=DAILY;INTERVAL=1");
    EXPECT_EQ(mSeries->GetStartTime(), Time(Date(2008, 1, 14, 9, 0)));
    mContext.GetActionQueue().Redo();
    EXPECT_EQ(mSeries->GetRepeatType(), kRepeatWeekly);
}

// The new rule moves the start onto the old end; undone, the old rule meets
// that start first, one day past its end, and the start goes back after.
TEST_F(RecurrenceAction, UndoPutsBackARuleThatEndsOnTheOldStartsWeek) {
    const Time monday = Date(2008, 1, 14, 9, 0);
    mSeries->SetRecurrence(String::UTF8("FREQ=WEEKLY;UNTIL=20080120;BYDAY=MO"));
    // The new rule has no end of its own, so 20 January stays the end. That day is a Sunday and
    // the start moves onto it, which leaves a series of one and is therefore allowed.
    mContext.Perform(std::make_unique<SetAppointmentRecurrenceAction>(
        mContext, mSeries, Time(), String::UTF8("FREQ=WEEKLY;BYDAY=SU"), kModifyAllOccurrences));
    EXPECT_EQ(mSeries->GetStartTime(), Time(Date(2008, 1, 20, 9, 0)));
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(mSeries->GetRecurrence().to_utf8(), "FREQ=WEEKLY;UNTIL=20080120;INTERVAL=1;BYDAY=MO");
    EXPECT_EQ(mSeries->GetStartTime(), monday);
    mContext.GetActionQueue().Redo();
    EXPECT_EQ(mSeries->GetStartTime(), Time(Date(2008, 1, 20, 9, 0)));
}

// The monthly rule goes to the event cut out for 16 January, while the daily series only gains an
// exception on that day. Undo and redo must treat the two as one: an exception without its event
// would lose the occurrence, an event without the exception would show it twice.
TEST_F(RecurrenceAction, OneOccurrenceIsCutOutAndPutBack) {
    const Time occurrence = Date(2008, 1, 16, 9, 0);
    mContext.Perform(std::make_unique<SetAppointmentRecurrenceAction>(
        mContext, mSeries, occurrence, String::UTF8("FREQ=MONTHLY"), kModifyThisOccurrence));
    EXPECT_EQ(CountAppointments(), 2u);
    EXPECT_TRUE(mSeries->IsException(occurrence));
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(CountAppointments(), 1u);
    EXPECT_FALSE(mSeries->IsException(occurrence));
    mContext.GetActionQueue().Redo();
    EXPECT_EQ(CountAppointments(), 2u);
    EXPECT_TRUE(mSeries->IsException(occurrence));
}

// Neither a rule that is not valid nor one that would end before the
// occurrence it starts from leaves a cut behind.
TEST_F(RecurrenceAction, InvalidRuleCutsNothing) {
    // The second rule is valid and would suit the series, which starts on the 14th. It ends on the
    // 15th, though, one day before the occurrence being edited, so it has to be judged against
    // that occurrence.
    for (const char* rule : {"FREQ=HOURLY", "FREQ=DAILY;UNTIL=20080115"}) {
        for (auto flag : {kModifyThisOccurrence, kModifyThisAndLaterOccurrences}) {
            SCOPED_TRACE(rule);
            // Building the action and performing it are both inside the check, so the refusal may
            // come from either.
            EXPECT_THROW(mContext.Perform(std::make_unique<SetAppointmentRecurrenceAction>(
                             mContext, mSeries, Date(2008, 1, 16, 9, 0), String::UTF8(rule), flag)),
                         ErrorCodeException);
            // Each kind of leftover has its own check: the count for a new event, the exceptions
            // for a single occurrence cut out, and the last time for a split series.
            EXPECT_EQ(CountAppointments(), 1u);
            EXPECT_TRUE(mSeries->GetExceptions().empty());
            EXPECT_FALSE(mSeries->GetRepeatLastTime().IsSet());
            EXPECT_EQ(mSeries->GetRecurrence().to_utf8(), "FREQ=DAILY;INTERVAL=1");
        }
    }
}

} // namespace
