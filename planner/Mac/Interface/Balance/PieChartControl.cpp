/*
 * Draws a pie from a list of boundary angles and turns mouse and drag positions into slice
 * indices. SetCredits builds the list in whole degrees, clockwise from the top, with one more
 * entry than there are slices; slice i runs from entry i to entry i + 1. Drawing and hit testing
 * share the circle from GetCentre, so what is seen is what is clicked. Subclasses supply colours
 * and pictures and receive clicks, double clicks and dropped files through virtual methods. During
 * a boundary drag the list may start away from 0, until NormalizeAngles shifts it back.
 */
#include "Mac/Interface/Balance/PieChartControl.h"

#include "Interface/Drawing/Image.h"
#include "Interface/Drawing/ImageSource.h"
#include "Interface/Events/DragData.h"
#include "Interface/Events/EventParameter.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/HIImageViews.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGImage.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vantrell::Merrow::Interface {

namespace {

constexpr double kPi = std::numbers::pi;

// Scales Carbon's 16-bit components to the 0 to 1 that Core Graphics takes: 0x9999 becomes 0.6.
void SetFillColor(CGContextRef context, const RGBColor& color) {
    CGContextSetRGBFillColor(context, color.red / 65535.0, color.green / 65535.0,
                             color.blue / 65535.0, 1.0);
}

// Restores the graphics state saved on construction.
class SavedGState {
public:
    explicit SavedGState(CGContextRef context)
        : mContext(context) {
        CGContextSaveGState(context);
    }
    ~SavedGState() { CGContextRestoreGState(mContext); }
    // A copy would restore the same saved state twice and unbalance the context's stack.
    SavedGState(const SavedGState&) = delete;
    SavedGState& operator=(const SavedGState&) = delete;

private:
    CGContextRef mContext;
};

} // namespace

// This event carries the click count from which HandleEvent recognises a double click.
const EventTypeSpec PieChartControl::kEventTypes[1] = {
    {kEventClassControl, kEventControlClick},
};

PieChartControl::PieChartControl(MacFramework::Control& parent)
    : CustomHIView(parent, 0)
    , mEventTypes(*this, 1, kEventTypes) {
    // Without this the control gets no drag events, and pictures could not be dropped on it.
    ThrowIfError(SetControlDragTrackingEnabled(GetControlRef(), true));
}

PieChartControl::~PieChartControl() = default;

// ---- Angles ----

void PieChartControl::SetCredits(const std::vector<double>& credits) {
    // A value read from a damaged file may be negative or not a number; it
    // would run the angles backwards, so it counts as nothing.
    auto usable = [](double credit) { return std::isfinite(credit) && credit > 0 ? credit : 0.0; };
    double total = 0;
    for (double credit : credits) {
        total += usable(credit);
    }
    // The leading 0 is there even without slices. A total of zero leaves it alone in the list,
    // which means an empty pie.
    mAngles.assign(1, 0);
    if (total > 0 && std::isfinite(total)) {
        double running = 0;
        for (double credit : credits) {
            // The running sum is rounded, not each width, so the last boundary lands on 360.
            // Credits 1, 2 and 4 give 51, 154 and 360. A credit of zero still adds an entry, a
            // slice of no width, so that the indices keep matching the credits.
            running += usable(credit) * 360.0 / total;
            mAngles.push_back(static_cast<short>(std::floor(running + 0.5)));
        }
    }
    Invalidate();
}

void PieChartControl::SelectSlice(int slice) {
    if (slice != mSelectedSlice) {
        mSelectedSlice = slice;
        Invalidate();
    }
}

void PieChartControl::UserSelectedSlice(int slice) {
    SelectSlice(slice);
}

void PieChartControl::DoubleClick(CGPoint&) {}

