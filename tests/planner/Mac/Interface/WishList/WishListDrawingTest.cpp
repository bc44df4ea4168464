// How the task list draws: the widget rectangles with and without a conflict
// column, box, tick and glyphs, the selection's colours, the name under the
// field, the frame of a selected appointment, and the due-date wording with
// its colours and the timer that redraws the list when they change.
#include "WishListFixture.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/FixedClock.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <string>

using MacFramework::String;
using TestSupport::WishListFixture;
using Vantrell::Merrow::Interface::WishList;

namespace {
// A Monday, 10:00 (local minutes since 1904).
constexpr std::int32_t kDay = 44000 * 1440;
// 600 minutes past midnight of kDay. The tests add Minutes to kTen or kDay, so kTen +
// Minutes(1440) is the same time on the next day.
constexpr Time kTen(kDay + 600);

// The row's bounds are asked for on each call, so a change made to the list between two calls
// shows in the second. The rectangle starts at zero and is returned even when *valid comes back
// false, so callers check both.
CGRect WidgetOf(WishListFixture& f, const Wish& wish, WishList::WidgetCode code, bool* valid) {
    CGRect widget{};
    *valid = f.mList->GetWidgetBounds(wish, f.mList->GetWishBounds(wish.GetWishID()), code, widget);
    return widget;
}

// What drawing the row of the task records.
std::string DrawRow(WishListFixture& f, const Wish& wish, Time now = kTen) {
    // The row rectangle is passed twice, and the final false asks for the ordinary row rather than
    // the drag image. The recording is copied into a string before the context that holds it is
    // released.
    CGContextRef context = Carbon::CreateRecordingContext(400, 200);
    const CGRect row = f.mList->GetWishBounds(wish.GetWishID());
    f.mList->DrawWish(context, wish, row, row, wish->GetWishGoverningSchedule(), now, false);
    std::string recording = Carbon::GetRecording(context);
    CGContextRelease(context);
    return recording;
}

// The text as a recording writes it: a "?" for each character past ASCII
// (times of day hold a narrow no-break space).
std::string AsRecorded(const std::string& utf8) {
    std::string recorded;
    for (const char c : utf8) {
        // Plain char may be signed, and a byte past ASCII would then be negative and pass the test
        // below 0x80. The cast keeps it in 128 to 255.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            recorded += c;
        } else if ((byte & 0xC0) != 0x80) {
            // In UTF-8 the bytes after the first of a character have 10 as their top bits. Those
            // are skipped, so a character gives one mark however long it is: the narrow no-break
            // space, E2 80 AF, becomes a single "?".
            recorded += '?';
        }
    }
    return recorded;
}

bool Has(const std::string& recording, const std::string& text) {
    return recording.find(text) != std::string::npos;
}

// Spells an opaque colour the way a recording does, so that it can be searched for. Each 16-bit
// channel is scaled to 0..1, rounded to three decimals and stripped of trailing zeros: 65535 gives
// "1", 49344 gives "0.753".
std::string Colour(const RGBColor& c) {
    char text[64];
    auto n = [](unsigned short v) {
        const double r = std::round(v / 65535.0 * 1000) / 1000;
        char t[16];
        std::snprintf(t, sizeof t, "%.3f", r);
        std::string s(t);
        // The text has a decimal point, which stops this loop before it can eat the whole number:
        // "0.000" shrinks to "0." and then, without its point, to "0".
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
        return s;
    };
    // The strings n() returns live until the end of this statement, so their c_str() pointers hold
    // while snprintf reads them.
    std::snprintf(text, sizeof text, "rgba(%s,%s,%s,1)", n(c.red).c_str(), n(c.green).c_str(),
                  n(c.blue).c_str());
    return text;
}
} // namespace

