/*
 * A text field that turns its text into an int, and an int into text, through one number format,
 * which also fixes the field's width.
 */
#include "Interface/Controls/NumericEditText.h"

#include <cmath>
#include <limits>

namespace MacFramework {

// The width is the pattern's length in UTF-16 units: "#,##0" gives 5.
NumericEditText::NumericEditText(Control& parent, ActionQueue& undoQueue,
                                 const TextFontStyle& style, CFStringRef format)
    : EditText(parent, undoQueue, style, static_cast<short>(CFStringGetLength(format)))
    , mFormat(format) {}

int NumericEditText::GetInteger() {
    double value = std::trunc(GetText().ToDouble(mFormat));
    // A number beyond an int's range holds at its end rather than wrapping.
    if (!(value >= std::numeric_limits<int>::min())) {
        // The negated test also brings a NaN here, which must not reach the cast.
        return std::numeric_limits<int>::min();
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

void NumericEditText::Set(int value) {
    SetText(String(static_cast<double>(value), mFormat));
}

} // namespace MacFramework
