/*
 * Keeps a flat std::list of rows that stands for a partly opened outline: the visible descendants
 * of an open section follow it, at deeper levels. LoadProjects fills it with closed rows,
 * ToggleBullet inserts or removes rows, and LayoutProjects then sets the rectangles that drawing
 * and mouse tracking use. A press either toggles a bullet or goes to StartDrag, which holds the
 * section in mDragged for the drag callbacks. A drop changes mGrouped but leaves the rows in
 * place.
 */
#include "Mac/Interface/Sync/ICalProjectListView.h"

#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Events/DragTask.h"
#include "Interface/Text/TextFit.h"
#include "Mac/Interface/Sync/ICalSyncDragItem.h"
#include "Mac/Interface/Sync/ICalSyncDrawing.h"
#include "Mac/Interface/Sync/ICalSyncGroupView.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ErrorCodeException.h"

#include <algorithm>
#include <cmath>

namespace Vantrell::Merrow::Interface {

using Vantrell::Interface::Box;

ICalProjectListView::ICalProjectListView(MacFramework::Control& parent,
                                         ICalSyncSettingsSheet& sheet, MerrowDocument& document)
    : ICalSyncDropList(parent, 0)
    , mSheet(sheet)
    , mDocument(document)
    , mTextInfo(kThemeSmallSystemFont, kThemeStateActive)
    , mListBox(0, 0, 0, 0)
    , mRowBox(2, 2, 2, 2)
    , mBulletBox(2, 2, 4, 2)
    , mTextBox(2, 0, 0, 0) {
    // A row shows a few lines of a long name, measured and drawn alike.
    mTextInfo.TruncateAtEnd(MacFramework::kMostRowLines);
    SetControlDragTrackingEnabled(GetControlRef(), true);
}

ICalProjectListView::~ICalProjectListView() = default;

void ICalProjectListView::LoadProjects() {
    mProjects.clear();
    // Stepping by NextExistingSection passes over the descendants of each section, so they get no
    // rows until ToggleBullet opens it.
    for (OutlineWalk wish(mDocument.FindFirstExistingWish()); wish;
         wish.MoveTo(wish->NextExistingSection())) {
        mProjects.push_back(ProjectInfo{*wish, false, mSheet.ProjectIsGrouped(*wish), {}, {}, {}});
    }
}

// Opening adds the direct children only, with their grouped state asked afresh from the sheet.
// Closing removes the whole visible subtree, so sections that were open inside it come back
// closed.
void ICalProjectListView::ToggleBullet(Iterator row) {
    if (!row->mExpanded) {
        row->mExpanded = true;
        const int level = row->mWish->GetLevel();
        const Wish end = row->mWish->NextExistingSection();
        // Each child goes in before this fixed position, the row that followed at the start, so
        // the children keep outline order. Inserting into a std::list leaves row and insertAt
        // valid.
        auto insertAt = std::next(row);
        for (OutlineWalk child(row->mWish->NextExisting()); child && *child != end;
             child.MoveTo(child->NextExistingSection())) {
            if (child->GetLevel() != level + 1) {
                break;
            }
            mProjects.insert(
                insertAt, ProjectInfo{*child, false, mSheet.ProjectIsGrouped(*child), {}, {}, {}});
        }
    } else {
        row->mExpanded = false;
        const int level = row->mWish->GetLevel();
        auto next = std::next(row);
        // Deeper rows right after this one are its descendants. With levels 1, 2, 3, 2, 1 and the
        // first row closing, the three in the middle go and the second level-1 row stops the loop.
        while (next != mProjects.end() && next->mWish->GetLevel() > level) {
            next = mProjects.erase(next);
        }
    }
    LayoutProjects();
}

void ICalProjectListView::PositionSubControlsHorizontally(float min, float max) {
    CustomHIView::PositionSubControlsHorizontally(min, max);
    LayoutProjects();
}

// Shared by LayoutProjects and DrawDragImage, so the drag image is arranged like the row. Level 1
// gets no indent and level 3 gets two steps; std::max keeps level 0 from giving a negative one.
void ICalProjectListView::PlaceRow(Box& row, Box& bullet, Box& text, const Wish& wish) {
    row.ShelterIndented(std::max(0, wish->GetLevel() - 1), bullet, text);
    text.SetHeight(wish->GetName().Get(), mTextInfo);
    row.EncloseBottom(bullet, text);
}

void ICalProjectListView::LayoutProjects() {
    const float bullet = ICalSyncDrawing::BulletSize(mTextInfo);
    mListBox.Initialize(GetControlRef());
    mListBox.Shelter(mRowBox);
    mRowBox.InitializeSlideDown();
    // Set before the loop, since PlaceRow encloses the bullet as well as the text; DrawDragImage
    // takes the size over with its copy of the box.
    mBulletBox.mRect.size = CGSizeMake(bullet, bullet);
    for (ProjectInfo& project : mProjects) {
        mRowBox.SlideDown();
        PlaceRow(mRowBox, mBulletBox, mTextBox, project.mWish);
        project.mRow = mRowBox.mRect;
        project.mBullet = mBulletBox.mRect;
        project.mText = mTextBox.mRect;
    }
    mListBox.EncloseBottom(mRowBox);
    ImageSizeChanged();
    Invalidate();
}

CGSize ICalProjectListView::GetImageSize() {
    return CGSizeMake(CGRectGetMaxX(mListBox.mRect), CGRectGetMaxY(mListBox.mRect));
}

void ICalProjectListView::DrawBullet(CGContextRef context, Iterator row, const CGRect& r) {
    ICalSyncDrawing::SetWishColor(context, mDocument, row->mWish);
    CGContextBeginPath(context);
    if (row->mWish->HasExistingChildren()) {
        if (row->mExpanded) {
            CGContextMoveToPoint(context, CGRectGetMinX(r), CGRectGetMinY(r));
            CGContextAddLineToPoint(context, CGRectGetMaxX(r), CGRectGetMinY(r));
            CGContextAddLineToPoint(context, (CGRectGetMinX(r) + CGRectGetWidth(r) / 2),
                                    CGRectGetMaxY(r));
        } else {
            CGContextMoveToPoint(context, CGRectGetMinX(r), CGRectGetMinY(r));
            CGContextAddLineToPoint(context, CGRectGetMaxX(r),
                                    (CGRectGetMinY(r) + CGRectGetHeight(r) / 2));
            CGContextAddLineToPoint(context, CGRectGetMinX(r), CGRectGetMaxY(r));
        }
    } else {
        // Whole numbers for radius and centre: a width of 9 at x 2 gives radius 4 and centre
        // round(6.5) = 7, so the disc spans 3 to 11 and stays within the rectangle.
        const CGFloat radius = std::floor(CGRectGetWidth(r) / 2);
        const CGFloat x = std::round((CGRectGetMinX(r) + CGRectGetWidth(r) / 2));
        const CGFloat y = std::round((CGRectGetMinY(r) + CGRectGetHeight(r) / 2));
        CGContextAddArc(context, x, y, radius, 0, 2 * M_PI, 0);
    }
    CGContextClosePath(context);
    CGContextFillPath(context);
}

void ICalProjectListView::DrawCustomControl(const CGRect&, CGContextRef context, short,
                                            MacFramework::RedrawRegion&) {
    DrawHighlight(context);
    for (auto row = mProjects.begin(); row != mProjects.end(); ++row) {
        DrawBullet(context, row, row->mBullet);
        // Set again for each row, because DrawBullet draws in the section's own colour and the
        // dimming differs by row.
        ICalSyncDrawing::SetTextColor(context, IsEnabled() && !row->mGrouped);
        ICalSyncDrawing::DrawText(context, row->mWish->GetName().Get(), row->mText, mTextInfo);
    }
}

void ICalProjectListView::Enable() {
    Control::Enable();
    Invalidate();
}

void ICalProjectListView::Disable() {
    Control::Disable();
    Invalidate();
}

ControlPartCode ICalProjectListView::GetPartCodeAtLocation(Point) {
    return 1;
}

OSStatus ICalProjectListView::TrackMouse(const CGPoint& where, UInt32 modifiers) {
    if (!IsEnabled()) {
        return noErr;
    }
    const auto row = std::find_if(mProjects.begin(), mProjects.end(), [&](const auto& info) {
        return CGRectContainsPoint(info.mRow, where);
    });
    if (row == mProjects.end()) {
        return noErr;
    }
    // Only the bullet of a section with children can toggle; a press elsewhere on the row goes
    // straight to dragging.
    if (!CGRectContainsPoint(row->mBullet, where) || !row->mWish->HasExistingChildren()) {
        StartDrag(row, where, modifiers);
        return noErr;
    }
    // On the bullet: a click toggles, leaving it drags.
    CGPoint point = where;
    for (;;) {
        const MouseTrackingResult result = TrackMouseInView(point, kEventDurationForever);
        // Tested before the button state, so a release outside the bullet never toggles it.
        if (!CGRectContainsPoint(row->mBullet, point)) {
            StartDrag(row, point, modifiers);
            return noErr;
        }
        if (result == kMouseTrackingMouseUp) {
            ToggleBullet(row);
            return noErr;
        }
    }
}

ICalProjectListView::Iterator ICalProjectListView::FindDragged() {
    return std::find_if(mProjects.begin(), mProjects.end(),
                        [&](const auto& info) { return info.mWish == mDragged; });
}

void ICalProjectListView::StartDrag(Iterator row, const CGPoint& point, UInt32 modifiers) {
    // A dimmed section is already in a group, so it cannot be dragged from here into another one.
    if (row->mGrouped) {
        return;
    }
    // The drag callbacks identify the row by this. It is emptied only after the result is handled,
    // since FindDragged needs it once more to dim the row.
    mDragged = row->mWish;
    OSErr result = noErr;
    StandardDropLocation location = kDragStandardDropLocationUnknown;
    {
        MacFramework::DragTask drag(*this, point, modifiers);
        result = drag.GetTrackingResult();
        location = drag.GetStandardDropLocation();
    }
    if (result == noErr && location == ICalSyncGroupView::kDropLocation) {
        const Iterator dragged = FindDragged();
        if (dragged != mProjects.end()) {
            dragged->mGrouped = true;
            Invalidate();
        }
    }
    mDragged = Wish();
}

void ICalProjectListView::AddDragFlavors(MacFramework::DragTask& task) {
    if (!mDragged) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, dragNotAcceptedErr, __FILE__,
                                __LINE__);
    }
    ICalSyncDragItem::AddProject(task.mDragRef, mDragged);
}

