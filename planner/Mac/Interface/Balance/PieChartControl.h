// PieChartControl: a custom-drawn pie chart that knows nothing of tasks. It
// keeps its slice boundaries in whole degrees, clockwise from the top, draws
// each slice in a colour its subclass supplies (a picture, when there is
// one, tinted in that colour), raises the selected slice with a coloured
// glow, and lets one picture file be dropped on a slice.
#pragma once

#include "Interface/Controls/CustomHIView.h"
#include "Interface/Events/EventHandler.h"

#include <Carbon/QuickDraw.h>
#include <CoreServices/Files.h>

#include <vector>

namespace Vantrell {
class Image;
}

namespace Vantrell::Merrow::Interface {

class PieChartControl : public MacFramework::CustomHIView {
public:
    // The blur of the selected slice's glow and the width of the drop
    // highlight.
    static constexpr float kStrokeWidth = 8.0f;
    // The control-click event, so that the chart sees clicks with their
    // click count.
    static const EventTypeSpec kEventTypes[1];

    explicit PieChartControl(MacFramework::Control& parent);
    ~PieChartControl() override;

    // One value per slice; the slices get their shares of the circle. A
    // negative or non-numeric value counts as 0; with no positive total the
    // chart has no slices.
    void SetCredits(const std::vector<double>& credits);
    // Makes the slice (-1: none) the selected one and redraws.
    void SelectSlice(int slice);
    int GetSelectedSlice() const { return mSelectedSlice; }
    int GetDropSlice() const { return mDropSlice; }
    const std::vector<short>& GetAngles() const { return mAngles; }
    int CountSlices() const { return static_cast<int>(mAngles.size()) - 1; }

    // The slice under the point (view coordinates), or -1 outside the pie.
    int SliceAt(const CGPoint& point) const;
    // The angle of the point around the pie's centre, 0 at the top and
    // growing clockwise, in whole degrees (0 to 360).
    short AngleOf(const CGPoint& point) const;
    // Within 4 points of each other.
    static bool IsNearby(const CGPoint& a, const CGPoint& b);
    // Gives the slice the new boundaries and spreads the other slices over
    // the rest of the circle, each keeping its share of what they had in
    // before. A slice that had the whole circle is left alone.
    void ReviseAngles(int slice, short newStart, short newEnd, const std::vector<short>& before);
    // The same, then redraws.
    void AdjustSlice(int slice, short newStart, short newEnd, std::vector<short>& before);
    // Shifts every boundary so that the first is 0 again.
    void NormalizeAngles();

    // The pie's square: the largest square centred in the bounds, inset by
    // 8 points.
    void GetPieBounds(CGRect& bounds) const;
    void AddSlicePath(CGContextRef context, int slice) const;
    // Makes the box the smallest rectangle with the image's proportions that
    // covers it, centred on it.
    static void ScaleToFitAround(float imageWidth, float imageHeight, CGRect& box);

    virtual RGBColor GetSliceColor(int slice) = 0;
    virtual RGBColor GetSelectedSliceColor(int slice) = 0;
    virtual UInt16 GetSliceHue(int slice) = 0;
    // The slice's picture (not owned by the chart), or null.
    virtual Vantrell::Image* GetSliceImage(int slice) = 0;
    virtual void SetSliceImage(int slice, const FSSpec& file) = 0;
    // The user clicked the slice (-1: outside every slice).
    virtual void UserSelectedSlice(int slice);
    virtual void DoubleClick(CGPoint& point);

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    void ComputeGeometry() override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& point, UInt32 modifiers) override;
    bool DragIsAcceptable(DragRef drag) override;
    void DragEnter(DragRef drag) override;
    void DragWithin(DragRef drag) override;
    void DragLeave(DragRef drag) override;
    OSStatus DragReceive(DragRef drag) override;

    // One picture file that the image reader can open.
    static bool DragIsGraphicFile(DragRef drag);

protected:
    std::vector<short>& GetMutableAngles() { return mAngles; }

private:
    // The radius and centre of the pie.
    void GetCentre(CGPoint& centre, CGFloat& radius) const;
    // The angle in radians, 0 at the top, growing clockwise, 0 to 2 pi.
    double RadiansOf(const CGPoint& point) const;
    CGPoint DragMouse(DragRef drag) const;
    void FillSlice(CGContextRef context, int slice) const;
    void DrawSliceImage(CGContextRef context, int slice, Vantrell::Image& image, bool tinted);

    MacFramework::EventHandler::EventTypes mEventTypes;
    std::vector<short> mAngles{0};
    int mSelectedSlice = -1;
    int mDropSlice = -1;
};

} // namespace Vantrell::Merrow::Interface
