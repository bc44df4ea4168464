// MonthView: a month as a grid of seven weekday columns and four to six
// week rows under the weekday names. Every day has its own appointment list
// in its cell below the day number; the view draws the grid, the day
// numbers and today's strip, the lists draw themselves. It prints the month
// on one page under the month's name.
#pragma once

#include "Interface/Documents/Printable.h"
#include "Interface/Layouts/Layout.h"
#include "Interface/Text/TextFontStyle.h"

#include <array>
#include <memory>

class MerrowDocument;
class Time;

namespace Vantrell::Merrow::Interface {

class AppointmentList;

class MonthView : public MacFramework::Layout, public MacFramework::Printable {
public:
    static constexpr int kDays = 31;

    // Shows the current month.
    MonthView(MacFramework::Control& parent, MerrowDocument& document);
    ~MonthView() override;

    void GoToDate(Time time);
    void GoToToday();
    void NextMonth();
    void PreviousMonth();
    // Gives the month's day lists their days and hides those beyond its
    // length.
    void ShowAppropriateDays();

    int GetMonth() const { return mMonth; }
    int GetYear() const { return mYear; }
    int DaysInMonth() const;
    // 4, 5 or 6 week rows.
    int NumberOfRows() const;
    float GetVerticalLine(int column, const CGRect& bounds) const;
    float GetHorizontalLine(int row, int rows, const CGRect& bounds) const;
    void GetCellRect(int row, int column, int rows, CGRect& cell, const CGRect& bounds) const;
    // The row and column of the month's day (from 1).
    void GetCellOfDay(int day, int& row, int& column) const;
    // The month's name and year, as the label and the printed title give them.
    MacFramework::String GetTitle() const;

    AppointmentList& GetDayList(int day) { return *mLists[day - 1]; }

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float left, float right) override;
    void PositionSubControlsVertically(float top, float bottom) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    MacFramework::Paginator* CreatePaginator(MacFramework::PrintDialog& dialog) override;

private:
    void MonthChanged();
    // The weekday style's line: the header row's height.
    float HeaderHeight() const;
    // The number style's line: the day number above each list.
    float NumberLineHeight() const;
    Time FirstDay() const;

    MerrowDocument& mDocument;
    int mMonth;
    int mYear;
    MacFramework::TextFontStyle mNumberStyle;
    MacFramework::TextFontStyle mWeekdayStyle;
    std::array<std::unique_ptr<AppointmentList>, kDays> mLists;
};

} // namespace Vantrell::Merrow::Interface
