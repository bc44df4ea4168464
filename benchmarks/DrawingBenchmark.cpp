// Compositing and text measuring: a 1280 × 800 window whose scrolled
// content holds 1,000 rows of a text, a box and a shading view, composited
// whole, one row at a time and into the recorder; and 10,000 strings
// measured plain and wrapped.
#include <Carbon/ATSUnicode.h>
#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreGraphics/CGShading.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The values also serve as numbers: Scene counts kinds from 0 to 2, places each kind in the column
// of that index and passes the number to DrawRow as the handler's data.
enum Kind { kText, kBox, kShade };

// Made by TheScene before the views exist and kept for the life of the process, since DrawRow uses
// it at every drawing of a shading view.
CGShadingRef gShading = nullptr;

// Turns one position along the axis into red, green, blue and alpha. Position 0 gives (0, 0.4, 1,
// 1), a blue; 0.5 gives (0.5, 0.4, 0.5, 1); and 1 gives (1, 0.4, 0, 1), an orange.
void Ramp(void*, const CGFloat* in, CGFloat* out) {
    out[0] = in[0];
    out[1] = 0.4;
    out[2] = 1 - in[0];
    out[3] = 1;
}

// One handler draws all three kinds of view, told apart by the data pointer, which carries the
// Kind as an integer and is not to be dereferenced. Returning noErr marks the event as handled.
OSStatus DrawRow(EventHandlerCallRef, EventRef event, void* data) {
    auto kind = static_cast<Kind>(reinterpret_cast<std::intptr_t>(data));
    CGContextRef context = nullptr;
    GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context,
                      nullptr, &context);
    HIViewRef view = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof view, nullptr,
                      &view);
    // In the view's own coordinates, and fixed: it has to match the 400 by 20 frames that Scene
    // gives the views.
    CGRect bounds = CGRectMake(0, 0, 400, 20);
    if (kind == kText) {
        HIThemeTextInfo info{0, kThemeStateActive, kThemeSystemFont, 0, 0, 0, 0, 0, false};
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
        HIThemeDrawTextBox(CFSTR("A task with a name of about forty chars"), &bounds, &info,
                           context, kHIThemeOrientationNormal);
    } else if (kind == kBox) {
        CGContextSetRGBFillColor(context, 0.9, 0.9, 1, 1);
        CGContextFillRect(context, bounds);
        CGContextSetRGBStrokeColor(context, 0, 0, 0.5, 1);
        // A stroke is centred on its path. Moved in by half a unit, a line one unit wide covers 0
        // to 1 and 399 to 400 exactly, instead of straddling the edge with half of it outside.
        CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
    } else {
        // An axial shading has no limit across its axis. The clip holds it to the height of the
        // row.
        CGContextClipToRect(context, bounds);
        CGContextDrawShading(context, gShading);
    }
    return noErr;
}

struct Scene {
    Scene() {
        // A Rect lists top, left, bottom, right, so this is 1280 wide and 822 - 22 = 800 high.
        Rect bounds{22, 0, 822, 1280};
        CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
        ShowWindow(window);
        HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
        CGRect frame = CGRectMake(0, 0, 1280, 800);
        scroller = Carbon::CreateView();
        HIViewSetFrame(scroller, &frame);
        HIViewAddSubview(content, scroller);
        // The superview holds the view from here on, so the reference from its creation is given
        // up. The pointer stays usable as long as the view remains in the window.
        Carbon::ReleaseView(scroller);
        const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
        for (int row = 0; row < 1000; ++row) {
            for (int kind = 0; kind < 3; ++kind) {
                HIViewRef view = Carbon::CreateView();
                // The columns start at 10, 430 and 850, and the rows lie 24 apart with a gap of 4.
                // The last row, 999, spans 23976 to 23996, so most of the content lies outside the
                // 800 visible units.
                CGRect f = CGRectMake(10 + kind * 420, row * 24, 400, 20);
                HIViewSetFrame(view, &f);
                HIViewAddSubview(scroller, view);
                Carbon::ReleaseView(view);
                InstallEventHandler(GetControlEventTarget(view), DrawRow, 1, &draw,
                                    reinterpret_cast<void*>(std::intptr_t{kind}), nullptr);
                if (row == 10 && kind == 0) {
                    tenth = view;
                }
            }
        }
        // Scrolled to the middle of the list.
        HIViewSetBoundsOrigin(scroller, 0, 12000);
        // Four bytes a pixel, in rows of 1280 * 4 bytes without padding. The height of 822 is the
        // 800 of the content and the 22 above it.
        pixels.resize(1280 * 822 * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        bitmap = CGBitmapContextCreate(pixels.data(), 1280, 822, 8, 1280 * 4, rgb,
                                       kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        // A bitmap context has its origin at the bottom left, while the views count downwards. The
        // two calls together map y to 822 - y, so 0 lands on the top edge. In the other order they
        // would map y to -822 - y, outside the bitmap.
        CGContextTranslateCTM(bitmap, 0, 822);
        CGContextScaleCTM(bitmap, 1, -1);
    }
    ~Scene() {
        CGContextRelease(bitmap);
        DisposeWindow(window);
    }
    WindowRef window = nullptr;
    HIViewRef content = nullptr;
    HIViewRef scroller = nullptr;
    HIViewRef tenth = nullptr;
    // The bitmap context draws straight into this storage, so the vector must not be resized while
    // the context exists.
    std::vector<unsigned char> pixels;
    CGContextRef bitmap = nullptr;
};

// Builds the scene on the first call and returns the same one afterwards, so the benchmarks share
// its window, scroll position and bitmap. The application is set up before any window is made.
Scene& TheScene() {
    Carbon::EnsureGuiApplication();
    static Scene* scene = [] {
        CGFunctionCallbacks callbacks{0, Ramp, nullptr};
        // One input and four outputs, the array sizes that Ramp reads and writes. The shading
        // keeps its own references to the function and the colour space, so both are released once
        // it is made.
        CGFunctionRef f = CGFunctionCreate(nullptr, 1, nullptr, 4, nullptr, &callbacks);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        gShading =
            CGShadingCreateAxial(rgb, CGPointMake(0, 0), CGPointMake(400, 0), f, false, false);
        CGColorSpaceRelease(rgb);
        CGFunctionRelease(f);
        return new Scene;
    }();
    return *scene;
}

void BM_FullComposite(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        Carbon::RenderWholeWindow(scene.window, scene.bitmap);
    }
}
BENCHMARK(BM_FullComposite)->Unit(benchmark::kMillisecond);

void BM_OneDirtyRow(benchmark::State& state) {
    Scene& scene = TheScene();
    // A visible row: the 510th, in the middle of the scrolled window.
    HIViewRef row = nullptr;
    // In the scroller's coordinates, which begin at 12000 after the scroll. The y of 12245 falls
    // within row 510, which spans 12240 to 12260, and the x of 20 within the first column, so the
    // hit is a text view.
    HIPoint inside{20, 12000 + 10 * 24 + 5};
    HIViewGetSubviewHit(scene.scroller, &inside, false, &row);
    for (auto _ : state) {
        // Marked again in each pass, so that every render has this row to redraw and not just the
        // first.
        HIViewSetNeedsDisplay(row, true);
        Carbon::RenderWindow(scene.window, scene.bitmap);
    }
}
BENCHMARK(BM_OneDirtyRow)->Unit(benchmark::kMillisecond);

void BM_RecorderComposite(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        // Creating and releasing the recorder are part of the measured time, as each pass records
        // into a new one.
        CGContextRef recording = Carbon::CreateRecordingContext(1280, 822);
        Carbon::RenderWholeWindow(scene.window, recording);
        CGContextRelease(recording);
    }
}
BENCHMARK(BM_RecorderComposite)->Unit(benchmark::kMillisecond);

