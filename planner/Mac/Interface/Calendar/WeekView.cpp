/*
 * Lays out and draws a week as seven cells and keeps an AppointmentList in each for that day's
 * 1440 minutes. The geometry goes through GetCellRect, which turns the line fractions in kCells
 * into coordinates, so the lists placed by the two positioning methods fall within the cells that
 * DrawCustomControl paints. The dates all come from mStart: the lists' ranges, the headers, the
 * highlight of today and the title are derived from it, which is why SetStartTime updates the
 * lists along with it.
 */
#include "Mac/Interface/Calendar/WeekView.h"

#include "Engine/Date.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Layouts/Geometry.h"
#include "Interface/Text/DateTimeFormat.h"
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

// The column of each day from Monday, and its top and bottom lines (line i
// of n): Saturday and Sunday share the third column's lower cell.
struct Cell {
    int column;
    int top, topOf;
    int bottom, bottomOf;
};
constexpr Cell kCells[] = {
    {0, 0, 2, 1, 2}, {1, 0, 2, 1, 2}, {2, 0, 2, 1, 2}, {0, 1, 2, 2, 2},
    {1, 1, 2, 2, 2}, {2, 2, 4, 3, 4}, {2, 3, 4, 4, 4},
};

} // namespace

WeekView::WeekView(MacFramework::Control& parent, MerrowDocument& document, Time start)
    : Layout(parent, 0)
    , Printable(document, parent.GetControlWindowRef())
    , mDocument(document)
    , mStart(start)
    , mHeaderFont(kThemeEmphasizedSystemFont, kThemeTextColorBlack) {
    for (int day = 0; day < kDays; ++day) {
        const Time from = start + Minutes(day * 1440);
        mLists[day] = std::make_unique<AppointmentList>(*this, document, from, from + kDay);
    }
    std::vector<AppointmentList*> lists;
    for (const auto& list : mLists) {
        lists.push_back(list.get());
    }
    AppointmentList::LayOutTogether(lists);
}

// Defined here because the header only declares AppointmentList, and destroying the unique_ptrs in
// mLists needs the complete type.
WeekView::~WeekView() = default;

// Moves the existing lists to new ranges instead of rebuilding them. The start is used as given,
// without being rounded to a Monday at 00:00: with a Wednesday, the first cell would show
// Wednesday and the weekend cells Monday and Tuesday.
void WeekView::SetStartTime(Time start) {
    mStart = start;
    for (int day = 0; day < kDays; ++day) {
        const Time from = start + Minutes(day * 1440);
        mLists[day]->SetTimeRange(from, from + kDay);
    }
    Invalidate();
}

// Takes width - 1 so that line n still lies inside the bounds: for a width of 301 from 0, the
// lines of thirds are at 0, 100, 200 and 300. Rounding keeps them on whole coordinates.
float WeekView::GetVerticalLine(int i, int n, const CGRect& bounds) {
    return std::round(float(bounds.size.width - 1) * float(i) / float(n) + float(bounds.origin.x));
}

float WeekView::GetHorizontalLine(int i, int n, const CGRect& bounds) {
    return std::round(float(bounds.size.height - 1) * float(i) / float(n) + float(bounds.origin.y));
}

// Starts one unit past the left and top lines and ends at the next ones, which leaves the lines
// themselves outside the cell. With lines at 0 and 100 the cell has left 1 and width 99, and its
// neighbour starts at 101.
CGRect WeekView::GetCellRect(int day, const CGRect& bounds) const {
    const Cell& cell = kCells[day];
    const float left = GetVerticalLine(cell.column, 3, bounds) + 1;
    const float top = GetHorizontalLine(cell.top, cell.topOf, bounds) + 1;
    return CGRectMake(left, top, GetVerticalLine(cell.column + 1, 3, bounds) - left,
                      GetHorizontalLine(cell.bottom, cell.bottomOf, bounds) - top);
}

float WeekView::HeaderLineHeight() const {
    return float(mHeaderFont.GetQDAscent() + mHeaderFont.GetQDDescent() +
                 mHeaderFont.GetQDLeading());
}

String WeekView::GetTitle() const {
    // 8640 minutes are six days, so the second date is the week's last day and not the start of
    // the next week.
    return String::Format(String::Localized("%@ - %@", "format string for week range"),
                          MacFramework::FormatDate(mStart, 2, 0),
                          MacFramework::FormatDate(mStart + Minutes(8640), 2, 0));
}

void WeekView::ComputeGeometry() {
    mGeometry = MacFramework::Geometry(300, 200);
    mGeometry.GrowIdealSizeTo(300, 200);
    mGeometry.mMaxWidth = MacFramework::Geometry::kMaxCoord;
    mGeometry.mMaxHeight = MacFramework::Geometry::kMaxCoord;
}

void WeekView::PositionSubControlsHorizontally(float left, float right) {
    // Only the x values of the cells are used here, so the height of 100 is arbitrary; the
    // vertical pass does the same with the width.
    const CGRect bounds = CGRectMake(left, 0, right - left, 100);
    for (int day = 0; day < kDays; ++day) {
        const CGRect cell = GetCellRect(day, bounds);
        mLists[day]->SetHorizontalFrame(float(CGRectGetMinX(cell)), float(CGRectGetMaxX(cell)));
    }
}

void WeekView::PositionSubControlsVertically(float top, float bottom) {
    const CGRect bounds = CGRectMake(0, top, 100, bottom - top);
    const float header = HeaderLineHeight();
    for (int day = 0; day < kDays; ++day) {
        const CGRect cell = GetCellRect(day, bounds);
        mLists[day]->SetVerticalFrame(float(CGRectGetMinY(cell)) + header,
                                      float(CGRectGetMaxY(cell)));
    }
}

void WeekView::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                 MacFramework::RedrawRegion&) {
    using namespace Vantrell::Graphics;
    Scope scope(context);
    FillRect(context, bounds, QuartzColor(1, 1));
    // Read once, so that a midnight passing during the loop cannot mark two cells.
    const Time today = Time::Now().DateOnly();
    for (int day = 0; day < kDays; ++day) {
        const Time t = mStart + Minutes(day * 1440);
        const CGRect cell = GetCellRect(day, bounds);
        if (t.DateOnly() == today) {
            FillRect(context,
                     CGRectMake(cell.origin.x, cell.origin.y, cell.size.width,
                                mHeaderFont.GetQDAscent() + mHeaderFont.GetQDDescent() + 2),
                     QuartzColor(192 / 255.0f, 224 / 255.0f, 224 / 255.0f, 1));
        }
        StrokeOutsideRect(context, cell, QuartzColor(192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1),
                          1.0f);
        const std::string number = std::to_string(Date(t).mDay);
        const String header = String::UTF8(
            number + " " + Vantrell::CFLocale::GetAbbreviatedDayName(t.DayOfWeek()).to_utf8());
        CGContextSetGrayFillColor(context, 0, 1); // theme text takes the fill colour
        mHeaderFont.DrawTextBox(header.Get(), cell, context, 0);
    }
}

// ---- Printing ----

MacFramework::Paginator* WeekView::CreatePaginator(MacFramework::PrintDialog& dialog) {
    std::vector<AppointmentList*> lists;
    for (int day = 0; day < kDays; ++day) {
        lists.push_back(mLists[day].get());
    }
    return new CalendarPaginator(dialog, *this, mHeaderFont, GetTitle(), std::move(lists));
}

} // namespace Vantrell::Merrow::Interface
