/*
 * Holds the sync groups as a list of calendar and project lists, lays them out, draws them and
 * handles drags out of and into them. LayoutGroups stores the rectangles in the groups and items,
 * and drawing, hit testing and drop placement read them there, so a change to the groups needs a
 * new layout. TrackMouse remembers the dragged item by number for the drag callbacks; a drop here
 * inserts a new copy in DragReceive before TrackMouse erases the original. DragWithin and
 * DragReceive share FindDropLocation, which also moves the highlight. LoadCalendars and
 * SaveChanges exchange the groups with the calendar database.
 */
#include "Mac/Interface/Sync/ICalSyncGroupView.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Events/DragData.h"
#include "Interface/Events/DragTask.h"
#include "Interface/Text/TextFit.h"
#include "Mac/Interface/Sync/ICalSyncDragItem.h"
#include "Mac/Interface/Sync/ICalSyncDrawing.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ErrorCodeException.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalProject.h"

#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace Vantrell::Merrow::Interface {

using MacFramework::String;
using Vantrell::Interface::Box;

namespace {

// Thickness of the insertion line between items. DrawCustomControl also uses it to tell the line
// from a highlighted placeholder, so both uses must keep the same value.
constexpr float kLineHeight = 2.0f;

String CalendarPlaceholder() {
    return String::Localized("(drag calendar here)", "placeholder of an empty group's calendars");
}

String ProjectPlaceholder() {
    return String::Localized("(drag project here)", "placeholder of an empty group's projects");
}

// A rounded rect path of the radius.
void AddRoundedRect(CGContextRef context, const CGRect& r, float radius) {
    // The path starts in the middle of an edge so that the first corner has a straight stretch
    // before it. For a rect of 100 by 20 at the origin and radius 8, it runs from (50, 0) to (92,
    // 0), then curves to (100, 8), and so on round. The path is only left in the context; the
    // caller fills it.
    const CGFloat minX = CGRectGetMinX(r);
    const CGFloat maxX = CGRectGetMaxX(r);
    const CGFloat minY = CGRectGetMinY(r);
    const CGFloat maxY = CGRectGetMaxY(r);
    const CGFloat midX = (CGRectGetMinX(r) + CGRectGetWidth(r) / 2);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, midX, minY);
    CGContextAddArcToPoint(context, maxX, minY, maxX, maxY, radius);
    CGContextAddArcToPoint(context, maxX, maxY, minX, maxY, radius);
    CGContextAddArcToPoint(context, minX, maxY, minX, minY, radius);
    CGContextAddArcToPoint(context, minX, minY, maxX, minY, radius);
    CGContextClosePath(context);
}

} // namespace

// The list starts with one empty group, so there is a group to lay out and drop on before
// LoadCalendars has run.
ICalSyncGroupView::ICalSyncGroupView(MacFramework::Control& parent, ICalSyncSettingsSheet& sheet)
    : ICalSyncDropList(parent, 0)
    , mSheet(sheet)
    , mGroups(1)
    , mTitleTextInfo(kThemeSmallSystemFont, kThemeStateActive)
    , mPlaceholderTextInfo(kThemeSmallSystemFont, kThemeStateInactive)
    , mItemTextInfo(kThemeSmallSystemFont, kThemeStateActive)
    , mProjectColumnBox(8, 2, 8, 2)
    , mBulletBox(2, 2, 4, 2)
    , mTextBox(2, 0, 0, 0) {
    // An item shows a few lines of a long name, measured and drawn alike.
    mItemTextInfo.TruncateAtEnd(MacFramework::kMostRowLines);
    // Carbon sends drag events only to controls that have drag tracking enabled; without this the
    // view would get no DragWithin or DragReceive.
    SetControlDragTrackingEnabled(GetControlRef(), true);
}

ICalSyncGroupView::~ICalSyncGroupView() = default;