void ICalProjectListView::ComputeDragRegion(MacFramework::DragTask&,
                                            Vantrell::MutableShape& region) {
    const Iterator dragged = FindDragged();
    if (dragged != mProjects.end()) {
        region = dragged->mRow;
    }
}

bool ICalProjectListView::DrawDragImage(CGContextRef context, MacFramework::DragTask&,
                                        const CGRect& bounds) {
    const Iterator dragged = FindDragged();
    if (dragged == mProjects.end()) {
        return true;
    }
    // Copies keep the layout boxes intact. The bullet's size comes from the last layout, so
    // LayoutProjects must have run before a drag.
    Box row(mRowBox);
    Box bullet(mBulletBox);
    Box text(mTextBox);
    row.mRect = bounds;
    PlaceRow(row, bullet, text, dragged->mWish);
    DrawBullet(context, dragged, bullet.mRect);
    ICalSyncDrawing::SetTextColor(context, true);
    ICalSyncDrawing::DrawText(context, dragged->mWish->GetName().Get(), text.mRect, mTextInfo);
    return true;
}

// Accepts a single section that the sheet reports as grouped, so an ungrouped row dropped back on
// its own list is refused.
bool ICalProjectListView::DragIsAcceptable(DragRef drag) {
    UInt16 count = 0;
    if (!IsEnabled() || CountDragItems(drag, &count) != noErr || count != 1 ||
        !ICalSyncDragItem::HasProject(drag)) {
        return false;
    }
    const Wish wish = ICalSyncDragItem::ReadProject(drag, mDocument);
    return wish && mSheet.ProjectIsGrouped(wish);
}

OSStatus ICalProjectListView::DragReceive(DragRef drag) {
    SetHighlight(CGRect{});
    if (!DragIsAcceptable(drag)) {
        return dragNotAcceptedErr;
    }
    const Wish wish = ICalSyncDragItem::ReadProject(drag, mDocument);
    const auto row = std::find_if(mProjects.begin(), mProjects.end(),
                                  [&](const auto& info) { return info.mWish == wish; });
    // The section may have no row because its parent is closed. Then there is no flag to clear,
    // and ToggleBullet asks the sheet when it next makes the row.
    if (row != mProjects.end()) {
        // DragIsAcceptable has just found the section grouped in the sheet, so the flag is cleared
        // directly instead of being asked for again.
        row->mGrouped = false;
    }
    SetStandardDropLocation(drag, kDropLocation);
    Invalidate();
    return noErr;
}

} // namespace Vantrell::Merrow::Interface
