// The appointment list on the sample document: the strategy it settles on
// and its geometry under pinned text measures, what each strategy writes,
// clicks, drops, which changes make it draw again, help tags,
// reconciliation and its printed page.
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "planner/Mac/Interface/Details/DetailsFixture.h"

#include "Engine/AppointmentDatabase.h"
#include "Engine/WishRecord.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Support/PopplerTools.h"
#include "Support/ScopedTimeZone.h"
#include "storage/DesktopAppointmentDatabase.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacHelp.h>
#include <Carbon/Printing.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using Vantrell::Merrow::Interface::AppointmentList;
using Vantrell::Merrow::Interface::WishDragRecord;

using MacFramework::String;

namespace DetailsTest {
namespace {

// Text measures pinned for layout: 6 points a character, one line of the
// pinned height whatever the font.
CGFloat gLineHeight = 11;

// Ignores the width it is offered, so text never wraps: ten characters are 60 points wide and one
// line high. The text has to be a CFString, as the cast does not check it.
OSStatus PinnedMeasure(CFTypeRef text, CGFloat, HIThemeTextInfo*, CGFloat* width, CGFloat* height,
                       CGFloat*) {
    *width = 6 * CGFloat(CFStringGetLength(static_cast<CFStringRef>(text)));
    *height = gLineHeight;
    return noErr;
}

// A list that covers the single day of 3 March 2026, on which the sample has one event, the weekly
// meeting.
class AppointmentListTest : public DetailsFixture {
public:
    AppointmentListTest()
        : mList(Window().AddView<AppointmentList>(Document(), At(2026, 3, 3), At(2026, 3, 4))) {
        Layout(mList);
    }

    // The sample's weekly meeting: Tuesday 3 March 2026, 10:00 to 11:00.
    Appointment Meeting() {
        // Finds the task by its name and takes its first event, so it works only while the task
        // keeps that name and has an event.
        std::vector<Appointment> events;
        Document().ExistingAppointmentsForWish(Task("Attend weekly project meetings")->GetWishID(),
                                               events);
        return events.front();
    }
    Wish Task(const char* name) { return Document().FindWishByName(name); }
    CGPoint Middle(const CGRect& frame) {
        return CGPointMake(frame.origin.x + frame.size.width / 2,
                           frame.origin.y + frame.size.height / 2);
    }
    void Click(CGPoint where, UInt32 modifiers = 0) {
        Driver().Click(mList.GetControlRef(), where, modifiers);
        // Lets whatever the click has queued run before the test looks at the result.
        Driver().Pump();
    }
    // Draws the window so that nothing waits to be drawn.
    void Settle() {
        // Pumped before drawing, because queued work may itself ask for a redraw.
        Driver().Pump();
        RenderWindowIfNeeded();
    }
    void RenderWindowIfNeeded() {
        // Drawing into a recording context goes through the real drawing code without a screen.
        CGContextRef context = Carbon::CreateRecordingContext(420, 360);
        Carbon::RenderWindow(Window().GetWindowRef(), context);
        CGContextRelease(context);
    }

    // A reference to the view AddView returned. It is bound in the constructor, before the layout.
    AppointmentList& mList;
};

// Under pinned measures, so that the geometry is exact.
class AppointmentListLayoutTest : public AppointmentListTest {
public:
    AppointmentListLayoutTest() {
        // Sets the height again for each test, because gLineHeight is global and another test may
        // have left it at 60. It also drops what was measured before the pinned engine is in
        // place.
        PinLineHeight(11);
        Carbon::SetThemeTextEngine(Carbon::ThemeTextEngine{PinnedMeasure, nullptr});
    }
    ~AppointmentListLayoutTest() override {
        Carbon::EnsureGuiApplication();
        // The kept measures are static and would outlive this test, so the pinned ones must not
        // reach a test that measures real text.
        AppointmentList::ForgetTextMeasures();
    }
    // Both steps belong together: with the height changed alone, the list could go on using
    // measures it has kept.
    static void PinLineHeight(CGFloat height) {
        gLineHeight = height;
        AppointmentList::ForgetTextMeasures();
    }