ICalSyncGroupView::Group& ICalSyncGroupView::GetGroup(long n) {
    // Numbers come from files and drops: one past the end adds the group,
    // anything further is a damaged number, not a request for that many.
    if (n < 1 || n > long(mGroups.size()) + 1) {
        ThrowErrorCodeException("invalid group number", __FILE__, __LINE__);
    }
    if (n == long(mGroups.size()) + 1) {
        mGroups.emplace_back();
    }
    // The reference survives later appends and insertions, since std::list does not move its
    // nodes, but not the removal of the group by EraseEmptyGroups, which LayoutGroups calls.
    return *std::next(mGroups.begin(), n - 1);
}

String ICalSyncGroupView::GroupName(long n) {
    return String::Format(String::Localized("Group %ld", "Group header in iCal Sync settings"), n);
}

// Returns 0 where no group lies. Callers must test for that before GetGroup, which throws on 0.
// Frames date from the last layout, and a group not yet laid out has an empty frame and is not
// found.
long ICalSyncGroupView::GroupNumberAtPoint(CGPoint point) {
    long n = 1;
    for (const Group& group : mGroups) {
        if (CGRectContainsPoint(group.mFrame, point)) {
            return n;
        }
        ++n;
    }
    return 0;
}

void ICalSyncGroupView::LoadCalendars() {
    mGroups.clear();
    ICalCalendarDB& database = mSheet.GetDocument().GetICalCalendarDB();
    Context& context = mSheet.GetDocument();
    // The stored numbers, in order, become 1, 2, ...
    std::map<std::int32_t, long> numbers;
    // The first pass only collects the group numbers in use, from calendars and projects alike, so
    // that a group with items in just one column still gets its number.
    for (auto it = database.GroupedCalendarsBegin(); it != database.GroupedCalendarsEnd(); ++it) {
        numbers.emplace(it->second->GetGroupNumber(), 0);
    }
    for (auto it = database.GroupedProjectsBegin(); it != database.GroupedProjectsEnd(); ++it) {
        numbers.emplace(it->second->GetGroupNumber(), 0);
    }
    long next = 1;
    // The map iterates in ascending order, so stored numbers 3, 7, 7, 12 become groups 1, 2, 3.
    // Going up by one each time also keeps GetGroup within its limit of one past the end.
    for (auto& [stored, number] : numbers) {
        number = next++;
        GetGroup(number);
    }
    for (auto it = database.GroupedCalendarsBegin(); it != database.GroupedCalendarsEnd(); ++it) {
        GetGroup(numbers[it->second->GetGroupNumber()])
            .mCalendars.push_back(CalendarInfo{it->second, mNextItem++, {}});
    }
    for (auto it = database.GroupedProjectsBegin(); it != database.GroupedProjectsEnd(); ++it) {
        // A project whose task cannot be found or no longer exists is skipped, though its number
        // was already counted. This can leave a group empty until the next layout removes it.
        const WishID id = it->second->GetWishID();
        Wish wish = id == 0 ? Wish() : context.FindWish(id);
        if (wish && wish->GetGoverningExistence() == kRecordExists) {
            GetGroup(numbers[it->second->GetGroupNumber()])
                .mProjects.push_back(ProjectInfo{wish, mNextItem++, {}, {}, {}});
        }
    }
    if (mGroups.empty()) {
        mGroups.emplace_back();
    }
}

void ICalSyncGroupView::SaveChanges() {
    EraseEmptyGroups();
    ICalCalendarDB& database = mSheet.GetDocument().GetICalCalendarDB();
    // Project records are rebuilt from scratch rather than updated. The groups hold the Wish and
    // not the stored record, so they still have what NewProject needs after this. Calendars keep
    // their records and just get new numbers below.
    database.EraseAllProjectsForCurrentICalContext();
    std::int32_t n = 1;
    for (Group& group : mGroups) {
        // EraseEmptyGroups leaves a lone group in place even when it is empty, so it is skipped
        // here. The number n advances only for groups that are written, which keeps the saved
        // numbers without gaps.
        if (group.mCalendars.empty() && group.mProjects.empty()) {
            continue;
        }
        std::int32_t index = 0;
        for (CalendarInfo& calendar : group.mCalendars) {
            calendar.mCalendar->SetGroupNumber(n);
            calendar.mCalendar->SetIndexInGroup(index++);
        }
        index = 0;
        for (ProjectInfo& project : group.mProjects) {
            database.NewProject(project.mProject.GetWishID(), n, index++);
        }
        ++n;
    }
}

