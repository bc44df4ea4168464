// MacFramework::TextFontStyle: how a piece of interface text looks (a theme
// font, or a font the program chose, drawn with ATSUI), its metrics, and
// measuring and wrapped drawing of text in it.
#pragma once

#include <Carbon/ATSUnicode.h>
#include <Carbon/CarbonEvents.h>
#include <Carbon/Fonts.h>
#include <Carbon/HITheme.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstdint>

struct PMRect;

namespace MacFramework {

class TextFontStyle {
public:
    // The theme font ID of a font the program chose.
    static constexpr std::uint16_t kProgramFont = 200;

    TextFontStyle(ThemeFontID fontID, const RGBColor& color);
    TextFontStyle(ThemeFontID fontID, ThemeTextColor textColor);
    // From the font panel's selection event.
    explicit TextFontStyle(EventRef event);
    TextFontStyle(const TextFontStyle& other);
    TextFontStyle& operator=(const TextFontStyle& other);
    ~TextFontStyle();

    void SetFontColor(const RGBColor& color);
    void SetFontColor(ThemeTextColor textColor);
    void SetQDFontSize(short size);
    void ScaleQDFontSize(float factor);
    void SetFromFontMenu(MenuRef menu, MenuItemIndex item);
    // Makes the style a program-chosen font drawn in that face: the family
    // and style bits become the face's own, synthetic styles go, the size
    // and colour stay. A font that is not installed throws
    // ErrorCodeException and leaves the style as it was.
    void SetFont(ATSUFontID font);
    void UpdateFontMetrics();

    short GetQDAscent() const;
    short GetQDDescent() const;
    short GetQDLeading() const;
    short GetQDLineHeight() const;

    // size.h the width, size.v the height, baseline the distance from the
    // top of the text to its first baseline.
    void GetTextDimensions(CFStringRef text, Point& size, short& baseline) const;
    short TextWidth(CFStringRef text) const;
    // Justification: −1 right, 1 centred, others left.
    void DrawTextBox(CFStringRef text, const CGRect& box, CGContextRef context,
                     short justification) const;
    void DrawTextBox(CFStringRef text, const PMRect& box, CGContextRef context,
                     short justification) const;
    void DrawTruncatedTextBox(CFStringRef text, const CGRect& box, CGContextRef context,
                              UInt32 unused) const;

    std::uint16_t GetThemeFontID() const { return mThemeFontID; }
    short GetFontFamily() const { return mFontFamily; }
    short GetFontStyle() const { return mFontStyle; }
    short GetFontSize() const { return mFontSize; }
    const RGBColor& GetColor() const { return mColor; }
    ATSUFontID GetATSUFontID() const { return mATSUFontID; }
    ATSUStyle GetATSUStyle() const { return mATSUStyle; }
    const ATSFontMetrics& GetFontMetrics() const { return mFontMetrics; }

private:
    void Initialize();

    std::uint16_t mThemeFontID;
    short mFontFamily = 0;
    short mFontStyle = 0;
    short mFontSize = 0;
    RGBColor mColor{0, 0, 0};
    ATSUFontID mATSUFontID = kATSUInvalidFontID;
    ATSUStyle mATSUStyle = nullptr;
    ATSFontRef mATSFontRef = 0;
    ATSFontMetrics mFontMetrics{};
};

} // namespace MacFramework
