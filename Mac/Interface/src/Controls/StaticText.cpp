/*
 * Shows a string in a Carbon static text control and works out how much room it needs. MakeControl
 * turns the text style into a control font style, while measuring goes through HITheme with the
 * style's theme font. ComputeGeometry first measures the text as one line; with a wrapping width
 * set, it then measures again at the control's present width. That makes the height depend on a
 * width the layout has already given, so SetHorizontalFrame asks for the geometry anew after each
 * change.
 */
#include "Interface/Controls/StaticText.h"

#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/StaticControls.h>

#include <algorithm>
#include <cmath>

namespace MacFramework {

namespace {

// The font style that selects font, face, size and justification.
constexpr SInt16 kStyleFlags =
    kControlUseFontMask | kControlUseFaceMask | kControlUseSizeMask | kControlUseJustMask;

} // namespace

ControlRef StaticText::MakeControl(Control& parent, const String& text, const TextFontStyle& style,
                                   short justification) {
    Rect bounds{0, 0, 100, 100};
    ControlFontStyleRec fontStyle{};
    fontStyle.flags = kStyleFlags;
    // The theme's system fonts go by their control font numbers.
    switch (style.GetThemeFontID()) {
    case kThemeSmallSystemFont:
        fontStyle.font = kControlFontSmallSystemFont;
        break;
    case kThemeSmallEmphasizedSystemFont:
        fontStyle.font = kControlFontSmallBoldSystemFont;
        break;
    case kThemeMiniSystemFont:
        fontStyle.font = kControlFontMiniSystemFont;
        break;
    case kThemeSystemFont:
        fontStyle.font = kControlFontBigSystemFont;
        break;
    default:
        // A style with some other theme font is passed on by its font family number.
        fontStyle.font = style.GetFontFamily();
        break;
    }
    fontStyle.size = style.GetFontSize();
    fontStyle.style = style.GetFontStyle();
    fontStyle.just = justification;
    ControlRef label = nullptr;
    ThrowIfError(CreateStaticTextControl(parent.GetControlWindowRef(), &bounds, text.Get(),
                                         &fontStyle, &label));
    return label;
}

StaticText::StaticText(Control& parent, const String& text, const TextFontStyle& style,
                       short justification)
    : Control(parent, MakeControl(parent, text, style, justification))
    , mStyle(style)
    , mText(text) {}

void StaticText::SetText(const String& text) {
    // Only the control gets the new string. ComputeGeometry measures mText, which stays as the
    // constructor set it.
    ThrowIfError(HIViewSetText(GetControlRef(), text.Get()));
}

void StaticText::SetIdealWrappingWidth(float width) {
    mIdealWrappingWidth = width;
    InvalidateGeometry();
}

void StaticText::SetBackgroundColor(const Vantrell::Graphics::Color& color) {
    ControlFontStyleRec style{};
    // With this one flag set, the call changes the background and leaves font, size and
    // justification as MakeControl chose them.
    style.flags = kControlUseBackColorMask;
    style.backColor = RGBColor{color.red, color.green, color.blue};
    ThrowIfError(SetControlFontStyle(GetControlRef(), &style));
}

void StaticText::ResetFontStyle() {
    ControlFontStyleRec style{};
    ThrowIfError(SetControlFontStyle(GetControlRef(), &style));
}

void StaticText::SetHorizontalFrame(float min, float max) {
    // The base call comes first because ComputeGeometry reads the new bounds when it measures the
    // wrapped height.
    Control::SetHorizontalFrame(min, max);
    if (mIdealWrappingWidth > 0) {
        InvalidateGeometry(); // the height follows the width
    }
}

float StaticText::WrappedHeight(float width) const {
    Vantrell::Interface::ThemeTextInfo info(mStyle.GetThemeFontID(), kThemeStateActive);
    CGFloat w = 0, h = 0, baseline = 0;
    ThrowIfError(
        HIThemeGetTextDimensions(mText.Get(), std::max(1.0f, width), &info, &w, &h, &baseline));
    return static_cast<float>(h);
}

void StaticText::ComputeGeometry() {
    DebugBlock block('Geom', "StaticText::ComputeGeometry");
    mGeometry = Geometry();
    bool empty = CFStringGetLength(mText.Get()) == 0;
    Vantrell::Interface::ThemeTextInfo info(mStyle.GetThemeFontID(), kThemeStateActive);
    CGFloat width = 0, height = 0, baseline = 0;
    // An empty text is measured as a space, which gives the label the height of a line; its width
    // is then put back to 0. The 0 passed as width asks for the text unwrapped.
    ThrowIfError(HIThemeGetTextDimensions(empty ? CFSTR(" ") : static_cast<CFStringRef>(mText), 0,
                                          &info, &width, &height, &baseline));
    if (empty) {
        width = 0;
    }
    // Whole points: a frame laid out in whole points a fraction narrower
    // than the text would wrap its last word onto a line of its own.
    auto w = static_cast<float>(std::ceil(width)), h = static_cast<float>(height);
    mGeometry.mMinWidth = mGeometry.mIdealWidth = mGeometry.mMaxWidth = w;
    mGeometry.mMinHeight = mGeometry.mIdealHeight = mGeometry.mMaxHeight = h;
    // The measured baseline counts from the bottom of the text and is usually negative: a height
    // of 16 and a baseline of -4 put it 12 below the top.
    mGeometry.mBaseline = h + static_cast<float>(baseline);
    if (mIdealWrappingWidth > 0) {
        // With a wrapping width of 300, a text 500 wide asks for 300 and accepts 200, while a text
        // 150 wide asks for 150 and never needs to wrap.
        float wrap = std::min(mIdealWrappingWidth, w);
        mGeometry.mIdealWidth = wrap;
        mGeometry.mMinWidth = wrap < kMinimumWrappedWidth ? wrap : kMinimumWrappedWidth;
        CGRect bounds;
        GetSelfRelativeBounds(bounds);
        if (static_cast<float>(bounds.size.width) < w) {
            float wrapped = WrappedHeight(static_cast<float>(bounds.size.width));
            mGeometry.mIdealHeight = mGeometry.mMaxHeight = wrapped;
        }
        // The narrowest width gives the tallest text, so the maximum height has to cover that case
        // too.
        if (mGeometry.mMinWidth < w) {
            mGeometry.mMaxHeight =
                std::max(mGeometry.mMaxHeight, WrappedHeight(mGeometry.mMinWidth));
        }
    }
    Rect outset{0, 0, 0, 0};
    // The theme may draw a shadow outside the text; its outsets become the drawing margins, and
    // the full margins start from them.
    ThrowIfError(GetThemeTextShadowOutset(mStyle.GetThemeFontID(), kThemeStateActive, &outset));
    mGeometry.mDrawTop = mGeometry.mFullTop = outset.top;
    mGeometry.mDrawLeft = mGeometry.mFullLeft = outset.left;
    mGeometry.mDrawBottom = mGeometry.mFullBottom = outset.bottom;
    mGeometry.mDrawRight = mGeometry.mFullRight = outset.right;
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

} // namespace MacFramework