// Gives one slice new boundaries and shares the remaining degrees among the others in their old
// proportions. Take 0, 90, 180, 360 with slice 1 dragged from 180 to 270: the others had 270
// degrees and now have 180. Slice 2 shrinks from 180 to 120 and ends at 390, so entry 0 becomes
// 30; slice 0 shrinks from 90 to 60 and ends at 90. The result is 30, 90, 270, 390.
void PieChartControl::ReviseAngles(int slice, short newStart, short newEnd,
                                   const std::vector<short>& before) {
    const int n = static_cast<int>(before.size());
    const int last = n - 1;
    // The sizes differ when the slices were computed again during a drag; the old angles then no
    // longer fit.
    if (slice < 0 || slice >= last || mAngles.size() != before.size()) {
        return;
    }
    const int rest = before[slice] - before[slice + 1] + 360;
    // The slice already fills the circle: the others have no widths to scale, and the division
    // below would be by zero.
    if (rest < 1) {
        return;
    }
    mAngles[slice] = newStart;
    mAngles[slice + 1] = newEnd;
    // The last slice's end is also the first slice's start, one turn earlier.
    if (slice == n - 2) {
        mAngles[0] = static_cast<short>(newEnd - 360);
    }
    const auto free = static_cast<short>(newStart - newEnd + 360);
    int acc = 0;
    // Visits the other slices clockwise from the changed one, wrapping past the last. The old
    // widths are summed before scaling, so the final boundary meets newStart exactly, without
    // rounding gaps.
    for (int k = 1; k <= last - 1; ++k) {
        const int j = (slice + k) % last;
        acc += before[j + 1] - before[j];
        const int value = free * acc / rest + newEnd;
        // Slices before the changed one are reached after passing the top, so their angles come
        // down by one turn.
        mAngles[j + 1] = static_cast<short>(j < slice ? value - 360 : value);
        if (j == n - 2) {
            mAngles[0] = static_cast<short>(mAngles[n - 1] - 360);
        }
    }
}

void PieChartControl::AdjustSlice(int slice, short newStart, short newEnd,
                                  std::vector<short>& before) {
    ReviseAngles(slice, newStart, newEnd, before);
    Invalidate();
}

// Turns the pie so that it starts at 0 again, with every width unchanged: 30, 90, 270, 390 becomes
// 0, 60, 240, 360.
void PieChartControl::NormalizeAngles() {
    if (mAngles.empty()) {
        return;
    }
    const short first = mAngles[0];
    for (auto i = mAngles.size(); i-- > 0;) {
        mAngles[i] = static_cast<short>(mAngles[i] - first);
    }
}

// ---- Geometry ----

void PieChartControl::GetPieBounds(CGRect& pie) const {
    CGRect bounds;
    HIViewGetBounds(GetControlRef(), &bounds);
    pie = bounds;
    if (bounds.size.width > bounds.size.height) {
        pie.size.width = bounds.size.height;
        pie.origin.x += (bounds.size.width - bounds.size.height) / 2;
    } else {
        pie.size.height = bounds.size.width;
        pie.origin.y += (bounds.size.height - bounds.size.width) / 2;
    }
    pie = CGRectInset(pie, 8, 8);
}

void PieChartControl::GetCentre(CGPoint& centre, CGFloat& radius) const {
    CGRect pie;
    GetPieBounds(pie);
    centre = CGPointMake(pie.origin.x + pie.size.width / 2, pie.origin.y + pie.size.height / 2);
    radius = pie.size.width / 2;
}

double PieChartControl::RadiansOf(const CGPoint& point) const {
    CGPoint centre;
    CGFloat radius = 0;
    GetCentre(centre, radius);
    // The swapped arguments and the negated y put 0 at the top and let angles grow clockwise, as
    // in the angle list; y grows downwards in the view. A point straight to the right gives a
    // quarter turn.
    double a = std::atan2(point.x - centre.x, -(point.y - centre.y));
    if (a < 0) {
        a += 2 * kPi;
    }
    return a;
}

// Returns -1 outside the circle or when there are no slices. The first boundary beyond the angle
// decides, so a slice owns its start but not its end, and a slice of no width is never hit: with
// 0, 90, 90, 360 an angle of 100 finds slice 2.
int PieChartControl::SliceAt(const CGPoint& point) const {
    CGPoint centre;
    CGFloat radius = 0;
    GetCentre(centre, radius);
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    if (dx * dx + dy * dy > radius * radius) {
        return -1;
    }
    const double a = RadiansOf(point);
    for (std::size_t i = 1; i < mAngles.size(); ++i) {
        if (mAngles[i] * kPi / 180 > a) {
            return static_cast<int>(i) - 1;
        }
    }
    return -1;
}

