/*
 * Runs one whole drag inside the constructor. The drag reference is made first, then the control
 * supplies flavours, region and image, and the tracking call blocks until the drag ends. Region
 * and image are both moved to a zero origin, while their place is carried separately: as an offset
 * from the mouse for the image, and as a global point for the outline.
 */
#include "Interface/Events/DragTask.h"

#include "Interface/Controls/Control.h"
#include "Interface/Drawing/BitmapContext.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Drawing/StRegion.h"

#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/QuickDraw.h>

#include <algorithm>
#include <cmath>

namespace MacFramework {
namespace {

// Rounds to the nearest sixtieth of a second: 2.01 gives 120.6 + 0.5, so 121. Results outside the
// UInt32 range are clamped, since casting them would be undefined.
UInt32 Ticks(EventTime seconds) {
    double ticks = seconds * 60.0 + 0.5;
    // Negated so that NaN, which fails every comparison, gives 0 too.
    if (!(ticks >= 0)) {
        return 0;
    }
    return static_cast<UInt32>(std::min(ticks, 4294967295.0));
}

} // namespace

DragTask::DragTask(Control& control, const CGPoint& start, std::uint32_t modifiers)
    : mControl(control) {
    DebugBlock block('drag', "DragTask");
    ThrowIfError(NewDrag(&mDragRef));
    try {
        Run(start, modifiers);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the reference is released
        // here.
        DisposeDrag(mDragRef);
        throw;
    }
}

DragTask::~DragTask() {
    DisposeDrag(mDragRef);
}

StandardDropLocation DragTask::GetStandardDropLocation() const {
    StandardDropLocation location = kDragStandardDropLocationUnknown;
    if (::GetStandardDropLocation(mDragRef, &location) != noErr) {
        location = kDragStandardDropLocationUnknown;
    }
    return location;
}

void DragTask::Run(const CGPoint& start, std::uint32_t modifiers) {
    mControl.AddDragFlavors(*this);
    Vantrell::MutableShape shape;
    mControl.ComputeDragRegion(*this, shape);
    CGRect bounds = CGRectMake(0, 0, 0, 0);
    HIShapeGetBounds(shape, &bounds);
    // With an empty shape, a zero-sized box at the mouse makes the image offset (0, 0).
    if (CGRectIsNull(bounds) || CGRectIsEmpty(bounds)) {
        bounds = CGRectMake(start.x, start.y, 0, 0);
    }
    Point topLeft{};
    mControl.ViewToGlobalCoordinates(CGPointMake(CGRectGetMinX(bounds), CGRectGetMinY(bounds)),
                                     topLeft);
    // Bounds at x 10 with a start at x 25 give -15: the image begins 15 to the left of the mouse.
    HIPoint offset = CGPointMake(CGRectGetMinX(bounds) - start.x, CGRectGetMinY(bounds) - start.y);
    shape.OffsetBy(static_cast<float>(-CGRectGetMinX(bounds)),
                   static_cast<float>(-CGRectGetMinY(bounds)));
    CGRect imageBounds = CGRectOffset(bounds, -CGRectGetMinX(bounds), -CGRectGetMinY(bounds));

    // Rounds up so that a partly covered last pixel fits: 10.2 becomes 11.
    auto side = [](CGFloat length) {
        return static_cast<std::uint32_t>(std::max<CGFloat>(0, std::ceil(length)));
    };
    Vantrell::Graphics::BitmapContext bitmap(side(bounds.size.width), side(bounds.size.height), 0);
    if (CGContextRef context = bitmap.GetContext()) {
        mControl.DrawDragImage(context, *this, imageBounds);
    }
    Vantrell::Graphics::BitmapImage image(bitmap);
    ThrowIfError(
        SetDragImageWithCGImage(mDragRef, image.Get(), &offset, kDragStandardTranslucency));

    StRegion region;
    ThrowIfError(HIShapeGetAsQDRgn(shape, region));
    DoDrag(region, topLeft, start, modifiers);
}

void DragTask::DoDrag(RgnHandle region, Point topLeft, const CGPoint& start,
                      std::uint32_t modifiers) {
    // A one-pixel frame of the region at its place on the screen.
    StRegion inside;
    CopyRgn(region, inside);
    InsetRgn(inside, 1, 1);
    StRegion outline;
    DiffRgn(region, inside, outline);
    // The region has a zero origin by now, but TrackDrag takes its outline in global coordinates.
    OffsetRgn(outline, topLeft.h, topLeft.v);

    EventRecord event{};
    event.what = mouseDown;
    event.message = 0;
    event.when = Ticks(GetCurrentEventTime());
    mControl.ViewToGlobalCoordinates(start, event.where);
    event.modifiers = static_cast<EventModifiers>(modifiers);
    mTrackingResult = TrackDrag(mDragRef, &event, outline);
}

} // namespace MacFramework
