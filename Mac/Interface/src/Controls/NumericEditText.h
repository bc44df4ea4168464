// MacFramework::NumericEditText: a text field for a whole number, as wide as
// its number pattern, read and written with a locale number formatter.
#pragma once

#include "Interface/Controls/EditText.h"
#include "Platform/NumericFormat.h"

namespace MacFramework {

class NumericEditText : public EditText {
public:
    NumericEditText(Control& parent, ActionQueue& undoQueue, const TextFontStyle& style,
                    CFStringRef format);

    // The text as a number, truncated toward zero; throws -50 for a text
    // that is not a number.
    int GetInteger();
    void Set(int value);

private:
    NumericFormat mFormat;
};

} // namespace MacFramework
