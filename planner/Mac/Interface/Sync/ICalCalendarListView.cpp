/*
 * Keeps a sorted list of calendar references with a row and a text rectangle for each, and draws,
 * hit-tests and drags by those rectangles. LoadCalendars fills the list, LayoutCalendars must
 * follow a change to it because fresh entries have empty rectangles, and SaveChanges writes the
 * outcome to the calendars. During a drag, TrackMouse holds the calendar in mDragged, which the
 * drag callbacks look up through FindDragged. The drop location set by the receiver tells the
 * source whether the calendar went to a group and its row can be erased.
 */
#include "Mac/Interface/Sync/ICalCalendarListView.h"

#include "Engine/Context.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Events/DragTask.h"
#include "Interface/Text/TextFit.h"
#include "Mac/Interface/Sync/ICalSyncDragItem.h"
#include "Mac/Interface/Sync/ICalSyncDrawing.h"
#include "Mac/Interface/Sync/ICalSyncGroupView.h"
#include "Platform/ErrorCodeException.h"
#include "storage/ICalCalendarDB.h"

#include <CoreFoundation/CFString.h>

#include <algorithm>

namespace Vantrell::Merrow::Interface {

ICalCalendarListView::ICalCalendarListView(MacFramework::Control& parent, Context& context,
                                           ICalCalendarDB& database)
    : ICalSyncDropList(parent, 0)
    , mContext(context)
    , mDatabase(database)
    , mTextInfo(kThemeSmallSystemFont, kThemeStateActive)
    , mListBox(0, 0, 0, 0)
    , mRowBox(0, 0, 0, 0)
    , mTextBox(2, 2, 2, 2) {
    // A row shows a few lines of a long name, measured and drawn alike.
    mTextInfo.TruncateAtEnd(MacFramework::kMostRowLines);
    // Carbon delivers drag events to a control only after tracking is switched on for it.
    SetControlDragTrackingEnabled(GetControlRef(), true);
}

ICalCalendarListView::~ICalCalendarListView() = default;

// Only a strict less-than counts, as std::stable_sort requires: "Home" and "home" compare false
// both ways, so they tie and keep their earlier order.
bool ICalCalendarListView::CompareCalendarsByName(const CalendarInfo& a, const CalendarInfo& b) {
    return CFStringCompare(a.mCalendar->GetName().Get(), b.mCalendar->GetName().Get(),
                           kCFCompareCaseInsensitive) == kCFCompareLessThan;
}

void ICalCalendarListView::LoadCalendars() {
    mCalendars.clear();
    for (auto it = mDatabase.UngroupedCalendarsBegin(); it != mDatabase.UngroupedCalendarsEnd();
         ++it) {
        if (it->second->GetGroupNumber() == 0) {
            mCalendars.push_back(CalendarInfo{it->second, {}, {}});
        }
    }
    std::stable_sort(mCalendars.begin(), mCalendars.end(), CompareCalendarsByName);
}

// Writes group 0 and index 0 to the calendars still listed. One dragged into a group is no longer
// in mCalendars, so its numbers are left alone here.
void ICalCalendarListView::SaveChanges() {
    for (CalendarInfo& calendar : mCalendars) {
        calendar.mCalendar->SetGroupNumber(0);
        calendar.mCalendar->SetIndexInGroup(0);
    }
}

void ICalCalendarListView::PositionSubControlsHorizontally(float min, float max) {
    CustomHIView::PositionSubControlsHorizontally(min, max);
    LayoutCalendars();
}

// Stacks the rows downwards, each as tall as its name needs, and copies the rectangles into the
// entries, since the boxes are reused from row to row. The boxes keep their last state, which
// DrawDragImage copies.
void ICalCalendarListView::LayoutCalendars() {
    mListBox.Initialize(GetControlRef());
    mListBox.Shelter(mRowBox);
    mRowBox.InitializeSlideDown();
    for (CalendarInfo& calendar : mCalendars) {
        mRowBox.SlideDown();
        mRowBox.Shelter(mTextBox);
        mTextBox.SetHeight(calendar.mCalendar->GetName().Get(), mTextInfo);
        mRowBox.EncloseBottom(mTextBox);
        calendar.mRow = mRowBox.mRect;
        calendar.mText = mTextBox.mRect;
    }
    mListBox.EncloseBottom(mRowBox);
    ImageSizeChanged();
    Invalidate();
}

CGSize ICalCalendarListView::GetImageSize() {
    return CGSizeMake(CGRectGetMaxX(mListBox.mRect), CGRectGetMaxY(mListBox.mRect));
}

void ICalCalendarListView::DrawCustomControl(const CGRect&, CGContextRef context, short,
                                             MacFramework::RedrawRegion&) {
    DrawHighlight(context);
    ICalSyncDrawing::SetTextColor(context, IsEnabled());
    for (const CalendarInfo& calendar : mCalendars) {
        ICalSyncDrawing::DrawText(context, calendar.mCalendar->GetName().Get(), calendar.mText,
                                  mTextInfo);
    }
}

// The text colour follows IsEnabled(), so a change of state needs a repaint.
void ICalCalendarListView::Enable() {
    Control::Enable();
    Invalidate();
}

void ICalCalendarListView::Disable() {
    Control::Disable();
    Invalidate();
}

// A nonzero part makes the whole view count as hit, blank space included; TrackMouse finds the row
// from the point.
ControlPartCode ICalCalendarListView::GetPartCodeAtLocation(Point) {
    return 1;
}

ICalCalendarListView::CalendarInfo* ICalCalendarListView::FindDragged() {
    const auto found = std::find_if(mCalendars.begin(), mCalendars.end(), [&](const auto& info) {
        return info.mCalendar.Get() == mDragged;
    });
    return found == mCalendars.end() ? nullptr : &*found;
}

OSStatus ICalCalendarListView::TrackMouse(const CGPoint& where, UInt32 modifiers) {
    if (!IsEnabled()) {
        return noErr;
    }
    const auto hit = std::find_if(mCalendars.begin(), mCalendars.end(), [&](const auto& info) {
        return CGRectContainsPoint(info.mRow, where);
    });
    if (hit == mCalendars.end()) {
        return noErr;
    }
    // Set before the DragTask exists, because AddDragFlavors, ComputeDragRegion and DrawDragImage
    // find the row through it.
    mDragged = hit->mCalendar.Get();
    OSErr result = noErr;
    StandardDropLocation location = kDragStandardDropLocationUnknown;
    {
        MacFramework::DragTask drag(*this, where, modifiers);
        result = drag.GetTrackingResult();
        location = drag.GetStandardDropLocation();
    }
    // The row goes only when a group took the calendar; a failed drag or a drop elsewhere leaves
    // the list as it was. The match is by identity, so mDragged must stay set until the erase is
    // done.
    if (result == noErr && location == ICalSyncGroupView::kDropLocation) {
        mCalendars.erase(
            std::remove_if(mCalendars.begin(), mCalendars.end(),
                           [&](const auto& info) { return info.mCalendar.Get() == mDragged; }),
            mCalendars.end());
        LayoutCalendars();
    }
    mDragged = nullptr;
    return noErr;
}

void ICalCalendarListView::AddDragFlavors(MacFramework::DragTask& task) {
    CalendarInfo* dragged = FindDragged();
    if (dragged == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, dragNotAcceptedErr, __FILE__,
                                __LINE__);
    }
    ICalSyncDragItem::AddCalendar(task.mDragRef, mContext, *dragged->mCalendar);
}