    // The events start ten minutes apart from 08:00, so even twenty of them, the last at 11:10,
    // stay within the list's day. The sample meeting comes on top of the count.
    void AddEvents(int count) {
        Wish task = NewCalendarTask("Practice", Now());
        for (int i = 0; i < count; ++i) {
            NewEvent(task, At(2026, 3, 3, 8) + Minutes(10 * i));
        }
    }
};

// With no boxes to place there is nothing that could fail to fit, so the list has no reason to go
// down from index 9, the richest.
TEST_F(AppointmentListLayoutTest, AnEmptyRangeKeepsTheRichestStrategy) {
    mList.SetTimeRange(At(2026, 3, 5), At(2026, 3, 6));
    mList.PerformLayout(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(mList.GetStrategyIndex(), 9U);
    EXPECT_TRUE(mList.GetLayoutInfos().empty());
}

// The expected radius is half the line height plus 1, capped at 20: 11 gives 6.5, 38 just reaches
// 20, and 60 would give 31.
TEST_F(AppointmentListLayoutTest, TheCornerFollowsTheLineHeightUpToTwenty) {
    struct Row {
        CGFloat line;
        float radius, inset;
    };
    for (const Row row : {Row{11, 6.5f, 5}, Row{38, 20, 14}, Row{60, 20, 14}}) {
        SCOPED_TRACE(row.line);
        PinLineHeight(row.line);
        mList.PerformLayout(CGRectMake(0, 0, 400, 400));
        ASSERT_EQ(mList.GetStrategyIndex(), 9U);
        EXPECT_EQ(mList.GetCornerRadius(), row.radius);
        EXPECT_EQ(mList.GetTextInset(), row.inset);
        // Only the meeting is there, and the check guards the access to the first box below.
        ASSERT_EQ(mList.GetLayoutInfos().size(), 1U);
        const CGRect frame = mList.GetLayoutInfos()[0].mFrame;
        EXPECT_EQ(frame.size.height, 4 + row.line) << "one line and 2 points above and below";
    }
}

TEST_F(AppointmentListLayoutTest, TheRichestStrategyThatFitsWins) {
    AddEvents(5); // six events with the meeting
    // Full text fits one under the other in a tall view.
    mList.PerformLayout(CGRectMake(0, 0, 400, 6 * 15));
    // Six boxes of 11 + 4 = 15 points fill the 90 exactly, so a layout that just fits counts as
    // fitting.
    EXPECT_EQ(mList.GetStrategyIndex(), 9U);
    // One line short: a sparser strategy, packed side by side at last.
    mList.PerformLayout(CGRectMake(0, 0, 400, 6 * 15 - 1));
    EXPECT_LT(mList.GetStrategyIndex(), 9U);
    // Two rows for six events, so they can only fit when several share a row.
    mList.PerformLayout(CGRectMake(0, 0, 400, 2 * 15));
    EXPECT_LE(mList.GetStrategyIndex(), 2U);
    const auto& infos = mList.GetLayoutInfos();
    EXPECT_EQ(infos[1].mFrame.origin.y, infos[0].mFrame.origin.y) << "packed in one row";
}

// When nothing fits, the sparsest strategy places the boxes all the same,
// those that could show and the first past the bottom, and counts the
// others; a first box wider than the view leaves the first row empty.
TEST_F(AppointmentListLayoutTest, NothingFitsGivesTheSparsestStrategy) {
    AddEvents(20);
    // At 6 points a character, 20 points hold three characters at most, before any inset. So the
    // first box is too wide and moves on to the second row, at y = 15.
    mList.PerformLayout(CGRectMake(0, 0, 20, 16));
    EXPECT_EQ(mList.GetStrategyIndex(), 0U);
    // Counts every event in the range, the twenty added and the meeting, whether or not a box was
    // placed for it.
    EXPECT_EQ(mList.GetOccurrenceCount(), 21U);
    const auto& infos = mList.GetLayoutInfos();
    ASSERT_GE(infos.size(), 1U);
    EXPECT_EQ(infos[0].mFrame.origin.x, 0);
    EXPECT_EQ(infos[0].mFrame.origin.y, 15) << "the second row";
    EXPECT_GT(infos.back().mFrame.origin.y, 16) << "placed below the bottom";
}

// What does not fit is not cut off: the boxes that fit whole show, and a
// box after them, inside the view, counts the others. With room for all,
// nothing is counted.
TEST_F(AppointmentListLayoutTest, WhatDoesNotFitIsCounted) {
    AddEvents(4); // five events with the meeting
    struct Row {
        CGRect bounds;
        // How many boxes show whole. The last row's bounds do not start at 0, which catches frames
        // that are not offset by the origin of the view.
        std::size_t shown;
    };
    const Row rows[] = {
        {CGRectMake(0, 0, 400, 400), 5},
        {CGRectMake(0, 0, 60, 32), 1},
        {CGRectMake(0, 0, 50, 15), 1},
        {CGRectMake(10, 20, 60, 45), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bounds.size.width);
        mList.PerformLayout(row.bounds);
        const auto& infos = mList.GetLayoutInfos();
        // All five get a box here even if it does not show. The shown ones come first, so
        // GetShownCount marks where they end.
        ASSERT_EQ(infos.size(), 5U);
        EXPECT_EQ(mList.GetShownCount(), row.shown);
        for (std::size_t i = 0; i < mList.GetShownCount(); ++i) {
            EXPECT_TRUE(CGRectContainsRect(row.bounds, infos[i].mFrame)) << i;
        }
        const CGRect more = mList.GetMoreFrame();
        if (mList.GetShownCount() == infos.size()) {
            // With nothing left to count, the frame is the null rectangle, which is not the same
            // as an empty one at some position.
            EXPECT_TRUE(CGRectIsNull(more));
            continue;
        }
        EXPECT_TRUE(CGRectContainsRect(row.bounds, more));
        for (std::size_t i = 0; i < mList.GetShownCount(); ++i) {
            // Shrunk by half a point on each side, so that boxes which merely share an edge do not
            // count as overlapping.
            EXPECT_FALSE(CGRectIntersectsRect(CGRectInset(infos[i].mFrame, 0.5, 0.5), more)) << i;
        }
    }

    // Its tag tells the events that do not show.
    HMHelpContentRec content{};
    // Rests on the last row of the loop, where only two of the five show, so the frame is a real
    // one. The meeting at 10:00 comes after the events added from 08:00 to 08:30 and is therefore
    // among the hidden ones.
    const CGRect more = mList.GetMoreFrame();
    ASSERT_EQ(mList.SupplyContent(Middle(more), &content), kHMContentProvided);
    EXPECT_NE(mList.GetHelpText().to_utf8().find("Attend weekly project meetings"),
              std::string::npos)
        << mList.GetHelpText().to_utf8();
}

// A count too wide for its cell is told in thousands, rounded down ("+1k"),
// never cut to another number; with room, whole.
TEST_F(AppointmentListLayoutTest, ACountTooWideForItsCellIsToldInThousands) {
    Wish task = NewCalendarTask("Tick", Now());
    for (int i = 0; i < 1200; ++i) {
        NewEvent(task, At(2026, 3, 3) + Minutes(i));
    }
    struct Row {
        CGRect bounds;
        bool whole;
    };
    for (const Row row :
         {Row{CGRectMake(0, 0, 32, 16), false}, Row{CGRectMake(0, 0, 400, 16), true}}) {
        SCOPED_TRACE(row.bounds.size.width);
        mList.PerformLayout(row.bounds);
        const std::size_t more = mList.GetOccurrenceCount() - mList.GetShownCount();
        // Below a thousand the division would give 0, and the expected text would be "+0k".
        ASSERT_GE(more, 1000U);
        EXPECT_EQ(mList.GetMoreText().to_utf8(),
                  row.whole ? "+" + std::to_string(more) : "+" + std::to_string(more / 1000) + "k");
        EXPECT_TRUE(CGRectContainsRect(row.bounds, mList.GetMoreFrame()));
    }
}

// What each kind of strategy writes: an all-day event, one cut at
// midnight, a zero-length one.
TEST_F(AppointmentListLayoutTest, TheContentOfEachStrategy) {
    Wish task = NewCalendarTask("Night shift", Now());
    Appointment allDay = NewEvent(task, At(2026, 3, 3), false);
    Appointment overnight = NewEvent(task, At(2026, 3, 3, 23));
    // Runs from 23:00 to 01:00 the next day, so it crosses the end of the list's day.
    overnight->SetDuration(Minutes(120));
    Appointment instant = NewEvent(task, At(2026, 3, 3, 9));
    instant->SetDuration(Minutes(0));
    // The expected texts go through the same formatter and string table as the list, so they hold
    // whatever the language and clock settings.
    const std::string symbol = String::Localized("NO_TIME_EVENT", "").to_utf8();
    const std::string late = MacFramework::FormatTime(At(2026, 3, 3, 23), false).to_utf8();
    const std::string midnight = MacFramework::FormatTime(At(2026, 3, 4), false).to_utf8();
    const std::string lateShort = MacFramework::FormatTime(At(2026, 3, 3, 23), true).to_utf8();
    const std::string midnightShort = MacFramework::FormatTime(At(2026, 3, 4), true).to_utf8();
    const std::string nine = MacFramework::FormatTime(At(2026, 3, 3, 9), false).to_utf8();
    const std::string nineShort = MacFramework::FormatTime(At(2026, 3, 3, 9), true).to_utf8();
    struct Row {
        std::uint32_t strategy;
        Appointment event;
        std::string text;
    };
    const Row rows[] = {
        {9, allDay, symbol + " Night shift"},
        {9, overnight, late + " - " + midnight + " Night shift"},
        {9, instant, nine + " Night shift"},
        {8, allDay, symbol + " Night shift"},
        {8, overnight, lateShort + "-" + midnightShort + " Night shift"},
        {8, instant, nineShort + " Night shift"},
        {1, allDay, symbol},
        {1, overnight, lateShort + "-" + midnightShort},
        {1, instant, nineShort},
        {0, allDay, symbol},
        {0, overnight, lateShort},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strategy);
        // Cuts the event to 3 March: the one that ends at 01:00 on the 4th gets midnight as its
        // end, which is why the rows expect midnight and not 01:00.
        const Time start = std::max(row.event->GetStartTime(), At(2026, 3, 3));
        const Time end =
            std::min(row.event->GetStartTime() + row.event->GetDuration(), At(2026, 3, 4));
        EXPECT_EQ(AppointmentList::GetStrategies()[row.strategy]
                      .mContent->GetContent(row.event, start, end)
                      .to_utf8(),
                  row.text);
    }
    // The list cuts the overnight event at the end of its day.
    mList.PerformLayout(CGRectMake(0, 0, 400, 400));
    EXPECT_EQ(mList.GetStrategyIndex(), 9U);
}

// A box writes the time the clock shows: 02:17 on the night Berlin's clocks
// go forward is 03:17, and 02:17 on any other day stays 02:17, whichever of
// the two was written first.
TEST_F(AppointmentListLayoutTest, EachBoxWritesItsOwnDaysClock) {
    // Set before any time is made or formatted, so that the events and the expected texts share
    // one zone.
    const ScopedTimeZone berlin("Europe/Berlin");
    Wish task = NewCalendarTask("Night shift", Now());
    Appointment skipped = NewEvent(task, At(2026, 3, 29, 2) + Minutes(17));
    Appointment ordinary = NewEvent(task, At(2026, 3, 3, 2) + Minutes(17));
    skipped->SetDuration(Minutes(0));
    ordinary->SetDuration(Minutes(0));
    const AppointmentList::ContentStrategy& content = *AppointmentList::GetStrategies()[9].mContent;
    const std::string afterTheChange =
        MacFramework::FormatTime(At(2026, 3, 29, 3) + Minutes(17), false).to_utf8();
    const std::string ordinaryTime =
        MacFramework::FormatTime(At(2026, 3, 3, 2) + Minutes(17), false).to_utf8();
    // The skipped time is written first and the ordinary one after it. A text kept under the hour
    // and minute alone would carry 03:17 over to the second box.
    EXPECT_EQ(
        content.GetContent(skipped, skipped->GetStartTime(), skipped->GetStartTime()).to_utf8(),
        afterTheChange + " Night shift");
    EXPECT_EQ(
        content.GetContent(ordinary, ordinary->GetStartTime(), ordinary->GetStartTime()).to_utf8(),
        ordinaryTime + " Night shift");
}

// ---- Interaction ----

TEST_F(AppointmentListTest, ClicksSelectOccurrencesTasksOrNothing) {
    // Gets the list laid out and drawn, so that there is a box to click.
    Settle();
    ASSERT_EQ(mList.GetLayoutInfos().size(), 1U);
    const CGPoint box = Middle(mList.GetLayoutInfos()[0].mFrame);
    Click(box);
    EXPECT_EQ(Document().GetSelection().GetAppointment(), Meeting());
    EXPECT_EQ(Document().GetSelection().GetTime(), At(2026, 3, 3, 10));

    Click(box, optionKey);
    EXPECT_EQ(Document().GetSelectedWish(), Task("Attend weekly project meetings"));
    EXPECT_FALSE(Document().GetSelection().GetAppointment());

    Click(CGPointMake(300, 300));
    EXPECT_TRUE(Document().GetSelection().IsEmpty()) << "empty space deselects";

    // Something has to be selected again, as the click before emptied the selection and the check
    // below would pass without any effect.
    Document().Select(Task("Vacuum"));
    // Nothing is settled between the deletion and the click, so the click goes to the place where
    // the box was.
    Meeting()->SetRecordExistence(kRecordDeleted);
    Click(box);
    EXPECT_TRUE(Document().GetSelection().IsEmpty()) << "a deleted event deselects";
}

// A change draws the list again only when it concerns the list's day.
TEST_F(AppointmentListTest, OnlyChangesInTheRangeDrawAgain) {
    Wish task = NewCalendarTask("Swim", Now());
    // A week after the list's day, so neither this event nor the name of its task shows in the
    // list.
    Appointment elsewhere = NewEvent(task, At(2026, 3, 10, 8));
    Settle();
    // Without a clean start, the redraw flag checked below could stem from something earlier.
    ASSERT_FALSE(Carbon::WindowNeedsDisplay(Window().GetWindowRef()));
    elsewhere->SetStartTime(At(2026, 3, 11, 8));
    task->SetName(String::UTF8("Swim laps"));
    EXPECT_FALSE(Carbon::WindowNeedsDisplay(Window().GetWindowRef()));
    // The event itself does not change here, only the name of its task. It counts because that
    // task has an event on the day shown.
    Task("Attend weekly project meetings")->SetName(String::UTF8("Meet"));
    EXPECT_TRUE(Carbon::WindowNeedsDisplay(Window().GetWindowRef()));
    // Clears the redraw flag that the renaming set, so that the next check sees only the move.
    Settle();
    // The event comes from 11 March into the day shown, so the new time has to be looked at and
    // not only the old one.
    elsewhere->SetStartTime(At(2026, 3, 3, 8));
    EXPECT_TRUE(Carbon::WindowNeedsDisplay(Window().GetWindowRef()));
}

// The drop is a single undoable step: it puts the task on the calendar and makes one event on the
// list's day, and undoing it takes the event away again.
TEST_F(AppointmentListTest, ADroppedTaskBecomesAnEventThatDay) {
    Wish task = Task("Vacuum");
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    WishDragRecord(task).AddToDrag(drag, 1);
    EXPECT_TRUE(mList.DragIsAcceptable(drag));
    EXPECT_EQ(mList.DragReceive(drag), noErr);
    DisposeDrag(drag);
    EXPECT_EQ(UndoName(), "Create Event");
    EXPECT_EQ(task->GetScheduleType(), kScheduleByCalendar);
    std::vector<Appointment> events;
    Document().ExistingAppointmentsForWish(task->GetWishID(), events);
    ASSERT_EQ(events.size(), 1U);
    // Only the date is compared, as this test does not settle which time of day the drop picks.
    EXPECT_EQ(events[0]->GetStartTime().DateOnly(), At(2026, 3, 3));
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    // Emptied first, so that whatever is found afterwards comes from the call that follows.
    events.clear();
    Document().ExistingAppointmentsForWish(task->GetWishID(), events);
    EXPECT_TRUE(events.empty());

    // This drag carries no task at all, so the list turns it down both when asked and when it is
    // dropped anyway.
    DragRef text = nullptr;
    ASSERT_EQ(NewDrag(&text), noErr);
    EXPECT_FALSE(mList.DragIsAcceptable(text));
    EXPECT_EQ(mList.DragReceive(text), -1857);
    DisposeDrag(text);
}

// A timed event gives its times on one line and the task on the next. An event without a time has
// symbol and name on a single line, and one of zero length gives its start alone.
TEST_F(AppointmentListTest, HelpTagsGiveTimesAndTheTask) {
    Wish task = NewCalendarTask("Stretch", Now());
    Appointment allDay = NewEvent(task, At(2026, 3, 3), false);
    Appointment instant = NewEvent(task, At(2026, 3, 3, 7));
    instant->SetDuration(Minutes(0));
    // The boxes the loop goes through have to include the two new events.
    Settle();
    const std::string symbol = String::Localized("NO_TIME_EVENT", "").to_utf8();
    const std::string seven = MacFramework::FormatTime(At(2026, 3, 3, 7), false).to_utf8();
    const std::string ten = MacFramework::FormatTime(At(2026, 3, 3, 10), false).to_utf8();
    const std::string eleven = MacFramework::FormatTime(At(2026, 3, 3, 11), false).to_utf8();
    for (const auto& info : mList.GetLayoutInfos()) {
        HMHelpContentRec content{};
        ASSERT_EQ(mList.SupplyContent(Middle(info.mFrame), &content), kHMContentProvided);
        const std::string text = mList.GetHelpText().to_utf8();
        if (info.mAppointment == allDay) {
            EXPECT_EQ(text, symbol + " Stretch");
        } else if (info.mAppointment == instant) {
            EXPECT_EQ(text, seven + "\nStretch");
        } else {
            EXPECT_EQ(text, ten + " - " + eleven + "\nAttend weekly project meetings");
        }
    }
    HMHelpContentRec none{};
    // A point beside all boxes gives no tag, and the answer also keeps the question from being
    // passed on.
    EXPECT_EQ(mList.SupplyContent(CGPointMake(400, 340), &none),
              kHMContentNotProvidedDontPropagate);
}

// Nothing set to reconcile does nothing; the document's own version is
// named after the document, and naming it records no partner.
TEST_F(AppointmentListTest, ReconcilingWithoutAnEventDoesNothing) {
    // The stamp shows whether the event was written to at all, even if its values came out the
    // same.
    const std::uint32_t stamp = Meeting()->GetModificationStamp();
    mList.Reconcile(Document().GetContextID());
    EXPECT_EQ(Meeting()->GetModificationStamp(), stamp);
    EXPECT_EQ(mList.GetContextString(Document().GetContextID()).to_utf8(),
              Document().GetDisplayName().to_utf8());
    // Asking for the name of a context must not add sync information as a side effect, so the
    // records are counted after the call above.
    int partners = 0;
    for (auto it = Document().AllSyncInfo(); it->IsValid(); it->Next()) {
        ++partners;
    }
    EXPECT_EQ(partners, 0);

    // Now there is an event to reconcile, so only the unknown context is left as a reason to
    // change nothing.
    mList.SetAppointmentToReconcile(Meeting());
    mList.Reconcile(Document().GetContextID() + 1); // a partner whose version has gone
    EXPECT_EQ(Meeting()->GetStartTime(), At(2026, 3, 3, 10)) << "the local copy stays";
}

// Today's list prints on one page titled with the full date.
TEST_F(AppointmentListTest, TodaysListPrintsOnePage) {
    mList.SetTimeRange(At(2026, 3, 2), At(2026, 3, 3)); // today
    Wish task = NewCalendarTask("Dentist", Now());
    NewEvent(task, At(2026, 3, 2, 15));
    // A writable array and not a pointer to a literal, because mkdtemp puts the name it chose in
    // place of the X characters.
    char folder[] = "/tmp/merrow-day-print-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pdf = std::string(folder) + "/day.pdf";
    mList.DoPrint(String());
    // The print dialog has to be up before it can be answered.
    Driver().Pump();
    Carbon::PrintDialogAnswer answer;
    answer.path = pdf;
    EXPECT_TRUE(Driver().AnswerPrintDialog(Window().GetWindowRef(), answer));
    // Lets the printing run to its end, as the tools below read the finished file.
    Driver().Pump();
    const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
    const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>&1");
    // Removed before the checks, so that a failing one does not leave the folder behind.
    // Everything needed is already in the two strings.
    std::filesystem::remove_all(folder);
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" is 6 characters long, and stoi skips the blanks between it and the number.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
    EXPECT_NE(text.find(MacFramework::FormatDate(At(2026, 3, 2), 4, 0).to_utf8()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Dentist"), std::string::npos) << text;
}

} // namespace
} // namespace DetailsTest
