// The left column of the calendar sync settings: the calendars in no sync
// group, by name. A calendar dragged into a group leaves the list; one
// dragged back from a group joins it again.
#pragma once

#include "Interface/Layouts/Box.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Mac/Interface/Sync/ICalSyncDropList.h"
#include "storage/ICalCalendar.h"

#include <cstdint>
#include <vector>

class Context;

namespace Vantrell::Merrow {
class ICalCalendarDB;
}

namespace Vantrell::Merrow::Interface {

class ICalCalendarListView : public ICalSyncDropList {
public:
    struct CalendarInfo {
        ICalCalendarReference mCalendar;
        CGRect mRow{};
        CGRect mText{};
    };

    static constexpr StandardDropLocation kDropLocation = 'DCal';

    // The context names the data set the bookkeeping belongs to, which the
    // drag items carry.
    ICalCalendarListView(MacFramework::Control& parent, Context& context, ICalCalendarDB& database);
    ~ICalCalendarListView() override;

    // Orders by name, ignoring case.
    static bool CompareCalendarsByName(const CalendarInfo& a, const CalendarInfo& b);

    void LoadCalendars();
    void SaveChanges();
    void LayoutCalendars();
    void Enable();
    void Disable();

    const std::vector<CalendarInfo>& GetCalendars() const { return mCalendars; }

    void PositionSubControlsHorizontally(float min, float max) override;
    void AddDragFlavors(MacFramework::DragTask& task) override;
    void ComputeDragRegion(MacFramework::DragTask& task, Vantrell::MutableShape& region) override;
    bool DrawDragImage(CGContextRef context, MacFramework::DragTask& task,
                       const CGRect& bounds) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    bool DragIsAcceptable(DragRef drag) override;
    OSStatus DragReceive(DragRef drag) override;
    CGSize GetImageSize() override;

private:
    // The row of the calendar being dragged, found by identity.
    CalendarInfo* FindDragged();

    Context& mContext;
    ICalCalendarDB& mDatabase;
    std::vector<CalendarInfo> mCalendars;
    // The calendar being dragged, by identity (null when none).
    ICalCalendar* mDragged = nullptr;
    Vantrell::Interface::ThemeTextInfo mTextInfo;
    Vantrell::Interface::Box mListBox;
    Vantrell::Interface::Box mRowBox;
    Vantrell::Interface::Box mTextBox;
};

} // namespace Vantrell::Merrow::Interface
