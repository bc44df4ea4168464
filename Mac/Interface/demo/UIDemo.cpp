// The drawing demo: a window of wrapped text in theme and program fonts, a
// flipped ATSUI box, shapes, a dashed line, a rounded rectangle and a
// shading; and a resizable dialog of the framework: a splitter between a
// scrolled list and a grid of panels, over a row of buttons. Both show
// through the presenter, under a menu bar whose Demo menu highlights the
// list's rows (Control-H) and quits (Control-Q). Given a folder, it writes
// there what the screen shows (grab.png, dialog-grab.png) and what the
// compositor draws (snapshot.png, dialog.png), and exits non-zero when they
// differ at sampled pixels. Given --commands, it stays up as for a person
// and also answers commands on its standard input (see RunCommand), which
// lets a test drive it with real input and look at its state.
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/LeftRightSplitter.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/ATSUIUtilities.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"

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
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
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

    void SetColour(float red, float green, float blue) {
        mRed = red;
        mGreen = green;
        mBlue = blue;
        Invalidate();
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
            mRows.push_back(
                &Add<Swatch>(*mList, Swatch::kRow, "Task " + std::to_string(i), 0.0f, 0.0f, 0.0f));
        }
        SetHighlighted(false);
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
    // Set when the dialog closes (it is gone then).
    void SetClosedFlag(bool* closed) { mClosed = closed; }

    // The list's rows in pale blue stripes, or all in yellow.
    void SetHighlighted(bool highlighted) {
        mHighlighted = highlighted;
        for (std::size_t i = 0; i < mRows.size(); ++i) {
            const float shade = i % 2 ? 0.90f : 0.97f;
            if (highlighted) {
                mRows[i]->SetColour(1.0f, 0.9f, 0.2f);
            } else {
                mRows[i]->SetColour(shade, shade, 1.0f);
            }
        }
    }
    bool IsHighlighted() const { return mHighlighted; }

    // The scroll view's content: its size on the screen, its whole height
    // and its scroll position.
    HIViewRef GetListContent() const { return mScroller->GetContent()->GetControlRef(); }
    HIViewRef GetScroller() const { return mScroller->GetControlRef(); }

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
        if (mClosed) {
            *mClosed = true;
        }
        if (mQuitOnClose) {
            QuitApplicationEventLoop();
        }
        mRows.clear();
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
    bool* mClosed = nullptr;
    bool mHighlighted = false;
    std::vector<Swatch*> mRows;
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

constexpr OSType kDemoEventClass = 'Demo';
constexpr UInt32 kDemoCommandArrived = 1;
constexpr UInt32 kDemoMarker = 2;
constexpr UInt32 kHighlightRowsCommand = 'High';

WindowRef gDrawing = nullptr;
LayoutDialog* gDialog = nullptr;
bool gDialogClosed = false;

void PostDemoEvent(UInt32 kind) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kDemoEventClass, kind, 0, kEventAttributeNone, &event);
    EventTargetRef target = GetApplicationEventTarget();
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// Runs the loop until what was posted before has been handled and the screen
// shows the windows' latest composite, or the seconds have passed: a grab
// made then sees what the compositor drew, however slowly the machine runs.
bool gMarkerSeen = false;
double gSettleDeadline = 0;
bool gSettled = false;

void PollSettled(EventLoopTimerRef, void*) {
    gSettled = gMarkerSeen && Carbon::PresenterShowsLatest();
    if (gSettled || GetCurrentEventTime() > gSettleDeadline) {
        QuitApplicationEventLoop();
    }
}

bool Settle(double seconds) {
    gMarkerSeen = false;
    gSettled = false;
    gSettleDeadline = GetCurrentEventTime() + seconds;
    PostDemoEvent(kDemoMarker);
    EventLoopTimerRef poll = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.02, 0.02, PollSettled, nullptr, &poll);
    RunApplicationEventLoop();
    RemoveEventLoopTimer(poll);
    return gSettled;
}

