/*
 * Puts the toolbox's combo box behind the framework's Control. The text and the list of choices
 * live in the toolbox control, not in members, and are reached by part and tag. SetChoices
 * replaces the list and invalidates the geometry, and ComputeGeometry then reads the list back to
 * measure it.
 */
#include "Interface/Controls/InterfaceComboBox.h"

#include "Interface/Text/TextFontStyle.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/HIComboBox.h>

#include <algorithm>

namespace Vantrell::Interface {

ControlRef ComboBox::MakeControl() {
    HIRect bounds = CGRectMake(0, 0, 200.0, 20.0);
    // The box starts with an empty list rather than none; this reference is let go when the
    // function ends, also when ThrowIfError throws.
    const RetainedCFTypeRef<CFArrayRef> empty(
        CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    HIViewRef box = nullptr;
    OSStatus status =
        HIComboBoxCreate(&bounds, nullptr, nullptr, empty.Get(),
                         kHIComboBoxAutoCompletionAttribute | kHIComboBoxAutoDisclosureAttribute |
                             kHIComboBoxAutoSizeListAttribute,
                         &box);
    ThrowIfError(status);
    return box;
}

ComboBox::ComboBox(MacFramework::Control& parent)
    : Control(parent, MakeControl()) {
    // Views made by the HIView calls start hidden.
    HIViewSetVisible(GetControlRef(), true);
}

MacFramework::String ComboBox::GetTextValue() const {
    CFStringRef text = nullptr;
    ThrowIfError(GetControlData(GetControlRef(), kHIComboBoxEditTextPart, kHIComboBoxTextTag,
                                sizeof(text), &text, nullptr));
    // The toolbox hands out a reference the caller must release, so the String takes it over
    // without retaining again.
    return MacFramework::String::AlreadyRetained(text);
}

void ComboBox::SetTextValue(CFStringRef text) {
    ThrowIfError(SetControlData(GetControlRef(), kHIComboBoxEditTextPart, kHIComboBoxTextTag,
                                sizeof(text), &text));
}

void ComboBox::SetChoices(CFArrayRef choices) {
    ThrowIfError(SetControlData(GetControlRef(), kHIComboBoxDisclosurePart, kHIComboBoxListTag,
                                sizeof(choices), &choices));
    InvalidateGeometry();
}

void ComboBox::ComputeGeometry() {
    // The base runs first because the sum at the end builds on the ideal width it leaves.
    Control::ComputeGeometry();
    CFArrayRef copied = nullptr;
    ThrowIfError(GetControlData(GetControlRef(), kHIComboBoxDisclosurePart, kHIComboBoxListTag,
                                sizeof(copied), &copied, nullptr));
    // The list read back is a reference to release too, and the wrapper does so even if measuring
    // throws.
    const RetainedCFTypeRef<CFArrayRef> choices(copied);
    MacFramework::TextFontStyle style(kThemeSystemFont, kThemeTextColorBlack);
    short widest = 0;
    for (CFIndex i = 0, n = choices ? CFArrayGetCount(choices.Get()) : 0; i < n; ++i) {
        auto value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(choices.Get(), i));
        // An array can hold any CF type, and the cast below is right only for strings, so other
        // entries do not count towards the width.
        if (!value || CFGetTypeID(value) != CFStringGetTypeID()) {
            continue;
        }
        Point size{0, 0};
        short baseline = 0;
        style.GetTextDimensions(static_cast<CFStringRef>(value), size, baseline);
        widest = std::max(widest, size.h);
    }
    // The widest choice is added to the base's width, not compared with it: 60 from the base and a
    // choice of 90 ask for 150. With no choices, widest is 0 and adds nothing.
    mGeometry.GrowIdealSizeTo(mGeometry.mIdealWidth + widest, 20.0f);
}

float ComboBox::AdjustBaseline(float baseline) {
    return baseline - 2.0f;
}

} // namespace Vantrell::Interface
