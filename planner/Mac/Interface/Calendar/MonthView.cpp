/*
 * Lays out and draws one month as a grid of weekday columns, starting with Sunday, over 31
 * appointment lists that are made once and reused from month to month. The month and year shown
 * are the state from which the first day, the length, the rows and the cells are derived. After a
 * change to them MonthChanged has to run: it gives the lists new days, moves them and redraws.
 * Layout and drawing share the same line and cell calculations, so lists and grid stay aligned.
 */
#include "Mac/Interface/Calendar/MonthView.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Layouts/Geometry.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/CalendarPaginator.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/DateFormatter.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
constexpr Minutes kDay(1440);
constexpr int kMaximumRows = 6;

int WeekdayAtNine(Time day) {
    // At 09:00, clear of any change of clocks around midnight.
    return (day.DateOnly() + Minutes(540)).DayOfWeek();
}
} // namespace

MonthView::MonthView(MacFramework::Control& parent, MerrowDocument& document)
    : Layout(parent, 0)
    , Printable(document, parent.GetControlWindowRef())
    , mDocument(document)
    , mNumberStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack)
    , mWeekdayStyle(kThemeSmallSystemFont, kThemeTextColorBlack) {
    const Date today(Time::Now());
    // Set before FirstDay and DaysInMonth are called, as both read these fields.
    mMonth = today.mMonth;
    mYear = today.mYear;
    const Time first = FirstDay();
    const int length = DaysInMonth();
    for (int day = 1; day <= kDays; ++day) {
        // In a short month the last lists start out with days of the next month, but stay hidden
        // until a longer month gives them their own.
        const Time start = first + Minutes((day - 1) * 1440);
        mLists[day - 1] = std::make_unique<AppointmentList>(*this, document, start, start + kDay);
        if (day > length) {
            mLists[day - 1]->SetVisibility(false);
        }
    }
    std::vector<AppointmentList*> lists;
    for (const auto& list : mLists) {
        lists.push_back(list.get());
    }
    AppointmentList::LayOutTogether(lists);
}

MonthView::~MonthView() = default;

Time MonthView::FirstDay() const {
    return Date(mYear, mMonth, 1, 0, 0);
}

int MonthView::DaysInMonth() const {
    return Date::DaysInMonth(mYear, mMonth);
}

String MonthView::GetTitle() const {
    return String::UTF8(Vantrell::CFLocale::GetFullMonthName(mMonth).to_utf8() + " " +
                        std::to_string(mYear));
}

void MonthView::GoToDate(Time time) {
    const Date date(time);
    mMonth = date.mMonth;
    mYear = date.mYear;
    MonthChanged();
}

void MonthView::GoToToday() {
    GoToDate(Time::Now());
}

void MonthView::NextMonth() {
    // December wraps: month 12 becomes 13, then month 1 of the next year.
    if (++mMonth > 12) {
        mMonth = 1;
        ++mYear;
    }
    MonthChanged();
}

void MonthView::PreviousMonth() {
    if (--mMonth < 1) {
        mMonth = 12;
        --mYear;
    }
    MonthChanged();
}

void MonthView::MonthChanged() {
    // Ranges and visibility come first; the lists then have to move, because another month can
    // start on another weekday and need another number of rows.
    ShowAppropriateDays();
    RepositionSubControls();
    Invalidate();
}

void MonthView::ShowAppropriateDays() {
    Time start = FirstDay();
    const int length = DaysInMonth();
    for (int day = 1; day <= kDays; ++day) {
        AppointmentList& list = *mLists[day - 1];
        if (day > length) {
            list.SetVisibility(false);
        } else {
            // The range is set before the list is shown, so it does not appear with its former
            // day.
            list.SetTimeRange(start, start + kDay);
            list.SetVisibility(true);
        }
        start += kDay;
    }
}

int MonthView::NumberOfRows() const {
    // Adds the empty cells before day 1 and rounds up to whole weeks: 28 days from a Sunday give
    // 34 / 7 = 4 rows, 31 days from a Saturday 43 / 7 = 6.
    return (DaysInMonth() + WeekdayAtNine(FirstDay()) + 6) / 7;
}

