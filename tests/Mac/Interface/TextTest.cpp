// Text styles, ATSUI text boxes and the font database, with the pinned
// DejaVu fonts: metrics, wrapping, flushness, upright flipped boxes, font
// faces and names.
#include "Interface/Text/ATSUIUtilities.h"
#include "Interface/Text/Font.h"
#include "Interface/Text/FontFamily.h"
#include "Interface/Text/FontFamilyIterator.h"
#include "Interface/Text/FontIterator.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Text/TextLayout.h"
#include "Platform/ErrorCodeException.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/MacTextEditor.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

using MacFramework::TextFontStyle;

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

std::basic_string<UniChar> Units(const char* text) {
    std::basic_string<UniChar> units;
    for (const char* p = text; *p; ++p) {
        units.push_back(static_cast<unsigned char>(*p));
    }
    return units;
}

SInt16 Family(const char* name) {
    Str255 pascal;
    pascal[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    SInt16 family = 0;
    GetFNum(pascal, &family);
    return family;
}

// A y-down bitmap (row 0 at the top) drawn in black.
struct Bitmap {
    Bitmap(int width, int height)
        : pixels(static_cast<std::size_t>(width * height * 4))
        , width(width)
        , height(height) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                        kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        CGContextTranslateCTM(context, 0, height);
        CGContextScaleCTM(context, 1, -1);
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    }
    ~Bitmap() { CGContextRelease(context); }
    bool Inked(int x, int y) const {
        std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
        return pixels[at] > 100;
    }
    int RowInk(int y) const {
        int count = 0;
        for (int x = 0; x < width; ++x) {
            count += Inked(x, y);
        }
        return count;
    }
    // The inked rectangle: left, top, right, bottom (exclusive); all −1
    // when nothing is inked.
    std::array<int, 4> Extent() const {
        std::array<int, 4> e{-1, -1, -1, -1};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (Inked(x, y)) {
                    e[0] = e[0] < 0 ? x : std::min(e[0], x);
                    e[1] = e[1] < 0 ? y : e[1];
                    e[2] = std::max(e[2], x + 1);
                    e[3] = y + 1;
                }
            }
        }
        return e;
    }
    std::vector<unsigned char> pixels;
    int width, height;
    CGContextRef context;
};

// Draws the text in a composited box flipped about itself, as views do.
OSStatus DrawBox(Bitmap& bitmap, const char* text, Rect box, SInt16 justification = 0,
                 Fixed size = Long2Fix(13)) {
    std::basic_string<UniChar> units = Units(text);
    ATSUFontID font = 0;
    EXPECT_EQ(ATSUFONDtoFontID(Family("DejaVu Sans"), 0, &font), noErr);
    CGContextSaveGState(bitmap.context);
    CGContextTranslateCTM(bitmap.context, 0, box.top + box.bottom);
    CGContextScaleCTM(bitmap.context, 1, -1);
    OSStatus status =
        atsuCompositedTextBox(units.data(), static_cast<UniCharCount>(units.size()), &box,
                              justification, 0, 0, true, bitmap.context, font, size);
    CGContextRestoreGState(bitmap.context);
    return status;
}

} // namespace

