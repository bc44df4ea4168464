/*
 * Keeps a week's hours in mHours and draws, edits and describes them from that one copy. Insets
 * measured from the label font fix the box within the view, and both the cell lookup and the cell
 * bounds start from that box, so painting, shading and help tags agree on where a cell lies. A
 * press saves the hours, and each mouse movement applies one rectangle to that saved copy, tells
 * the client and asks for a redraw. On release the final hours are set before the command goes
 * out, because its receivers read them back from here.
 */
#include "Mac/Interface/Places/HoursGadget.h"

#include "Interface/Drawing/GraphicsShader.h"
#include "Mac/Interface/Places/HoursPanel.h"
#include "Platform/DateFormatter.h"
#include "Platform/ScopeExit.h"

#include <Carbon/MacHelp.h>
#include <Carbon/MacWindows.h>
#include <Carbon/ThemeCursors.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGShading.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

constexpr int kDays = 7;
constexpr int kSlots = 48;

const float kClosedA[3] = {0.1333f, 0.0706f, 0.2275f};
const float kClosedB[3] = {0.5843f, 0.5882f, 0.8392f};
const float kOpenA[3] = {0.2667f, 0.1451f, 0.4588f};
const float kOpenB[3] = {1.0f, 0.9529f, 0.6353f};

std::vector<String> TimeLabels() {
    // Nine labels mark the ends of eight three-hour steps, with midnight at both ends.
    // DrawCustomControl indexes them from 0 to 8, so the two counts must change together.
    const char* keys[] = {"12 mid ", "3 am ", "6 am ", "9 am ",  "12 noon ",
                          "3 pm ",   "6 pm ", "9 pm ", "12 mid "};
    std::vector<String> labels;
    for (const char* key : keys) {
        labels.push_back(String::Localized(key, ""));
    }
    return labels;
}

std::vector<String> DayNames() {
    std::vector<String> names;
    for (int day = 0; day < kDays; ++day) {
        names.push_back(Vantrell::CFLocale::GetAbbreviatedDayName(day));
    }
    return names;
}

} // namespace

// ---- ShaderFunction ----

HoursGadget::ShaderFunction::ShaderFunction(CGColorSpaceRef space, float rA, float gA, float bA,
                                            float rB, float gB, float bB)
    : GraphicsFunction(space)
    , mA{rA, gA, bA, 1.0f}
    , mB{rB, gB, bB, 1.0f} {}

void HoursGadget::ShaderFunction::CalculateShadingValues(const float* in, float* out) {
    // The cosine wave, scaled to run from 0 to 1, is colour A's share: inputs 0 and 1 give 1,
    // input 0.25 gives 0.5, and input 0.5 gives 0, which is pure colour B.
    const float w = (std::cos(2.0f * std::numbers::pi_v<float> * in[0]) + 1.0f) / 2.0f;
    for (int i = 0; i < 4; ++i) {
        out[i] = w * mA[i] + (1.0f - w) * mB[i];
    }
}

// ---- HoursGadget ----

HoursGadget::HoursGadget(MacFramework::Control& parent)
    : CustomHIView(parent, 0)
    , DynamicHelpContent(GetControlRef())
    , mLabelFont(kThemeSmallSystemFont, kThemeTextColorBlack)
    , mTimeLabels(TimeLabels())
    , mDayNames(DayNames()) {
    ComputeInsets();
    EnableMouseTracking();
}

HoursGadget::~HoursGadget() = default;

void HoursGadget::ComputeInsets() {
    short widest = 0;
    for (const String& label : mTimeLabels) {
        widest = std::max(widest, mLabelFont.TextWidth(label.Get()));
    }
    mLeftInset = widest;
    mTopInset = static_cast<short>(mLabelFont.GetQDAscent() + mLabelFont.GetQDDescent() +
                                   mLabelFont.GetQDLeading());
    // The last time label is centred on the box's bottom edge, so it hangs below by half the
    // ascent plus the descent: with ascent 10 and descent 3, by 8.
    mBottomInset = static_cast<short>(mLabelFont.GetQDAscent() / 2 + mLabelFont.GetQDDescent());
}

