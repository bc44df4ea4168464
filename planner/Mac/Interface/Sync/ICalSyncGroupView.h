// The middle column of the calendar sync settings: the numbered sync groups,
// each pairing calendars (left) with projects of the outline (right). Items
// come in by drag and drop from the two lists, move within and between
// groups, and leave by being dragged back. One empty group always ends the
// list as a drop target; a group left empty goes at the next layout. The
// view also answers which calendar a task would now sync with and which
// project a calendar now maps to.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Layouts/Box.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Mac/Interface/Sync/ICalSyncDropList.h"
#include "Platform/String.h"
#include "storage/ICalCalendar.h"

#include <CoreGraphics/CGContext.h>

#include <cstdint>
#include <list>

namespace Vantrell::Merrow::Interface {

class ICalSyncSettingsSheet;

class ICalSyncGroupView : public ICalSyncDropList {
public:
    // Each item has an identity of its own for the life of the view, so
    // that a drag finds the very item it started from after the drop has
    // rearranged the groups.
    struct CalendarInfo {
        ICalCalendarReference mCalendar;
        std::uint64_t mItem = 0;
        CGRect mText{};
    };
    struct ProjectInfo {
        Wish mProject;
        std::uint64_t mItem = 0;
        CGRect mRow{};
        CGRect mBullet{};
        CGRect mText{};
    };
    struct Group {
        std::list<CalendarInfo> mCalendars;
        std::list<ProjectInfo> mProjects;
        CGRect mFrame{};
        CGRect mHeader{};
        CGRect mTitle{};
        CGRect mCalendarPlaceholder{};
        CGRect mProjectPlaceholder{};
    };
    using CalendarIterator = std::list<CalendarInfo>::iterator;
    using ProjectIterator = std::list<ProjectInfo>::iterator;

    static constexpr StandardDropLocation kDropLocation = 'DGro';

    ICalSyncGroupView(MacFramework::Control& parent, ICalSyncSettingsSheet& sheet);
    ~ICalSyncGroupView() override;

    // Group n (from 1), appending one empty group when n is one past the
    // last. n below 1, or further past the end, throws ErrorCodeException
    // ("invalid group number").
    Group& GetGroup(long n);
    long CountGroups() const { return long(mGroups.size()); }
    static MacFramework::String GroupName(long n);
    long GroupNumberAtPoint(CGPoint point);

    // The groups as stored, numbered 1, 2, ... in stored order whatever
    // numbers the file holds; projects whose task is gone are left out.
    void LoadCalendars();
    void SaveChanges();
    void EraseEmptyGroups();
    void LayoutGroups();

    bool ProjectIsGrouped(const Wish& wish) const;
    bool AnyIncompleteGroups() const;
    bool NoCompleteGroups() const;
    ICalCalendar* FindNewCalendarForProject(const Wish& project, ICalCalendar* preferred) const;
    ICalCalendar* FindNewCalendarForProjectInternal(const Wish& project,
                                                    ICalCalendar* preferred) const;
    Wish FindNewProjectForCalendar(ICalCalendar* calendar, const Wish& preferred) const;

    CalendarIterator GetCalendarDragLocation(Group& group, CGPoint point);
    ProjectIterator GetProjectDragLocation(Group& group, CGPoint point);
    bool GetCalendarDropLocation(ICalCalendar* dragged, Group& group, CGPoint point,
                                 CalendarIterator& out);
    bool GetProjectDropLocation(const Wish& dragged, Group& group, CGPoint point,
                                ProjectIterator& out);
    void ClearDragHilite() { SetHighlight(CGRect{}); }

    void Enable();
    void Disable();

    void PositionSubControlsHorizontally(float min, float max) override;
    void AddDragFlavors(MacFramework::DragTask& task) override;
    void ComputeDragRegion(MacFramework::DragTask& task, Vantrell::MutableShape& region) override;
    bool DrawDragImage(CGContextRef context, MacFramework::DragTask& task,
                       const CGRect& bounds) override;
    void ComputeGeometry() override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    bool DragIsAcceptable(DragRef drag) override;
    void DragEnter(DragRef drag) override;
    void DragWithin(DragRef drag) override;
    OSStatus DragReceive(DragRef drag) override;
    CGSize GetImageSize() override;

private:
    void DrawGroup(CGContextRef context, long n, Group& group);
    // The group and the item of the remembered drag item, by identity.
    bool FindDragged(std::list<Group>::iterator& group, CalendarIterator& calendar,
                     ProjectIterator& project);
    CGPoint DragMouse(DragRef drag);
    // Where a drop of the drag at its mouse would go: the group, and true
    // with the insertion point of the right column.
    bool FindDropLocation(DragRef drag, Group*& group, CalendarIterator& calendar,
                          ProjectIterator& project, ICalCalendar*& droppedCalendar,
                          Wish& droppedProject);

    ICalSyncSettingsSheet& mSheet;
    std::list<Group> mGroups;
    Vantrell::Interface::ThemeTextInfo mTitleTextInfo;
    Vantrell::Interface::ThemeTextInfo mPlaceholderTextInfo;
    Vantrell::Interface::ThemeTextInfo mItemTextInfo;
    float mColumnMargin = 8.0f;
    Vantrell::Interface::Box mProjectColumnBox;
    Vantrell::Interface::Box mBulletBox;
    Vantrell::Interface::Box mTextBox;
    CGRect mImageRect{};
    // The item being dragged from this view (0 when none).
    std::uint64_t mDragItem = 0;
    std::uint64_t mNextItem = 1;
};

} // namespace Vantrell::Merrow::Interface
