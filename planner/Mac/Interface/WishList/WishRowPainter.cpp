/*
 * Turns a task and the current time into the texts, colours and shapes of one list row. DrawRow
 * fills the background and asks the list for each widget's rectangle; the list's DrawWidget is
 * handed the widget to draw, and the frame comes last. The due column takes its words from
 * FormatDueDate and its box colour from DrawDueDate, two sets of time limits that have to stay
 * equal. The Widest functions measure sample texts made with the same formatters and fonts as the
 * drawn ones, so a change of style or wording belongs in both places.
 */
#include "Mac/Interface/WishList/WishRowPainter.h"

#include "Engine/CompletionRecord.h"
#include "Engine/Context.h"
#include "Engine/WishRecord.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/TextFit.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/DateFormatter.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <Carbon/HITheme.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// RGBColor components run from 0 to 65535 while Core Graphics wants 0 to 1, hence the division.
void SetFillColor(CGContextRef context, const RGBColor& color, float alpha = 1.0f) {
    CGContextSetRGBFillColor(context, color.red / 65535.0f, color.green / 65535.0f,
                             color.blue / 65535.0f, alpha);
}

RGBColor ByteColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Vantrell::Graphics::Color(r, g, b);
}

bool IsEmpty(const CGRect& rect) {
    return rect.size.width <= 0.0 || rect.size.height <= 0.0;
}

// A glyph path: points in 32nds of the rectangle.
class GlyphPath {
public:
    // Starting a new path drops whatever path the context still held, so only one GlyphPath can be
    // built on a context at a time.
    GlyphPath(CGContextRef context, const CGRect& rect, float scale)
        : mContext(context)
        , mRect(rect)
        , mScale(scale) {
        CGContextBeginPath(context);
    }
    void Move(float a, float b) { CGContextMoveToPoint(mContext, X(a), Y(b)); }
    void Line(float a, float b) { CGContextAddLineToPoint(mContext, X(a), Y(b)); }
    void Curve(float a1, float b1, float a2, float b2, float a, float b) {
        CGContextAddCurveToPoint(mContext, X(a1), Y(b1), X(a2), Y(b2), X(a), Y(b));
    }
    void Close() { CGContextClosePath(mContext); }
    // Fills all subpaths added so far in black at the given opacity. Filling also empties the
    // context's path, so a further shape needs its own Move first.
    void Fill(float alpha) {
        CGContextSetRGBFillColor(mContext, 0, 0, 0, alpha);
        CGContextFillPath(mContext);
    }

private:
    // Maps a design coordinate to the rectangle: with scale 32 and a width of 16, a = 8 lands 4
    // points from the left edge. Nothing is clamped, so a coordinate below 0 or above the scale
    // falls outside the rectangle.
    CGFloat X(float a) const { return mRect.origin.x + mRect.size.width * a / mScale; }
    CGFloat Y(float b) const { return mRect.origin.y + mRect.size.height * b / mScale; }

    CGContextRef mContext;
    CGRect mRect;
    float mScale;
};

// Draws nothing for a flag without a case here; ShowsGlyph lists the same three flags, and a new
// glyph has to be added to both.
void DrawGlyph(CGContextRef context, const CGRect& bounds, DueFlag flag) {
    GlyphPath path(context, CGRectInset(bounds, 1, 1), 32.0f);
    switch (flag) {
    case kDueFlagSkipped: // a curved arrow over the occurrence
        path.Move(0, 16);
        path.Curve(3, 13, 9, 7, 15, 7);
        path.Curve(23, 7, 26, 9, 29, 14);
        path.Line(29, 6);
        path.Line(32, 6);
        path.Line(32, 20);
        path.Line(18, 20);
        path.Line(18, 17);
        path.Line(26, 17);
        path.Curve(22, 13, 19, 12, 15, 12);
        path.Curve(11, 12, 6, 16, 3, 19);
        path.Close();
        path.Fill(0.4f);
        break;
    case kDueFlagCaughtUp: // three chevrons
        // Each chevron is its own closed subpath, 10 units right of the last, with tips at 12, 22
        // and 32, so the third just reaches the right edge. One Fill after the loop paints all
        // three.
        for (float x : {0.0f, 10.0f, 20.0f}) {
            path.Move(x + 2, 10);
            path.Line(x + 4, 8);
            path.Line(x + 12, 16);
            path.Line(x + 4, 24);
            path.Line(x + 2, 22);
            path.Line(x + 8, 16);
            path.Close();
        }
        path.Fill(0.5f);
        break;
    case kDueFlagPostponed: // an arrow to a bar
        path.Move(0, 14);
        path.Line(20, 14);
        path.Line(15, 9);
        path.Line(18, 6);
        path.Line(28, 16);
        path.Line(18, 26);
        path.Line(15, 23);
        path.Line(20, 18);
        path.Line(0, 18);
        path.Close();
        path.Move(30, 6);
        path.Line(32, 6);
        path.Line(32, 26);
        path.Line(30, 26);
        path.Close();
        path.Fill(0.4f);
        break;
    default:
        break;
    }
}