TEST(WishListDrawing, WidgetRectanglesMakeRoomForTheConflictColumn) {
    WishListFixture f("A1 B1", true);
    const Wish a = f["A"];
    const std::int32_t h = f.mList->GetRowHeight();
    struct Case {
        WishList::WidgetCode code;
        bool valid;
        CGFloat x;
        CGFloat width;
    };
    bool valid = false;
    // Without annotations: strip, 3 of space, box, gap, name up to the
    // reserved notes column; no due date, no notes, no conflict.
    const Case plain[] = {
        {WishList::kColorStrip, true, 0, 6},
        {WishList::kCheckBox, true, 9, 16},
        {WishList::kName, true, 29, 300 - 16 - 3 - 29},
        {WishList::kNotesIcon, false, 284, 16},
        {WishList::kDueDate, false, 284, 0},
        {WishList::kConflictIcon, false, 9, 0},
    };
    // The columns add up from the left: strip 0 to 6, box 9 to 25, name from 29. The name is 252
    // wide and ends at 281, 3 short of the notes column at 284, which keeps its place although
    // this task has no notes.
    for (const Case& c : plain) {
        SCOPED_TRACE(c.code);
        const CGRect r = WidgetOf(f, a, c.code, &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(r.origin.x, c.x);
        EXPECT_EQ(r.size.width, c.width);
    }
    // The box is 16 wide but is centred by a height of 12. The division is between integers, so an
    // odd remainder loses its half: a row height of 17 would give 2.
    EXPECT_EQ(WidgetOf(f, a, WishList::kCheckBox, &valid).origin.y, (h - 12) / 2);
    // Filled with known values first, so that a call which returns false and still writes the
    // rectangle would be noticed.
    CGRect untouched = CGRectMake(1, 2, 3, 4);
    EXPECT_FALSE(f.mList->GetWidgetBounds(a, CGRectMake(0, 0, 300, h), WishList::kSubclassWidget,
                                          untouched));
    EXPECT_EQ(untouched.size.height, 4) << "code 3 is left to subclasses";

    // One annotation anywhere moves every row's box and name right by 16.
    DesktopContext& data = f.mDocument->GetDataSet();
    data.SetSupportsAnnotations(true);
    data.AddAnnotation(f["B"].Get(), 5);
    // The annotation is on B while the measurements are on A, whose box moves from 9 to 25 and
    // whose name moves from 29 to 45.
    EXPECT_EQ(WidgetOf(f, a, WishList::kCheckBox, &valid).origin.x, 25);
    EXPECT_EQ(WidgetOf(f, a, WishList::kName, &valid).origin.x, 45);
    // WidgetOf must stand on the left of the &&: it sets valid, which is read only afterwards. The
    // other way round would test the value left by the previous call.
    EXPECT_TRUE(WidgetOf(f, a, WishList::kConflictIcon, &valid).size.width == 16 && valid);

    // A due date takes its column left of the notes icon.
    a->SetWishScheduleType(kScheduleByDueDate);
    a->SetWishScheduledTime(kTen + Minutes(1440));
    // The width of this column is not fixed here, only its neighbours: it ends at 282, 2 before
    // the notes icon, and the name ends 3 before wherever it starts.
    const CGRect due = WidgetOf(f, a, WishList::kDueDate, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(CGRectGetMaxX(due), 284 - 2);
    EXPECT_EQ(CGRectGetMaxX(WidgetOf(f, a, WishList::kName, &valid)), due.origin.x - 3);
}

TEST(WishListDrawing, TheCheckBoxShowsTheTickOrTheDueFlagsGlyph) {
    WishListFixture f("A1");
    const Wish a = f["A"];
    struct Case {
        bool done;
        DueFlag flag;
        const char* mark; // what the check-box widget fills or strokes
    };
    // Done wins over the flag: the four done rows expect the same 0.8 fill whatever the flag,
    // while an unfinished task shows the mark of its flag, or the bare box when it has none.
    const Case cases[] = {
        {false, kDueFlagNone, "stroke width 2 rgba(0,0,0,0.3)"},
        {false, kDueFlagPostponed, "fill nonzero rgba(0,0,0,0.4)"},
        {false, kDueFlagSkipped, "fill nonzero rgba(0,0,0,0.4)"},
        {false, kDueFlagCaughtUp, "fill nonzero rgba(0,0,0,0.5)"},
        {true, kDueFlagNone, "fill nonzero rgba(0,0,0,0.8)"},
        {true, kDueFlagPostponed, "fill nonzero rgba(0,0,0,0.8)"},
        {true, kDueFlagSkipped, "fill nonzero rgba(0,0,0,0.8)"},
        {true, kDueFlagCaughtUp, "fill nonzero rgba(0,0,0,0.8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " flag " + std::to_string(c.flag));
        // One task serves all the cases, so both the done state and the flag are set each time;
        // otherwise a case would inherit them from the one before.
        a->SetWishIsDone(c.done);
        a->SetDueFlag(c.flag);
        const std::string row = DrawRow(f, a);
        EXPECT_TRUE(Has(row, c.mark)) << row;
        EXPECT_EQ(Has(row, "stroke width 2 rgba(0,0,0,0.3)"), c.done || c.flag == kDueFlagNone)
            << "a box exactly when no glyph replaces it";
    }
}

TEST(WishListDrawing, TheSelectedRowTakesItsSectionsColours) {
    WishListFixture f("A1 B2 C1");
    // The pale colour changes its role with the selection: it fills the strip of an unselected row
    // and the background of a selected one, where the strong colour takes over the strip.
    const RGBColor pale = f.mDocument->GetWishColor(f["B"]);
    const RGBColor strong = f.mDocument->GetSelectedWishColor(f["B"]);
    const std::string before = DrawRow(f, f["B"]);
    EXPECT_TRUE(Has(before, "fill nonzero rgba(1,1,1,1)")) << "white behind an unselected row";
    EXPECT_TRUE(Has(before, "fill nonzero " + Colour(pale))) << "a pale strip";

    f.Data().Select(f["B"]);
    const std::string selected = DrawRow(f, f["B"]);
    EXPECT_FALSE(Has(selected, "fill nonzero rgba(1,1,1,1)"));
    EXPECT_TRUE(Has(selected, "fill nonzero " + Colour(pale))) << "a pale background";
    EXPECT_TRUE(Has(selected, "fill nonzero " + Colour(strong))) << "a strong strip";

    // The drag image has neither.
    CGContextRef context = Carbon::CreateRecordingContext(400, 200);
    const CGRect row = f.mList->GetWishBounds(f["B"].GetWishID());
    // B is still selected here, so the white background shows that the final true argument sets
    // the selection's colours aside. The schedule is passed as an empty Wish.
    f.mList->DrawWish(context, f["B"], row, row, Wish(), kTen, true);
    const std::string drag = Carbon::GetRecording(context);
    CGContextRelease(context);
    EXPECT_TRUE(Has(drag, "fill nonzero rgba(1,1,1,1)"));
    // Looks for the colour alone, without "fill nonzero", so that a stroke in the strong colour
    // would fail as well.
    EXPECT_FALSE(Has(drag, Colour(strong)));
}

TEST(WishListDrawing, TheFieldCoversTheNameExceptInPrint) {
    WishListFixture f("Alpha1");
    EXPECT_TRUE(Has(DrawRow(f, f["Alpha"]), "text \"Alpha\""));
    f.Click(f.WidgetPoint(f["Alpha"], WishList::kName));
    EXPECT_FALSE(Has(DrawRow(f, f["Alpha"]), "text \"Alpha\"")) << "under the field";
    // The flag is static and would change later drawing too, so the row is drawn into a string and
    // the flag put back before anything is checked. The field is still open on the name at this
    // point.
    MacFramework::PrintDialog::mIsPrinting = true;
    const std::string printed = DrawRow(f, f["Alpha"]);
    MacFramework::PrintDialog::mIsPrinting = false;
    EXPECT_TRUE(Has(printed, "text \"Alpha\""));
}

TEST(WishListDrawing, ASelectedAppointmentFramesItsTasksRow) {
    WishListFixture f("A1 B1");
    const Wish b = f["B"];
    f.Data().Perform(std::make_unique<CreateAppointmentAction>(f.Data(), b, kTen, true));
    const auto appointments = f.Data().AppointmentsForWish(b.GetWishID());
    // Stops the test here when the task has no appointment, since GetAppointment is called on this
    // enumerator further down.
    ASSERT_TRUE(appointments->IsValid());
    // Clears the selection first, so the row without a frame is a true starting point and the
    // frame drawn later can come only from the Select that follows.
    f.Data().Deselect();
    EXPECT_FALSE(Has(DrawRow(f, b), "stroke width 1"));
    f.Data().Select(RefcountedReference<AppointmentRecord>(appointments->GetAppointment()), kTen,
                    false);
    const std::string framed = DrawRow(f, b);
    EXPECT_TRUE(Has(framed, "stroke width 1 " + Colour(f.mDocument->GetWishColor(b)))) << framed;
    // The frame belongs to the row of the appointment's own task; the other row must stay without
    // one.
    EXPECT_FALSE(Has(DrawRow(f, f["A"]), "stroke width 1"));
}

TEST(WishListDrawing, DueTextsAndColoursFollowTheClock) {
    WishListFixture f("Routine1 Dated1 Cal1 Plain1", true);
    DesktopContext& data = f.mDocument->GetDataSet();
    const Wish routine = f["Routine"];
    const Time s = kTen + Minutes(120);
    routine->SetWishScheduleType(kScheduleRoutinely);
    routine->SetWishLeadTime(30);
    routine->SetWishScheduledTime(s);

    struct Case {
        const char* what;
        Time now;
        const char* text;
        const char* box; // none when nothing is drawn
    };
    // With s at 12:00 and a lead time L of 30 minutes, "soon" starts at 11:00, "now" at 11:30 and
    // "overdue" at 12:00. Each text begins on the very minute, so 10:59 still gives an empty one.
    const Case routineCases[] = {
        {"before s - 2L", s - Minutes(61), "", nullptr},
        {"at s - 2L", s - Minutes(60), "soon", "rgba(0.753,1,0.753,1)"},
        {"at s - L", s - Minutes(30), "now", "rgba(1,1,0.502,1)"},
        {"at s", s, "overdue", "rgba(1,0.753,0.753,1)"},
    };
    for (const Case& c : routineCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(routine, c.now).to_utf8(), c.text);
        const std::string row = DrawRow(f, routine, c.now);
        if (c.box != nullptr) {
            EXPECT_TRUE(Has(row, std::string("fill nonzero ") + c.box)) << row;
            EXPECT_TRUE(Has(row, std::string("text \"") + c.text + "\""));
        } else {
            // An empty text cannot be searched for, so the row is checked for the absence of
            // "soon", the text that comes one minute later.
            EXPECT_FALSE(Has(row, "text \"soon\""));
        }
    }

    // Postponed, the routine task says until when before its lead time
    // nears: on another day its date, today its time.
    routine->SetDueFlag(kDueFlagPostponed);
    // 1500 minutes are 25 hours, so this moment is 11:00 on the day before s and the date is
    // expected. The next check, 61 minutes before s, falls at 10:59 on the same day and expects
    // the time.
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(routine, s - Minutes(1500)).to_utf8(),
              MacFramework::FormatDate(s, 1, 0).to_utf8());
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(routine, s - Minutes(61)).to_utf8(),
              MacFramework::FormatTime(s, false).to_utf8());
    // Once the lead time is reached the postponement no longer matters, and the text is the same
    // as for a task that was not postponed.
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(routine, s - Minutes(30)).to_utf8(), "now");

    const Wish dated = f["Dated"];
    dated->SetWishScheduleType(kScheduleByDueDate);
    dated->SetWishScheduledTime(kTen + Minutes(300));
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(dated, kTen).to_utf8(),
              MacFramework::FormatTime(kTen + Minutes(300), false).to_utf8())
        << "due today: its time";
    dated->SetWishScheduledTime(kTen + Minutes(1440));
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(dated, kTen).to_utf8(),
              MacFramework::FormatDate(kTen + Minutes(1440), 1, 0).to_utf8())
        << "due another day: its date";

    const Wish cal = f["Cal"];
    // The last argument says whether the appointment has a specific time. With false the text is
    // "today" although 11:00 was passed; with true, as for the next task, it is the time itself.
    data.Perform(std::make_unique<CreateAppointmentAction>(data, cal, kTen + Minutes(60), false));
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(cal, kTen).to_utf8(), "today")
        << "no specific time";
    const Wish timed = f["Plain"];
    data.Perform(std::make_unique<CreateAppointmentAction>(data, timed, kTen + Minutes(90), true));
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(timed, kTen).to_utf8(),
              MacFramework::FormatTime(kTen + Minutes(90), false).to_utf8());
    // An empty Wish gives an empty text rather than an error.
    EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(Wish(), kTen).to_utf8(), "");
}