TEST_F(TextTest, OneValueSettersAndGetters) {
    ATSUStyle style = nullptr;
    ASSERT_EQ(ATSUCreateStyle(&style), noErr);
    SInt16 bits = -1;
    EXPECT_EQ(atsuGetQDStyleBits(style, &bits), noErr);
    EXPECT_EQ(bits, 0);
    // Bold explicitly false, italic true: only italic counts.
    EXPECT_EQ(atsuSetBooleanAttribute(style, false, kATSUQDBoldfaceTag), noErr);
    EXPECT_EQ(atsuSetBooleanAttribute(style, true, kATSUQDItalicTag), noErr);
    EXPECT_EQ(atsuGetQDStyleBits(style, &bits), noErr);
    EXPECT_EQ(bits, 2);
    // Outline (8) and shadow (16) have no attribute.
    EXPECT_EQ(atsuSetQDStyleBits(style, 1 | 4 | 8 | 16 | 32 | 64), noErr);
    EXPECT_EQ(atsuGetQDStyleBits(style, &bits), noErr);
    EXPECT_EQ(bits, 1 | 4 | 32 | 64);
    // A value of the wrong size is refused and changes nothing.
    SInt16 wrong = 3;
    ATSUAttributeTag tag = kATSUSizeTag;
    ByteCount size = sizeof(wrong);
    ATSUAttributeValuePtr value = &wrong;
    EXPECT_EQ(ATSUSetAttributes(style, 1, &tag, &size, &value), kATSUInvalidAttributeSizeErr);
    Fixed fixedSize = 0;
    EXPECT_EQ(atsuGetOneAttribute(style, kATSUSizeTag, sizeof(fixedSize), &fixedSize), noErr);
    EXPECT_EQ(fixedSize, Long2Fix(12));
    ATSUDisposeStyle(style);

    ATSUStyle plain = nullptr;
    ATSUCreateStyle(&plain);
    std::basic_string<UniChar> text = Units("one two");
    UniCharCount length = 7;
    ATSUTextLayout layout = nullptr;
    ASSERT_EQ(ATSUCreateTextLayoutWithTextPtr(text.data(), 0, 7, 7, 1, &length, &plain, &layout),
              noErr);
    // A line without its own control reads the layout's.
    EXPECT_EQ(atsuSetFixedLayoutControl(layout, Long2Fix(50), kATSULineWidthTag), noErr);
    EXPECT_EQ(atsuSetFixedLineControl(layout, 4, Long2Fix(30), kATSULineWidthTag), noErr);
    Fixed width = 0;
    EXPECT_EQ(atsuGetOneLineControl(layout, 0, kATSULineWidthTag, sizeof(width), &width), noErr);
    EXPECT_EQ(width, Long2Fix(50));
    EXPECT_EQ(atsuGetOneLineControl(layout, 4, kATSULineWidthTag, sizeof(width), &width), noErr);
    EXPECT_EQ(width, Long2Fix(30));
    EXPECT_EQ(atsuSetLayoutLineSpan(layout, Long2Fix(9), Long2Fix(3)), noErr);
    EXPECT_EQ(atsuSetLineSpan(layout, 4, Long2Fix(7), Long2Fix(2)), noErr);
    Fixed ascent = 0, descent = 0;
    EXPECT_EQ(atsuGetLineSpan(layout, 0, &ascent, &descent), noErr);
    EXPECT_EQ(std::pair(ascent, descent), std::pair(Long2Fix(9), Long2Fix(3)));
    EXPECT_EQ(atsuGetLineSpan(layout, 4, &ascent, &descent), noErr);
    EXPECT_EQ(std::pair(ascent, descent), std::pair(Long2Fix(7), Long2Fix(2)));

    // A clone of the second word keeps its controls and a soft break's line.
    ATSUSetSoftLineBreak(layout, 4);
    ATSUTextLayout clone = nullptr;
    ASSERT_EQ(atsuCloneTextLayout(layout, 5, 1, true, &clone), noErr);
    UniCharArrayOffset offset = 0;
    UniCharCount cloneLength = 0;
    ATSUGetTextLocation(clone, nullptr, nullptr, &offset, &cloneLength, nullptr);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(cloneLength, 3u);
    EXPECT_EQ(atsuGetLineSpan(clone, 4, &ascent, &descent), noErr);
    EXPECT_EQ(ascent, Long2Fix(7));
    ATSUDisposeTextLayout(clone);
    ATSUDisposeTextLayout(layout);
    ATSUDisposeStyle(plain);
}