// The words of the due-date column.
String DueToday() {
    return String::Localized("today", "due text of a task due today");
}
String DueOverdue() {
    return String::Localized("overdue", "due text of a routine task past its time");
}
String DueNow() {
    return String::Localized("now", "due text of a routine task within its lead time");
}
String DueSoon() {
    return String::Localized("soon", "due text of a routine task nearing its lead time");
}

// Gives 0 for an empty list of texts.
std::int32_t WidestText(const MacFramework::TextFontStyle& font,
                        std::initializer_list<String> texts) {
    std::int32_t widest = 0;
    for (const String& text : texts) {
        widest = std::max<std::int32_t>(widest, font.TextWidth(text.Get()));
    }
    return widest;
}

// The largest square centred in the rectangle, on whole points.
CGRect SquareIn(const CGRect& bounds) {
    // A widget 20 wide and 13 high at the origin gives a side of 13, placed at x = 3 (3.5 rounded
    // down) and y = 0.
    const CGFloat side = std::floor(std::min(bounds.size.width, bounds.size.height));
    return CGRectMake(std::floor(bounds.origin.x + (bounds.size.width - side) / 2),
                      std::floor(bounds.origin.y + (bounds.size.height - side) / 2), side, side);
}

void DrawCheckMark(CGContextRef context, const CGRect& bounds) {
    // The mark uses a scale of 16, and its tip at (21, -3) deliberately lies outside this
    // rectangle, so the tick sticks out past the box. For a box of side 13 the caller passes 17,
    // and the inset of 3 on each side leaves 11.
    CGRect mark = CGRectOffset(CGRectInset(bounds, 3, 3), 1, -1);
    GlyphPath path(context, mark, 16.0f);
    path.Move(7, 16);
    path.Curve(7, 16, 0, 14, 0, 9);
    path.Curve(0, 4, 6, 10, 6, 10);
    path.Line(21, -3);
    path.Close();
    path.Fill(0.8f);
}
} // namespace

WishRowPainter::WishRowPainter(WishList& list)
    : mList(list)
    , mDueDateFont(kThemeSmallEmphasizedSystemFont, kThemeTextColorBlack)
    , mCompletionDateFont(kThemeSmallEmphasizedSystemFont, kThemeTextColorBlack)
    , mConflictIcon('macs', 'caut')
    , mNotesIcon('macs', 'docu') {}

// DateFormatter is only declared in the header, and the unique_ptr array needs the complete type
// to delete its formatters, so the destructor has to be defined here.
WishRowPainter::~WishRowPainter() = default;

bool WishRowPainter::ShowsGlyph(const Wish& wish) {
    // A finished task shows its ticked box even if it still carries a flag.
    if (wish->IsDone()) {
        return false;
    }
    const DueFlag flag = wish->GetDueFlag();
    return flag == kDueFlagPostponed || flag == kDueFlagSkipped || flag == kDueFlagCaughtUp;
}

// ---- Texts and colours ----

RGBColor WishRowPainter::GetWishColor(const Wish& wish) const {
    if (wish == mList.GetContext().GetSelectedWish()) {
        return mList.GetDocument().GetSelectedWishColor(wish);
    }
    return mList.GetDocument().GetWishColor(wish);
}