// The result runs from 0 to 360 inclusive, since 359.6 rounds up; both ends mean the top.
short PieChartControl::AngleOf(const CGPoint& point) const {
    return static_cast<short>(std::roundf(static_cast<float>(RadiansOf(point) * 180 / kPi)));
}

bool PieChartControl::IsNearby(const CGPoint& a, const CGPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    // Compares squares: 16 stands for a distance of 4.
    return dx * dx + dy * dy <= 16;
}

// Only adds to the current path, so callers begin a new one first. The quarter turn is subtracted
// because Core Graphics measures from the right, while the angle list starts at the top.
void PieChartControl::AddSlicePath(CGContextRef context, int slice) const {
    CGPoint centre;
    CGFloat radius = 0;
    GetCentre(centre, radius);
    CGContextMoveToPoint(context, centre.x, centre.y);
    CGContextAddArc(context, centre.x, centre.y, radius, mAngles[slice] * kPi / 180 - kPi / 2,
                    mAngles[slice + 1] * kPi / 180 - kPi / 2, 0);
    CGContextClosePath(context);
}

void PieChartControl::ScaleToFitAround(float imageWidth, float imageHeight, CGRect& box) {
    if (imageWidth <= 0 || imageHeight <= 0) {
        return;
    }
    // The larger ratio makes the image cover the box and overhang it in one direction. An image of
    // 200 by 100 over a box of 50 by 50 is scaled by 0.5 to 100 by 50 and starts 25 left of the
    // box.
    const double scale = std::max(box.size.width / imageWidth, box.size.height / imageHeight);
    const double width = imageWidth * scale;
    const double height = imageHeight * scale;
    box = CGRectMake(box.origin.x + (box.size.width - width) / 2,
                     box.origin.y + (box.size.height - height) / 2, width, height);
}

void PieChartControl::ComputeGeometry() {
    CustomHIView::ComputeGeometry();
    // With the margin of 8 on each side, 64 still leaves a circle 48 across.
    mGeometry.GrowMinimumSizeTo(64.0f, 64.0f);
    mGeometry.GrowIdealSizeTo(96.0f, 96.0f);
    mGeometry.MakeVariableWidth();
    mGeometry.MakeVariableHeight();
}

ControlPartCode PieChartControl::GetPartCodeAtLocation(Point) {
    // The whole view counts as hit, corners included, so a click beside the pie still reaches
    // TrackMouse and can clear the selection.
    return 1;
}

// ---- Drawing ----

void PieChartControl::FillSlice(CGContextRef context, int slice) const {
    CGContextBeginPath(context);
    AddSlicePath(context, slice);
    CGContextFillPath(context);
}

void PieChartControl::DrawSliceImage(CGContextRef context, int slice, Vantrell::Image& image,
                                     bool tinted) {
    CGImageRef picture = image.GetCGImage();
    const SavedGState saved(context);
    CGContextBeginPath(context);
    AddSlicePath(context, slice);
    CGContextClip(context);
    // The box surrounds the slice, not the pie, so the picture is centred on its slice; the clip
    // cuts off what hangs over.
    CGRect box = CGContextGetClipBoundingBox(context);
    ScaleToFitAround(static_cast<float>(CGImageGetWidth(picture)),
                     static_cast<float>(CGImageGetHeight(picture)), box);
    if (tinted) {
        // The picture's lightness over the slice's colour: the picture shows
        // in the colour of its section.
        SetFillColor(context, GetSliceColor(slice));
        CGContextFillRect(context, box);
        CGContextSetBlendMode(context, kCGBlendModeLuminosity);
    }
    // Draws the picture upright although the view's y axis points down, which a plain
    // CGContextDrawImage would not.
    HIViewDrawCGImage(context, &box, picture);
}