void ICalSyncGroupView::EraseEmptyGroups() {
    // A single group stays, empty or not. With two or more, all can go: two empty groups leave an
    // empty list, which LayoutGroups then refills.
    if (mGroups.size() < 2) {
        return;
    }
    mGroups.remove_if(
        [](const Group& group) { return group.mCalendars.empty() && group.mProjects.empty(); });
}

bool ICalSyncGroupView::ProjectIsGrouped(const Wish& wish) const {
    for (const Group& group : mGroups) {
        for (const ProjectInfo& project : group.mProjects) {
            if (project.mProject == wish) {
                return true;
            }
        }
    }
    return false;
}

bool ICalSyncGroupView::AnyIncompleteGroups() const {
    return std::any_of(mGroups.begin(), mGroups.end(), [](const Group& group) {
        // True when exactly one of the two columns is empty. The empty group at the end of the
        // list has both empty and so does not count as incomplete.
        return group.mCalendars.empty() != group.mProjects.empty();
    });
}

bool ICalSyncGroupView::NoCompleteGroups() const {
    return std::none_of(mGroups.begin(), mGroups.end(), [](const Group& group) {
        return !group.mCalendars.empty() && !group.mProjects.empty();
    });
}

// The first group holding the project decides, and later groups are not consulted. The preferred
// calendar wins if it is in that group; otherwise the group's first calendar is taken, or null if
// it has none.
ICalCalendar* ICalSyncGroupView::FindNewCalendarForProjectInternal(const Wish& project,
                                                                   ICalCalendar* preferred) const {
    for (const Group& group : mGroups) {
        const bool holds =
            std::any_of(group.mProjects.begin(), group.mProjects.end(),
                        [&](const ProjectInfo& info) { return info.mProject == project; });
        if (!holds) {
            continue;
        }
        for (const CalendarInfo& calendar : group.mCalendars) {
            if (calendar.mCalendar.Get() == preferred) {
                return preferred;
            }
        }
        return group.mCalendars.empty() ? nullptr : group.mCalendars.front().mCalendar.Get();
    }
    return nullptr;
}

ICalCalendar* ICalSyncGroupView::FindNewCalendarForProject(const Wish& project,
                                                           ICalCalendar* preferred) const {
    // Climbs from the task through its parents, so the nearest grouped ancestor with a calendar
    // applies. If a task's own group has no calendars, the inner search gives null and the walk
    // goes on to the parent's group.
    for (OutlineWalk wish(project); wish; wish.MoveTo(wish->Parent())) {
        if (ICalCalendar* found = FindNewCalendarForProjectInternal(*wish, preferred)) {
            return found;
        }
    }
    return nullptr;
}

// The counterpart for calendars: the first group holding the calendar decides, and the preferred
// project is kept if it is there. Otherwise the first project is returned, or an empty Wish when
// the group has no projects or no group holds the calendar.
Wish ICalSyncGroupView::FindNewProjectForCalendar(ICalCalendar* calendar,
                                                  const Wish& preferred) const {
    for (const Group& group : mGroups) {
        const bool holds =
            std::any_of(group.mCalendars.begin(), group.mCalendars.end(),
                        [&](const CalendarInfo& info) { return info.mCalendar.Get() == calendar; });
        if (!holds) {
            continue;
        }
        for (const ProjectInfo& project : group.mProjects) {
            if (preferred && project.mProject == preferred) {
                return preferred;
            }
        }
        return group.mProjects.empty() ? Wish() : group.mProjects.front().mProject;
    }
    return Wish();
}

// ---- Layout ----

void ICalSyncGroupView::PositionSubControlsHorizontally(float min, float max) {
    CustomHIView::PositionSubControlsHorizontally(min, max);
    // Text heights are measured in the laid out boxes, so the groups are laid out again once the
    // base class has placed the view horizontally.
    LayoutGroups();
}

