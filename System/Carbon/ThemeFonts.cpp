// The theme fonts: one table, every face DejaVu Sans, sizes in pixels.
#include <Carbon/HITheme.h>

#include <Carbon/QuickDraw.h>
#include <MacErrors.h>

#include <cstring>

namespace {

struct ThemeFont {
    ThemeFontID id;
    SInt16 size;
    Style style;
};

const ThemeFont kThemeFonts[] = {
    {kThemeSystemFont, 13, 0},
    {kThemeSmallSystemFont, 11, 0},
    {kThemeSmallEmphasizedSystemFont, 11, 1},
    {kThemeEmphasizedSystemFont, 13, 1},
    {kThemeApplicationFont, 12, 0},
    {kThemeLabelFont, 10, 0},
    {kThemeMiniSystemFont, 9, 0},
    {kThemeProgramFont, 12, 0},
};

const char kFamily[] = "DejaVu Sans";

} // namespace

OSStatus GetThemeFont(ThemeFontID fontID, SInt16, Str255 outName, SInt16* outSize,
                      Style* outStyle) {
    for (const ThemeFont& font : kThemeFonts) {
        if (font.id == fontID) {
            if (outName) {
                outName[0] = static_cast<unsigned char>(std::strlen(kFamily));
                std::memcpy(outName + 1, kFamily, outName[0]);
            }
            if (outSize) {
                *outSize = font.size;
            }
            if (outStyle) {
                *outStyle = font.style;
            }
            return noErr;
        }
    }
    return paramErr;
}

OSStatus GetThemeTextColor(ThemeTextColor color, SInt16, Boolean, RGBColor* outColor) {
    if (!outColor) {
        return paramErr;
    }
    if (color == kThemeTextColorWhite) {
        *outColor = {0xFFFF, 0xFFFF, 0xFFFF};
    } else if (color <= 0 || color % 2 == 1) { // black (-1) and the other dark ones
        *outColor = {0, 0, 0};
    } else {
        *outColor = {0x7FFF, 0x7FFF, 0x7FFF};
    }
    return noErr;
}
