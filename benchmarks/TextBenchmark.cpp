// One character typed at the end of a 100,000-character text view: the raw
// key through the window to the focused view, the framework's change count
// and text rectangle check, and the redraw of what changed.
#include "Interface/Controls/Control.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/ActionQueue.h"
#include "Platform/CheckSpellingSetting.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITextView.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

class Root : public Control {
public:
    // The comma expression retains the view before the base constructor receives it: the lookup
    // that found the content view gave no reference of its own to pass on.
    explicit Root(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

// Answers that spelling is not checked and ignores attempts to turn it on, so checking stays out
// of the measured keystroke.
class Spelling : public Vantrell::Interface::CheckSpellingSetting {
public:
    bool GetCheckSpellingAsYouType() override { return false; }
    void SetCheckSpellingAsYouType(bool) override {}
};

// 100,000 characters of prose in lines of about 70.
std::string Notes() {
    // The line is 65 bytes with its carriage return. 1,538 of them make 99,970 bytes, one more
    // would pass 100,000, and the last 30 bytes are filled with x.
    const std::string line = "Call the venue about the room, then send the agenda to everyone.\r";
    std::string text;
    while (text.size() + line.size() <= 100000) {
        text += line;
    }
    text.append(100000 - text.size(), 'x');
    return text;
}

void TypeAtTheEnd(benchmark::State& state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Carbon::EnsureGuiApplication();
    // Top, left, bottom, right: 600 wide and 400 high, so the text view's frame below fills the
    // content.
    Rect bounds{50, 50, 450, 650};
    WindowRef window = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    auto root = std::make_unique<Root>(content);
    ActionQueue queue(20);
    Spelling spelling;
    auto view = std::make_unique<TextView>(
        *root, queue, TextFontStyle(kThemeApplicationFont, RGBColor{0, 0, 0}), spelling, 0, 0, 0);
    HIRect frame = CGRectMake(0, 0, 600, 400);
    HIViewSetFrame(view->GetControlRef(), &frame);
    std::string notes = Notes();
    CFStringRef text = CFStringCreateWithCString(nullptr, notes.c_str(), kCFStringEncodingUTF8);
    view->SetText(text);
    // The string came from a Create function, so this function owns a reference and must release
    // it.
    CFRelease(text);
    // An empty selection at the very end: typed letters are appended and nothing is replaced.
    TXNSetSelection(view->GetTXNObject(), kTXNEndOffset, kTXNEndOffset);
    ShowWindow(window);
    SelectWindow(window);
    // The loop sends its keys to the application target, not to the view, so they reach the text
    // only through the window's focus. That is why the window is shown and selected first.
    view->GrabKeyboardFocus();

    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    int width = structure.right - structure.left, height = structure.bottom - structure.top;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                 kCGImageAlphaPremultipliedFirst);
    // Draws everything once before timing, so that the loop's redraws cover only what each key
    // changed.
    Carbon::RenderWholeWindow(window, context);

    UInt32 code = 0, modifiers = 0;
    UniChar character = 'k';
    for (auto _ : state) {
        EventRef key = nullptr;
        CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeUserEvent,
                    &key);
        SetEventParameter(key, kEventParamKeyCode, typeUInt32, sizeof(code), &code);
        SetEventParameter(key, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
        SetEventParameter(key, kEventParamKeyUnicodes, typeUnicodeText, sizeof(character),
                          &character);
        SendEventToEventTarget(key, GetApplicationEventTarget());
        ReleaseEvent(key);
        Carbon::RenderWindow(window, context);
    }
    // The text is plain ASCII, so its UTF-8 bytes count its characters. Nothing removes the typed
    // letters: 200 passes that each insert one end at 100,200, while a count still at 100,000
    // shows that the keys did not arrive.
    state.counters["characters"] = static_cast<double>(view->GetText().to_utf8().size());

    CGContextRelease(context);
    CGColorSpaceRelease(rgb);
    // The view was built on the root, and the root on the window's content view, so they go in the
    // reverse order, before the window.
    view.reset();
    root.reset();
    DisposeWindow(window);
}
BENCHMARK(TypeAtTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