void ICalSyncGroupView::LayoutGroups() {
    GetGroup(1);
    EraseEmptyGroups();
    // Restores the empty drop target at the end. Groups A, empty, B become A, B, empty; a lone
    // empty group already serves and gets no companion. The test for an empty list comes first
    // because back() needs an element.
    if (mGroups.empty() || !mGroups.back().mCalendars.empty() ||
        !mGroups.back().mProjects.empty()) {
        mGroups.emplace_back();
    }
    Box outer(2, 2, 2, 2);
    Box groupBox(0, 0, 0, 6);
    Box header(0, 0, 0, 4);
    Box title(8, 0, 0, 2);
    Box calendarColumn(8, 2, 8, 2);
    outer.Initialize(GetControlRef());
    outer.Shelter(groupBox);
    groupBox.InitializeSlideDown();
    const float bullet = ICalSyncDrawing::BulletSize(mItemTextInfo);
    long n = 1;
    for (Group& group : mGroups) {
        groupBox.SlideDown();
        groupBox.Shelter(header);
        header.Shelter(title);
        title.SetHeight(GroupName(n).Get(), mTitleTextInfo);
        header.EncloseBottom(title);
        groupBox.ShelterBelow(header, calendarColumn, mProjectColumnBox);
        group.mHeader = header.mRect;
        group.mTitle = title.mRect;

        if (!group.mCalendars.empty()) {
            calendarColumn.InitializeSlideDown();
            for (CalendarInfo& calendar : group.mCalendars) {
                calendarColumn.SlideDown();
                calendarColumn.SetHeight(calendar.mCalendar->GetName().Get(), mItemTextInfo);
                calendar.mText = calendarColumn.mRect;
            }
        } else {
            calendarColumn.SetHeight(CalendarPlaceholder().Get(), mPlaceholderTextInfo);
            // Placeholder rectangles are refreshed only while their column is empty. Drawing and
            // FindInsertion likewise read them only then, so an old value in a filled column does
            // no harm.
            group.mCalendarPlaceholder = calendarColumn.mRect;
        }

        if (!group.mProjects.empty()) {
            // These three boxes are members so that DrawDragImage can copy them and arrange a
            // dragged project just as it is arranged here.
            mBulletBox.mRect.size = CGSizeMake(bullet, bullet);
            mProjectColumnBox.InitializeSlideDown();
            for (ProjectInfo& project : group.mProjects) {
                mProjectColumnBox.SlideDown();
                mProjectColumnBox.ShelterIndented(0, mBulletBox, mTextBox);
                mTextBox.SetHeight(project.mProject->GetName().Get(), mItemTextInfo);
                // The height is cleared so that the row takes its size from the bullet and the
                // text enclosed next, not from what the box held before.
                mProjectColumnBox.mRect.size.height = 0;
                mProjectColumnBox.EncloseBottom(mBulletBox, mTextBox);
                project.mRow = mProjectColumnBox.mRect;
                project.mBullet = mBulletBox.mRect;
                project.mText = mTextBox.mRect;
            }
        } else {
            mProjectColumnBox.SetHeight(ProjectPlaceholder().Get(), mPlaceholderTextInfo);
            group.mProjectPlaceholder = mProjectColumnBox.mRect;
        }
        // The taller of the two columns sets the bottom of the group, and the resulting frame is
        // what GroupNumberAtPoint and the clip test use.
        groupBox.EncloseBottom(calendarColumn, mProjectColumnBox);
        group.mFrame = groupBox.mRect;
        ++n;
    }
    outer.EncloseBottom(groupBox);
    // The image size and the geometry are both derived from this rectangle, so it must be set
    // before the two notifications that follow.
    mImageRect = outer.GetRectWithMargins();
    ImageSizeChanged();
    InvalidateGeometry();
    Invalidate();
}

void ICalSyncGroupView::ComputeGeometry() {
    // Before the first layout the rectangle is empty and gives height 0; the two calls below then
    // raise the sizes to at least 300 by 50.
    const float height = float(CGRectGetMaxY(mImageRect));
    mGeometry = MacFramework::Geometry(300, height);
    mGeometry.GrowMinimumSizeTo(300, 50);
    mGeometry.GrowIdealSizeTo(300, 50);
}