TEST_F(TextTest, CompositedBoxesWrapFlushAndStayUpright) {
    // A flipped box inks from its top down, upright: the "T" bar's row is the
    // widest row of ink and lies near the top.
    Bitmap bitmap(120, 80);
    ASSERT_EQ(DrawBox(bitmap, "T", Rect{10, 10, 70, 110}, 0, Long2Fix(40)), noErr);
    auto e = bitmap.Extent();
    ASSERT_GE(e[1], 10);
    EXPECT_LT(e[1], 25);
    EXPECT_LT(e[3], 60);
    int widest = e[1];
    for (int y = e[1]; y < e[3]; ++y) {
        if (bitmap.RowInk(y) > bitmap.RowInk(widest)) {
            widest = y;
        }
    }
    EXPECT_LT(widest, e[1] + 5);
    EXPECT_LT(e[0], 20); // starts at the left: not mirrored

    // Flush right puts the ink against the box's right edge.
    Bitmap right(120, 40);
    ASSERT_EQ(DrawBox(right, "ab", Rect{0, 0, 30, 100}, -1), noErr);
    EXPECT_GT(right.Extent()[2], 95);
    EXPECT_GT(right.Extent()[0], 60);

    // Words wrap into lines; a word longer than the box breaks inside it.
    Bitmap wrapped(60, 120);
    ASSERT_EQ(DrawBox(wrapped, "aaaa bbbb cccc", Rect{0, 0, 120, 50}), noErr);
    EXPECT_GE(wrapped.Extent()[3], 2 * 15);
    EXPECT_LE(wrapped.Extent()[2], 50);
    Bitmap longWord(60, 120);
    ASSERT_EQ(DrawBox(longWord, "Supercalifragilistic", Rect{0, 0, 120, 40}), noErr);
    EXPECT_GE(longWord.Extent()[3], 2 * 15);

    // The port flavour refuses to break inside a word and draws nothing.
    ATSUStyle style = nullptr;
    ATSUCreateStyle(&style);
    std::basic_string<UniChar> text = Units("Supercalifragilistic");
    UniCharCount length = static_cast<UniCharCount>(text.size());
    ATSUTextLayout layout = nullptr;
    ATSUCreateTextLayoutWithTextPtr(text.data(), 0, length, length, 1, &length, &style, &layout);
    Bitmap port(60, 120);
    atsuSetPtrLayoutControl(layout, port.context, kATSUCGContextTag);
    Rect box{0, 0, 120, 40};
    EXPECT_EQ(atsuDrawTextInBox(layout, &box), kATSULineBreakInWord);
    EXPECT_EQ(port.Extent()[0], -1);
    EXPECT_EQ(atsuDrawTextInBox(layout, nullptr), noErr);
    ATSUDisposeTextLayout(layout);
    ATSUDisposeStyle(style);

    // Nothing keeps QuickDraw text state: the port flavours are not built.
    EXPECT_EQ(atsuTextBox(text.data(), length, &box, 0, 0, 0, false), unimpErr);
    EXPECT_EQ(atsuSetStyleFromGrafPtr(nullptr, nullptr, false), unimpErr);
}

TEST_F(TextTest, FontFallbackFindsOtherFontsOrLeavesTheRunTransient) {
    // DejaVu Sans has no CJK; the pinned fonts have none either.
    std::basic_string<UniChar> text = {'a', 0x65E5, 0x672C, 'b'};
    UniCharCount length = 4;
    ATSUStyle style = nullptr;
    ATSUCreateStyle(&style);
    ATSUTextLayout layout = nullptr;
    ATSUCreateTextLayoutWithTextPtr(text.data(), 0, length, length, 1, &length, &style, &layout);
    ATSUFontID font = 0;
    UniCharArrayOffset changed = 0;
    UniCharCount changedLength = 0;
    EXPECT_EQ(ATSUMatchFontsToText(layout, 0, length, &font, &changed, &changedLength),
              kATSUFontsNotMatched);
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(changedLength, 2u);
    EXPECT_EQ(ATSUMatchFontsToText(layout, 3, 1, &font, &changed, &changedLength), noErr);
    ATSUDisposeTextLayout(layout);
    ATSUDisposeStyle(style);

    Bitmap bitmap(100, 40);
    EXPECT_EQ(DrawBox(bitmap, "abc", Rect{0, 0, 40, 100}), noErr);
}