// Shared by the plain and the wrapped benchmark: a wrap of 0 sets no width limit, 200 breaks the
// text at that width. The strings are made before the loop, and one pass measures all 10,000, so 1
// ms a pass means 100 ns a string.
void Measure(benchmark::State& state, CGFloat wrap) {
    TheScene();
    std::vector<CFStringRef> strings;
    for (int i = 0; i < 10000; ++i) {
        std::string text = "Task number " + std::to_string(i) + " with a name about forty";
        strings.push_back(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
    }
    HIThemeTextInfo info{0, kThemeStateActive, kThemeSystemFont, 0, 0, 0, 0, 0, false};
    for (auto _ : state) {
        for (CFStringRef s : strings) {
            CGFloat w = 0, h = 0, b = 0;
            HIThemeGetTextDimensions(s, wrap, &info, &w, &h, &b);
            benchmark::DoNotOptimize(w);
        }
    }
    for (CFStringRef s : strings) {
        CFRelease(s);
    }
}

void BM_Measure10000(benchmark::State& state) {
    Measure(state, 0);
}
BENCHMARK(BM_Measure10000)->Unit(benchmark::kMillisecond);

void BM_Measure10000Wrapped(benchmark::State& state) {
    Measure(state, 200);
}
BENCHMARK(BM_Measure10000Wrapped)->Unit(benchmark::kMillisecond);

// The program-font path: one layout per string, broken at its line ends and
// measured by its glyph bounds.
void BM_MeasureATSUI10000(benchmark::State& state) {
    TheScene();
    std::vector<std::u16string> strings;
    for (int i = 0; i < 10000; ++i) {
        std::string text = "Task number " + std::to_string(i) + " with a name about forty";
        // Widening each char to one UTF-16 unit is correct because the text is plain ASCII.
        strings.emplace_back(text.begin(), text.end());
    }
    ATSUStyle style = nullptr;
    ATSUCreateStyle(&style);
    for (auto _ : state) {
        for (const std::u16string& s : strings) {
            auto length = static_cast<UniCharCount>(s.size());
            ATSUTextLayout layout = nullptr;
            // The layout refers to the string's characters without copying them, so the strings
            // must stay alive and unchanged until it is disposed of. The single style run covers
            // the whole text.
            ATSUCreateTextLayoutWithTextPtr(reinterpret_cast<const UniChar*>(s.data()), 0, length,
                                            length, 1, &length, &style, &layout);
            // The width is the largest a Fixed can hold, just under 32768, so strings this short
            // are not broken for width.
            ATSUBatchBreakLines(layout, 0, length, 0x7FFFFFFF, nullptr);
            ATSTrapezoid bounds{};
            ItemCount count = 0;
            ATSUGetGlyphBounds(layout, 0, 0, 0, length, kATSUseFractionalOrigins, 1, &bounds,
                               &count);
            benchmark::DoNotOptimize(bounds);
            // Making and disposing of the layout are timed with the measuring. The style is shared
            // by all layouts and outlives them.
            ATSUDisposeTextLayout(layout);
        }
    }
    ATSUDisposeStyle(style);
}
BENCHMARK(BM_MeasureATSUI10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