CGSize ICalSyncGroupView::GetImageSize() {
    GetGroup(1);
    return CGSizeMake(CGRectGetMaxX(mImageRect), CGRectGetMaxY(mImageRect));
}

// ---- Drawing ----

void ICalSyncGroupView::DrawCustomControl(const CGRect&, CGContextRef context, short,
                                          MacFramework::RedrawRegion&) {
    // Drawn before the groups so that it lies under their text. An insertion line, 2 high, is
    // filled at 1.0; a taller placeholder highlight at 0.5.
    const CGRect& highlight = GetDragHilite();
    if (!CGRectIsEmpty(highlight)) {
        ICalSyncDrawing::FillHighlight(context, highlight,
                                       highlight.size.height <= kLineHeight ? 1.0f : 0.5f);
    }
    // A scroll view shows a small part of many groups: those outside the
    // clip are not drawn.
    const CGRect clip = CGContextGetClipBoundingBox(context);
    long n = 1;
    for (Group& group : mGroups) {
        if (CGRectIntersectsRect(group.mFrame, clip)) {
            DrawGroup(context, n, group);
        }
        // Groups outside the clip are counted too, or the visible ones would show wrong numbers in
        // their headers.
        ++n;
    }
}

void ICalSyncGroupView::DrawGroup(CGContextRef context, long n, Group& group) {
    CGContextSetRGBFillColor(context, 0.407, 0.435, 0.862, 1.0);
    AddRoundedRect(context, group.mHeader, mColumnMargin);
    CGContextFillPath(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    ICalSyncDrawing::DrawText(context, GroupName(n).Get(), group.mTitle, mTitleTextInfo);

    // Only the item text follows the enabled state; the header and the placeholders use fixed
    // colors.
    const bool enabled = IsEnabled();
    if (group.mCalendars.empty()) {
        CGContextSetRGBFillColor(context, 0.5, 0.5, 0.5, 1);
        ICalSyncDrawing::DrawText(context, CalendarPlaceholder().Get(), group.mCalendarPlaceholder,
                                  mPlaceholderTextInfo);
    } else {
        ICalSyncDrawing::SetTextColor(context, enabled);
        for (CalendarInfo& calendar : group.mCalendars) {
            ICalSyncDrawing::DrawText(context, calendar.mCalendar->GetName().Get(), calendar.mText,
                                      mItemTextInfo);
        }
    }
    if (group.mProjects.empty()) {
        CGContextSetRGBFillColor(context, 0.5, 0.5, 0.5, 1);
        ICalSyncDrawing::DrawText(context, ProjectPlaceholder().Get(), group.mProjectPlaceholder,
                                  mPlaceholderTextInfo);
    } else {
        for (ProjectInfo& project : group.mProjects) {
            ICalSyncDrawing::SetWishColor(context, mSheet.GetDocument(), project.mProject);
            CGContextFillRect(context, project.mBullet);
            ICalSyncDrawing::SetTextColor(context, enabled);
            ICalSyncDrawing::DrawText(context, project.mProject->GetName().Get(), project.mText,
                                      mItemTextInfo);
        }
    }
}

void ICalSyncGroupView::Enable() {
    Control::Enable();
    // The text color depends on IsEnabled, so a change of state needs a redraw. Disable does the
    // same.
    Invalidate();
}

void ICalSyncGroupView::Disable() {
    Control::Disable();
    Invalidate();
}

// ---- Dragging out ----

ControlPartCode ICalSyncGroupView::GetPartCodeAtLocation(Point) {
    // The whole view is a single part. Part 0 would mean that nothing was hit; TrackMouse finds
    // the group and item itself.
    return 1;
}

// On success exactly one of the two iterators points to an item and the other is its list's end,
// since calendars and projects draw their numbers from the same counter. Callers test the calendar
// first. On false the iterators must not be used.
bool ICalSyncGroupView::FindDragged(std::list<Group>::iterator& group, CalendarIterator& calendar,
                                    ProjectIterator& project) {
    for (group = mGroups.begin(); group != mGroups.end(); ++group) {
        calendar = std::find_if(group->mCalendars.begin(), group->mCalendars.end(),
                                [&](const CalendarInfo& info) { return info.mItem == mDragItem; });
        project = std::find_if(group->mProjects.begin(), group->mProjects.end(),
                               [&](const ProjectInfo& info) { return info.mItem == mDragItem; });
        if (calendar != group->mCalendars.end() || project != group->mProjects.end()) {
            return true;
        }
    }
    return false;
}

OSStatus ICalSyncGroupView::TrackMouse(const CGPoint& where, UInt32 modifiers) {
    // A disabled view is treated like a click outside the groups, so no drag starts.
    const long n = IsEnabled() ? GroupNumberAtPoint(where) : 0;
    if (n == 0) {
        return noErr;
    }
    Group& group = GetGroup(n);
    const CalendarIterator calendar = GetCalendarDragLocation(group, where);
    const ProjectIterator project = GetProjectDragLocation(group, where);
    if (calendar != group.mCalendars.end()) {
        // Must be set before the DragTask exists: AddDragFlavors, ComputeDragRegion and
        // DrawDragImage find the item through this number.
        mDragItem = calendar->mItem;
    } else if (project != group.mProjects.end()) {
        mDragItem = project->mItem;
    } else {
        return noErr;
    }
    OSErr result = noErr;
    {
        MacFramework::DragTask drag(*this, where, modifiers);
        result = drag.GetTrackingResult();
    }
    // A drop inside this view has inserted the copy and laid the groups out
    // again: the original is found by its identity, not by a position kept
    // across the drop.
    if (result == noErr) {
        std::list<Group>::iterator dragGroup;
        CalendarIterator dragCalendar;
        ProjectIterator dragProject;
        if (FindDragged(dragGroup, dragCalendar, dragProject)) {
            // Erasing the original completes the move: a drop in this view added a copy with a new
            // number, so the old number still means the original. A drop elsewhere simply removes
            // the item here. A cancelled or refused drag gives an error result and leaves the item
            // in place.
            if (dragCalendar != dragGroup->mCalendars.end()) {
                dragGroup->mCalendars.erase(dragCalendar);
            } else {
                dragGroup->mProjects.erase(dragProject);
            }
        }
        LayoutGroups();
    }
    // Item numbers start at 1, so 0 matches no item in FindDragged.
    mDragItem = 0;
    return noErr;
}

void ICalSyncGroupView::AddDragFlavors(MacFramework::DragTask& task) {
    std::list<Group>::iterator group;
    CalendarIterator calendar;
    ProjectIterator project;
    if (!FindDragged(group, calendar, project)) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, dragNotAcceptedErr, __FILE__,
                                __LINE__);
    }
    if (calendar != group->mCalendars.end()) {
        ICalSyncDragItem::AddCalendar(task.mDragRef, mSheet.GetDocument(), *calendar->mCalendar);
    } else {
        ICalSyncDragItem::AddProject(task.mDragRef, project->mProject);
    }
}

