// WeekView: a week, Monday to Sunday, as seven day cells in a fixed grid of
// three columns and two rows whose bottom-right cell holds Saturday above
// Sunday. Each cell has a header (the day of the month and the weekday's
// name, marked while it is today) over the day's appointment list. It
// prints the week on one page titled with its first and last day.
#pragma once

#include "Engine/Time.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Layouts/Layout.h"
#include "Interface/Text/TextFontStyle.h"

#include <array>
#include <memory>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class AppointmentList;

class WeekView : public MacFramework::Layout, public MacFramework::Printable {
public:
    static constexpr int kDays = 7;

    WeekView(MacFramework::Control& parent, MerrowDocument& document, Time start);
    ~WeekView() override;

    // The Monday at 00:00 that begins the week shown.
    void SetStartTime(Time start);
    Time GetStartTime() const { return mStart; }

    // Day 0 is Monday.
    CGRect GetCellRect(int day, const CGRect& bounds) const;
    static float GetVerticalLine(int i, int n, const CGRect& bounds);
    static float GetHorizontalLine(int i, int n, const CGRect& bounds);
    // The week's first and last day, as the label and the printed title
    // give them.
    MacFramework::String GetTitle() const;

    AppointmentList& GetDayList(int day) { return *mLists[day]; }

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float left, float right) override;
    void PositionSubControlsVertically(float top, float bottom) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    MacFramework::Paginator* CreatePaginator(MacFramework::PrintDialog& dialog) override;

private:
    float HeaderLineHeight() const;

    MerrowDocument& mDocument;
    Time mStart;
    MacFramework::TextFontStyle mHeaderFont;
    std::array<std::unique_ptr<AppointmentList>, kDays> mLists;
};

} // namespace Vantrell::Merrow::Interface