String WishRowPainter::FormatInStyles(Time t, std::int32_t dateStyle, std::int32_t timeStyle) {
    // Both styles must be 0 or 1, which gives the indexes 0 to 3 of the four slots: a short date
    // alone is 1 * 2 + 0 = 2. Any other style would run past the array.
    std::unique_ptr<Vantrell::CFLocale::DateFormatter>& formatter =
        mDateFormatters[dateStyle * 2 + timeStyle];
    // Each formatter is made at its first use and kept as long as the painter.
    if (formatter == nullptr) {
        formatter = std::make_unique<Vantrell::CFLocale::DateFormatter>(dateStyle, timeStyle);
    }
    return formatter->Format(t.AsAbsoluteTime());
}

String WishRowPainter::FormatDayOrTime(Time t, Time now) {
    // A default-made Time stands for "no time" throughout these functions, so it must be caught
    // before it is formatted as a real date.
    if (t == Time()) {
        return String();
    }
    if (t.DateOnly() == now.DateOnly()) {
        return FormatInStyles(t, 0, 1);
    }
    return FormatInStyles(t, 1, 0);
}

// The words depend on how the governing task is scheduled: by calendar from its next occurrence,
// by due date from its scheduled time, routinely from how near that time is. No governing task, no
// time found or another schedule type gives an empty text, which DrawDueDate takes as nothing to
// draw.
String WishRowPainter::FormatDueDate(const Wish& governing, Time now) {
    if (!governing) {
        return String();
    }
    switch (governing->GetScheduleType()) {
    case kScheduleByCalendar: {
        RefcountedReference<AppointmentRecord> appointment;
        // The search is given the time the task was last done, and it also fills in the
        // appointment found, which the test for an all-day event below needs.
        const Time t = governing->GetContext().NextOccurrence(
            governing.GetWishID(), governing->GetLastDone(), appointment);
        if (t == Time()) {
            return String();
        }
        if (t.DateOnly() == now.DateOnly()) {
            // An occurrence today without a specific time has no time of day worth showing, so it
            // reads "today" instead of a clock time.
            if (appointment && !appointment->IsSpecificTime()) {
                return DueToday();
            }
            return FormatInStyles(t, 0, 1);
        }
        return FormatInStyles(t, 1, 0);
    }
    case kScheduleByDueDate:
        return FormatDayOrTime(governing->GetScheduledTime(), now);
    case kScheduleRoutinely: {
        const Time s = governing->GetScheduledTime();
        const Minutes lead = governing->GetLeadTime();
        // The limits are tested from the latest to the earliest, since each later test would also
        // hold for the nearer cases. With a scheduled time of 12:00 and a lead of 60 minutes, the
        // text is "soon" from 10:00, "now" from 11:00 and "overdue" from 12:00.
        if (now >= s) {
            return DueOverdue();
        }
        if (now >= s - lead) {
            return DueNow();
        }
        if (now >= s - Minutes(2 * lead)) {
            return DueSoon();
        }
        // Postponed, the task says until when: its next turn.
        if (governing->GetDueFlag() == kDueFlagPostponed) {
            return FormatDayOrTime(s, now);
        }
        return String();
    }
    default:
        return String();
    }
}

std::int32_t WishRowPainter::WidestDueText(Time day) {
    // Digits may differ in width, and "AM" from "PM": a morning and an
    // evening with two-digit hours.
    return WidestText(mDueDateFont, {FormatInStyles(day + Minutes(9 * 60), 1, 0),
                                     FormatInStyles(day + Minutes(10 * 60), 0, 1),
                                     FormatInStyles(day + Minutes(22 * 60), 0, 1), DueToday(),
                                     DueOverdue(), DueNow(), DueSoon()});
}

// One morning and one evening time, both with two-digit hours, cover either half of the day in the
// short date and time that FormatCompletionDate produces.
std::int32_t WishRowPainter::WidestCompletionText(Time day) {
    return WidestText(mCompletionDateFont, {FormatInStyles(day + Minutes(10 * 60 + 59), 1, 1),
                                            FormatInStyles(day + Minutes(23 * 60 + 59), 1, 1)});
}

