// The drawing demo: a window of wrapped text in theme and program fonts, a
// flipped ATSUI box, shapes, a dashed line, a rounded rectangle and a
// shading, shown through the presenter. Given a folder, it writes there
// what the screen shows (grab.png) and what the compositor draws
// (snapshot.png), and exits non-zero when they differ at sampled pixels.
#include "Interface/ATSUIUtilities.h"
#include "Interface/Graphics.h"
#include "Interface/TextFontStyle.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGImage.h>
#include <CoreGraphics/CGShading.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

using MacFramework::TextFontStyle;

void Evaluate(void*, const CGFloat* in, CGFloat* out) {
    // From a deep blue to a light orange.
    out[0] = 0.1 + 0.9 * in[0];
    out[1] = 0.2 + 0.5 * in[0];
    out[2] = 0.8 - 0.6 * in[0];
    out[3] = 1;
}

void DrawShading(CGContextRef context, CGRect box) {
    CGFunctionCallbacks callbacks{0, Evaluate, nullptr};
    CGFunctionRef function = CGFunctionCreate(nullptr, 1, nullptr, 4, nullptr, &callbacks);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGShadingRef shading = CGShadingCreateAxial(
        rgb, box.origin, CGPointMake(CGRectGetMaxX(box), box.origin.y), function, false, false);
    CGContextSaveGState(context);
    CGContextClipToRect(context, box);
    CGContextDrawShading(context, shading);
    CGContextRestoreGState(context);
    CGShadingRelease(shading);
    CGColorSpaceRelease(rgb);
    CGFunctionRelease(function);
}

OSStatus Draw(EventHandlerCallRef, EventRef event, void*) {
    CGContextRef context = nullptr;
    GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context,
                      nullptr, &context);
    namespace G = Vantrell::Graphics;
    G::FillRect(context, CGRectMake(0, 0, 600, 400), G::QuartzColor(1, 1));

    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    TextFontStyle system(kThemeSystemFont, kThemeTextColorBlack);
    system.DrawTextBox(CFSTR("Theme text in the system font, wrapped into a box two hundred "
                             "pixels wide, flush left."),
                       CGRectMake(20, 20, 200, 80), context, 0);
    TextFontStyle label(kThemeSmallEmphasizedSystemFont, kThemeTextColorBlack);
    label.DrawTextBox(CFSTR("Small emphasized, centred"), CGRectMake(20, 100, 200, 20), context, 1);

    // A program-chosen font draws through a flipped ATSUI box.
    TextFontStyle program(kThemeSystemFont, kThemeTextColorBlack);
    program.SetQDFontSize(18);
    CGContextSetRGBFillColor(context, 0.6, 0.1, 0.1, 1);
    program.DrawTextBox(CFSTR("A program font at 18 pixels, upright in a flipped box."),
                        CGRectMake(250, 20, 320, 80), context, -1);

    // Shapes: a filled circle, a stroked rectangle, a dashed line.
    CGContextSetRGBFillColor(context, 0.2, 0.6, 0.3, 1);
    CGContextFillEllipseInRect(context, CGRectMake(20, 140, 80, 80));
    CGContextSetRGBStrokeColor(context, 0.1, 0.1, 0.5, 1);
    CGContextStrokeRectWithWidth(context, CGRectMake(120, 140, 100, 80), 3);
    CGContextSaveGState(context);
    const CGFloat dashes[] = {6, 4};
    CGContextSetLineDash(context, 0, dashes, 2);
    CGContextSetLineWidth(context, 2);
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, 20, 245);
    CGContextAddLineToPoint(context, 570, 245);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);

    G::FillRoundRect(context, CGRectMake(250, 140, 150, 80), 14, G::QuartzColor(0.95, 0.8, 0.3, 1));
    G::StrokeInsideRoundRect(context, CGRectMake(250, 140, 150, 80), 14,
                             G::QuartzColor(0.5, 0.35, 0, 1), 2);
    DrawShading(context, CGRectMake(20, 270, 550, 100));
    return noErr;
}

WindowRef MakeWindow() {
    Rect bounds{80, 100, 480, 700};
    WindowRef window = nullptr;
    if (CreateNewWindow(kDocumentWindowClass,
                        kWindowStandardHandlerAttribute | kWindowStandardDocumentAttributes,
                        &bounds, &window) != noErr) {
        return nullptr;
    }
    SetWindowTitleWithCFString(window, CFSTR("Merrow drawing demo"));
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    HIViewRef canvas = Carbon::CreateView();
    CGRect frame = CGRectMake(0, 0, 600, 400);
    HIViewSetFrame(canvas, &frame);
    HIViewAddSubview(content, canvas);
    Carbon::ReleaseView(canvas);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    InstallEventHandler(GetControlEventTarget(canvas), Draw, 1, &draw, nullptr, nullptr);
    ShowWindow(window);
    return window;
}

