// The theme fonts: one table, every face DejaVu Sans, sizes in pixels.
#include <Carbon/HITheme.h>

#include <Carbon/QuickDraw.h>
#include <MacErrors.h>

#include <cstring>
#include <utility>

namespace {

// Answers theme font and text colour queries by scanning two constant tables and stopping at the
// first row with the requested id. A match copies the row's values to the caller and returns
// noErr; no match returns paramErr with the outputs untouched. Fonts differ only in size and
// style, as one family name serves them all, while colours pass through a small ink enum that
// becomes RGB last.
struct ThemeFont {
    ThemeFontID id;
    SInt16 size;
    Style style;
};

// An id without a row here makes GetThemeFont return paramErr, so supporting another font means
// adding one.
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

// Must stay within 255 characters, because a Str255 keeps its length in a single byte.
const char kFamily[] = "DejaVu Sans";

} // namespace

// The unnamed SInt16 has no effect on the result. Each output pointer may be null, and that value
// is then skipped.
OSStatus GetThemeFont(ThemeFontID fontID, SInt16, Str255 outName, SInt16* outSize,
                      Style* outStyle) {
    for (const ThemeFont& font : kThemeFonts) {
        if (font.id == fontID) {
            if (outName) {
                // A Pascal string has its length in byte 0 and no terminator: "DejaVu Sans" stores
                // 11 there, then 11 characters from outName + 1.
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

namespace {

// Limits the colour table to three shades, whose RGB values are set only in GetThemeTextColor's
// switch. A new ink needs a case there too, or the call would return noErr without writing the
// colour.
enum class Ink { kBlack, kGrey, kWhite };

// Each text colour by the text it is for.
constexpr std::pair<ThemeTextColor, Ink> kTextColors[] = {
    {kThemeTextColorWhite, Ink::kWhite},
    {kThemeTextColorBlack, Ink::kBlack},
    {kThemeTextColorDialogActive, Ink::kBlack},
    {kThemeTextColorDialogInactive, Ink::kGrey},
    {kThemeTextColorAlertActive, Ink::kBlack},
    {kThemeTextColorAlertInactive, Ink::kGrey},
    {kThemeTextColorModelessDialogActive, Ink::kBlack},
    {kThemeTextColorModelessDialogInactive, Ink::kGrey},
    {kThemeTextColorWindowHeaderActive, Ink::kBlack},
    {kThemeTextColorWindowHeaderInactive, Ink::kGrey},
    {kThemeTextColorPlacardActive, Ink::kBlack},
    {kThemeTextColorPlacardInactive, Ink::kGrey},
    {kThemeTextColorPlacardPressed, Ink::kBlack},
    {kThemeTextColorPushButtonActive, Ink::kBlack},
    {kThemeTextColorPushButtonInactive, Ink::kGrey},
    {kThemeTextColorPushButtonPressed, Ink::kBlack},
    {kThemeTextColorBevelButtonActive, Ink::kBlack},
    {kThemeTextColorBevelButtonInactive, Ink::kGrey},
    {kThemeTextColorBevelButtonPressed, Ink::kBlack},
    {kThemeTextColorPopupButtonActive, Ink::kBlack},
    {kThemeTextColorPopupButtonInactive, Ink::kGrey},
    {kThemeTextColorPopupButtonPressed, Ink::kBlack},
    {kThemeTextColorIconLabel, Ink::kBlack},
    {kThemeTextColorListView, Ink::kBlack},
    {kThemeTextColorDocumentWindowTitleActive, Ink::kBlack},
    {kThemeTextColorDocumentWindowTitleInactive, Ink::kGrey},
    {kThemeTextColorMovableModalWindowTitleActive, Ink::kBlack},
    {kThemeTextColorMovableModalWindowTitleInactive, Ink::kGrey},
    {kThemeTextColorUtilityWindowTitleActive, Ink::kBlack},
    {kThemeTextColorUtilityWindowTitleInactive, Ink::kGrey},
    {kThemeTextColorPopupWindowTitleActive, Ink::kBlack},
    {kThemeTextColorPopupWindowTitleInactive, Ink::kGrey},
    {kThemeTextColorRootMenuActive, Ink::kBlack},
    {kThemeTextColorRootMenuSelected, Ink::kWhite},
    {kThemeTextColorRootMenuDisabled, Ink::kGrey},
    {kThemeTextColorMenuItemActive, Ink::kBlack},
    {kThemeTextColorMenuItemSelected, Ink::kWhite},
    {kThemeTextColorMenuItemDisabled, Ink::kGrey},
    {kThemeTextColorPopupLabelActive, Ink::kBlack},
    {kThemeTextColorPopupLabelInactive, Ink::kGrey},
    {kThemeTextColorTabFrontActive, Ink::kBlack},
    {kThemeTextColorTabNonFrontActive, Ink::kBlack},
    {kThemeTextColorTabNonFrontPressed, Ink::kBlack},
    {kThemeTextColorTabFrontInactive, Ink::kGrey},
    {kThemeTextColorTabNonFrontInactive, Ink::kGrey},
    {kThemeTextColorIconLabelSelected, Ink::kWhite},
    {kThemeTextColorBevelButtonStickyActive, Ink::kBlack},
    {kThemeTextColorBevelButtonStickyInactive, Ink::kGrey},
    {kThemeTextColorNotification, Ink::kBlack},
    {kThemeTextColorSystemDetail, Ink::kGrey},
};

} // namespace

// The unnamed SInt16 and Boolean don't affect the answer. Unlike in GetThemeFont, a null output is
// an error, since the colour is the only result.
OSStatus GetThemeTextColor(ThemeTextColor color, SInt16, Boolean, RGBColor* outColor) {
    if (!outColor) {
        return paramErr;
    }
    for (auto [id, ink] : kTextColors) {
        if (id != color) {
            continue;
        }
        // RGBColor channels are 16 bits wide, so 0xFFFF is full intensity and 0x7FFF about half:
        // kThemeTextColorDialogInactive finds kGrey and gives 0x7FFF in all three.
        switch (ink) {
        case Ink::kBlack:
            *outColor = {0, 0, 0};
            break;
        case Ink::kGrey:
            *outColor = {0x7FFF, 0x7FFF, 0x7FFF};
            break;
        case Ink::kWhite:
            *outColor = {0xFFFF, 0xFFFF, 0xFFFF};
            break;
        }
        return noErr;
    }
    return paramErr;
}