// A date column's text is drawn whole on one line, never wrapped: times of
// day with two-digit hours, morning and evening, dates and completions.
TEST(WishListDrawing, EveryDateTextFitsItsColumnOnOneLine) {
    WishListFixture f("Dated1 Done1", true);
    f.mList->DisplayCompletionDates(true);
    const Wish dated = f["Dated"];
    dated->SetWishScheduleType(kScheduleByDueDate);
    // Offsets from midnight of kDay: 0:53, 10:58 and 22:58 on the day of kTen, which are written
    // as times, and 10:00 twelve days later, which is written as a date.
    const Minutes times[] = {Minutes(53), Minutes(10 * 60 + 58), Minutes(22 * 60 + 58),
                             Minutes(12 * 1440 + 600)};
    for (const Minutes at : times) {
        SCOPED_TRACE(at.GetValue());
        dated->SetWishScheduledTime(Time(kDay) + at);
        const std::string text =
            AsRecorded(f.mList->GetRowPainter().FormatDueDate(dated, kTen).to_utf8());
        const std::string row = DrawRow(f, dated);
        // The quotes are part of the search, so the text must have been drawn in one piece: a
        // wrapped or shortened one would not have the closing quote straight after its last
        // character.
        EXPECT_TRUE(Has(row, "text \"" + text + "\"")) << row;
    }
    const Wish done = f["Done"];
    for (const Minutes at : {Minutes(10 * 60 + 58), Minutes(22 * 60 + 58)}) {
        SCOPED_TRACE(at.GetValue());
        done->SetWishIsDone(true);
        // The completion text goes through FormatCompletionDate and not FormatDueDate, so the wide
        // times are tried again for a finished task.
        done->SetWishLastDone(Time(kDay) + at);
        const std::string text =
            AsRecorded(f.mList->GetRowPainter().FormatCompletionDate(done, kTen).to_utf8());
        const std::string row = DrawRow(f, done);
        EXPECT_TRUE(Has(row, "text \"" + text + "\"")) << row;
    }
}