void HoursGadget::SetHours(const Hours& hours) {
    // Neither the client nor the command hears of this, so loading hours does not pass for an edit
    // by the user.
    mHours = hours;
    Invalidate();
}

void HoursGadget::GetBoxBounds(CGRect& box) const {
    HIViewGetBounds(GetControlRef(), &box);
    box.origin.x += mLeftInset;
    box.size.width -= mLeftInset;
    box.origin.y += mTopInset;
    box.size.height -= mTopInset + mBottomInset;
}

bool HoursGadget::BoxHasArea() const {
    CGRect box;
    GetBoxBounds(box);
    return box.size.width > 0 && box.size.height > 0;
}

void HoursGadget::FindSlot(CGPoint point, int& day, int& slot) const {
    CGRect box;
    GetBoxBounds(box);
    if (box.size.width <= 0 || box.size.height <= 0) {
        // A view smaller than its insets: no cells to find.
        day = 0;
        slot = 0;
        return;
    }
    // In a box 280 wide, a point 90 from its left edge gives 90 * 7 / 280 = 2.25, so day 2. A
    // point on the right edge gives 7, which the clamp turns into 6; this also lets a drag run
    // outside the box and still hold the nearest cell.
    const auto d = static_cast<long>(std::trunc((point.x - box.origin.x) * kDays / box.size.width));
    const auto s =
        static_cast<long>(std::trunc((point.y - box.origin.y) * kSlots / box.size.height));
    day = static_cast<int>(std::clamp<long>(d, 0, kDays - 1));
    slot = static_cast<int>(std::clamp<long>(s, 0, kSlots - 1));
}

void HoursGadget::GetSlotBounds(int day, int slot, CGRect& bounds) const {
    CGRect box;
    GetBoxBounds(box);
    // Rounding outwards to whole coordinates leaves no gaps between neighbours, though they may
    // overlap. In a box 100 wide at origin 0, day 1 covers 14.29 to 28.57 and becomes 14 to 29,
    // while day 2 begins at 28.
    bounds = CGRectIntegral(CGRectMake(day * box.size.width / kDays + box.origin.x,
                                       slot * box.size.height / kSlots + box.origin.y,
                                       box.size.width / kDays, box.size.height / kSlots));
}

void HoursGadget::ComputeGeometry() {
    short widestDay = 0;
    for (const String& name : mDayNames) {
        widestDay = std::max(widestDay, mLabelFont.TextWidth(name.Get()));
    }
    // The extra 28 gives each of the seven columns 4 more than the widest day name, enough for the
    // name's text box, which is 2 wider than its text. The 96 below leaves 2 for each of the 48
    // rows.
    const float width = static_cast<float>(kDays * widestDay + mLeftInset + 28);
    const float height = static_cast<float>(mTopInset + mBottomInset + 96);
    mGeometry = MacFramework::Geometry(width, height);
    mGeometry.GrowIdealSizeTo(width, height);
    mGeometry.mMaxWidth = MacFramework::Geometry::kMaxCoord;
    mGeometry.mMaxHeight = MacFramework::Geometry::kMaxCoord;
}

bool HoursGadget::GetMouseTrackingBounds(CGRect& bounds) {
    GetBoxBounds(bounds);
    return true;
}

void HoursGadget::MouseEntered(const CGPoint&, UInt32) {
    SetThemeCursor(kThemePlusCursor);
}

ControlPartCode HoursGadget::GetPartCodeAtLocation(Point) {
    // A nonzero part makes the whole view count as hit, labels included; FindSlot then holds such
    // a press to the nearest cell.
    return 1;
}

// ---- Drawing ----