// Compares the two images at a grid of pixels.
int Compare(const std::string& grabPath, const std::string& snapshotPath) {
    std::vector<std::string> files;
    auto load = [&](const std::string& path) -> CGImageRef {
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::string& bytes = files.back();
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
        CGImageRef image = provider ? CGImageCreateWithPNGDataProvider(provider, nullptr, false,
                                                                       kCGRenderingIntentDefault)
                                    : nullptr;
        if (provider) {
            CGDataProviderRelease(provider);
        }
        return image;
    };
    files.reserve(2);
    CGImageRef grab = load(grabPath);
    CGImageRef snapshot = load(snapshotPath);
    int result = 0;
    if (!grab || !snapshot || CGImageGetWidth(grab) != CGImageGetWidth(snapshot) ||
        CGImageGetHeight(grab) != CGImageGetHeight(snapshot)) {
        std::fprintf(stderr, "ui-demo: the grab and the snapshot differ in size\n");
        result = 1;
    } else {
        std::size_t width = CGImageGetWidth(grab);
        std::size_t height = CGImageGetHeight(grab);
        auto a = static_cast<const unsigned char*>(
            CGDataProviderGetBytePtr(CGImageGetDataProvider(grab)));
        auto b = static_cast<const unsigned char*>(
            CGDataProviderGetBytePtr(CGImageGetDataProvider(snapshot)));
        std::size_t rowA = CGImageGetBytesPerRow(grab);
        std::size_t rowB = CGImageGetBytesPerRow(snapshot);
        int compared = 0, differing = 0;
        for (std::size_t y = 3; y < height; y += 7) {
            for (std::size_t x = 3; x < width; x += 7) {
                ++compared;
                for (int c = 0; c < 4; ++c) {
                    if (std::abs(a[y * rowA + x * 4 + c] - b[y * rowB + x * 4 + c]) > 2) {
                        ++differing;
                        break;
                    }
                }
            }
        }
        std::printf("ui-demo: %d of %d sampled pixels differ\n", differing, compared);
        result = differing == 0 ? 0 : 1;
    }
    if (grab) {
        CGImageRelease(grab);
    }
    if (snapshot) {
        CGImageRelease(snapshot);
    }
    return result;
}

void QuitSoon(EventLoopTimerRef, void*) {
    QuitApplicationEventLoop();
}

OSStatus QuitOnCommand(EventHandlerCallRef, EventRef event, void*) {
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                      nullptr, &command);
    if (command.commandID != kHICommandQuit) {
        return eventNotHandledErr;
    }
    QuitApplicationEventLoop();
    return noErr;
}

// A menu bar across the top of the screen with the demo's one menu.
void ShowDemoMenuBar() {
    MenuRef menu = nullptr;
    if (CreateNewMenu(1, 0, &menu) != noErr) {
        return;
    }
    Carbon::SetMenuTitle(menu, "Demo");
    MenuItemIndex quit = 0;
    Carbon::AppendMenuItemText(menu, "Quit", 0, kHICommandQuit, &quit);
    SetMenuItemCommandKey(menu, quit, false, 'Q');
    InsertMenu(menu, 0);
    ReleaseMenu(menu);
    const EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetApplicationEventTarget(), QuitOnCommand, 1, &process, nullptr, nullptr);
    Carbon::ShowMenuBar(true);
}

} // namespace

int main(int argc, char** argv) {
    Carbon::EnsureGuiApplication();
    WindowRef window = MakeWindow();
    if (!window) {
        std::fprintf(stderr, "ui-demo: no window\n");
        return 1;
    }
    Carbon::StartPresenter();
    // Without a folder the demo stays up until its window is closed.
    if (argc < 2) {
        ShowDemoMenuBar();
        const EventTypeSpec close{kEventClassWindow, kEventWindowClose};
        InstallEventHandler(
            GetWindowEventTarget(window),
            [](EventHandlerCallRef, EventRef, void*) -> OSStatus {
                QuitApplicationEventLoop();
                return noErr;
            },
            1, &close, nullptr, nullptr);
        RunApplicationEventLoop();
        Carbon::StopPresenter();
        return 0;
    }
    // Give the window system a moment to map and expose the window.
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 1.0, 0, QuitSoon, nullptr, &timer);
    RunApplicationEventLoop();
    std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    std::string grab = (folder / "grab.png").string();
    std::string snapshot = (folder / "snapshot.png").string();
    if (!Carbon::GrabPresentedWindowPNG(window, grab.c_str()) ||
        !Carbon::WriteWindowPNG(window, snapshot.c_str())) {
        std::fprintf(stderr, "ui-demo: could not write the images\n");
        return 1;
    }
    std::printf("ui-demo: %s\nui-demo: %s\n", grab.c_str(), snapshot.c_str());
    int result = Compare(grab, snapshot);
    Carbon::StopPresenter();
    DisposeWindow(window);
    return result;
}