float MonthView::HeaderHeight() const {
    return float(mWeekdayStyle.GetQDAscent() + mWeekdayStyle.GetQDDescent());
}

float MonthView::NumberLineHeight() const {
    return float(mNumberStyle.GetQDAscent() + mNumberStyle.GetQDDescent() +
                 mNumberStyle.GetQDLeading());
}

float MonthView::GetVerticalLine(int column, const CGRect& bounds) const {
    // The last point of the width is kept for the closing line: at width 701 and origin 0, columns
    // 0 to 7 give 0, 100 and so on up to 700.
    return std::round(float(bounds.size.width - 1) * float(column) / 7.0f + float(bounds.origin.x));
}

float MonthView::GetHorizontalLine(int row, int rows, const CGRect& bounds) const {
    const float header = HeaderHeight();
    // Row 0 lies directly under the weekday names; a row equal to the row count gives the closing
    // line on the last point of the height.
    return std::round(header + float(bounds.origin.y) +
                      (float(bounds.size.height) - header - 1) * float(row) / float(rows));
}

void MonthView::GetCellRect(int row, int column, int rows, CGRect& cell,
                            const CGRect& bounds) const {
    const float x = GetVerticalLine(column, bounds) + 1;
    const float y = GetHorizontalLine(row, rows, bounds) + 1;
    // Covers the space between the lines without the lines themselves: between lines at 100 and
    // 200 the cell starts at 101 and is 99 wide.
    cell = CGRectMake(x, y, GetVerticalLine(column + 1, bounds) - x,
                      GetHorizontalLine(row + 1, rows, bounds) - y);
}

void MonthView::GetCellOfDay(int day, int& row, int& column) const {
    const int first = WeekdayAtNine(FirstDay());
    // The blank cells before day 1 count too: if the month starts on a Wednesday (3), day 5 gives
    // (3 + 4) / 7 = row 1, and its column is 0, Sunday.
    row = (first + day - 1) / 7;
    column = WeekdayAtNine(FirstDay() + Minutes((day - 1) * 1440));
}

void MonthView::ComputeGeometry() {
    using MacFramework::Geometry;
    // The list of day 1 stands for the others, as it is shown in every month.
    const Geometry& day = mLists[0]->GetGeometry();
    const float header = HeaderHeight();
    const float number = NumberLineHeight();
    // Room for six rows, whatever the month.
    mGeometry =
        Geometry(7 * day.mMinWidth + 8, kMaximumRows * (number + day.mMinHeight) + header + 7);
    // The added 8 and 7 match the eight vertical and seven horizontal lines of a grid with six
    // rows.
    mGeometry.GrowIdealSizeTo(7 * day.mIdealWidth + 8,
                              kMaximumRows * (number + day.mIdealHeight) + header + 7);
    mGeometry.mMaxWidth = Geometry::kMaxCoord;
    mGeometry.mMaxHeight = Geometry::kMaxCoord;
}

void MonthView::PositionSubControlsHorizontally(float left, float right) {
    // Only the horizontal edges are used below; the height of 100 is a filler that GetCellRect
    // needs for its other results.
    const CGRect bounds = CGRectMake(left, 0, right - left, 100);
    const int rows = NumberOfRows();
    for (int day = 1; day <= DaysInMonth(); ++day) {
        int row = 0;
        int column = 0;
        GetCellOfDay(day, row, column);
        CGRect cell;
        GetCellRect(row, column, rows, cell, bounds);
        mLists[day - 1]->SetHorizontalFrame(float(CGRectGetMinX(cell)) + 2,
                                            float(CGRectGetMaxX(cell)) - 2);
    }
}

void MonthView::PositionSubControlsVertically(float top, float bottom) {
    // Here the width is the filler, and only the vertical edges count.
    const CGRect bounds = CGRectMake(0, top, 100, bottom - top);
    const int rows = NumberOfRows();
    const float number = NumberLineHeight();
    for (int day = 1; day <= DaysInMonth(); ++day) {
        int row = 0;
        int column = 0;
        GetCellOfDay(day, row, column);
        CGRect cell;
        GetCellRect(row, column, rows, cell, bounds);
        mLists[day - 1]->SetVerticalFrame(float(CGRectGetMinY(cell)) + number,
                                          float(CGRectGetMaxY(cell)));
    }
}