void ICalSyncGroupView::ComputeDragRegion(MacFramework::DragTask&, Vantrell::MutableShape& region) {
    std::list<Group>::iterator group;
    CalendarIterator calendar;
    ProjectIterator project;
    if (!FindDragged(group, calendar, project)) {
        return;
    }
    // A project is dragged by its whole row, bullet included; a calendar by its text alone.
    region = calendar != group->mCalendars.end() ? calendar->mText : project->mRow;
}

bool ICalSyncGroupView::DrawDragImage(CGContextRef context, MacFramework::DragTask&,
                                      const CGRect& bounds) {
    std::list<Group>::iterator group;
    CalendarIterator calendar;
    ProjectIterator project;
    if (!FindDragged(group, calendar, project)) {
        return true;
    }
    ICalSyncDrawing::SetTextColor(context, true);
    if (calendar != group->mCalendars.end()) {
        ICalSyncDrawing::DrawText(context, calendar->mCalendar->GetName().Get(), bounds,
                                  mItemTextInfo);
        return true;
    }
    const float bullet = ICalSyncDrawing::BulletSize(mItemTextInfo);
    // Works on copies, so that placing the image does not disturb the boxes used by LayoutGroups.
    Box column(mProjectColumnBox);
    column.mRect = bounds;
    Box bulletBox(mBulletBox);
    Box text(mTextBox);
    bulletBox.mRect.size = CGSizeMake(bullet, bullet);
    column.ShelterIndented(0, bulletBox, text);
    text.SetHeight(project->mProject->GetName().Get(), mItemTextInfo);
    ICalSyncDrawing::SetWishColor(context, mSheet.GetDocument(), project->mProject);
    CGContextFillRect(context, bulletBox.mRect);
    ICalSyncDrawing::SetTextColor(context, true);
    ICalSyncDrawing::DrawText(context, project->mProject->GetName().Get(), text.mRect,
                              mItemTextInfo);
    return true;
}