void ICalCalendarListView::ComputeDragRegion(MacFramework::DragTask&,
                                             Vantrell::MutableShape& region) {
    if (CalendarInfo* dragged = FindDragged()) {
        region = dragged->mRow;
    }
}

bool ICalCalendarListView::DrawDragImage(CGContextRef context, MacFramework::DragTask&,
                                         const CGRect& bounds) {
    CalendarInfo* dragged = FindDragged();
    if (dragged == nullptr) {
        return true;
    }
    // Works on copies, so drawing the image leaves the layout boxes alone, and measures the name
    // anew within the given bounds.
    Vantrell::Interface::Box row(mRowBox);
    Vantrell::Interface::Box text(mTextBox);
    row.mRect = bounds;
    row.Shelter(text);
    text.SetHeight(dragged->mCalendar->GetName().Get(), mTextInfo);
    ICalSyncDrawing::SetTextColor(context, true);
    ICalSyncDrawing::DrawText(context, dragged->mCalendar->GetName().Get(), text.mRect, mTextInfo);
    return true;
}

// Takes exactly one item, holding a calendar that is not listed yet. A row dropped back on its own
// list is therefore refused, which keeps a calendar from being listed twice.
bool ICalCalendarListView::DragIsAcceptable(DragRef drag) {
    UInt16 count = 0;
    if (!IsEnabled() || CountDragItems(drag, &count) != noErr || count != 1 ||
        !ICalSyncDragItem::HasCalendar(drag)) {
        return false;
    }
    ICalCalendar* calendar = ICalSyncDragItem::ReadCalendar(drag, mContext, mDatabase);
    return calendar != nullptr &&
           std::none_of(mCalendars.begin(), mCalendars.end(),
                        [&](const auto& info) { return info.mCalendar.Get() == calendar; });
}

OSStatus ICalCalendarListView::DragReceive(DragRef drag) {
    // Cleared first, so the highlight goes away on a refused drop too.
    SetHighlight(CGRect{});
    ICalCalendar* calendar = DragIsAcceptable(drag)
                                 ? ICalSyncDragItem::ReadCalendar(drag, mContext, mDatabase)
                                 : nullptr;
    if (calendar == nullptr) {
        return dragNotAcceptedErr;
    }
    mCalendars.push_back(CalendarInfo{ICalCalendarReference(calendar), {}, {}});
    std::stable_sort(mCalendars.begin(), mCalendars.end(), CompareCalendarsByName);
    // Lets the drag's source learn that this list took the calendar, just as TrackMouse checks for
    // a drop on a group.
    SetStandardDropLocation(drag, kDropLocation);
    LayoutCalendars();
    return noErr;
}

} // namespace Vantrell::Merrow::Interface
