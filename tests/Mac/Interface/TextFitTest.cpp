// A text fitted to the few lines of a row, and a name shortened for a
// sentence: an ordinary text comes back as it is, a long one as its first
// lines or units with an ellipsis, cut between whole characters, and the
// work follows the lines shown, not the text's length.
#include "Interface/Text/TextFit.h"
#include "Interface/Text/ATSUIUtilities.h"
#include "Interface/Text/TextFontStyle.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/MacTextEditor.h>
#include <Carbon/TextWork.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MacFramework::FitTextToLines;
using MacFramework::ShortenedText;
using MacFramework::String;
using MacFramework::TextFontStyle;

namespace {

class TextFit : public ::testing::Test {
protected:
    TextFontStyle mStyle{(EnsureGuiApplication(), kThemeApplicationFont), kThemeTextColorBlack};
};

String Repeat(std::u16string_view unit, std::size_t length) {
    std::u16string text;
    while (text.size() < length) {
        text += unit;
    }
    text.resize(length);
    return String(reinterpret_cast<const UniChar*>(text.data()),
                  static_cast<std::int32_t>(text.size()));
}

std::u16string Units(const String& text) {
    const CFIndex length = CFStringGetLength(text.Get());
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    CFStringGetCharacters(text.Get(), CFRangeMake(0, length),
                          reinterpret_cast<UniChar*>(units.data()));
    return units;
}

// The text's height wrapped at the width, as a row measures it.
short Height(const String& text, ATSUStyle style, float width) {
    Rect box{0, 0, 32767, static_cast<short>(width)};
    TXNTextBoxOptionsData options{kTXNDontDrawTextMask | kTXNUseFontFallBackMask, 0, 0, 0, nullptr};
    EXPECT_EQ(TXNDrawCFStringTextBox(text.Get(), &box, style, &options), noErr);
    return box.bottom;
}

TEST_F(TextFit, AnOrdinaryTextComesBackAsItIs) {
    for (const char* text : {"Milk", "Call the venue about the room, then send the agenda",
                             "One\rTwo\rThree", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D caf\xC3\xA9"}) {
        SCOPED_TRACE(text);
        const String name = String::UTF8(text);
        const String fitted = FitTextToLines(name, mStyle.GetATSUStyle(), 120, 10);
        EXPECT_EQ(fitted.Get(), name.Get()) << "the same string, not a copy";
        EXPECT_EQ(ShortenedText(name).Get(), name.Get());
    }
    // Exactly as many lines as shown fits too.
    const String ten = Repeat(u"line\r", 49);
    EXPECT_EQ(FitTextToLines(ten, mStyle.GetATSUStyle(), 200, 10).Get(), ten.Get());
}

TEST_F(TextFit, ALongTextShowsItsFirstLinesEndingInAnEllipsis) {
    const struct {
        const char* shape;
        std::u16string_view unit;
    } shapes[] = {
        {"one word", u"abcdefghijklmnopqrstuvwxyz"},
        {"words", u"garden "},
        {"lines", u"a line of its own\r"},
        {"marks", u"e\u0301\u0323"},
        {"right to left", u"\u05e9\u05dc\u05d5\u05dd"},
        {"outside the basic plane", u"\U0001F600"},
    };
    ATSUStyle style = mStyle.GetATSUStyle();
    const short line = Height(String::Constant("|"), style, 300);
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        Carbon::ResetTextWork();
        const String fitted = FitTextToLines(Repeat(shape.unit, 300'000), style, 300, 10);
        const Carbon::TextWork work = Carbon::GetTextWork();
        const String longer = FitTextToLines(Repeat(shape.unit, 1'000'000), style, 300, 10);
        const std::u16string units = Units(fitted);
        ASSERT_FALSE(units.empty());
        EXPECT_EQ(units.back(), u'\u2026');
        EXPECT_EQ(Units(longer), units) << "the same lines whatever the length";
        EXPECT_LE(work.units, 100'000u);
        EXPECT_LE(work.longestPiece, 4096u);
        // Ten lines high, each no wider than the row, the ellipsis on the
        // tenth; the cut before it splits no character.
        EXPECT_LE(Height(fitted, style, 300), 10 * line + line / 2);
        EXPECT_GE(Height(fitted, style, 300), 9 * line);
        const char16_t before = units[units.size() - 2];
        EXPECT_FALSE(before >= 0xD800 && before < 0xDC00);
    }
}

TEST_F(TextFit, AQuotedNameIsShortenedBetweenWholeCharacters) {
    const struct {
        const char* shape;
        std::u16string_view unit;
        std::size_t whole; // units of one character with its marks
    } shapes[] = {
        {"one word", u"abcdefghij", 1},
        {"marks at the cut", u"e\u0301\u0323\u0308", 4},
        {"pairs at the cut", u"\U0001F600", 2},
        {"words", u"garden ", 1},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        Carbon::ResetTextWork();
        const std::u16string units = Units(ShortenedText(Repeat(shape.unit, 300'000)));
        EXPECT_LE(Carbon::GetTextWork().units, 20'000u);
        ASSERT_GE(units.size(), 2u);
        EXPECT_LE(units.size(), 2000u);
        EXPECT_EQ(units.back(), u'\u2026');
        EXPECT_NE(units[units.size() - 2], u' ');
        EXPECT_EQ((units.size() - 1) % shape.whole, 0u) << "a character cut from its marks";
    }
}

// A box drawn in a program-chosen font lays out what the box can show.
TEST_F(TextFit, AComposedTextBoxLaysOutOnlyWhatItShows) {
    TextFontStyle program = mStyle;
    program.SetQDFontSize(13);
    std::vector<unsigned char> pixels(300 * 100 * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(pixels.data(), 300, 100, 8, 300 * 4, rgb,
                                                 kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    for (std::u16string_view unit : {u"abcdefghij", u"garden ", u"\u05e9\u05dc\u05d5\u05dd"}) {
        const std::u16string text = Units(Repeat(unit, 300'000));
        Carbon::ResetTextWork();
        program.DrawTextBox(String(reinterpret_cast<const UniChar*>(text.data()),
                                   static_cast<std::int32_t>(text.size()))
                                .Get(),
                            CGRectMake(0, 0, 300, 100), context, 0);
        const Carbon::TextWork work = Carbon::GetTextWork();
        EXPECT_LE(work.units, 60'000u);
        EXPECT_LE(work.longestPiece, 4096u);
    }
    CGContextRelease(context);
}

} // namespace