TEST_F(TextTest, FacesFontIDsAndSyntheticStyles) {
    SInt16 sans = Family("DejaVu Sans");
    ASSERT_NE(sans, 0);
    EXPECT_EQ(Family("No Such Font"), 0);
    ATSUFontID plain = 0, bold = 0, italic = 0;
    EXPECT_EQ(ATSUFONDtoFontID(sans, 0, &plain), noErr);
    EXPECT_EQ(ATSUFONDtoFontID(sans, 1, &bold), noErr);
    EXPECT_NE(plain, bold);
    // The pinned family has no italic face.
    EXPECT_EQ(ATSUFONDtoFontID(sans, 2, &italic), kATSUNoCorrespondingFontErr);
    FMFont font = 0;
    FMFontStyle intrinsic = -1;
    EXPECT_EQ(FMGetFontFromFontFamilyInstance(sans, 3, &font, &intrinsic), noErr);
    EXPECT_EQ(font, bold);
    EXPECT_EQ(intrinsic, 1);

    // The emphasized theme font takes the bold face, with no synthetic bold.
    TextFontStyle emphasized(kThemeEmphasizedSystemFont, RGBColor{0, 0, 0});
    EXPECT_EQ(emphasized.GetATSUFontID(), bold);
    SInt16 bits = -1;
    atsuGetQDStyleBits(emphasized.GetATSUStyle(), &bits);
    EXPECT_EQ(bits, 0);
    // A face the family lacks is synthesized: an italic "l" slants across
    // more columns than the plain one. An unknown font draws as the
    // application font.
    auto inkColumns = [](ATSUFontID font, bool italic) {
        ATSUStyle style = nullptr;
        ATSUCreateStyle(&style);
        atsuSetIntAttribute(style, static_cast<SInt32>(font), kATSUFontTag);
        atsuSetFixedAttribute(style, Long2Fix(40), kATSUSizeTag);
        atsuSetBooleanAttribute(style, italic, kATSUQDItalicTag);
        std::basic_string<UniChar> text = Units("l");
        UniCharCount length = 1;
        ATSUTextLayout layout = nullptr;
        ATSUCreateTextLayoutWithTextPtr(text.data(), 0, 1, 1, 1, &length, &style, &layout);
        Bitmap bitmap(60, 60);
        atsuSetPtrLayoutControl(layout, bitmap.context, kATSUCGContextTag);
        EXPECT_EQ(ATSUDrawText(layout, 0, 1, Long2Fix(10), Long2Fix(50)), noErr);
        ATSUDisposeTextLayout(layout);
        ATSUDisposeStyle(style);
        auto e = bitmap.Extent();
        return e[2] - e[0];
    };
    EXPECT_GT(inkColumns(plain, true), inkColumns(plain, false) + 3);
    EXPECT_EQ(inkColumns(9999, false), inkColumns(plain, false));

    // The installed list feeds the Font menu.
    auto families = Carbon::InstalledFontList().GetFontFamilies();
    auto found = std::find_if(families.begin(), families.end(),
                              [](const Carbon::FontFamily& f) { return f.name == "DejaVu Sans"; });
    ASSERT_NE(found, families.end());
    // Regular and bold at least: a machine may have more of its faces.
    EXPECT_GE(found->faces.size(), 2u);
}

