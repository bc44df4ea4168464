// The drawing demo: a window of wrapped text in theme and program fonts, a
// flipped ATSUI box, shapes, a dashed line, a rounded rectangle and a
// shading; and a resizable dialog of the framework: a splitter between a
// scrolled list and a grid of panels, over a row of buttons. Both show
// through the presenter. Given a folder, it writes there what the screen
// shows (grab.png, dialog-grab.png) and what the compositor draws
// (snapshot.png, dialog.png), and exits non-zero when they differ at
// sampled pixels.
#include "Interface/ATSUIUtilities.h"
#include "Interface/CustomHIView.h"
#include "Interface/Graphics.h"
#include "Interface/GridLayout.h"
#include "Interface/LeftRightSplitter.h"
#include "Interface/PushButtonRowLayout.h"
#include "Interface/RootControl.h"
#include "Interface/ScrollView.h"
#include "Interface/TextFontStyle.h"
#include "Interface/VerticalLayout.h"
#include "Interface/Window.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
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
#include <memory>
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

// A labelled, coloured box: a list row, a panel or a button of the dialog.
class Swatch : public MacFramework::CustomHIView {
public:
    enum Kind { kRow, kPanel, kButton };

    Swatch(Control& parent, Kind kind, std::string label, float red, float green, float blue)
        : CustomHIView(parent, 0)
        , mKind(kind)
        , mLabel(std::move(label))
        , mRed(red)
        , mGreen(green)
        , mBlue(blue) {}

    void ComputeGeometry() override {
        using MacFramework::Geometry;
        switch (mKind) {
        case kRow:
            mGeometry = Geometry(80, 22);
            mGeometry.GrowIdealSizeTo(160, 22);
            mGeometry.mMaxWidth = Geometry::kMaxCoord;
            mGeometry.IncreaseFullMargins(4, 1, 4, 1);
            break;
        case kPanel:
            mGeometry = Geometry(70, 40);
            mGeometry.GrowIdealSizeTo(110, 70);
            mGeometry.mMaxWidth = Geometry::kMaxCoord;
            mGeometry.mMaxHeight = Geometry::kMaxCoord;
            mGeometry.IncreaseFullMargins(6, 6, 6, 6);
            break;
        case kButton:
            mGeometry = Geometry(80, 24);
            mGeometry.IncreaseFullMargins(6, 4, 6, 4);
            break;
        }
    }

    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                           MacFramework::RedrawRegion&) override {
        namespace G = Vantrell::Graphics;
        const float radius = mKind == kButton ? 11.0f : 4.0f;
        G::FillRoundRect(context, bounds, radius, G::QuartzColor(mRed, mGreen, mBlue, 1));
        G::StrokeInsideRoundRect(context, bounds, radius,
                                 G::QuartzColor(mRed * 0.5f, mGreen * 0.5f, mBlue * 0.5f, 1), 1);
        CFStringRef text =
            CFStringCreateWithCString(nullptr, mLabel.c_str(), kCFStringEncodingUTF8);
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
        TextFontStyle style(mKind == kRow ? kThemeSmallSystemFont : kThemeSystemFont,
                            kThemeTextColorBlack);
        const CGFloat inset = mKind == kPanel ? 8 : 4;
        style.DrawTextBox(text, CGRectInset(bounds, inset, 3), context, mKind == kRow ? 0 : 1);
        CFRelease(text);
    }

private:
    Kind mKind;
    std::string mLabel;
    float mRed, mGreen, mBlue;
};

// The resizable dialog: a column holding a splitter (a scrolled list of
// tasks on the left, a grid of panels on the right) over a row of buttons.
// Closing it ends the demo when it runs for a person.
class LayoutDialog : public MacFramework::Window {
public:
    explicit LayoutDialog(const Rect& content)
        : Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content) {
        using namespace MacFramework;
        Carbon::SetWindowTitle(GetWindowRef(), "Merrow layout demo");
        // Laid out as a dialog: the standard margins around the content.
        GetRootControl().SetStandardMargins(true);
        mColumn = std::make_unique<VerticalLayout>(GetRootControl(), 8);
        mSplitter = std::make_unique<LeftRightSplitter>(*mColumn, 0.45);
        mScroller = std::make_unique<ScrollView>(*mSplitter, kHIScrollViewOptionsVertScroll);
        mList = std::make_unique<VerticalLayout>(*mScroller, 0);
        for (int i = 1; i <= 30; ++i) {
            const float shade = i % 2 ? 0.97f : 0.90f;
            Add<Swatch>(*mList, Swatch::kRow, "Task " + std::to_string(i), shade, shade, 1.0f);
        }
        mGrid = std::make_unique<GridLayout>(*mSplitter, 3, 2);
        const char* names[] = {"Home", "Office", "Errands", "Calls", "Reading", "Garden"};
        for (short cell = 0; cell < 6; ++cell) {
            auto& panel = Add<Swatch>(*mGrid, Swatch::kPanel, names[cell], 0.75f + 0.04f * cell,
                                      0.9f - 0.05f * cell, 0.7f + 0.03f * cell);
            mGrid->PlaceSubControl(panel, static_cast<short>(cell / 2),
                                   static_cast<short>(cell % 2));
        }
        mButtons = std::make_unique<PushButtonRowLayout>(*mColumn);
        Add<Swatch>(*mButtons, Swatch::kButton, "Cancel", 0.92f, 0.92f, 0.92f);
        Add<Swatch>(*mButtons, Swatch::kButton, "OK", 0.55f, 0.7f, 1.0f);
    }

    void SetQuitOnClose(bool quit) { mQuitOnClose = quit; }

    // The middle of the divider between the panes, on the screen.
    CGPoint DividerOnScreen() const {
        CGRect area = CGRectMake(0, 0, 0, 0);
        mSplitter->GetActiveArea(area);
        CGPoint middle =
            CGPointMake(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2);
        HIViewConvertPoint(&middle, mSplitter->GetControlRef(), nullptr);
        Rect structure{};
        GetWindowBounds(kWindowStructureRgn, &structure);
        return CGPointMake(middle.x + structure.left, middle.y + structure.top);
    }

    void Close() override {
        if (mQuitOnClose) {
            QuitApplicationEventLoop();
        }
        mViews.clear();
        mButtons.reset();
        mGrid.reset();
        mList.reset();
        mScroller.reset();
        mSplitter.reset();
        mColumn.reset();
        Window::Close();
    }

