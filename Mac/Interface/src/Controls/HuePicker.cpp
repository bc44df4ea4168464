/*
 * Draws a wheel of hues and turns mouse positions into a hue by their angle around the view's
 * centre. TrackMouse runs the drag: AngleOf and AngleToHue give the hue under the mouse, SetHue
 * stores it in mHue and redraws, and a command goes out. DrawCustomControl goes the other way,
 * using HueToAngle to place the marker. Drawing and tracking share one angle convention, so a
 * change to either must be matched in the other.
 */
#include "Interface/Controls/HuePicker.h"

#include "Interface/Drawing/Graphics.h"

#include <Carbon/ColorPicker.h>

#include <cmath>

namespace MacFramework {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// The ring's width, and how far inside it the marker starts.
constexpr float kRingWidth = 12.0f;
constexpr float kMarkerLength = 12.0f;
// Each wedge of the ring is about this long at its rim.
constexpr float kWedgeLength = 3.0f;
// Half the marker's spread: 10 degrees.
constexpr float kMarkerHalfAngle = 0.17453294f;
// SmallFract is a 16-bit fraction of one, so 0x6666 / 0xFFFF is a saturation of 0.4 and 0xDDDD a
// value of about 0.87; the picker varies the hue alone.
constexpr SmallFract kSaturation = 0x6666;
constexpr SmallFract kValue = 0xDDDD;

Vantrell::Graphics::QuartzColor HueColor(unsigned short hue) {
    return Vantrell::Graphics::QuartzColor(HSVColor{hue, kSaturation, kValue}, 1.0f);
}

void SetFill(CGContextRef context, const Vantrell::Graphics::QuartzColor& color) {
    CGContextSetRGBFillColor(context, color.mRed, color.mGreen, color.mBlue, color.mAlpha);
}

} // namespace

HuePicker::HuePicker(Control& parent)
    : CustomHIView(parent, 0) {}

void HuePicker::SetHue(unsigned short hue) {
    mHue = hue;
    Invalidate();
}

float HuePicker::HueToAngle(unsigned short hue) {
    return static_cast<float>(hue * static_cast<double>(kTwoPi) / 65535.0);
}

unsigned short HuePicker::AngleToHue(float angle) {
    // The % operator keeps the sign, hence the added 65536: an angle of -π/2 truncates to -16383
    // and comes out as 49153.
    auto hue = static_cast<long>(65535.0 * angle / static_cast<double>(kTwoPi));
    return static_cast<unsigned short>(((hue % 65536) + 65536) % 65536);
}

float HuePicker::AngleOf(const CGPoint& point) const {
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    auto dx = static_cast<float>(point.x - (bounds.origin.x + bounds.size.width / 2));
    auto dy = static_cast<float>(point.y - (bounds.origin.y + bounds.size.height / 2));
    // This measures clockwise from 12 o'clock; the quarter turn taken off at the end moves zero to
    // 3 o'clock. A point straight below the centre has dx 0 and dy positive, so atan2 gives π and
    // the result is π/2.
    float angle = std::atan2(dx, -dy);
    if (angle < 0) {
        angle += kTwoPi;
    }
    return angle - kPi / 2;
}

void HuePicker::ComputeGeometry() {
    mGeometry = Geometry(120.0f, 120.0f);
    mGeometry.IncreaseFullMargins(8.0f, 8.0f, 8.0f, 8.0f);
}

void HuePicker::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                  RedrawRegion&) {
    const CGFloat cx = bounds.origin.x + bounds.size.width / 2;
    const CGFloat cy = bounds.origin.y + bounds.size.height / 2;
    const float outer = static_cast<float>(bounds.size.width) * 0.5f;
    const float inner = outer - kRingWidth;
    {
        Vantrell::Graphics::Scope scope(context);
        const int wedges = static_cast<int>(outer * kTwoPi / kWedgeLength);
        if (wedges > 0 && inner > 0) {
            const float step = kTwoPi / static_cast<float>(wedges);
            // The ring: the inner circle runs the other way, so it is a hole.
            CGContextAddArc(context, cx, cy, outer, 0, kTwoPi, 0);
            CGContextClosePath(context);
            CGContextAddArc(context, cx, cy, inner, kTwoPi, 0, 1);
            CGContextClosePath(context);
            // The marker lies in the ring's hole, which this clip shuts out, so the ring is drawn
            // in a block with a Scope of its own.
            CGContextClip(context);
            for (int i = 0; i < wedges; ++i) {
                // Wedge i is centred on i × step, the angle of its hue, so the marker lines up
                // with the colours. An outer radius of 60 gives 125 wedges of 2.88 degrees each.
                float start = (static_cast<float>(i) * kTwoPi - kPi) / static_cast<float>(wedges);
                float end = start + step;
                // Neighbours overlap by half a wedge, so no seams show.
                if (i == 0) {
                    // The last wedge is painted over this extra half; it gets no extension itself,
                    // as it would cover the start of wedge 0.
                    start -= step / 2;
                }
                if (i != wedges - 1) {
                    end += step / 2;
                }
                SetFill(context, HueColor(static_cast<unsigned short>((i * 65535) / wedges)));
                CGContextMoveToPoint(context, cx, cy);
                CGContextAddArc(context, cx, cy, outer, start, end, 0);
                CGContextClosePath(context);
                CGContextFillPath(context);
            }
        }
    }
    // The marker, inside the ring, pointing at the hue.
    Vantrell::Graphics::Scope scope(context);
    const float angle = HueToAngle(mHue);
    const float tail = inner - kMarkerLength;
    if (tail <= 0) {
        return;
    }
    // The final 1 makes the arc run by decreasing angle, the short 20 degrees between the two
    // corners; 0 would sweep the other 340.
    CGContextAddArc(context, cx, cy, tail, angle + kMarkerHalfAngle, angle - kMarkerHalfAngle, 1);
    CGContextAddLineToPoint(context, cx + inner * std::cos(angle), cy + inner * std::sin(angle));
    CGContextClosePath(context);
    SetFill(context, HueColor(mHue));
    CGContextFillPath(context);
}

ControlPartCode HuePicker::GetPartCodeAtLocation(Point) {
    return 1;
}

OSStatus HuePicker::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    OSStatus status = CustomHIView::HandleEvent(callRef, event);
    if (status == noErr && GetEventClass(event) == kEventClassControl &&
        GetEventKind(event) == kEventControlTrack) {
        // This comes after the base class has handled the track, so it replaces whatever part was
        // answered there.
        ControlPartCode none = kControlNoPart;
        SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(none), &none);
    }
    return status;
}

OSStatus HuePicker::TrackMouse(const CGPoint& start, UInt32) {
    CGPoint where = start;
    MouseTrackingResult result = kMouseTrackingMouseDown;
    while (result != kMouseTrackingMouseUp) {
        // The first pass handles the press itself, before any movement. Only the angle counts, so
        // the drag may leave the ring. SetHue comes before the command so that a receiver calling
        // GetHue reads the new hue.
        unsigned short hue = AngleToHue(AngleOf(where));
        if (hue != mHue) {
            SetHue(hue);
            SendCommand(GetCommandID());
        }
        result = TrackMouseInView(where, kEventDurationForever);
    }
    return noErr;
}

} // namespace MacFramework