TEST_F(TextTest, ThemeStyleMetricsAndSizes) {
    struct Row {
        ThemeFontID font;
        short size, ascent, descent, leading, lineHeight;
    };
    // DejaVu Sans: ascent 0.928, descent 0.236 per pixel; reviewed once.
    const Row rows[] = {
        {kThemeSystemFont, 13, 13, 3, 0, 16},      {kThemeApplicationFont, 12, 12, 2, 0, 14},
        {kThemeSmallSystemFont, 11, 11, 2, 0, 13}, {kThemeLabelFont, 10, 10, 2, 0, 12},
        {kThemeMiniSystemFont, 9, 9, 2, 0, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.font);
        TextFontStyle style(row.font, kThemeTextColorBlack);
        EXPECT_EQ(style.GetFontSize(), row.size);
        EXPECT_EQ(style.GetQDAscent(), row.ascent);
        EXPECT_EQ(style.GetQDDescent(), row.descent);
        EXPECT_EQ(style.GetQDLeading(), row.leading);
        EXPECT_EQ(style.GetQDLineHeight(), row.lineHeight);
    }

    TextFontStyle label(kThemeSmallSystemFont, kThemeTextColorBlack);
    TextFontStyle copy(label);
    copy.ScaleQDFontSize(1.5f);
    EXPECT_EQ(copy.GetFontSize(), 17); // 16.5 away from zero
    EXPECT_EQ(copy.GetThemeFontID(), TextFontStyle::kProgramFont);
    // The copy's ATSUI style is its own.
    Fixed size = 0;
    atsuGetOneAttribute(label.GetATSUStyle(), kATSUSizeTag, sizeof(size), &size);
    EXPECT_EQ(size, Long2Fix(11));
    label = copy;
    atsuGetOneAttribute(label.GetATSUStyle(), kATSUSizeTag, sizeof(size), &size);
    EXPECT_EQ(size, Long2Fix(17));
}

TEST_F(TextTest, MeasuringThemeAndProgramFonts) {
    TextFontStyle system(kThemeSystemFont, kThemeTextColorBlack);
    Point size{0, 0};
    short baseline = 0;
    system.GetTextDimensions(CFSTR("Hello, World"), size, baseline);
    EXPECT_EQ(size.h, 79); // 78.4062 rounded up
    EXPECT_EQ(size.v, 16);
    EXPECT_EQ(baseline, 12);

    // The same font chosen by the program measures alike through ATSUI.
    TextFontStyle program(kThemeSystemFont, kThemeTextColorBlack);
    program.SetQDFontSize(13);
    Point programSize{0, 0};
    short programBaseline = 0;
    program.GetTextDimensions(CFSTR("Hello, World"), programSize, programBaseline);
    EXPECT_EQ(programSize.h, 79);
    EXPECT_EQ(programBaseline, 13);

    // Three lines: the height of all, the width of the widest.
    Point three{0, 0};
    program.GetTextDimensions(CFSTR("a\nHello, World\rb"), three, programBaseline);
    EXPECT_EQ(three.h, 79);
    EXPECT_GE(three.v, 3 * programSize.v - 2);
    EXPECT_EQ(programBaseline, 13);
    Point empty{0, 0};
    program.GetTextDimensions(CFSTR(""), empty, programBaseline);
    EXPECT_EQ(empty.h, 0);
    EXPECT_EQ(program.TextWidth(CFSTR("Hello, World")), 79);
}

TEST_F(TextTest, ProgramFontBoxesFarDownAListDrawInPlace) {
    // A row at y 40000 of a long list, scrolled into a small bitmap: the box
    // must not be cut to 16-bit coordinates before it is placed.
    TextFontStyle program(kThemeSystemFont, kThemeTextColorBlack);
    program.SetQDFontSize(13);
    Bitmap bitmap(100, 40);
    CGContextTranslateCTM(bitmap.context, 0, -40000);
    program.DrawTextBox(CFSTR("Row"), CGRectMake(5, 40010, 90, 20), bitmap.context, 0);
    auto e = bitmap.Extent();
    EXPECT_GE(e[1], 10);
    EXPECT_LE(e[3], 30);
    EXPECT_GE(e[0], 5);
}

