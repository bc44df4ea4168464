/*
 * Sizes a text label by line count instead of by content: SetText stores, sends and redraws the
 * string without touching the geometry, while a new minimum line count invalidates it so that
 * ComputeGeometry can rebuild it from the font style.
 */
#include "Interface/Controls/VariableText.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/StaticControls.h>

#include <string>

namespace MacFramework {

VariableText::VariableText(Control& parent, short lines, const TextFontStyle& style,
                           short justification)
    : StaticText(parent, String(), style, justification)
    , mLineCount(lines) {}

void VariableText::SetMinimumLineCount(short lines) {
    mMinimumLineCount = lines;
    InvalidateGeometry();
}

void VariableText::SetText(const String& text) {
    mCurrentText = text;
    CFStringRef string = text.Get();
    OSStatus status = SetControlData(GetControlRef(), kControlNoPart, kControlStaticTextCFStringTag,
                                     sizeof(string), &string);
    // The CFString tag takes the reference itself, hence its address and size above. If the
    // control refuses it, the UTF-8 bytes go in under the plain text tag, and only a failure of
    // that second attempt throws.
    if (status != noErr) {
        std::string bytes = text.to_utf8();
        ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlStaticTextTextTag,
                                    bytes.size(), bytes.data()));
    }
    Invalidate();
}

void VariableText::ComputeGeometry() {
    mGeometry = Geometry();
    const TextFontStyle& style = GetStyle();
    auto line =
        static_cast<short>(style.GetQDAscent() + style.GetQDDescent() + style.GetQDLeading());
    mGeometry.mMinWidth = 64.0f;
    // A wrapping width asks the room for that much of a line.
    mGeometry.mIdealWidth = GetIdealWrappingWidth() > 0 ? GetIdealWrappingWidth() : 128.0f;
    mGeometry.mMaxWidth = Geometry::kMaxCoord;
    // With ascent 10, descent 3 and leading 1 a line is 14, so three lines with a minimum of one
    // give heights from 14 to 42, before margins.
    mGeometry.mMinHeight = static_cast<float>(mMinimumLineCount * line);
    mGeometry.mIdealHeight = mGeometry.mMaxHeight = static_cast<float>(mLineCount * line);
    mGeometry.mBaseline = style.GetQDAscent();
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

} // namespace MacFramework
