// MacFramework::VariableText: a label whose text changes while it shows; it
// asks for a number of lines of its font rather than for its text, and for
// its ideal wrapping width, when it has one, as its width.
#pragma once

#include "Interface/Controls/StaticText.h"

namespace MacFramework {

class VariableText : public StaticText {
public:
    VariableText(Control& parent, short lines, const TextFontStyle& style, short justification);

    void SetMinimumLineCount(short lines);
    // Shows the text at once; the size request does not change.
    void SetText(const String& text) override;
    // The text shown now.
    const String& GetText() const { return mCurrentText; }

    void ComputeGeometry() override;

private:
    short mMinimumLineCount = 1;
    short mLineCount;
    String mCurrentText;
};

} // namespace MacFramework
