// Text of any length costs what can show: every way the text engine
// measures or draws (theme text wrapped, on one line, in a box, shortened;
// text-editor boxes; ATSUI lines; an edit text's lines) hands the shaping
// engine pieces no longer than a few lines, as many as can show, the same
// for a million characters as for 300,000. The shapes are the hard ones: one
// word with no space, words, marks that pile on one letter, right-to-left
// letters and characters outside the basic plane, which a cut must keep
// whole.
#include "GuiApplication.h"
#include "Support/CarbonDriver.h"

#include <Carbon/ATSUnicode.h>
#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacHelp.h>
#include <Carbon/MacTextEditor.h>
#include <Carbon/MacWindows.h>
#include <Carbon/QuickDraw.h>
#include <Carbon/TextEditing.h>
#include <Carbon/TextWork.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Shape {
    const char* name;
    std::function<std::u16string(std::size_t)> make;
};

std::u16string Repeat(std::u16string_view unit, std::size_t length) {
    std::u16string text;
    text.reserve(length + unit.size());
    while (text.size() < length) {
        text += unit;
    }
    text.resize(length);
    return text;
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes{
        {"one word", [](std::size_t n) { return Repeat(u"abcdefghijklmnopqrstuvwxyz", n); }},
        {"words", [](std::size_t n) { return Repeat(u"garden ", n); }},
        {"marks on letters", [](std::size_t n) { return Repeat(u"e\u0301\u0323\u0308", n); }},
        {"marks on one letter",
         [](std::size_t n) { return u"a" + Repeat(u"\u0301\u0308\u0323", n - 1); }},
        {"right to left", [](std::size_t n) { return Repeat(u"\u05e9\u05dc\u05d5\u05dd", n); }},
        // An odd length cuts the last pair: a lone high surrogate at the end.
        {"outside the basic plane",
         [](std::size_t n) { return Repeat(u"\U0001F600\U0001F331", n + 1); }},
    };
    return shapes;
}

struct CFText {
    explicit CFText(const std::u16string& text)
        : ref(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text.data()),
                                           static_cast<CFIndex>(text.size()))) {}
    ~CFText() { CFRelease(ref); }
    CFText(const CFText&) = delete;
    CFText& operator=(const CFText&) = delete;
    CFStringRef ref;
};