TEST_F(TextTest, SetFontTakesTheFaceKeepsTheSizeAndDropsSyntheticStyles) {
    SInt16 sans = Family("DejaVu Sans");
    ATSUFontID bold = 0;
    ASSERT_EQ(ATSUFONDtoFontID(sans, 1, &bold), noErr);
    TextFontStyle style(kThemeSystemFont, kThemeTextColorBlack);
    const short plainWidth = style.TextWidth(CFSTR("Hello, World"));
    // A synthetic italic left over from an earlier choice.
    atsuSetBooleanAttribute(style.GetATSUStyle(), true, kATSUQDItalicTag);

    style.SetFont(bold);
    EXPECT_EQ(style.GetThemeFontID(), TextFontStyle::kProgramFont);
    EXPECT_EQ(style.GetATSUFontID(), bold);
    EXPECT_EQ(style.GetFontFamily(), sans);
    EXPECT_EQ(style.GetFontStyle(), 1);
    EXPECT_EQ(style.GetFontSize(), 13);
    ATSUFontID inStyle = 0;
    atsuGetOneAttribute(style.GetATSUStyle(), kATSUFontTag, sizeof(inStyle), &inStyle);
    EXPECT_EQ(inStyle, bold);
    SInt16 bits = -1;
    atsuGetQDStyleBits(style.GetATSUStyle(), &bits);
    EXPECT_EQ(bits, 0);
    // Measured in the bold face now, through ATSUI.
    EXPECT_GT(style.TextWidth(CFSTR("Hello, World")), plainWidth);
    EXPECT_EQ(style.GetQDAscent(), 13);

    // A font that is not installed changes nothing.
    EXPECT_THROW(style.SetFont(9999), ErrorCodeException);
    EXPECT_EQ(style.GetATSUFontID(), bold);
    atsuGetOneAttribute(style.GetATSUStyle(), kATSUFontTag, sizeof(inStyle), &inStyle);
    EXPECT_EQ(inStyle, bold);
}

TEST_F(TextTest, FontPanelSelection) {
    SInt16 sans = Family("DejaVu Sans");
    ATSUFontID bold = 0;
    ATSUFONDtoFontID(sans, 1, &bold);
    EventRef event = nullptr;
    CreateEvent(nullptr, 'font', 2, 0, 0, &event);
    SInt16 style = 1, qdSize = 18;
    Fixed size = Long2Fix(18);
    RGBColor red{0xFFFF, 0, 0};
    SetEventParameter(event, kEventParamATSUFontID, typeATSUFontID, sizeof(bold), &bold);
    SetEventParameter(event, kEventParamFMFontFamily, typeSInt16, sizeof(sans), &sans);
    SetEventParameter(event, kEventParamFMFontStyle, typeSInt16, sizeof(style), &style);
    SetEventParameter(event, kEventParamFMFontSize, typeSInt16, sizeof(qdSize), &qdSize);
    // Without the ATSUI size the selection is incomplete.
    EXPECT_THROW(TextFontStyle{event}, ErrorCodeException);
    SetEventParameter(event, kEventParamATSUFontSize, typeATSUSize, sizeof(size), &size);
    SetEventParameter(event, kEventParamFontColor, typeRGBColor, sizeof(red), &red);
    TextFontStyle chosen(event);
    ReleaseEvent(event);
    EXPECT_EQ(chosen.GetThemeFontID(), TextFontStyle::kProgramFont);
    EXPECT_EQ(chosen.GetColor().red, 0xFFFF);
    EXPECT_EQ(chosen.GetATSUFontID(), bold);
    EXPECT_EQ(chosen.GetQDAscent(), 17);
    // The panel's colour stays in the record; the ATSUI style has none.
    ByteCount actual = 0;
    RGBColor color{};
    EXPECT_EQ(
        ATSUGetAttribute(chosen.GetATSUStyle(), kATSUColorTag, sizeof(color), &color, &actual),
        kATSUNotSetErr);
}

