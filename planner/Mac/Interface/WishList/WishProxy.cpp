/*
 * Carries one task through a drag. SetWish decides whether the control is enabled, and
 * AddDragFlavors puts that task into the drag with its rectangle on the screen. ComputeDragRegion
 * and DrawDragImage share one layout, the picture at the left and the name at the right, so their
 * widths must change together.
 */
#include "Mac/Interface/WishList/WishProxy.h"

#include "Engine/WishRecord.h"
#include "Interface/Drawing/Image.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Events/DragTask.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/URL.h"

#include <Carbon/HIImageViews.h>
#include <Carbon/HITheme.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreGraphics/CGImage.h>

#include <algorithm>
#include <memory>

namespace Vantrell::Merrow::Interface {

namespace {

// The bundle's task picture; the control retains what it shows, so the
// loaded image may go once the control is made.
std::unique_ptr<Vantrell::Image> TaskPicture() {
    const MacFramework::URL url(CFBundleGetMainBundle(), CFSTR("Task"), CFSTR("png"), nullptr);
    return std::make_unique<Vantrell::Image>(url, 1024.0f);
}

} // namespace

WishProxy::WishProxy(MacFramework::Control& parent)
    : DraggablePictureControl(parent, TaskPicture()->GetCGImage())
    , mNameFont(kThemeApplicationFont, kThemeTextColorBlack) {
    // No task is held yet, so the proxy starts disabled until SetWish brings one.
    Disable();
}

void WishProxy::SetWish(Wish wish) {
    mWish = std::move(wish);
    if (mWish) {
        Enable();
    } else {
        Disable();
    }
}

void WishProxy::AddDragFlavors(MacFramework::DragTask& task) {
    if (!mWish) {
        return;
    }
    constexpr DragItemRef kItem = 0;
    WishDragRecord(mWish).AddToDrag(task.mDragRef, kItem);
    CGRect bounds = CGRectMake(0, 0, 0, 0);
    GetSelfRelativeBounds(bounds);
    Point topLeft{}, bottomRight{};
    ViewToGlobalCoordinates(CGPointMake(CGRectGetMinX(bounds), CGRectGetMinY(bounds)), topLeft);
    ViewToGlobalCoordinates(CGPointMake(CGRectGetMaxX(bounds), CGRectGetMaxY(bounds)), bottomRight);
    // A QuickDraw Rect lists top, left, bottom, right, hence v before h in each corner.
    const Rect global{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    if (const OSErr status = SetDragItemBounds(task.mDragRef, kItem, &global); status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status);
    }
}

void WishProxy::ComputeDragRegion(MacFramework::DragTask&, Vantrell::MutableShape& region) {
    CGRect bounds = CGRectMake(0, 0, 0, 0);
    GetSelfRelativeBounds(bounds);
    // Widens the region to the right only, so the picture keeps its place under the pointer.
    bounds.size.width += kNameSpace;
    region = bounds;
}

bool WishProxy::DrawDragImage(CGContextRef context, MacFramework::DragTask&, const CGRect& bounds) {
    const CGRect picture =
        CGRectMake(CGRectGetMinX(bounds), CGRectGetMinY(bounds),
                   static_cast<CGFloat>(CGImageGetWidth(GetImage())), bounds.size.height);
    HIViewDrawCGImage(context, &picture, GetImage());
    if (mWish) {
        // One line, centred on the picture.
        const CGFloat line = mNameFont.GetQDLineHeight();
        // Half of the spare height goes above the line: a picture 32 high with a line of 16 starts
        // the name 8 down. A line taller than the picture starts at its top instead of above it.
        const CGFloat top =
            CGRectGetMinY(bounds) + std::max<CGFloat>(0, (bounds.size.height - line) / 2);
        // The name is placed from the right edge. In bounds widened by kNameSpace, 308 - 300
        // leaves 8 points between picture and name.
        const CGRect name = CGRectMake(CGRectGetMaxX(bounds) - kNameWidth, top, kNameWidth,
                                       CGRectGetMaxY(bounds) - top);
        mNameFont.DrawTextBox(mWish->GetName().Get(), name, context, 0);
    }
    return true;
}

} // namespace Vantrell::Merrow::Interface