// The commands a test sends on standard input, one a line, read on their own
// thread and handled on the main one. Each answer ends with a line "ok" or
// "error <why>".
std::mutex gCommandsMutex;
std::deque<std::string> gCommands;
// A "settle" waits for the screen; its "ok" comes from the poll.
bool gSettlePending = false;

void ReadCommands() {
    std::string line;
    while (std::getline(std::cin, line)) {
        {
            std::lock_guard lock(gCommandsMutex);
            gCommands.push_back(line);
        }
        PostDemoEvent(kDemoCommandArrived);
    }
}

void Answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

WindowRef WindowNamed(const std::string& name) {
    if (name == "drawing") {
        return gDrawing;
    }
    if (name == "layout") {
        return gDialog ? gDialog->GetWindowRef() : nullptr;
    }
    return nullptr;
}

std::string RectText(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
           " " + std::to_string(r.bottom);
}

// The state, a line each:
//   window <name> <left> <top> <right> <bottom> front=<0|1> collapsed=<0|1>
//          minimised=<0|1>
//     (structure bounds on the screen; front: the active, frontmost window;
//     minimised: as the windowing system last said)
//   collapse-box <name> <left> <top> <right> <bottom>
//   grow-box <name> <left> <top> <right> <bottom>
//   title <left> <top> <right> <bottom> <menu title>   (each menu bar title)
//   list <left> <top> <right> <bottom> origin=<y> end=<y>
//     (the scroll view's content on the screen; end: the last origin)
//   divider <x> <y>   (the middle of the splitter's divider on the screen)
//   highlighted=<0|1>
void PrintState() {
    for (const char* name : {"drawing", "layout"}) {
        WindowRef window = WindowNamed(name);
        Rect structure{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        Answer(std::string("window ") + name + " " + RectText(structure) +
               " front=" + (FrontNonFloatingWindow() == window ? "1" : "0") +
               " collapsed=" + (IsWindowCollapsed(window) ? "1" : "0") +
               " minimised=" + (Carbon::WindowShownMinimised(window) ? "1" : "0"));
        Rect box{};
        GetWindowBounds(window, kWindowCollapseBoxRgn, &box);
        Answer(std::string("collapse-box ") + name + " " + RectText(box));
        GetWindowBounds(window, kWindowGrowRgn, &box);
        Answer(std::string("grow-box ") + name + " " + RectText(box));
    }
    std::vector<MenuRef> menus = GetMenuBarMenus();
    std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
    for (std::size_t i = 0; i < titles.size() && i < menus.size(); ++i) {
        const CGRect& t = titles[i];
        Rect r{static_cast<short>(t.origin.y), static_cast<short>(t.origin.x),
               static_cast<short>(CGRectGetMaxY(t)), static_cast<short>(CGRectGetMaxX(t))};
        Answer("title " + RectText(r) + " " + Carbon::GetMenuTitle(menus[i]));
    }
    HIViewRef content = gDialog->GetListContent();
    HIRect frame{};
    HIViewGetFrame(gDialog->GetScroller(), &frame);
    HIViewConvertRect(&frame, HIViewGetSuperview(gDialog->GetScroller()), nullptr);
    Rect structure{};
    GetWindowBounds(gDialog->GetWindowRef(), kWindowStructureRgn, &structure);
    Rect onScreen{static_cast<short>(structure.top + frame.origin.y),
                  static_cast<short>(structure.left + frame.origin.x),
                  static_cast<short>(structure.top + CGRectGetMaxY(frame)),
                  static_cast<short>(structure.left + CGRectGetMaxX(frame))};
    HIRect bounds{};
    HIViewGetBounds(content, &bounds);
    HISize image = bounds.size;
    EventRef ask = nullptr;
    CreateEvent(nullptr, kEventClassScrollable, kEventScrollableGetInfo, 0, kEventAttributeNone,
                &ask);
    if (SendEventToEventTarget(ask, GetControlEventTarget(content)) == noErr) {
        GetEventParameter(ask, kEventParamImageSize, typeHISize, nullptr, sizeof image, nullptr,
                          &image);
    }
    ReleaseEvent(ask);
    const long end = std::lround(std::max<CGFloat>(0, image.height - bounds.size.height));
    Answer("list " + RectText(onScreen) + " origin=" +
           std::to_string(std::lround(bounds.origin.y)) + " end=" + std::to_string(end));
    CGPoint divider = gDialog->DividerOnScreen();
    Answer("divider " + std::to_string(std::lround(divider.x)) + " " +
           std::to_string(std::lround(divider.y)));
    Answer(std::string("highlighted=") + (gDialog->IsHighlighted() ? "1" : "0"));
}

// One command:
//   state                     the state, as PrintState writes it
//   settle                    answers once the screen shows the latest
//                             composite of every window (or "error" after
//                             twenty seconds)
//   snapshot <window> <path>  writes the compositor's picture of the window
//   grab <window> <path>      writes what the screen shows of the window
//   quit                      ends the demo
void RunCommand(const std::string& line) {
    std::istringstream words(line);
    std::string verb, name, path;
    words >> verb >> name >> path;
    if (verb == "state") {
        PrintState();
        Answer("ok");
    } else if (verb == "settle") {
        gSettlePending = true;
        gMarkerSeen = false;
        gSettleDeadline = GetCurrentEventTime() + 20;
        PostDemoEvent(kDemoMarker);
    } else if (verb == "snapshot" || verb == "grab") {
        WindowRef window = WindowNamed(name);
        bool written = window && !path.empty() &&
                       (verb == "snapshot" ? Carbon::WriteWindowPNG(window, path.c_str())
                                           : Carbon::GrabPresentedWindowPNG(window, path.c_str()));
        Answer(written ? "ok" : "error cannot write " + path);
    } else if (verb == "quit") {
        Answer("ok");
        QuitApplicationEventLoop();
    } else {
        Answer("error unknown command " + verb);
    }
}

OSStatus HandleDemoEvent(EventHandlerCallRef, EventRef event, void*) {
    if (GetEventKind(event) == kDemoMarker) {
        gMarkerSeen = true;
        return noErr;
    }
    std::string line;
    {
        std::lock_guard lock(gCommandsMutex);
        if (gCommands.empty()) {
            return noErr;
        }
        line = gCommands.front();
        gCommands.pop_front();
    }
    RunCommand(line);
    return noErr;
}

void PollPendingSettle(EventLoopTimerRef, void*) {
    if (!gSettlePending) {
        return;
    }
    if (gMarkerSeen && Carbon::PresenterShowsLatest()) {
        gSettlePending = false;
        Answer("ok");
    } else if (GetCurrentEventTime() > gSettleDeadline) {
        gSettlePending = false;
        Answer("error the screen did not settle");
    }
}

void InstallDemoEventHandler() {
    const EventTypeSpec kinds[] = {{kDemoEventClass, kDemoCommandArrived},
                                   {kDemoEventClass, kDemoMarker}};
    InstallEventHandler(GetApplicationEventTarget(), HandleDemoEvent, 2, kinds, nullptr, nullptr);
}

OSStatus HandleMenuCommand(EventHandlerCallRef, EventRef event, void*) {
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                      nullptr, &command);
    if (command.commandID == kHighlightRowsCommand && gDialog) {
        gDialog->SetHighlighted(!gDialog->IsHighlighted());
        return noErr;
    }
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
    MenuItemIndex item = 0;
    Carbon::AppendMenuItemText(menu, "Highlight Rows", 0, kHighlightRowsCommand, &item);
    SetMenuItemCommandKey(menu, item, false, 'H');
    Carbon::AppendMenuItemText(menu, "Quit", 0, kHICommandQuit, &item);
    SetMenuItemCommandKey(menu, item, false, 'Q');
    InsertMenu(menu, 0);
    ReleaseMenu(menu);
    const EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetApplicationEventTarget(), HandleMenuCommand, 1, &process, nullptr,
                        nullptr);
    Carbon::ShowMenuBar(true);
}