TEST_F(TextTest, FontsFamiliesAndTheirIterators) {
    // The machine's fonts, whatever else it has, include the three families
    // of the DejaVu core package the program depends on.
    MacFramework::FontFamilyIterator families;
    std::vector<std::string> names;
    std::vector<ATSFontFamilyRef> refs;
    ATSFontFamilyRef sans = 0;
    for (; families.mStatus == noErr; families.Next()) {
        MacFramework::FontFamily family(families.mFamily);
        names.push_back(family.GetName().to_utf8());
        refs.push_back(families.mFamily);
        if (names.back() == "DejaVu Sans") {
            sans = families.mFamily;
        }
    }
    EXPECT_EQ(families.mStatus, kATSIterationCompleted);
    for (const char* core : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), core), names.end())
            << core << " in " << ::testing::PrintToString(names);
    }
    ASSERT_NE(sans, 0u);
    EXPECT_THROW(MacFramework::FontFamily(999).GetName(), ErrorCodeException);

    MacFramework::FontIterator faces(sans);
    std::vector<std::string> faceNames;
    for (; faces.mStatus == noErr; faces.Next()) {
        faceNames.push_back(MacFramework::Font(faces.mFont).GetName(kFontFullName, 0).to_utf8());
    }
    EXPECT_EQ(faces.mStatus, kATSIterationCompleted);
    for (const char* face : {"DejaVu Sans", "DejaVu Sans Bold"}) {
        EXPECT_NE(std::find(faceNames.begin(), faceNames.end(), face), faceNames.end())
            << face << " in " << ::testing::PrintToString(faceNames);
    }
    // A name the font lacks in every form is empty, not an error.
    EXPECT_EQ(MacFramework::Font(faces.mFont).GetName(250, 0).to_utf8(), "");

    // Every font, unfiltered, is every family's faces once.
    std::size_t perFamily = 0;
    for (ATSFontFamilyRef family : refs) {
        for (MacFramework::FontIterator each(family); each.mStatus == noErr; each.Next()) {
            ++perFamily;
        }
    }
    MacFramework::FontIterator all;
    std::size_t count = 0;
    for (; all.mStatus == noErr; all.Next()) {
        ++count;
    }
    EXPECT_EQ(count, perFamily);
}

TEST_F(TextTest, TextEditorBoxesMeasureAndDraw) {
    TextFontStyle program(kThemeSystemFont, kThemeTextColorBlack);
    program.SetQDFontSize(13);
    // Measured only, with fallback: the bottom moves to the text's end.
    TXNTextBoxOptionsData measure{kTXNUseFontFallBackMask | kTXNDontDrawTextMask, 0, 0, 0, nullptr};
    Rect one{0, 0, 32767, 200};
    ASSERT_EQ(TXNDrawCFStringTextBox(CFSTR("short"), &one, program.GetATSUStyle(), &measure),
              noErr);
    Rect three{0, 0, 32767, 60};
    ASSERT_EQ(TXNDrawCFStringTextBox(CFSTR("one two three four"), &three, program.GetATSUStyle(),
                                     &measure),
              noErr);
    EXPECT_GT(one.bottom, 12);
    EXPECT_LT(one.bottom, 20);
    EXPECT_GE(three.bottom, 2 * one.bottom);

    // Drawn into a y-down context from the box's top.
    Bitmap bitmap(100, 40);
    TXNTextBoxOptionsData draw{kTXNUseCGContextRefMask, 0, 0, 0, bitmap.context};
    Rect box{5, 10, 35, 90};
    ASSERT_EQ(TXNDrawCFStringTextBox(CFSTR("Hello"), &box, program.GetATSUStyle(), &draw), noErr);
    auto e = bitmap.Extent();
    EXPECT_GE(e[1], 5);
    EXPECT_LE(e[3], 5 + one.bottom + 1);
    EXPECT_GE(e[0], 10);
    // Nothing to draw into.
    Rect none{0, 0, 20, 20};
    EXPECT_EQ(TXNDrawCFStringTextBox(CFSTR("x"), &none, program.GetATSUStyle(), nullptr), paramErr);
}