void MonthView::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                  MacFramework::RedrawRegion&) {
    using namespace Vantrell::Graphics;
    Scope scope(context);
    // Theme text takes the fill colour: the styles' black.
    CGContextSetGrayFillColor(context, 0, 1);
    const float header = HeaderHeight();
    for (int i = 0; i < 7; ++i) {
        const CGRect box =
            CGRectMake(std::trunc(float(i) * float(bounds.size.width) / 7 + float(bounds.origin.x)),
                       bounds.origin.y, bounds.size.width / 7, header);
        mWeekdayStyle.DrawTextBox(Vantrell::CFLocale::GetAbbreviatedDayName(i).Get(), box, context,
                                  1);
    }
    const Time today = Time::Now().DateOnly();
    const int rows = NumberOfRows();
    const Time first = FirstDay();
    for (int day = 1; day <= DaysInMonth(); ++day) {
        int row = 0;
        int column = 0;
        GetCellOfDay(day, row, column);
        CGRect cell;
        GetCellRect(row, column, rows, cell, bounds);
        // Painted from the back forwards: white cell, today's strip, then the number on top.
        FillRect(context, cell, QuartzColor(1, 1));
        // Both sides are the 00:00 of a day, so equality finds today; no day matches while another
        // month is shown.
        if (first + Minutes((day - 1) * 1440) == today) {
            FillRect(context,
                     CGRectMake(cell.origin.x, cell.origin.y, cell.size.width,
                                mNumberStyle.GetQDAscent() + mNumberStyle.GetQDDescent() + 2),
                     QuartzColor(192 / 255.0f, 224 / 255.0f, 224 / 255.0f, 1));
        }
        // Set again after the fills in other colours, since the text takes the fill colour.
        CGContextSetGrayFillColor(context, 0, 1);
        mNumberStyle.DrawTextBox(String::UTF8(std::to_string(day)).Get(), CGRectInset(cell, 2, 2),
                                 context, 0);
    }
    const CGRect grid = CGRectMake(bounds.origin.x, bounds.origin.y + header, bounds.size.width,
                                   bounds.size.height - header);
    CGContextSetRGBStrokeColor(context, 0.75, 0.75, 0.75, 1);
    CGContextBeginPath(context);
    for (int i = 1; i <= 6; ++i) {
        // Half a point in, a one-point stroke covers just the gap between cells: at 100.5 it fills
        // 100 to 101, where GetCellRect starts the next cell.
        const float x = std::trunc(GetVerticalLine(i, bounds)) + 0.5f;
        CGContextMoveToPoint(context, x, CGRectGetMinY(grid) + 0.5);
        CGContextAddLineToPoint(context, x, CGRectGetMaxY(grid) - 0.5);
    }
    for (int j = 1; j < rows; ++j) {
        const float y = std::trunc(GetHorizontalLine(j, rows, bounds)) + 0.5f;
        CGContextMoveToPoint(context, CGRectGetMinX(grid) + 0.5, y);
        CGContextAddLineToPoint(context, CGRectGetMaxX(grid) - 0.5, y);
    }
    CGContextStrokePath(context);
    StrokeInsideRect(context, grid, QuartzColor(0.75f, 1), 1.0f, kCGBlendModeNormal);
}

// ---- Printing ----

MacFramework::Paginator* MonthView::CreatePaginator(MacFramework::PrintDialog& dialog) {
    // Only the month's own days: the lists past its end are hidden.
    std::vector<AppointmentList*> lists;
    for (int day = 1; day <= DaysInMonth(); ++day) {
        lists.push_back(&GetDayList(day));
    }
    // The paginator gets plain pointers to the lists, which this view goes on owning.
    return new CalendarPaginator(dialog, *this, mNumberStyle, GetTitle(), std::move(lists));
}

} // namespace Vantrell::Merrow::Interface