// Writes the window's screen grab and compositor snapshot into the folder
// and compares them; non-zero when they differ or cannot be written.
int GrabAndCompare(WindowRef window, const std::filesystem::path& folder, const char* grabName,
                   const char* snapshotName) {
    std::string grab = (folder / grabName).string();
    std::string snapshot = (folder / snapshotName).string();
    if (!Carbon::GrabPresentedWindowPNG(window, grab.c_str()) ||
        !Carbon::WriteWindowPNG(window, snapshot.c_str())) {
        std::fprintf(stderr, "ui-demo: could not write %s or %s\n", grab.c_str(), snapshot.c_str());
        return 1;
    }
    std::printf("ui-demo: %s\nui-demo: %s\n", grab.c_str(), snapshot.c_str());
    return Compare(grab, snapshot);
}

int RunForPerson(bool commands) {
    gDialog->SetQuitOnClose(true);
    ShowDemoMenuBar();
    const EventTypeSpec close{kEventClassWindow, kEventWindowClose};
    InstallEventHandler(
        GetWindowEventTarget(gDrawing),
        [](EventHandlerCallRef, EventRef, void*) -> OSStatus {
            QuitApplicationEventLoop();
            return noErr;
        },
        1, &close, nullptr, nullptr);
    EventLoopTimerRef poll = nullptr;
    if (commands) {
        InstallDemoEventHandler();
        InstallEventLoopTimer(GetMainEventLoop(), 0.02, 0.02, PollPendingSettle, nullptr, &poll);
        // The reader blocks on standard input until the process ends.
        std::thread(ReadCommands).detach();
    }
    RunApplicationEventLoop();
    if (poll) {
        RemoveEventLoopTimer(poll);
    }
    Carbon::StopPresenter();
    ClearMenuBar();
    if (!gDialogClosed) {
        gDialog->Close();
    }
    gDialog = nullptr;
    DisposeWindow(gDrawing);
    return 0;
}

