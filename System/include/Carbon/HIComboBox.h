// The combo box: a one-line text field with a button that drops down a
// list of choices. The text is 'cfst' of the edit part (5), the choices
// 'carr' of the disclosure part (28), a CFArray of CFStrings. With
// auto-completion, typing at the end of the text completes it from the
// first choice that starts with what was typed, the completion selected.
#pragma once

#include <Carbon/ButtonControls.h>
#include <CoreFoundation/CFArray.h>

enum : ControlPartCode {
    kHIComboBoxEditTextPart = 5,
    kHIComboBoxDisclosurePart = 28,
};
enum : ResType { kHIComboBoxListTag = 'carr', kHIComboBoxTextTag = 'cfst' };
enum : OptionBits {
    kHIComboBoxNoAttributes = 0,
    kHIComboBoxAutoCompletionAttribute = 1 << 0,
    kHIComboBoxAutoDisclosureAttribute = 1 << 1,
    kHIComboBoxAutoSortAttribute = 1 << 2,
    kHIComboBoxAutoSizeListAttribute = 1 << 3,
};
OSStatus HIComboBoxCreate(const HIRect* bounds, CFStringRef text, const ControlFontStyleRec* style,
                          CFArrayRef list, OptionBits attributes, HIViewRef* outView);
ItemCount HIComboBoxGetItemCount(HIViewRef comboBox);
OSStatus HIComboBoxAppendTextItem(HIViewRef comboBox, CFStringRef text, CFIndex* outIndex);
OSStatus HIComboBoxCopyTextItemAtIndex(HIViewRef comboBox, CFIndex index, CFStringRef* outString);