// ---- Dropping ----

ICalSyncGroupView::CalendarIterator ICalSyncGroupView::GetCalendarDragLocation(Group& group,
                                                                               CGPoint point) {
    return std::find_if(
        group.mCalendars.begin(), group.mCalendars.end(),
        [&](const CalendarInfo& info) { return CGRectContainsPoint(info.mText, point); });
}

ICalSyncGroupView::ProjectIterator ICalSyncGroupView::GetProjectDragLocation(Group& group,
                                                                             CGPoint point) {
    return std::find_if(
        group.mProjects.begin(), group.mProjects.end(),
        [&](const ProjectInfo& info) { return CGRectContainsPoint(info.mRow, point); });
}

namespace {

// The drop point in one column: before the first item whose middle lies
// below the point, or after the last; false (no indicator) where the drop
// would leave the dragged item where it is.
template <typename Items, typename IsDragged, typename RectOf>
bool FindInsertion(Items& items, const CGRect& placeholder, CGPoint point, IsDragged isDragged,
                   RectOf rectOf, typename Items::iterator& out, CGRect& indicator) {
    // An empty column takes the drop wherever the point is and highlights the whole placeholder.
    if (items.empty()) {
        indicator = placeholder;
        out = items.end();
        return true;
    }
    bool previousDragged = false;
    for (auto it = items.begin(); it != items.end(); ++it) {
        const CGRect r = rectOf(*it);
        // With rows at 0–10, 10–20 and 20–30, a point at 12 is above the second row's middle, 15,
        // so the drop goes before the second row and the line covers 8–10. It is refused if the
        // first or second row is the dragged one, as nothing would move.
        if (CGRectGetMinY(r) + CGRectGetHeight(r) / 2 > point.y) {
            if (isDragged(*it) || previousDragged) {
                indicator = CGRect{};
                return false;
            }
            indicator = CGRectMake(CGRectGetMinX(r), CGRectGetMinY(r) - kLineHeight,
                                   CGRectGetWidth(r), kLineHeight);
            out = it;
            return true;
        }
        previousDragged = isDragged(*it);
    }
    // The point is below all the middles. If the last item is the dragged one, it is already at
    // the end; otherwise the line starts at the bottom of the last row.
    if (previousDragged) {
        indicator = CGRect{};
        return false;
    }
    const CGRect last = rectOf(items.back());
    indicator =
        CGRectMake(CGRectGetMinX(last), CGRectGetMaxY(last), CGRectGetWidth(last), kLineHeight);
    out = items.end();
    return true;
}

} // namespace

bool ICalSyncGroupView::GetCalendarDropLocation(ICalCalendar* dragged, Group& group, CGPoint point,
                                                CalendarIterator& out) {
    CGRect indicator = CGRect{};
    const bool found = FindInsertion(
        group.mCalendars, group.mCalendarPlaceholder, point,
        [&](const CalendarInfo& info) { return info.mCalendar.Get() == dragged; },
        [](const CalendarInfo& info) { return info.mText; }, out, indicator);
    // Set even when no place was found: the indicator is then empty, which clears the earlier
    // highlight.
    SetHighlight(indicator);
    return found;
}

bool ICalSyncGroupView::GetProjectDropLocation(const Wish& dragged, Group& group, CGPoint point,
                                               ProjectIterator& out) {
    CGRect indicator = CGRect{};
    const bool found = FindInsertion(
        group.mProjects, group.mProjectPlaceholder, point,
        [&](const ProjectInfo& info) { return info.mProject == dragged; },
        [](const ProjectInfo& info) { return info.mRow; }, out, indicator);
    SetHighlight(indicator);
    return found;
}