String WishRowPainter::FormatCompletionDate(const Wish& wish, Time) {
    if (!wish || !wish->IsDone()) {
        return String();
    }
    Time t;
    // The recorded completion comes first; the task's own last-done time serves when there is no
    // record or the record holds no time. If both are missing the text is empty, although the task
    // is done.
    if (const auto completion = wish->GetContext().FindMostRecentCompletion(wish.GetWishID())) {
        t = completion->GetTime();
    }
    if (t == Time()) {
        t = wish->GetLastDone();
    }
    if (t == Time()) {
        return String();
    }
    return FormatInStyles(t, 1, 1);
}

// ---- Widgets ----

void WishRowPainter::DrawColorStrip(CGContextRef context, const CGRect& bounds, const Wish& wish) {
    SetFillColor(context, GetWishColor(wish));
    CGContextFillRect(context, bounds);
}

void WishRowPainter::DrawName(CGContextRef context, const CGRect& bounds, const Wish& wish) {
    Rect box;
    // The edges are rounded, not the size, so boxes that share an edge still meet: x = 10.4 with
    // width 20.4 gives left 10 and right 31. The casts to short keep only coordinates within the
    // 16-bit QuickDraw range.
    box.left = short(std::lround(bounds.origin.x));
    box.top = short(std::lround(bounds.origin.y));
    box.right = short(std::lround(CGRectGetMaxX(bounds)));
    box.bottom = short(std::lround(CGRectGetMaxY(bounds)));
    // The phantom text is drawn in the colour given: the field's own. A
    // long name shows as many lines as its row was measured for.
    RGBColor color = mTextColor;
    // Measuring and drawing go through the same text field, so the name breaks into lines as the
    // field itself would set it.
    MacFramework::TextView& field = mList.GetTextField();
    const String shown = field.FitPhantomText(mList.GetWishName(wish), float(bounds.size.width),
                                              WishList::NameLines());
    field.DrawPhantomTextBox(context, shown.Get(), box, &color, 0);
}

void WishRowPainter::DrawCheckBox(CGContextRef context, const CGRect& bounds, const Wish& wish) {
    // The glyph replaces the box entirely, and it gets the whole widget rectangle instead of the
    // centred square.
    if (ShowsGlyph(wish)) {
        DrawGlyph(context, bounds, wish->GetDueFlag());
        return;
    }
    // The box is square, whatever the widget's proportions: a box inset
    // from a wide, low widget would be a flat dash.
    const CGRect square = SquareIn(bounds);
    CGContextSetLineWidth(context, 2);
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 0.3f);
    CGContextStrokeRect(context, CGRectInset(square, 1, 1));
    if (wish->IsDone()) {
        DrawCheckMark(context, CGRectInset(square, -2, -2));
    }
}

void WishRowPainter::DrawDueDate(CGContextRef context, const CGRect& bounds, const Wish& governing,
                                 Time now) {
    if (!governing) {
        return;
    }
    const Time s = governing->GetScheduledTime();
    // The colour is worked out from the scheduled time, so without one neither box nor text is
    // drawn, even for a calendar task.
    if (s == Time()) {
        return;
    }
    const Minutes lead = governing->GetLeadTime();
    const String text = FormatDueDate(governing, now);
    if (text.empty() || IsEmpty(bounds)) {
        return;
    }
    // One boundary for the wording and the colour: "soon" is green from its
    // first minute.
    RGBColor box;
    // These limits colour every schedule type, while only routine tasks have words to match, so a
    // calendar task can show a clock time on a yellow box. With a lead of 0 the yellow and green
    // ranges vanish, and the box goes straight from white to red at the scheduled time.
    if (now >= s) {
        box = ByteColor(255, 192, 192);
    } else if (now >= s - lead) {
        box = ByteColor(255, 255, 128);
    } else if (now >= s - Minutes(2 * lead)) {
        box = ByteColor(192, 255, 192);
    } else {
        box = ByteColor(255, 255, 255);
    }
    SetFillColor(context, box);
    CGContextFillRect(context, bounds);
    // Theme text takes the context's fill colour.
    SetFillColor(context, mDueDateFont.GetColor());
    mDueDateFont.DrawTextBox(text.Get(), bounds, context, 1);
}