void HoursGadget::DrawGradient(CGContextRef context, const CGRect& rect, const float a[3],
                               const float b[3]) {
    CGContextSaveGState(context);
    const ScopeExit restore([context] { CGContextRestoreGState(context); });
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    const ScopeExit release([space] { CGColorSpaceRelease(space); });
    ShaderFunction function(space, a[0], a[1], a[2], b[0], b[1], b[2]);
    const MacFramework::GraphicsShader shading = MacFramework::GraphicsShader::Axial(
        space, CGPointMake(CGRectGetMinX(rect), CGRectGetMinY(rect)),
        CGPointMake(CGRectGetMinX(rect), CGRectGetMaxY(rect)), function, true, true);
    // The shading extends past both ends of its axis and fills whatever the clip allows, so the
    // clip is what confines it to the rectangle.
    CGContextClipToRect(context, rect);
    CGContextDrawShading(context, shading);
}

void HoursGadget::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                    MacFramework::RedrawRegion&) {
    CGContextSaveGState(context);
    const ScopeExit restore([context] { CGContextRestoreGState(context); });
    const DrawingState themeState;
    CGRect box;
    GetBoxBounds(box);
    if (box.size.width <= 0 || box.size.height <= 0) {
        return;
    }
    DrawGradient(context, box, kClosedA, kClosedB);

    {
        CGContextSaveGState(context);
        const ScopeExit restoreClip([context] { CGContextRestoreGState(context); });
        bool anyOpen = false;
        for (int day = 0; day < kDays; ++day) {
            for (int slot = 0; slot < kSlots; ++slot) {
                if (mHours.IsOpenAt(day, slot)) {
                    CGRect cell;
                    GetSlotBounds(day, slot, cell);
                    CGContextAddRect(context, cell);
                    anyOpen = true;
                }
            }
        }
        // The clip needs at least one cell in its path. In a week that is closed throughout, this
        // step is skipped and the closed gradient stays as drawn.
        if (anyOpen) {
            CGContextClip(context);
            // The gradient spans the whole box, not single cells, so an open cell takes the shade
            // of its time of day. DrawGradient's own clip narrows the cell clip further and trims
            // cells rounded past the box.
            DrawGradient(context, box, kOpenA, kOpenB);
        }
    }

    CGContextSetRGBStrokeColor(context, 0.5, 0.5, 0.5, 0.25);
    CGContextBeginPath(context);
    // Every second slot starts an hour, so these are faint hour lines from slot 0 to slot 46,
    // which is 11 pm. The bottom edge is left to the frame.
    for (int i = 0; i <= 46; i += 2) {
        const CGFloat y = i * box.size.height / kSlots + box.origin.y;
        CGContextMoveToPoint(context, box.origin.x, y);
        CGContextAddLineToPoint(context, CGRectGetMaxX(box), y);
    }
    CGContextStrokePath(context);

    CGContextSetRGBStrokeColor(context, 0.5, 0.5, 0.5, 1.0);
    // Theme text takes the fill colour: the labels are the font's black.
    const RGBColor& ink = mLabelFont.GetColor();
    CGContextSetRGBFillColor(context, ink.red / 65535.0, ink.green / 65535.0, ink.blue / 65535.0,
                             1.0);
    const short ascent = mLabelFont.GetQDAscent();
    const short descent = mLabelFont.GetQDDescent();
    CGContextBeginPath(context);
    for (int n = 0; n <= 8; ++n) {
        const CGFloat y = n * box.size.height / 8 + box.origin.y;
        mLabelFont.DrawTextBox(mTimeLabels[n].Get(),
                               CGRectMake(bounds.origin.x, y - ascent / 2.0,
                                          box.origin.x - bounds.origin.x, ascent + descent),
                               context, 0);
        if (n < 8) {
            CGContextMoveToPoint(context, box.origin.x, y);
            CGContextAddLineToPoint(context, CGRectGetMaxX(box) - 1, y);
        }
    }
    for (int day = 0; day < kDays; ++day) {
        const CGFloat x = day * box.size.width / kDays + box.origin.x;
        const short width = mLabelFont.TextWidth(mDayNames[day].Get());
        const short halfWidth = static_cast<short>(width / 2);
        // A fourteenth of the box is half a column. With columns 40 wide and a name 24 wide, the
        // text starts at 20 - 12 = 8 from the column's left edge, which centres it.
        mLabelFont.DrawTextBox(mDayNames[day].Get(),
                               CGRectMake(x + box.size.width / 14 - halfWidth, bounds.origin.y,
                                          width + 2, box.origin.y - bounds.origin.y),
                               context, 0);
        CGContextMoveToPoint(context, x, box.origin.y);
        CGContextAddLineToPoint(context, x, CGRectGetMaxY(box));
    }
    CGContextStrokePath(context);

    CGContextSetRGBStrokeColor(context, 0, 0, 0, 1.0);
    CGContextStrokeRect(context, box);
}