protected:
    ~LayoutDialog() override = default;

private:
    template <typename T, typename... Args>
    T& Add(Args&&... args) {
        auto view = std::make_unique<T>(std::forward<Args>(args)...);
        T& made = *view;
        mViews.push_back(std::move(view));
        return made;
    }

    bool mQuitOnClose = false;
    std::unique_ptr<MacFramework::VerticalLayout> mColumn;
    std::unique_ptr<MacFramework::LeftRightSplitter> mSplitter;
    std::unique_ptr<MacFramework::ScrollView> mScroller;
    std::unique_ptr<MacFramework::VerticalLayout> mList;
    std::unique_ptr<MacFramework::GridLayout> mGrid;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::vector<std::unique_ptr<MacFramework::Control>> mViews;
};

// A raw mouse event on the main queue, as the presenter posts a person's.
void PostMouse(UInt32 kind, CGPoint global) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassMouse, kind, 0, kEventAttributeUserEvent, &event);
    SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof global, &global);
    const UInt32 modifiers = 0;
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// A press, a drag in steps by (dx, dy) and the release.
void PostDrag(CGPoint from, CGFloat dx, CGFloat dy) {
    PostMouse(kEventMouseDown, from);
    for (int step = 1; step <= 4; ++step) {
        PostMouse(kEventMouseDragged, CGPointMake(from.x + dx * step / 4, from.y + dy * step / 4));
    }
    PostMouse(kEventMouseUp, CGPointMake(from.x + dx, from.y + dy));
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
    auto* dialog = new LayoutDialog(Rect{110, 720, 530, 1240});
    dialog->InitialDisplay(0, false);
    Carbon::StartPresenter();
    // Without a folder the demo stays up until a window is closed.
    if (argc < 2) {
        dialog->SetQuitOnClose(true);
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
        ClearMenuBar();
        return 0;
    }
    ShowDemoMenuBar();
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
    std::string dialogGrab = (folder / "dialog-grab.png").string();
    std::string dialogSnapshot = (folder / "dialog.png").string();
    WindowRef dialogWindow = dialog->GetWindowRef();
    if (!Carbon::GrabPresentedWindowPNG(dialogWindow, dialogGrab.c_str()) ||
        !Carbon::WriteWindowPNG(dialogWindow, dialogSnapshot.c_str())) {
        std::fprintf(stderr, "ui-demo: could not write the dialog's images\n");
        return 1;
    }
    std::printf("ui-demo: %s\nui-demo: %s\n", dialogGrab.c_str(), dialogSnapshot.c_str());
    result |= Compare(dialogGrab, dialogSnapshot);

    // Driven as a person would: the grow box dragged out, then the divider
    // dragged to the left; the dialog lays itself out again at each step.
    Rect grow{};
    GetWindowBounds(dialogWindow, kWindowGrowRgn, &grow);
    PostDrag(CGPointMake((grow.left + grow.right) / 2.0, (grow.top + grow.bottom) / 2.0), 0, 100);
    InstallEventLoopTimer(GetMainEventLoop(), 0.5, 0, QuitSoon, nullptr, &timer);
    RunApplicationEventLoop();
    PostDrag(dialog->DividerOnScreen(), -80, 0);
    InstallEventLoopTimer(GetMainEventLoop(), 1.0, 0, QuitSoon, nullptr, &timer);
    RunApplicationEventLoop();
    std::string drivenGrab = (folder / "dialog-driven-grab.png").string();
    std::string drivenSnapshot = (folder / "dialog-driven.png").string();
    if (!Carbon::GrabPresentedWindowPNG(dialogWindow, drivenGrab.c_str()) ||
        !Carbon::WriteWindowPNG(dialogWindow, drivenSnapshot.c_str())) {
        std::fprintf(stderr, "ui-demo: could not write the driven dialog's images\n");
        return 1;
    }
    std::printf("ui-demo: %s\nui-demo: %s\n", drivenGrab.c_str(), drivenSnapshot.c_str());
    result |= Compare(drivenGrab, drivenSnapshot);
    Carbon::StopPresenter();
    ClearMenuBar();
    dialog->Close();
    DisposeWindow(window);
    return result;
}
