// MacFramework::TextLayout: an ATSUI layout of one string in one style,
// broken only at the text's own line ends, for measuring.
#pragma once

#include <Carbon/ATSUnicode.h>
#include <MacTypes.h>

#include <string>

namespace MacFramework {

class TextFontStyle;

class TextLayout {
public:
    // The string must outlive the layout.
    TextLayout(const std::basic_string<UniChar>& text, const TextFontStyle& style);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // size.h the widest line, size.v the height of all lines; baseline is
    // negative: the first baseline's distance from the bottom.
    void GetTextDimensions(Point& size, short& baseline) const;

private:
    ATSUTextLayout mLayout = nullptr;
    UniCharCount mLength;
};

} // namespace MacFramework