void PieChartControl::DrawCustomControl(const CGRect&, CGContextRef context, short,
                                        MacFramework::RedrawRegion&) {
    DebugBlock block('pies', "PieChartControl::DrawCustomControl");
    const SavedGState saved(context);
    const int slices = CountSlices();
    for (int i = 0; i < slices; ++i) {
        if (i == mSelectedSlice || mAngles[i + 1] <= mAngles[i]) {
            continue;
        }
        if (Vantrell::Image* image = GetSliceImage(i)) {
            DrawSliceImage(context, i, *image, true);
        } else {
            SetFillColor(context, GetSliceColor(i));
            FillSlice(context, i);
        }
    }
    // The selected slice goes last, so that its glow lies over its
    // neighbours.
    if (mSelectedSlice >= 0 && mSelectedSlice < slices &&
        mAngles[mSelectedSlice + 1] > mAngles[mSelectedSlice]) {
        {
            // The shadow ends with this scope; otherwise the picture drawn next would cast one
            // too.
            const SavedGState glow(context);
            const RGBColor shade = GetSelectedSliceColor(mSelectedSlice);
            const CGFloat rgba[4] = {shade.red / 65535.0, shade.green / 65535.0,
                                     shade.blue / 65535.0, 1.0};
            CGContextSetShadowWithRGBA(context, CGSizeMake(0, 0), kStrokeWidth, rgba);
            SetFillColor(context, GetSliceColor(mSelectedSlice));
            FillSlice(context, mSelectedSlice);
        }
        if (Vantrell::Image* image = GetSliceImage(mSelectedSlice)) {
            DrawSliceImage(context, mSelectedSlice, *image, false);
        }
    }
    if (mDropSlice >= 0 && mDropSlice < slices) {
        CGContextSetRGBStrokeColor(context, 0.5, 0.5, 1.0, 0.5);
        CGContextSetLineWidth(context, kStrokeWidth);
        CGContextBeginPath(context);
        AddSlicePath(context, mDropSlice);
        CGContextStrokePath(context);
    }
}

// ---- Mouse ----

OSStatus PieChartControl::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    // Only a count of exactly 2 is taken here. Returning noErr marks the event as handled, so it
    // does not go on to the base class.
    if (GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlClick &&
        MacFramework::EventParameter<UInt32>(event, kEventParamClickCount, 0) == 2) {
        CGPoint where =
            MacFramework::EventParameter<CGPoint>(event, kEventParamWindowMouseLocation);
        WindowRootToViewCoordinates(where);
        DoubleClick(where);
        return noErr;
    }
    return CustomHIView::HandleEvent(callRef, event);
}

OSStatus PieChartControl::TrackMouse(const CGPoint& point, UInt32) {
    UserSelectedSlice(SliceAt(point));
    return noErr;
}

// ---- Dropped pictures ----

bool PieChartControl::DragIsGraphicFile(DragRef drag) {
    UInt16 count = 0;
    HFSFlavor file{};
    // The count is checked before item 0 is read, so an empty drag or one with several items is
    // refused early.
    return CountDragItems(drag, &count) == noErr && count == 1 &&
           MacFramework::DragData(drag).GetFileFlavor(0, file) &&
           Vantrell::ImageSource::CanOpen(file.fileSpec);
}

bool PieChartControl::DragIsAcceptable(DragRef drag) {
    return DragIsGraphicFile(drag);
}

CGPoint PieChartControl::DragMouse(DragRef drag) const {
    Point mouse{0, 0};
    Point pinned{0, 0};
    // The drag manager reports global coordinates, while SliceAt needs the view's own.
    GetDragMouse(drag, &mouse, &pinned);
    CGPoint where{};
    GlobalToViewCoordinates(mouse, where);
    return where;
}

void PieChartControl::DragEnter(DragRef) {
    DebugBlock block('drag', "PieChartControl::DragEnter");
    mDropSlice = -1;
}

void PieChartControl::DragWithin(DragRef drag) {
    const int slice = SliceAt(DragMouse(drag));
    // Called repeatedly while the drag moves, so it repaints only when another slice, or none,
    // comes under the mouse.
    if (slice != mDropSlice) {
        mDropSlice = slice;
        Invalidate();
    }
}

void PieChartControl::DragLeave(DragRef) {
    mDropSlice = -1;
    Invalidate();
}

OSStatus PieChartControl::DragReceive(DragRef drag) {
    if (mDropSlice != -1) {
        mDropSlice = -1;
        Invalidate();
    }
    HFSFlavor file{};
    if (!MacFramework::DragData(drag).GetFileFlavor(0, file)) {
        return noErr;
    }
    // The slice is found again from the drop position, because the highlighted one has just been
    // cleared. A drop beside the pie changes nothing.
    const int slice = SliceAt(DragMouse(drag));
    if (slice >= 0) {
        SetSliceImage(slice, file.fileSpec);
    }
    return noErr;
}

} // namespace Vantrell::Merrow::Interface
