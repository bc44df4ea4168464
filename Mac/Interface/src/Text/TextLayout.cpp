// Measuring a string through one ATSUI layout.
#include "Interface/Text/TextLayout.h"

#include "Interface/Text/TextFontStyle.h"
#include "Platform/ThrowIfError.h"

#include <cmath>

namespace MacFramework {

// One style run spans the whole string. The layout reads the characters through the pointer it is
// given and does not copy them.
TextLayout::TextLayout(const std::basic_string<UniChar>& text, const TextFontStyle& style)
    : mLength(static_cast<UniCharCount>(text.size())) {
    ATSUStyle atsuStyle = style.GetATSUStyle();
    UniCharCount runLength = mLength;
    ThrowIfError(ATSUCreateTextLayoutWithTextPtr(text.data(), 0, mLength, mLength, 1, &runLength,
                                                 &atsuStyle, &mLayout));
    // The limit is the largest Fixed value, about 32767 points, so no line is broken for its
    // width.
    OSStatus status = ATSUBatchBreakLines(mLayout, 0, mLength, 0x7FFFFFFF, nullptr);
    if (status != noErr) {
        // The destructor does not run when a constructor throws, so the layout is disposed of here
        // first.
        ATSUDisposeTextLayout(mLayout);
        ThrowIfError(status);
    }
}

TextLayout::~TextLayout() {
    ATSUDisposeTextLayout(mLayout);
}

void TextLayout::GetTextDimensions(Point& size, short& baseline) const {
    ATSTrapezoid bounds{};
    ItemCount count = 0;
    ThrowIfError(ATSUGetGlyphBounds(mLayout, 0, 0, 0, mLength, kATSUseFractionalOrigins, 1, &bounds,
                                    &count));
    // ATSUI gives Fixed values with 16 fraction bits: 0x000C8000 is 12.5 and is rounded up to 13.
    size.v = static_cast<short>(std::ceil((bounds.lowerLeft.y - bounds.upperLeft.y) / 65536.0));
    size.h = static_cast<short>(std::ceil((bounds.lowerRight.x - bounds.lowerLeft.x) / 65536.0));
    baseline = static_cast<short>(std::ceil(-bounds.lowerLeft.y / 65536.0));
}

} // namespace MacFramework