struct Canvas {
    Canvas()
        : pixels(static_cast<std::size_t>(kWidth * kHeight * 4)) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(pixels.data(), kWidth, kHeight, 8, kWidth * 4, rgb,
                                        kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        CGContextTranslateCTM(context, 0, kHeight);
        CGContextScaleCTM(context, 1, -1);
    }
    ~Canvas() { CGContextRelease(context); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 220;
    std::vector<unsigned char> pixels;
    CGContextRef context;
};

HIThemeTextInfo Info(HIThemeTextTruncation truncation = kHIThemeTextTruncationNone,
                     UInt32 lines = 0) {
    return HIThemeTextInfo{
        0, kThemeStateActive, kThemeApplicationFont, 0, 0, 0, truncation, lines, false};
}

// The text drawn as theme text in a box of the height, 400 wide.
void DrawThemeBox(const std::u16string& text, CGFloat height, HIThemeTextInfo info) {
    CFText s(text);
    Canvas canvas;
    CGRect box = CGRectMake(10, 10, 400, height);
    ASSERT_EQ(HIThemeDrawTextBox(s.ref, &box, &info, canvas.context, kHIThemeOrientationNormal),
              noErr);
}

// An ATSUI layout of the whole text in the default style.
struct AtsuiText {
    explicit AtsuiText(const std::u16string& text)
        : length(static_cast<UniCharCount>(text.size())) {
        ATSUCreateStyle(&style);
        UniCharCount run = length;
        EXPECT_EQ(ATSUCreateTextLayoutWithTextPtr(reinterpret_cast<const UniChar*>(text.data()), 0,
                                                  length, length, 1, &run, &style, &layout),
                  noErr);
    }
    ~AtsuiText() {
        ATSUDisposeTextLayout(layout);
        ATSUDisposeStyle(style);
    }
    AtsuiText(const AtsuiText&) = delete;
    AtsuiText& operator=(const AtsuiText&) = delete;
    UniCharCount length;
    ATSUStyle style = nullptr;
    ATSUTextLayout layout = nullptr;
};

// The ways to measure or draw, each with the most units it may lay out and
// the longest piece it may hand over at once.
struct Place {
    const char* name;
    std::uint64_t mostUnits;
    std::uint64_t longestPiece;
    std::function<void(const std::u16string&)> run;
};

const std::vector<Place>& Places() {
    static const std::vector<Place> places{
        // As tall as the largest coordinate, at most: some 2,000 lines (of
        // a narrow column, to keep the test short).
        {"theme text measured wrapped", 1'500'000, 4096,
         [](const std::u16string& text) {
             CFText s(text);
             HIThemeTextInfo info = Info();
             CGFloat width = 0, height = 0, baseline = 0;
             ASSERT_EQ(HIThemeGetTextDimensions(s.ref, 100, &info, &width, &height, &baseline),
                       noErr);
             EXPECT_LE(width, 100);
             EXPECT_LE(height, 32767 + 100);
         }},
        {"theme text measured on one line", 200'000, 65536,
         [](const std::u16string& text) {
             CFText s(text);
             Point size{0, 0};
             SInt16 baseline = 0;
             ASSERT_EQ(GetThemeTextDimensions(s.ref, kThemeApplicationFont, kThemeStateActive,
                                              false, &size, &baseline),
                       noErr);
             EXPECT_GE(size.h, 0) << "a width past the largest coordinate wraps round";
         }},
        {"theme text drawn in a box", 40'000, 4096,
         [](const std::u16string& text) { DrawThemeBox(text, 200, Info()); }},
        {"theme text shortened at the end", 40'000, 65536,
         [](const std::u16string& text) {
             DrawThemeBox(text, 200, Info(kHIThemeTextTruncationEnd, 2));
         }},
        {"theme text shortened in the middle", 40'000, 65536,
         [](const std::u16string& text) {
             DrawThemeBox(text, 20, Info(kHIThemeTextTruncationMiddle, 1));
         }},
        {"text-editor box measured", 1'500'000, 4096,
         [](const std::u16string& text) {
             CFText s(text);
             ATSUStyle style = nullptr;
             ATSUCreateStyle(&style);
             Rect box{0, 0, 32767, 100};
             TXNTextBoxOptionsData options{};
             options.optionTags = kTXNDontDrawTextMask | kTXNUseFontFallBackMask;
             EXPECT_EQ(TXNDrawCFStringTextBox(s.ref, &box, style, &options), noErr);
             ATSUDisposeStyle(style);
         }},
        {"ATSUI lines broken and measured", 40'000, 4096,
         [](const std::u16string& text) {
             AtsuiText atsui(text);
             UniCharArrayOffset at = 0;
             for (int line = 0; line < 20; ++line) {
                 UniCharArrayOffset next = 0;
                 OSStatus status = ATSUBreakLine(atsui.layout, at, Long2Fix(400), false, &next);
                 ASSERT_TRUE(status == noErr || status == kATSULineBreakInWord);
                 ASSERT_GT(next, at);
                 // A cut keeps a surrogate pair whole.
                 EXPECT_FALSE(next < atsui.length && text[next] >= 0xDC00 && text[next] < 0xE000);
                 ATSTrapezoid bounds{};
                 ItemCount count = 0;
                 ASSERT_EQ(ATSUGetGlyphBounds(atsui.layout, 0, 0, at, next - at,
                                              kATSUseFractionalOrigins, 1, &bounds, &count),
                           noErr);
                 EXPECT_LE(Fix2X(bounds.lowerRight.x - bounds.lowerLeft.x), 401);
                 at = next;
             }
         }},
        {"ATSUI text measured whole", 200'000, 65536,
         [](const std::u16string& text) {
             AtsuiText atsui(text);
             Rect image{};
             EXPECT_EQ(ATSUMeasureTextImage(atsui.layout, 0, atsui.length, 0, 0, &image), noErr);
             EXPECT_LE(image.right - image.left, 32767);
         }},
        {"edit text's line drawn", 20'000, 4096,
         [](const std::u16string& text) {
             std::unique_ptr<Carbon::EditableText> edit = Carbon::NewEditableText();
             edit->ReplaceSelection(text);
             edit->SetSelection(0, 0);
             Canvas canvas;
             // Scrolled far into the line: only what is in sight is drawn.
             edit->Draw(canvas.context, CGPointMake(-50000, 0), CGRectMake(50000, 0, 400, 200),
                        RGBColor{0, 0, 0}, false, false);
         }},
    };
    return places;
}

class LongText : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        Carbon::InstallQtTextEditing();
    }

    static Carbon::TextWork WorkOf(const Place& place, const std::u16string& text) {
        Carbon::ResetTextWork();
        place.run(text);
        return Carbon::GetTextWork();
    }
};