bool ICalSyncGroupView::DragIsAcceptable(DragRef drag) {
    UInt16 count = 0;
    if (!IsEnabled() || CountDragItems(drag, &count) != noErr || count != 1) {
        return false;
    }
    return ICalSyncDragItem::HasCalendar(drag) || ICalSyncDragItem::HasProject(drag);
}

// Overrides the base class, which would highlight the whole view. DragWithin marks the exact place
// instead, and the inherited DragLeave still clears it.
void ICalSyncGroupView::DragEnter(DragRef) {}

CGPoint ICalSyncGroupView::DragMouse(DragRef drag) {
    Point mouse{};
    Point pinned{};
    // The drag reports the mouse in global coordinates, while the stored rectangles are in view
    // coordinates.
    GetDragMouse(drag, &mouse, &pinned);
    CGPoint point{};
    GlobalToViewCoordinates(mouse, point);
    return point;
}

bool ICalSyncGroupView::FindDropLocation(DragRef drag, Group*& group, CalendarIterator& calendar,
                                         ProjectIterator& project, ICalCalendar*& droppedCalendar,
                                         Wish& droppedProject) {
    const CGPoint point = DragMouse(drag);
    const long n = GroupNumberAtPoint(point);
    if (n == 0) {
        ClearDragHilite();
        return false;
    }
    group = &GetGroup(n);
    MerrowDocument& document = mSheet.GetDocument();
    // A calendar in the drag takes precedence over a project. Only the iterator of the matching
    // column is set, and a non-null droppedCalendar tells the caller which one that is.
    if (ICalSyncDragItem::HasCalendar(drag)) {
        droppedCalendar =
            ICalSyncDragItem::ReadCalendar(drag, document, document.GetICalCalendarDB());
        if (droppedCalendar == nullptr) {
            ClearDragHilite();
            return false;
        }
        return GetCalendarDropLocation(droppedCalendar, *group, point, calendar);
    }
    if (ICalSyncDragItem::HasProject(drag)) {
        droppedProject = ICalSyncDragItem::ReadProject(drag, document);
        if (!droppedProject) {
            ClearDragHilite();
            return false;
        }
        return GetProjectDropLocation(droppedProject, *group, point, project);
    }
    ClearDragHilite();
    return false;
}

void ICalSyncGroupView::DragWithin(DragRef drag) {
    Group* group = nullptr;
    CalendarIterator calendar;
    ProjectIterator project;
    ICalCalendar* droppedCalendar = nullptr;
    Wish droppedProject;
    // The result is not needed here; the call is made for the highlight that it moves or clears.
    FindDropLocation(drag, group, calendar, project, droppedCalendar, droppedProject);
}

OSStatus ICalSyncGroupView::DragReceive(DragRef drag) {
    Group* group = nullptr;
    CalendarIterator calendar;
    ProjectIterator project;
    ICalCalendar* droppedCalendar = nullptr;
    Wish droppedProject;
    if (!IsEnabled() ||
        !FindDropLocation(drag, group, calendar, project, droppedCalendar, droppedProject)) {
        // FindDropLocation clears the highlight on its own failures, but it is not called when the
        // view is disabled.
        ClearDragHilite();
        return dragNotAcceptedErr;
    }
    if (droppedCalendar != nullptr) {
        // The copy gets a fresh number and empty rectangles, which LayoutGroups fills. The layout
        // may also remove groups, so the group pointer and the iterators are not used after it.
        group->mCalendars.insert(
            calendar, CalendarInfo{ICalCalendarReference(droppedCalendar), mNextItem++, {}});
    } else {
        group->mProjects.insert(project, ProjectInfo{droppedProject, mNextItem++, {}, {}, {}});
    }
    LayoutGroups();
    SetStandardDropLocation(drag, kDropLocation);
    ClearDragHilite();
    return noErr;
}

} // namespace Vantrell::Merrow::Interface