void WishRowPainter::DrawConflictIcon(CGContextRef context, const CGRect& bounds, const Wish& wish,
                                      std::int32_t size) {
    if (wish->HasAnnotation()) {
        // The icon is a square of the given size at the widget's origin; the width and height of
        // the bounds play no part.
        mConflictIcon.Draw(context, CGRectMake(bounds.origin.x, bounds.origin.y, size, size),
                           kAlignNone, kTransformNone);
    }
}

void WishRowPainter::DrawNotesIcon(CGContextRef context, const CGRect& bounds, const Wish& wish) {
    if (!wish->GetNotes().empty()) {
        mNotesIcon.Draw(context, bounds, kAlignNone, kTransformNone);
    }
}

void WishRowPainter::DrawCompletionDate(CGContextRef context, const CGRect& bounds,
                                        const Wish& wish, Time now) {
    if (!mList.IsDisplayingCompletionDates() || !wish->IsDone()) {
        return;
    }
    // An empty text is possible here even for a done task, when no completion time is known.
    const String text = FormatCompletionDate(wish, now);
    if (!text.empty()) {
        SetFillColor(context, mCompletionDateFont.GetColor());
        mCompletionDateFont.DrawTextBox(text.Get(), bounds, context, 0);
    }
}

// ---- Rows ----

void WishRowPainter::DrawRow(CGContextRef context, const Wish& wish, const CGRect& row,
                             const CGRect& clip, const Wish& governing, Time now, bool dragImage) {
    DesktopContext& data = mList.GetContext();
    const bool selected = wish == data.GetSelectedWish();
    // A selected row takes the document's plain task colour, not the selected shade that
    // GetWishColor would give the strip.
    RGBColor background = selected && !dragImage ? RGBColor(mList.GetDocument().GetWishColor(wish))
                                                 : ByteColor(255, 255, 255);
    {
        Vantrell::Graphics::Scope scope(context);
        SetFillColor(context, background);
        CGContextFillRect(context, row);
    }
    // The name is left out only while the field really shows in its place. A printed page has no
    // field on it, so there the name is drawn even for the selected task.
    const bool fieldCoversName = selected &&
                                 IsControlVisible(mList.GetTextField().GetControlRef()) &&
                                 !MacFramework::PrintDialog::mIsPrinting;
    // Walks the widget codes in numeric order, so a new widget is drawn only if its code lies
    // between these two, and where widgets overlap the higher code ends up on top.
    for (short code = WishList::kColorStrip; code <= WishList::kSubclassWidget2; ++code) {
        if (code == WishList::kColorStrip && dragImage) {
            continue;
        }
        if (code == WishList::kName && fieldCoversName) {
            continue;
        }
        CGRect widget = CGRectMake(0, 0, 0, 0);
        // A widget is skipped when the list gives it no rectangle for this task or when it lies
        // wholly outside the clip.
        if (mList.GetWidgetBounds(wish, row, WishList::WidgetCode(code), widget) &&
            CGRectIntersectsRect(widget, clip)) {
            mList.DrawWidget(context, WishList::WidgetCode(code), widget, wish, governing, now,
                             background);
        }
    }
    if (const auto& appointment = data.GetSelection().GetAppointment()) {
        // The match is by task ID, so the frame marks the row of the selected appointment's task
        // whether or not that row is itself selected. It comes after the widgets so that none of
        // them paints over it.
        if (appointment->GetWishID() == wish.GetWishID()) {
            Vantrell::Graphics::Scope scope(context);
            const RGBColor frame = mList.GetDocument().GetWishColor(wish);
            CGContextSetRGBStrokeColor(context, frame.red / 65535.0f, frame.green / 65535.0f,
                                       frame.blue / 65535.0f, 1.0f);
            CGContextSetLineWidth(context, 1);
            // The half-point inset centres the one-point line inside the row's edge, so it neither
            // spills into the next row nor blurs across two.
            CGContextStrokeRect(context, CGRectInset(row, 0.5, 0.5));
        }
    }
}

} // namespace Vantrell::Merrow::Interface