TEST_F(LongText, EveryPlaceLaysOutOnlyWhatCanShow) {
    for (const Shape& shape : Shapes()) {
        const std::u16string text = shape.make(300'000);
        for (const Place& place : Places()) {
            SCOPED_TRACE(std::string(place.name) + ", " + shape.name);
            const Carbon::TextWork work = WorkOf(place, text);
            EXPECT_LE(work.units, place.mostUnits);
            EXPECT_LE(work.longestPiece, place.longestPiece);
        }
    }
    // A million characters cost what 300,000 do (whole alphabets, so that
    // the two end alike, as a shortening in the middle shows).
    const std::u16string shorter = Shapes().front().make(26 * 11'539);
    const std::u16string longer = Shapes().front().make(26 * 38'462);
    for (const Place& place : Places()) {
        SCOPED_TRACE(place.name);
        const Carbon::TextWork work = WorkOf(place, shorter);
        const Carbon::TextWork more = WorkOf(place, longer);
        EXPECT_EQ(more.units, work.units);
        EXPECT_EQ(more.longestPiece, work.longestPiece);
    }
}

// The wrapped edit text holds a word far longer than a line: it wraps
// anywhere, the words before it filling the first line, rather than lay the
// rest of the word out again for every line.
TEST_F(LongText, AWrappedEditTextBreaksAVeryLongWordWithoutWordWrap) {
    std::unique_ptr<Carbon::EditableText> edit = Carbon::NewEditableText();
    edit->SetWrapWidth(400);
    edit->ReplaceSelection(u"Buy " + Repeat(u"abcdefghij", 300'000));
    edit->SetSelection(4, 4);
    const CGRect caret = edit->GetCaretRect();
    EXPECT_EQ(caret.origin.y, 0) << "the long word starts on the first line, after \"Buy \"";
    EXPECT_GT(edit->GetTextSize().height, 1000 * edit->GetLineHeight());

    // Without such a word the text wraps at words again.
    edit->SetSelection(0, edit->GetLength());
    edit->ReplaceSelection(u"Buy " + Repeat(u"abcdefghij", 100));
    edit->SetSelection(4, 4);
    EXPECT_GT(edit->GetCaretRect().origin.y, 0) << "the word goes to a line of its own";
}

// A tag or an alert that quotes a long name stays on the screen, showing
// the first lines of it.
TEST_F(LongText, ATagAndAnAlertQuotingALongNameStayOnTheScreen) {
    Carbon::EnsureGuiApplication();
    const Rect screen = Carbon::GetScreenBounds();
    const std::u16string name = Shapes().front().make(300'000);
    const std::string utf8 = QString::fromStdU16String(name).toStdString();

    CFText text(name);
    HMHelpContentRec record{};
    record.version = kMacHelpVersion;
    record.absHotRect = Rect{100, 100, 101, 101};
    record.tagSide = kHMOutsideBottomLeftAligned;
    record.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
    record.content[kHMMinimumContentIndex].u.tagCFString = text.ref;
    record.content[kHMMaximumContentIndex] = record.content[kHMMinimumContentIndex];
    Carbon::ResetTextWork();
    ASSERT_EQ(HMDisplayTag(&record), noErr);
    Carbon::ShownHelpTag tag;
    ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
    Rect bounds{};
    GetWindowBounds(tag.window, kWindowStructureRgn, &bounds);
    EXPECT_LE(bounds.bottom - bounds.top, 20 * 20);
    EXPECT_LE(bounds.right - bounds.left, 420);
    EXPECT_LE(Carbon::GetTextWork().longestPiece, 65'536u);
    HMHideTag();

    struct Looking : Carbon::DialogAlertPresenter {
        CarbonDriver driver;
        short height = 0;
        bool PresentAlert(DialogRef alert) override {
            const bool drawn = DialogAlertPresenter::PresentAlert(alert);
            Rect content{};
            GetWindowBounds(Carbon::GetAlertDialogWindow(alert), kWindowStructureRgn, &content);
            height = static_cast<short>(content.bottom - content.top);
            driver.PressKey(kVK_Return, '\r');
            return drawn;
        }
    } person;
    Carbon::AlertPresenter* previous = Carbon::GetAlertPresenter();
    Carbon::SetAlertPresenter(&person);
    Carbon::AlertDescription question;
    question.type = kAlertCautionAlert;
    question.message = "Delete the task \u201c" + utf8 + "\u201d?";
    question.explanation = utf8;
    question.okText = "Delete";
    question.cancelText = "Cancel";
    DialogRef alert = nullptr;
    ASSERT_EQ(Carbon::CreateAlert(question, &alert), noErr);
    DialogItemIndex hit = 0;
    Carbon::ResetTextWork();
    EXPECT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    Carbon::SetAlertPresenter(previous);
    EXPECT_GT(person.height, 0);
    EXPECT_LE(person.height, screen.bottom - screen.top);
    EXPECT_LE(Carbon::GetTextWork().longestPiece, 65'536u);
}

} // namespace
