// Vantrell::Interface::ThemeTextInfo: the theme text record with which the
// framework measures and draws theme text, flush left and top, untruncated
// unless asked.
#pragma once

#include <Carbon/HITheme.h>

#include <cstdint>

namespace Vantrell::Interface {

class ThemeTextInfo : public HIThemeTextInfo {
public:
    ThemeTextInfo(std::uint16_t themeFontID, std::uint32_t drawState)
        : HIThemeTextInfo{0, drawState, themeFontID, 0, 0, 0, kHIThemeTextTruncationNone, 0, 0} {}

    void TruncateAtEnd(std::uint32_t maxLines) {
        truncationPosition = kHIThemeTextTruncationEnd;
        truncationMaxLines = maxLines;
    }
    void TruncateInMiddle(std::uint32_t maxLines) {
        truncationPosition = kHIThemeTextTruncationMiddle;
        truncationMaxLines = maxLines;
    }
};

} // namespace Vantrell::Interface