TEST(WishListDrawing, TheListRedrawsItselfWhenADueTextChanges) {
    // Declared before the fixture and so destroyed after it: the list is built, redrawn and torn
    // down under this clock.
    FixedClock clock(kTen);
    WishListFixture f("Routine1", true);
    const Wish routine = f["Routine"];
    routine->SetWishScheduleType(kScheduleRoutinely);
    routine->SetWishLeadTime(30);
    routine->SetWishScheduledTime(kTen + Minutes(120));
    // Draws the list once before the loop, so that the first Render there reports only a redraw
    // that came due since.
    f.Render();

    // s - 2L, s - L, s, then midnight.
    const std::int32_t steps[] = {60, 30, 30, 14 * 60 - 120};
    for (std::int32_t minutes : steps) {
        SCOPED_TRACE(minutes);
        // The delay is in seconds and runs to the next change only, so after each redraw it must
        // have been worked out anew for the following step.
        EXPECT_EQ(f.mList->GetRedrawDelay(), minutes * 60.0);
        // Two clocks move together: this one gives the time of day in minutes, the driver's runs
        // the timers in seconds. This one goes first, so that a timer that fires finds the new
        // time and not the old.
        clock.Advance(minutes - 1);
        f.mDriver.AdvanceClock((minutes - 1) * 60.0);
        EXPECT_FALSE(f.Render()) << "nothing changes before the moment";
        // The last minute is taken separately to pin the moment down: no redraw one minute early,
        // a redraw on the minute.
        clock.Advance(1);
        f.mDriver.AdvanceClock(60.0);
        EXPECT_TRUE(f.Render()) << "the timer redrew the list";
    }
    EXPECT_EQ(f.mList->GetRedrawDelay(), 1440 * 60.0) << "the next midnight";
}