int RunSelfCheck(const std::filesystem::path& folder) {
    ShowDemoMenuBar();
    InstallDemoEventHandler();
    std::filesystem::create_directories(folder);
    if (!Settle(20)) {
        std::fprintf(stderr, "ui-demo: the windows were not painted in time\n");
        return 1;
    }
    int result = GrabAndCompare(gDrawing, folder, "grab.png", "snapshot.png");
    WindowRef dialogWindow = gDialog->GetWindowRef();
    result |= GrabAndCompare(dialogWindow, folder, "dialog-grab.png", "dialog.png");

    // Driven as a person would: the grow box dragged out, then the divider
    // dragged to the left; the dialog lays itself out again at each step.
    Rect grow{};
    GetWindowBounds(dialogWindow, kWindowGrowRgn, &grow);
    PostDrag(CGPointMake((grow.left + grow.right) / 2.0, (grow.top + grow.bottom) / 2.0), 0, 100);
    Settle(20);
    PostDrag(gDialog->DividerOnScreen(), -80, 0);
    if (!Settle(20)) {
        std::fprintf(stderr, "ui-demo: the driven dialog was not painted in time\n");
        return 1;
    }
    result |= GrabAndCompare(dialogWindow, folder, "dialog-driven-grab.png", "dialog-driven.png");
    Carbon::StopPresenter();
    ClearMenuBar();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    Carbon::EnsureGuiApplication();
    gDrawing = MakeWindow();
    if (!gDrawing) {
        std::fprintf(stderr, "ui-demo: no window\n");
        return 1;
    }
    gDialog = new LayoutDialog(Rect{110, 720, 530, 1240});
    gDialog->SetClosedFlag(&gDialogClosed);
    gDialog->InitialDisplay(0, false);
    Carbon::StartPresenter();
    // Without a folder the demo stays up until a window is closed.
    const bool commands = argc >= 2 && std::strcmp(argv[1], "--commands") == 0;
    if (argc < 2 || commands) {
        return RunForPerson(commands);
    }
    int result = RunSelfCheck(argv[1]);
    gDialog->Close();
    DisposeWindow(gDrawing);
    return result;
}