// ---- Painting ----

OSStatus HoursGadget::TrackMouse(const CGPoint& where, UInt32) {
    // Without this check, the fallback cell that FindSlot returns for an empty box would be
    // toggled.
    if (!BoxHasArea()) {
        return noErr; // no cells to paint
    }
    // Each step of the drag starts again from this copy, so cells that the rectangle covered and
    // then left get their old state back. The new state is the opposite of the pressed cell's and
    // stays fixed for the whole drag.
    const Hours before = mHours;
    int day0 = 0;
    int slot0 = 0;
    FindSlot(where, day0, slot0);
    const bool value = !before.IsOpenAt(day0, slot0);
    mHours.SetSlots(day0, day0, slot0, slot0, value);
    if (mClient) {
        mClient->Dragging(day0, day0, slot0, slot0, value);
    }
    // The pressed cell is redrawn at once, since the loop below may wait for the mouse
    // indefinitely.
    Invalidate();
    UpdateNow();
    CGPoint mouse = where;
    while (TrackMouseInView(mouse, kEventDurationForever) != kMouseTrackingMouseUp) {
        int day1 = 0;
        int slot1 = 0;
        FindSlot(mouse, day1, slot1);
        mHours = before;
        mHours.SetSlots(day0, day1, slot0, slot1, value);
        if (mClient) {
            mClient->Dragging(day0, day1, slot0, slot1, value);
        }
        Invalidate();
    }
    // The release point ends the rectangle too.
    int day1 = 0;
    int slot1 = 0;
    FindSlot(mouse, day1, slot1);
    mHours = before;
    mHours.SetSlots(day0, day1, slot0, slot1, value);
    Invalidate();
    // Sent once per drag, with the final hours in place. The client is not told of the release
    // rectangle; HoursPanel replaces its drag text when it handles this command.
    SendCommand(kHoursCommand);
    return noErr;
}

// ---- Help tags ----

HMContentProvidedType HoursGadget::SupplyContent(CGPoint where, HMHelpContentRec* content) {
    CGRect view;
    HIViewGetBounds(GetControlRef(), &view);
    CGRect box;
    GetBoxBounds(box);
    const CGRect dayBand = CGRectMake(view.origin.x + mLeftInset, view.origin.y,
                                      view.size.width - mLeftInset, mTopInset);
    int day = 0;
    int slot = 0;
    if (CGRectContainsPoint(dayBand, where)) {
        FindSlot(where, day, slot);
        mHelpText =
            String::UTF8(mDayNames[day].to_utf8() +
                         String::Localized(": ", "separator between day and hours").to_utf8() +
                         HoursPanel::DayHoursToText(mHours, day).to_utf8());
    } else if (CGRectContainsPoint(box, where)) {
        // The slot's day and time, and whether the place is open then.
        FindSlot(where, day, slot);
        mHelpText = HoursPanel::SlotsToText(mHours.IsOpenAt(day, slot), day, day, slot, slot);
    } else {
        return kHMContentNotProvidedDontPropagate;
    }
    CGRect hot;
    GetSlotBounds(day, slot, hot);
    ViewToGlobalCoordinates(hot, content->absHotRect);
    for (HMHelpContent& part : content->content) {
        part.contentType = kHMCFStringContent;
        // The record gets the string's reference from mHelpText, a member, so the text outlives
        // this call. It lasts until the next tag replaces it.
        part.u.tagCFString = mHelpText.Get();
    }
    return kHMContentProvided;
}

} // namespace Vantrell::Merrow::Interface
