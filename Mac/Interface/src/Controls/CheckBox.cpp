/*
 * Works out the size a check box asks for, with a title on one line or wrapped. ComputeGeometry
 * starts from Control's result, corrects the baseline of an empty title and, when a wrapping width
 * is set, replaces widths and heights with measured ones. The wrapped height depends on the
 * current bounds, so a new wrapping width or horizontal frame invalidates the geometry.
 */
#include "Interface/Controls/CheckBox.h"

#include "Interface/Text/ThemeTextInfo.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

#include <algorithm>
#include <cmath>

namespace MacFramework {

ControlRef CheckBox::MakeControl(Control& parent, CFStringRef title, SInt32 initialValue,
                                 bool autoToggle) {
    // Rect lists top, left, bottom, right: 14 high and 900 wide.
    Rect bounds{0, 0, 14, 900};
    ControlRef box = nullptr;
    ThrowIfError(CreateCheckBoxControl(parent.GetControlWindowRef(), &bounds, title, initialValue,
                                       autoToggle, &box));
    return box;
}

CheckBox::CheckBox(Control& parent, CFStringRef title, SInt32 initialValue, bool autoToggle)
    : Control(parent, MakeControl(parent, title, initialValue, autoToggle)) {}

void CheckBox::SetIdealWrappingWidth(float width) {
    mIdealWrappingWidth = width;
    InvalidateGeometry();
}

void CheckBox::SetHorizontalFrame(float min, float max) {
    Control::SetHorizontalFrame(min, max);
    if (mIdealWrappingWidth > 0) {
        InvalidateGeometry(); // the height follows the width
    }
}

float CheckBox::WrappedHeight(float width) {
    Vantrell::Interface::ThemeTextInfo info(GetThemeFontID(), kThemeStateActive);
    CGFloat w = 0, h = 0, baseline = 0;
    // The width is held to at least 1, because 0 asks for the text's unwrapped size, as
    // ComputeGeometry does on purpose.
    ThrowIfError(HIThemeGetTextDimensions(GetTitle().Get(), std::max(1.0f, width), &info, &w, &h,
                                          &baseline));
    return static_cast<float>(h);
}

void CheckBox::ComputeGeometry() {
    String title = GetTitle();
    bool empty = CFStringGetLength(title.Get()) == 0;
    float baseline = Geometry::kNoBaseline;
    if (empty) {
        // Measured as one space, so that an empty box lines up with titled ones.
        ThrowIfError(SetControlTitleWithCFString(GetControlRef(), CFSTR(" ")));
        Control::ComputeGeometry();
        baseline = mGeometry.mBaseline;
        // The real title returns before the second computation, so only the baseline comes from
        // the space and the sizes are those of the empty title.
        ThrowIfError(SetControlTitleWithCFString(GetControlRef(), title.Get()));
    }
    Control::ComputeGeometry();
    if (empty) {
        mGeometry.mBaseline = baseline;
    }
    if (mIdealWrappingWidth > 0 && !empty) {
        CGRect optimal = CGRectMake(0, 0, 0, 0);
        GetOptimalBounds(&optimal, nullptr);
        Vantrell::Interface::ThemeTextInfo info(GetThemeFontID(), kThemeStateActive);
        CGFloat textWidth = 0, textHeight = 0, textBaseline = 0;
        ThrowIfError(HIThemeGetTextDimensions(title.Get(), 0, &info, &textWidth, &textHeight,
                                              &textBaseline));
        // The part of the optimal width that is not text: 130 optimal with 110 of text leaves 20,
        // which is taken off a width before the title is wrapped in it.
        auto leftMargin = static_cast<float>(optimal.size.width - textWidth);
        float ideal = std::min(mIdealWrappingWidth, mGeometry.mMaxWidth);
        mGeometry.mIdealWidth = ideal;
        // An ideal below 200 is its own minimum: 150 gives 150, while 320 gives 200.
        mGeometry.mMinWidth = ideal < kMinimumWrappedWidth ? ideal : kMinimumWrappedWidth;
        CGRect bounds;
        GetSelfRelativeBounds(bounds);
        // At the maximum width or beyond, the heights from Control::ComputeGeometry are kept.
        if (static_cast<float>(bounds.size.width) < mGeometry.mMaxWidth) {
            float height = WrappedHeight(static_cast<float>(bounds.size.width) - leftMargin);
            mGeometry.mIdealHeight = mGeometry.mMaxHeight = height;
        }
        if (mGeometry.mMinWidth < mGeometry.mMaxWidth) {
            // The title is tallest at the narrowest width, so the maximum height must cover that
            // case too.
            mGeometry.mMaxHeight =
                std::max(mGeometry.mMaxHeight, WrappedHeight(mGeometry.mMinWidth - leftMargin));
        }
        mGeometry.IsSane();
    }
    if (GetSize() == kControlSizeSmall) {
        mGeometry.IncreaseFullMargins(8, 6, 8, 6);
    } else {
        mGeometry.IncreaseFullMargins(8, 8, 8, 8);
    }
}

void CheckBox::GetBoundsAdjustment(Geometry::HIMargins& margins) {
    switch (GetSize()) {
    case kControlSizeNormal:
        margins = {2, 2, -2, 0};
        break;
    case kControlSizeSmall:
        margins = {2, 1, -2, 0};
        break;
    default:
        break;
    }
}

float CheckBox::AdjustBaseline(float baseline) {
    switch (GetSize()) {
    case kControlSizeNormal:
        return 14.0f;
    case kControlSizeSmall:
        // Rounds to the nearest whole number: 10.4 gives 10, 10.5 gives 11.
        return std::floor(baseline + 0.5f);
    default:
        return baseline;
    }
}

} // namespace MacFramework
