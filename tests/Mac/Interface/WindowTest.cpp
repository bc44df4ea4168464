// The framework window over the window server: size replies, re-layout on
// resizing, focus commits, the close protocol, sheets and what scripts see
// and change of a window.
#include "Interface/Windows/Window.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/Slider.h"
#include "Interface/Layouts/LeftRightSplitter.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Windows/SheetWindow.h"
#include "Interface/Windows/Toolbar.h"
#include "Interface/Windows/WindowMonitor.h"
#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/TestPictures.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/HIToolbar.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/ThemeCursors.h>

#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace MacFramework;
using AppleEventWrappers::Desc;
using AppleEventWrappers::DescList;
using AppleEventWrappers::ObjectReference;
using AppleEventWrappers::Stream;

namespace {

// A window that records what it hears and says when it dies.
class TestWindow : public Window {
public:
    // A QuickDraw Rect lists top, left, bottom, right, so the default content is 300 wide and 200
    // high. Expected sizes in the tests below, such as 300 - 16, start from these numbers.
    explicit TestWindow(Rect content = Rect{100, 100, 300, 400},
                        WindowAttributes attributes = kWindowStandardDocumentAttributes)
        : Window(kDocumentWindowClass, attributes, &content) {}

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        // The command is noted before the base class acts on it, because handling a command such
        // as 'clos' can close the window.
        mCommands.push_back(command.commandID);
        return Window::ProcessCommand(command, modifiers);
    }
    void HandleCloseRequest(OSType saving, CFURLRef saveIn) override {
        // Recorded ahead of the base call for the same reason: the base closes the window, and
        // without another reference to it this object would be gone when the call returns.
        mCloseRequests.push_back(saving);
        Window::HandleCloseRequest(saving, saveIn);
    }
    void GetWindowMinimumSize(Point& size) override {
        // The event's own kind serves as the log entry, so size questions and bounds changes share
        // one list and a test can check their order.
        mLog.push_back(kEventWindowGetMinimumSize);
        Window::GetWindowMinimumSize(size);
    }
    void GetWindowMaximumSize(Point& size) override {
        mLog.push_back(kEventWindowGetMaximumSize);
        Window::GetWindowMaximumSize(size);
    }
    void BoundsChanged(UInt32 attributes, const Rect& previous, const Rect& current) override {
        mLog.push_back(kEventWindowBoundsChanged);
        Window::BoundsChanged(attributes, previous, current);
    }

    std::vector<UInt32> mCommands;
    std::vector<OSType> mCloseRequests;
    std::vector<UInt32> mLog;
    // Points at a flag outside the window, since a member could not be read after the destructor
    // has run. Null means that nobody asked.
    bool* mDestroyed = nullptr;

protected:
    // Protected, so a test can neither put a window on the stack nor delete it. It ends when its
    // last reference is given up, which is why Made calls Close.
    ~TestWindow() override {
        if (mDestroyed) {
            *mDestroyed = true;
        }
    }
};

class ClosingRecorder : public WindowMonitor {
public:
    explicit ClosingRecorder(FocusedChannel<WindowMonitor>& channel)
        : WindowMonitor(channel) {}
    void ClosingWindow(Window* window) override { mClosed.push_back(window); }
    std::vector<Window*> mClosed;
};

// The creator's reference, given up at the end of the test.
template <typename T>
class Made {
public:
    template <typename... Args>
    explicit Made(Args&&... args)
        : mWindow(new T(std::forward<Args>(args)...)) {}
    // Views declared after a Made in the same test are destroyed before this runs, so they leave a
    // window that still exists.
    ~Made() { mWindow->Close(); }
    // A copy would hold the same pointer and call Close on it again from its own destructor,
    // perhaps after the window has gone.
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    T* operator->() const { return mWindow; }
    T& operator*() const { return *mWindow; }
    T* get() const { return mWindow; }

private:
    T* mWindow;
};

// A request of minimum 100 x 50, ideal 200 x 80, maximum unlimited x 300,
// with full margins of 8 across and 4 down.
Geometry ChildRequest() {
    Geometry g(100, 50);
    g.GrowIdealSizeTo(200, 80);
    g.mMaxWidth = Geometry::kMaxCoord;
    g.mMaxHeight = 300;
    // Margins come on top of the sizes set above. A window around this child therefore asks for
    // 100 + 16 = 116 by 50 + 8 = 58 at least, 216 by 88 ideally, and at most 308 high.
    g.IncreaseFullMargins(8, 4, 8, 4);
    return g;
}

// Sends the size question as a Carbon event to the window's event target, so the answer takes the
// same route as one the window server asks for. The type and byte count of the reply are optional
// and are filled only for callers that pass pointers.
Point AskSize(Window& window, UInt32 kind, DescType* type = nullptr, ByteCount* bytes = nullptr) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kind, 0, 0, &event);
    EXPECT_EQ(SendEventToEventTarget(event, window.GetEventTarget()), noErr);
    Point size{0, 0};
    // The wild card accepts any reply type and reports the real one, so a test can check that it
    // is a QuickDraw point and not something converted on the way out.
    EXPECT_EQ(GetEventParameter(event, kEventParamDimensions, typeWildCard, type, sizeof size,
                                bytes, &size),
              noErr);
    ReleaseEvent(event);
    return size;
}

Rect Bounds(const Window& window, WindowRegionCode region) {
    Rect r{};
    window.GetWindowBounds(region, &r);
    return r;
}

// The frame is in the coordinates of the view's parent, unlike Bounds, which gives a window region
// in global coordinates.
HIRect Frame(const Control& control) {
    HIRect frame;
    HIViewGetFrame(control.GetControlRef(), &frame);
    return frame;
}

// Reads 'pbnd' the way a script's answer is built: the window writes into a stream, the stream
// becomes a descriptor, and the descriptor is opened as a list. Indices here start at 0. The
// values come out in the order top, left, bottom, right.
std::vector<std::int16_t> ReadBounds(Window& window) {
    Stream stream;
    window.GetProperty('pbnd', stream, typeWildCard);
    const Desc value(stream);
    const DescList list(&value);
    std::vector<std::int16_t> values;
    for (std::int32_t i = 0; i < list.size(); ++i) {
        std::int16_t value = 0;
        list.Get(i, value);
        values.push_back(value);
    }
    return values;
}

// The counterpart of ReadBounds. The number of values is left to the caller, so a test can also
// build a list that is too short to be a rectangle.
Desc BoundsList(std::vector<std::int16_t> values) {
    DescList list;
    for (std::int16_t v : values) {
        const Desc item(typeSInt16, &v, sizeof v);
        list.push_back(&item);
    }
    return list;
}

Desc BoolDesc(bool value) {
    // The descriptor is built from raw bytes, so the value is first put into a Carbon Boolean, the
    // one-byte type that typeBoolean describes.
    const Boolean byte = value;
    return Desc(typeBoolean, &byte, sizeof byte);
}

// A view that paints its bounds in one colour, framed.
class Tile : public CustomHIView {
public:
    Tile(Control& parent, CGFloat shade)
        : CustomHIView(parent, 0)
        , mShade(shade) {}
    // A tile is at least 20 high and may grow in width without limit, so in a column it follows
    // the width of the pane, and moving a divider really changes what is painted.
    void ComputeGeometry() override {
        mGeometry = Geometry(30, 20);
        mGeometry.GrowIdealSizeTo(80, 20);
        mGeometry.mMaxWidth = Geometry::kMaxCoord;
        mGeometry.IncreaseFullMargins(3, 1, 3, 1);
    }
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                           RedrawRegion&) override {
        // Red and blue run against each other with the shade: 0.2 gives mostly blue and 0.8 mostly
        // red. Neighbouring tiles therefore differ clearly, and a strip left unpainted after a
        // move shows up in the comparison.
        CGContextSetRGBFillColor(context, mShade, 0.5, 1 - mShade, 1);
        CGContextFillRect(context, bounds);
        CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
        // Moving the path in by half a unit centres the one-unit line on the outermost pixels, so
        // the whole frame stays inside the bounds.
        CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
    }

private:
    CGFloat mShade;
};

// The window's pixels in a bitmap of the screen's size.
class Picture {
public:
    Picture()
        : mPixels(std::size_t{1280} * 800 * 4) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        // The context draws straight into mPixels, so the vector must keep its size and its
        // storage for as long as the context lives.
        mContext = CGBitmapContextCreate(mPixels.data(), 1280, 800, 8, 1280 * 4, rgb,
                                         kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
    }
    ~Picture() { CGContextRelease(mContext); }
    // A copied context pointer would still draw into the first picture's pixels and would be
    // released twice.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    CGContextRef Context() const { return mContext; }
    // Pixels that differ within the window's structure.
    int Differences(const Picture& other, const Rect& structure) const {
        int count = 0;
        const int width = structure.right - structure.left;
        const int height = structure.bottom - structure.top;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Rows are 1280 pixels long whatever the window's width, so x = 3, y = 2 lies at
                // byte (2 * 1280 + 3) * 4 = 10252. The window's corner is taken to be at the
                // bitmap's origin. There is no range check, so the structure must fit within 1280
                // by 800.
                const std::size_t at = (std::size_t(y) * 1280 + std::size_t(x)) * 4;
                // All four bytes are compared, alpha included, and a pixel counts once however
                // many of them differ.
                if (!std::equal(&mPixels[at], &mPixels[at] + 4, &other.mPixels[at])) {
                    ++count;
                }
            }
        }
        return count;
    }

private:
    std::vector<unsigned char> mPixels;
    CGContextRef mContext = nullptr;
};

} // namespace

TEST(WindowTest, SizeRepliesAreQuickDrawPointsFromTheRootsRequest) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    DescType type = 0;
    ByteCount bytes = 0;
    const Point ideal = AskSize(*window, kEventWindowGetIdealSize, &type, &bytes);
    EXPECT_EQ(type, typeQDPoint);
    // A Point is two 16-bit values, hence four bytes.
    EXPECT_EQ(bytes, 4U);
    // 200 plus margins of 8 on both sides is 216, and below 80 plus 4 above and below is 88.
    EXPECT_EQ(ideal.h, 216);
    EXPECT_EQ(ideal.v, 88);
    const Point minimum = AskSize(*window, kEventWindowGetMinimumSize, &type, &bytes);
    EXPECT_EQ(type, typeQDPoint);
    EXPECT_EQ(minimum.h, 116);
    EXPECT_EQ(minimum.v, 58);
    const Point maximum = AskSize(*window, kEventWindowGetMaximumSize, &type, &bytes);
    EXPECT_EQ(type, typeQDPoint);
    // The child has no maximum width, and the reply cannot carry its huge coordinate in 16 bits,
    // so it is held to 16384. The height limit is real: 300 + 8 = 308.
    EXPECT_EQ(maximum.h, 16384); // unlimited
    EXPECT_EQ(maximum.v, 308);
}

TEST(WindowTest, SetSizeHoldsEveryValueToTheQuickDrawRange) {
    // Converting a float that is out of range or not a number to an integer is undefined in C++,
    // so SetSize has to settle these values before it converts them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float value;
        short expected;
    } rows[] = {
        {"truncated toward zero", 99.9f, 99},
        {"capped", 16384.5f, 16384},
        {"unlimited", Geometry::kMaxCoord, 16384},
        {"infinite", infinity, 16384},
        {"not a number", nan, 0},
        {"negative", -3.5f, 0},
        {"hugely negative", -1e30f, 0},
    };
    for (const auto& row : rows) {
        // Starting at -1, which no row expects, makes a coordinate that SetSize failed to write
        // visible.
        Point point{-1, -1};
        Window::SetSize(point, row.value, 10.5f);
        EXPECT_EQ(point.h, row.expected) << row.name;
        EXPECT_EQ(point.v, 10) << row.name;
        // The same value now goes in as the height, so both coordinates are held to the range,
        // while the 10.5 beside it is cut to 10 each time.
        Window::SetSize(point, 10.5f, row.value);
        EXPECT_EQ(point.v, row.expected) << row.name;
    }
}

// A window of any class.
class ClassWindow : public Window {
public:
    // No attributes are given, so rows differ only in the window class and in whether the margins
    // were asked for.
    explicit ClassWindow(WindowClass windowClass, Rect content = Rect{100, 100, 300, 400})
        : Window(windowClass, kWindowNoAttributes, &content) {}
};

TEST(WindowTest, DialogsKeepTheStandardMarginsAndDocumentWindowsReachTheirEdges) {
    struct Row {
        const char* name;
        WindowClass windowClass;
        bool askedFor; // margins asked for by the window
        float left, top;
    };
    const Row rows[] = {
        {"document window: the child's own margins", kDocumentWindowClass, false, 8, 4},
        {"document window laid out as a dialog", kDocumentWindowClass, true, 20, 14},
        {"movable modal dialog", kMovableModalWindowClass, false, 20, 14},
        {"sheet", kSheetWindowClass, false, 20, 14},
        {"alert", kMovableAlertWindowClass, false, 20, 14},
    };
    for (const Row& row : rows) {
        CarbonDriver driver;
        Made<ClassWindow> window(row.windowClass);
        BlankControl child(window->GetRootControl(), ChildRequest());
        if (row.askedFor) {
            window->GetRootControl().SetStandardMargins(true);
        }
        const Point ideal = AskSize(*window, kEventWindowGetIdealSize);
        EXPECT_EQ(ideal.h, 200 + 2 * row.left) << row.name;
        // The standard margins are not even: 14 above and 20 below, giving 80 + 14 + 20 = 114. The
        // row with a top of 4 is the child's own case, with 4 on both sides: 80 + 4 + 4 = 88.
        EXPECT_EQ(ideal.v, 80 + row.top + (row.top == 4 ? 4 : 20)) << row.name;
        // With no placement given the window keeps its content width of 300, so under the standard
        // margins the child runs from 20 to 280.
        window->InitialDisplay(0, false);
        EXPECT_EQ(Frame(child).origin.x, row.left) << row.name;
        EXPECT_EQ(Frame(child).origin.y, row.top) << row.name;
        EXPECT_EQ(CGRectGetMaxX(Frame(child)), 300 - row.left) << row.name;
    }
}

TEST(WindowTest, ResizingRepositionsTheChildOnlyOnTheAxesThatChanged) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    window->InitialDisplay(0, false);
    EXPECT_EQ(Frame(child).origin.x, 8);
    EXPECT_EQ(Frame(child).size.width, 300 - 16);
    EXPECT_EQ(Frame(child).size.height, 200 - 8);
    // Moved aside by hand: a height-only resize leaves it there.
    HIRect moved = Frame(child);
    // The position set by hand acts as a marker: a layout pass over the horizontal axis would put
    // it back to 8.
    moved.origin.x = 30;
    HIViewSetFrame(child.GetControlRef(), &moved);
    Rect content = Bounds(*window, kWindowContentRgn);
    content.bottom = static_cast<short>(content.bottom + 50);
    // Only the height differs, 200 to 250, so the child becomes 250 - 8 = 242 high and the marker
    // at 30 survives.
    window->SetWindowBounds(kWindowContentRgn, &content);
    EXPECT_EQ(Frame(child).origin.x, 30);
    EXPECT_EQ(Frame(child).size.height, 250 - 8);
    content.right = static_cast<short>(content.right + 20);
    // Now the width changes, 300 to 320, so the horizontal axis is laid out again: the child
    // returns to 8 and is 304 wide.
    window->SetWindowBounds(kWindowContentRgn, &content);
    EXPECT_EQ(Frame(child).origin.x, 8);
    EXPECT_EQ(Frame(child).size.width, 320 - 16);
}

TEST(WindowTest, LiveResizeAsksTheLimitsThenRelaysOutPerMove) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    window->InitialDisplay(0, false);
    // Showing the window may already have logged events. Clearing the log makes its first entries
    // those of the drag.
    window->mLog.clear();
    Rect grow{};
    GetWindowBounds(window->GetWindowRef(), kWindowGrowRgn, &grow);
    const CGPoint grip =
        CGPointMake((grow.left + grow.right) / 2.0, (grow.top + grow.bottom) / 2.0);
    // Wider and far taller than the maximum height of 308.
    driver.DragAt(
        {grip, CGPointMake(grip.x + 20, grip.y + 100), CGPointMake(grip.x + 40, grip.y + 400)});
    // At least both questions about limits and one bounds change are required, which also keeps
    // the fixed indices below within the log.
    ASSERT_GE(window->mLog.size(), 3U);
    EXPECT_EQ(window->mLog[0], kEventWindowGetMinimumSize);
    EXPECT_EQ(window->mLog[1], kEventWindowGetMaximumSize);
    // The limits are asked once, at the start of the drag. Everything after that must be a bounds
    // change.
    for (std::size_t i = 2; i < window->mLog.size(); ++i) {
        EXPECT_EQ(window->mLog[i], kEventWindowBoundsChanged);
    }
    const Rect content = Bounds(*window, kWindowContentRgn);
    // The last point lies 40 across and 400 down from the grip. The width follows, 300 + 40 = 340,
    // while the height would be 200 + 400 = 600 and stops at 308.
    EXPECT_EQ(content.right - content.left, 340);
    EXPECT_EQ(content.bottom - content.top, 308);
    EXPECT_EQ(Frame(child).size.width, 340 - 16);
    EXPECT_EQ(Frame(child).size.height, 300);
}

TEST(WindowTest, InitialDisplaySizesToTheIdealAndShowsTheWindowSelected) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    // Given a placement, InitialDisplay takes the ideal size. The tests that pass 0 keep the size
    // the window was made with.
    window->InitialDisplay(kWindowCenterOnMainScreen, true);
    const Rect content = Bounds(*window, kWindowContentRgn);
    EXPECT_EQ(content.right - content.left, 216);
    EXPECT_EQ(content.bottom - content.top, 88);
    EXPECT_TRUE(IsWindowVisible(window->GetWindowRef()));
    EXPECT_TRUE(IsWindowActive(window->GetWindowRef()));
    const Rect structure = Bounds(*window, kWindowStructureRgn);
    // The two edges add up to twice the centre, so 1280 means a centre at 640 on a screen 1280
    // wide.
    EXPECT_EQ(structure.left + structure.right, 1280); // centred across
    EXPECT_EQ(Frame(child).size.width, 200);
}

// Fields that commit by sending their own command.
TEST(WindowTest, TabCommitsTheFieldThatLosesAndTheOneThatGainsTheFocus) {
    CarbonDriver driver;
    Made<TestWindow> window;
    VerticalLayout column(window->GetRootControl(), 4);
    CustomHIView first(column, 1 << 2);
    CustomHIView second(column, 1 << 2);
    first.SetCommitCommand('cmt1');
    second.SetCommitCommand('cmt2');
    window->InitialDisplay(0, false);
    // The focus is set through the Carbon call and not by a click or Tab, so the window learns of
    // it only when it next checks, here on the key typed below.
    SetKeyboardFocus(window->GetWindowRef(), first.GetControlRef(), 1);
    driver.Type("x"); // the window notes the focused field
    // Noticing the first focused field sends nothing. The commits below come from the focus moving
    // from one field to another.
    EXPECT_TRUE(window->mCommands.empty());
    EXPECT_EQ(window->GetControlWithKeyboardFocus(), &first);
    driver.PressKey(kVK_Tab, '\t');
    EXPECT_EQ(window->GetControlWithKeyboardFocus(), &second);
    // The order matters: the field that loses the focus commits before the one that gains it.
    EXPECT_EQ(window->mCommands, (std::vector<UInt32>{'cmt1', 'cmt2'}));
    window->mCommands.clear();
    driver.PressKey(kVK_ANSI_KeypadEnter, 3);
    // Enter commits the field that has the focus and moves nothing, so 'cmt2' comes alone.
    EXPECT_EQ(window->mCommands, (std::vector<UInt32>{'cmt2'}));
}

TEST(WindowTest, AFieldDestroyedAfterHavingTheFocusIsNotCommitted) {
    CarbonDriver driver;
    Made<TestWindow> window;
    VerticalLayout column(window->GetRootControl(), 4);
    // Held by a pointer, so that it can be destroyed in the middle of the test while the column
    // and the second field live on.
    auto first = std::make_unique<CustomHIView>(column, 1 << 2);
    CustomHIView second(column, 1 << 2);
    first->SetCommitCommand('cmt1');
    window->InitialDisplay(0, false);
    SetKeyboardFocus(window->GetWindowRef(), first->GetControlRef(), 1);
    // Makes the window remember the first field. Without this step there would be no remembered
    // field to go stale, and the test would prove nothing.
    window->CheckForChangedFocus();
    first.reset();
    SetKeyboardFocus(window->GetWindowRef(), second.GetControlRef(), 1);
    // The remembered field no longer exists, so the check must find that out without touching it.
    // Only 'cmt1' is set in this test, so an empty list means that no commit was sent.
    window->CheckForChangedFocus();
    EXPECT_TRUE(window->mCommands.empty());
}

TEST(WindowTest, CloseTellsTheMonitorsAndAScriptsReferenceKeepsTheWindow) {
    CarbonDriver driver;
    bool destroyed = false;
    // A bare pointer and not Made: the close box gives up the creator's reference here, and after
    // the last line of the test no window is left to close.
    auto* window = new TestWindow;
    window->mDestroyed = &destroyed;
    ClosingRecorder monitor(*window);
    // A second reference beside the creator's. It alone keeps the window alive after the close and
    // lets the test go on reading its members.
    ObjectReference script(window);
    // The close box: the window's close request, which closes it.
    window->InitialDisplay(0, false);
    Rect close{};
    ASSERT_EQ(GetWindowBounds(window->GetWindowRef(), kWindowCloseBoxRgn, &close), noErr);
    driver.ClickAt(CGPointMake((close.left + close.right) / 2.0, (close.top + close.bottom) / 2.0));
    // The close box leaves the question of saving open, which the request carries as 'ask '.
    EXPECT_EQ(window->mCloseRequests, (std::vector<OSType>{'ask '}));
    EXPECT_EQ(monitor.mClosed, (std::vector<Window*>{window}));
    EXPECT_FALSE(destroyed);
    // A second close takes nobody's reference.
    window->Close();
    EXPECT_EQ(monitor.mClosed.size(), 1U);
    EXPECT_FALSE(destroyed);
    // Assigning null gives up the last reference, and the destructor runs before the next line.
    script = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(WindowTest, CloseCommandAndScriptCloseGoThroughTheCloseRequest) {
    CarbonDriver driver;
    // Held by a reference as a script holds them, so that they outlive the
    // close and the test can look at them.
    auto* plain = new TestWindow(Rect{100, 100, 300, 400}, kWindowResizableAttribute);
    const ObjectReference plainHold(plain);
    HICommand command{};
    command.commandID = 'clos';
    EXPECT_EQ(plain->ProcessCommand(command, 0), noErr);
    EXPECT_EQ(plain->mCloseRequests, (std::vector<OSType>{'ask '}));

    auto* scripted = new TestWindow;
    const ObjectReference scriptedHold(scripted);
    // The menu item is enabled exactly for a window with a close box.
    MenuRef menu = nullptr;
    // One menu item is used for both windows in turn, so each UpdateMenuCommandStatus call has to
    // set the state it wants, enabled or disabled.
    ASSERT_EQ(CreateNewMenu(200, 0, &menu), noErr);
    MenuItemIndex item = 0;
    Carbon::AppendMenuItemText(menu, "Close", 0, 'clos', &item);
    const HICommand status{kHICommandFromMenu, 'clos', {menu, item}};
    EXPECT_EQ(plain->UpdateMenuCommandStatus(status), noErr);
    EXPECT_FALSE(IsMenuItemEnabled(menu, item));
    EXPECT_EQ(scripted->UpdateMenuCommandStatus(status), noErr);
    EXPECT_TRUE(IsMenuItemEnabled(menu, item));
    ReleaseMenu(menu);
    Stream event;
    {
        // The inner scope ends the record before the stream is turned into the event's descriptor.
        Stream::Record record(event, typeAERecord);
        event.WriteKey('savo');
        event.WriteData(static_cast<std::uint32_t>('no  '), typeEnumerated);
    }
    const Desc closeEvent(event);
    EXPECT_EQ(scripted->HandleAppleEventAsDirectObject('core', 'clos', &closeEvent, nullptr),
              noErr);
    // The script's answer about saving is handed on as given, in place of the 'ask ' that a click
    // or the command sends.
    EXPECT_EQ(scripted->mCloseRequests, (std::vector<OSType>{'no  '}));
}

TEST(WindowTest, ScriptIndexMovesAWindowBehindTheOneAtTheWantedPlace) {
    CarbonDriver driver;
    // Made one after another, each in front: d, c, b, a from the front.
    Made<TestWindow> a, b, c, d;
    // FindByApplescriptIndex counts from 0, while GetApplescriptIndex and the 'pidx' property
    // count from 1. The lambda spells the window titles from front to back.
    auto order = [] {
        std::string names;
        for (long i = 0; i < Window::CountApplescriptWindows(); ++i) {
            names += Window::FindByApplescriptIndex(i)->GetTitle().to_utf8();
        }
        return names;
    };
    int letter = 0;
    for (TestWindow* w : {a.get(), b.get(), c.get(), d.get()}) {
        Carbon::SetWindowTitle(w->GetWindowRef(),
                               std::string(1, static_cast<char>('a' + letter++)));
    }
    ASSERT_EQ(order(), "dcba");
    EXPECT_EQ(d->GetApplescriptIndex(), 1);
    EXPECT_EQ(a->GetApplescriptIndex(), 4);
    const Desc three(std::int32_t{3}), two(std::int32_t{2}), five(std::int32_t{5});
    // Moving towards the back, the window goes behind the one now at the wanted place: d behind b
    // turns dcba into cbda.
    d->SetProperty('pidx', &three); // 1 -> 3: behind the third
    EXPECT_EQ(order(), "cbda");
    // Moving towards the front, it goes behind the window before the wanted place, as the one now
    // there has to move back: a goes behind c, and cbda becomes cabd.
    a->SetProperty('pidx', &two); // 4 -> 2: behind the first
    EXPECT_EQ(order(), "cabd");
    a->SetProperty('pidx', &five); // out of range: nothing
    EXPECT_EQ(order(), "cabd");
    EXPECT_EQ(Window::FindByApplescriptName(String::UTF8("b")), b.get());
    EXPECT_EQ(Window::FindByApplescriptID(c->GetApplescriptID()), c.get());
    EXPECT_EQ(Window::FindByApplescriptName(String::UTF8("none")), nullptr);
    // With four windows the indices from 0 end at 3, so 4 is the first that finds nothing.
    EXPECT_EQ(Window::FindByApplescriptIndex(4), nullptr);
}

TEST(WindowTest, ScriptBoundsAreTopLeftBottomRightAndNeverBelowTheMinimum) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    const Rect structure = Bounds(*window, kWindowStructureRgn);
    EXPECT_EQ(ReadBounds(*window), (std::vector<std::int16_t>{structure.top, structure.left,
                                                              structure.bottom, structure.right}));
    // 30 by 30 is under the minimum content of 116 by 58.
    const Desc small = BoundsList({200, 150, 230, 180});
    // The list reads top 200, left 150, bottom 230, right 180.
    window->SetProperty('pbnd', &small);
    const Rect content = Bounds(*window, kWindowContentRgn);
    EXPECT_EQ(content.right - content.left, 116);
    EXPECT_EQ(content.bottom - content.top, 58);
    // The top left corner stays where the script put it, so the missing size is added to the right
    // and at the bottom.
    EXPECT_EQ(ReadBounds(*window)[0], 200);
    EXPECT_EQ(ReadBounds(*window)[1], 150);
    // Three values change nothing.
    const Desc three = BoundsList({300, 300, 600});
    window->SetProperty('pbnd', &three);
    // Still 200 and not 300: a list that is too short is refused as a whole and not applied value
    // by value.
    EXPECT_EQ(ReadBounds(*window)[0], 200);
}

TEST(WindowTest, ScriptPropertiesReadAndChangeTheWindowsState) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    window->InitialDisplay(0, false);
    const Desc yes = BoolDesc(true), no = BoolDesc(false);
    // Asks for a property as a script would, through a stream and a descriptor, and reads the
    // answer as a boolean. It fits only properties with a yes or no value.
    auto read = [&window](std::uint32_t code) {
        Stream stream;
        window->GetProperty(code, stream, typeWildCard);
        const Desc value(stream);
        bool result = false;
        AppleEventWrappers::ParameterReaders::Read(&value, typeBoolean, result);
        return result;
    };
    EXPECT_TRUE(read('hclb'));
    EXPECT_TRUE(read('ptit'));
    EXPECT_FALSE(read('isfl'));
    EXPECT_TRUE(read('prsz'));
    EXPECT_TRUE(read('iszm'));
    EXPECT_FALSE(read('pmod'));
    EXPECT_FALSE(read('pzum'));
    window->SetProperty('pzum', &yes);
    EXPECT_TRUE(read('pzum'));
    const Rect zoomed = Bounds(*window, kWindowContentRgn);
    // Zooming stops at the child's maximum, 300 plus margins of 8, however much room the screen
    // has.
    EXPECT_EQ(zoomed.bottom - zoomed.top, 308); // the maximum height
    window->SetProperty('pzum', &no);
    EXPECT_FALSE(read('pzum'));
    window->SetProperty('pmnd', &yes);
    EXPECT_TRUE(read('pmnd'));
    window->SetProperty('pmnd', &no);
    window->SetProperty('pvis', &no);
    EXPECT_FALSE(read('pvis'));
    // A title must be text. A boolean is reported by an exception here, unlike an index out of
    // range or a short bounds list, which are ignored.
    EXPECT_THROW(window->SetProperty('pnam', &yes), ErrorCodeException);
}

TEST(WindowTest, ASheetIsHiddenFromScriptsAndKeepsItsParentWhileShown) {
    CarbonDriver driver;
    bool parentDestroyed = false;
    // Neither window is in a Made: closing the parent on the last lines ends it and takes its
    // sheet along.
    auto* parent = new TestWindow;
    parent->mDestroyed = &parentDestroyed;
    parent->InitialDisplay(0, false);
    const Rect sheetBounds{0, 0, 100, 200};
    auto* sheet = new SheetWindow(kWindowNoAttributes, &sheetBounds);
    // Two windows exist by now, but only the parent counts for scripts. Asking the sheet for its
    // index throws, since there is no number to give.
    EXPECT_EQ(Window::CountApplescriptWindows(), 1);
    EXPECT_THROW(sheet->GetApplescriptIndex(), ErrorCodeException);
    sheet->ShowSheet(*parent);
    WindowRef shownOn = nullptr;
    EXPECT_EQ(GetSheetWindowParent(sheet->GetWindowRef(), &shownOn), noErr);
    EXPECT_EQ(shownOn, parent->GetWindowRef());
    // Shown again while it shows, and shown, hidden and shown again any
    // number of times: the sheet stays on its parent.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NO_THROW(sheet->ShowSheet(*parent));
        // The second call finds the sheet already showing and must leave it attached, without an
        // error from the window server.
        EXPECT_NO_THROW(sheet->ShowSheet(*parent));
        EXPECT_EQ(Carbon::GetWindowSheet(parent->GetWindowRef()), sheet->GetWindowRef());
        EXPECT_TRUE(IsWindowVisible(sheet->GetWindowRef()));
        sheet->Hide();
        // Hiding detaches the sheet in the window server, so the next round attaches it anew.
        EXPECT_EQ(Carbon::GetWindowSheet(parent->GetWindowRef()), nullptr);
    }
    sheet->ShowSheet(*parent);
    sheet->Hide();
    EXPECT_FALSE(IsWindowVisible(sheet->GetWindowRef()));
    // A hidden sheet still holds its parent, and still goes with it.
    parent->Close();
    EXPECT_TRUE(parentDestroyed);
}

// A sheet that logs its cancel answer, whether its parent's views were
// still there to answer with, and its end.
class LoggingSheet : public SheetWindow {
public:
    LoggingSheet(std::vector<std::string>& log, bool closesOnCancel)
        : SheetWindow(kWindowNoAttributes, &kBounds)
        , mLog(log)
        , mClosesOnCancel(closesOnCancel) {}

    // Cancel is answered here and not passed on, so whether the sheet closes depends on
    // mClosesOnCancel alone. Other commands keep the base behaviour.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID != kHICommandCancel) {
            return SheetWindow::ProcessCommand(command, modifiers);
        }
        Window* parent = GetParentWindow();
        // The parent's content view is looked up as the answer is given, so the log shows whether
        // cancelling came before the parent's views were torn down.
        mLog.push_back(parent && parent->GetContentView() ? "cancelled over the parent's views"
                                                          : "cancelled without a parent");
        if (mClosesOnCancel) {
            // Close may destroy this sheet, so nothing after it reads a member.
            Close();
        }
        return noErr;
    }

protected:
    ~LoggingSheet() override { mLog.push_back("sheet gone"); }

private:
    // Static because its address goes to the base constructor, which runs before the members of
    // this class are initialised.
    static constexpr Rect kBounds{0, 0, 100, 200};
    // The sheet's destructor still writes to the log, so the vector must outlive the sheet.
    std::vector<std::string>& mLog;
    bool mClosesOnCancel;
};

class LoggingMonitor : public WindowMonitor {
public:
    LoggingMonitor(FocusedChannel<WindowMonitor>& channel, std::vector<std::string>& log)
        : WindowMonitor(channel)
        , mLog(log) {}
    // Writes to the same log as the sheet, which puts both on one time line.
    void ClosingWindow(Window*) override { mLog.push_back("monitors told"); }
    std::vector<std::string>& mLog;
};

TEST(WindowTest, TheWindowKeepsTheModifiersOfTheLastMouseEvent) {
    CarbonDriver driver;
    Made<TestWindow> window;
    window->InitialDisplay(0, false);
    HIViewRef content = window->GetContentView();
    driver.Click(content, CGPointMake(20, 20), optionKey);
    EXPECT_EQ(window->GetLastMouseModifiers(), UInt32{optionKey});
    driver.PressKey(0, 'x', shiftKey); // a key is no mouse event
    EXPECT_EQ(window->GetLastMouseModifiers(), UInt32{optionKey});
    // Shows that the shift key did arrive with the key event, so the unchanged mouse modifiers are
    // not due to a key press without any.
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32{shiftKey});
    driver.Click(content, CGPointMake(20, 20));
    // A plain click replaces the kept value with 0. Modifiers are not gathered up over several
    // events.
    EXPECT_EQ(window->GetLastMouseModifiers(), 0U);
}

// A key pressed or let go in the middle of a slider's drag reaches the
// window through the moves its tracking loop reads: the owner of the slider
// sees it at each tracking command.
TEST(WindowTest, TheWindowKeepsTheModifiersOfTheMovesASliderTracks) {
    struct Owner : BlankControl {
        explicit Owner(Control& parent)
            : BlankControl(parent, Geometry(300, 100)) {
            SetBounds(CGRectMake(0, 0, 300, 100));
        }
        // Takes the place of the slider's command target. It reads the window's modifiers while
        // the tracking command is being handled, the one moment at which their value for that move
        // can be seen. The 'rels' command is swallowed without a record.
        OSStatus ProcessCommand(const HICommand& command, UInt32) override {
            if (command.commandID == 'movg') {
                mSeen.push_back(GetWindow()->GetLastMouseModifiers());
            }
            return noErr;
        }
        std::vector<UInt32> mSeen;
    };
    CarbonDriver driver;
    Made<TestWindow> window;
    window->InitialDisplay(0, false);
    Owner owner(window->GetRootControl());
    MacFramework::Slider slider(owner, 'rels', 'movg');
    slider.SetBounds(CGRectMake(0, 0, 200, 15));
    HIViewRef view = slider.GetControlRef();
    // The whole gesture is queued before the pump, because the slider's tracking loop reads the
    // moves itself and does not return to the test until the release.
    driver.QueueMouse(kEventMouseDown, CarbonDriver::ToGlobal(view, CGPointMake(7, 7)));
    driver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, CGPointMake(60, 7)),
                      optionKey);
    driver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, CGPointMake(120, 7)));
    driver.QueueMouse(kEventMouseUp, CarbonDriver::ToGlobal(view, CGPointMake(120, 7)), optionKey);
    driver.Pump();
    // Two moves give two tracking commands: the first with the option key down, the second after
    // it was let go.
    EXPECT_EQ(owner.mSeen, (std::vector<UInt32>{optionKey, 0}));
    EXPECT_EQ(window->GetLastMouseModifiers(), UInt32{optionKey}) << "the release too";
}

TEST(WindowTest, ClosingAWindowCancelsAndClosesItsSheetsFirst) {
    struct Row {
        const char* name;
        bool closesOnCancel;
    };
    // Both rows expect the same log: a sheet that only answers the cancel is closed by the parent
    // afterwards.
    const Row rows[] = {{"the sheet closes itself on cancel", true},
                        {"the sheet stays after its answer", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CarbonDriver driver;
        std::vector<std::string> log;
        bool parentDestroyed = false;
        auto* parent = new TestWindow;
        parent->mDestroyed = &parentDestroyed;
        parent->InitialDisplay(0, false);
        // Kept from before the close, since the window object is gone by the time the list is
        // searched. It is only compared, never used as a window.
        WindowRef parentRef = parent->GetWindowRef();
        auto monitor = std::make_unique<LoggingMonitor>(*parent, log);
        auto* sheet = new LoggingSheet(log, row.closesOnCancel);
        sheet->ShowSheet(*parent);
        driver.Pump();
        ASSERT_EQ(Carbon::GetWindowSheet(parentRef), sheet->GetWindowRef());

        parent->Close(); // as quitting or a script closes it
        // The order is the point. The sheet is cancelled while the parent's views exist, it is
        // gone next, and only then do the monitors hear that the parent is closing.
        EXPECT_EQ(log, (std::vector<std::string>{"cancelled over the parent's views", "sheet gone",
                                                 "monitors told"}));
        EXPECT_TRUE(parentDestroyed);
        // Nothing is left that refers to the window or takes input for it.
        for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
            WindowRef sheetParent = nullptr;
            GetSheetWindowParent(w, &sheetParent);
            EXPECT_NE(sheetParent, parentRef);
            EXPECT_NE(w, parentRef);
        }
        driver.PressKey(kVK_Escape, 0x1B);
        driver.PressKey(kVK_Return, '\r');
        // Escape and Return would reach a sheet left behind as cancel or default, and a further
        // log entry would betray it. The log must stay at three.
        EXPECT_EQ(log.size(), 3U);
        monitor.reset();
    }
}

// What a person sees after resizing and moving the divider is painted from
// the dirty areas alone: it must match the window composited whole.
TEST(WindowTest, RepaintingOnlyWhatChangedMatchesAWholeComposite) {
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    Made<TestWindow> window(Rect{60, 60, 360, 460});
    {
        // The views live in an inner scope, so they are destroyed before the window is closed.
        LeftRightSplitter splitter(window->GetRootControl(), 0.6);
        ScrollView scroller(splitter, kHIScrollViewOptionsVertScroll);
        VerticalLayout list(scroller, 0);
        std::vector<std::unique_ptr<Tile>> tiles;
        // Twenty tiles of at least 20 each need 400, more than the 300 of the content or the 340
        // after the resize, so the list is always longer than its pane.
        for (int i = 0; i < 20; ++i) {
            tiles.push_back(std::make_unique<Tile>(list, i % 2 ? 0.2 : 0.8));
        }
        Tile right(splitter, 0.5);
        window->InitialDisplay(0, false);
        Picture screen;
        // The bitmap starts with a complete picture. The later RenderWindow calls paint over it,
        // so an area wrongly left out keeps its old pixels, as on a screen.
        Carbon::RenderWholeWindow(window->GetWindowRef(), screen.Context());
        Rect content = Bounds(*window, kWindowContentRgn);
        content.bottom = static_cast<short>(content.bottom + 40);
        window->SetWindowBounds(kWindowContentRgn, &content);
        Carbon::RenderWindow(window->GetWindowRef(), screen.Context());
        // Moving the divider from 0.6 to 0.3 narrows the tiles on the left and widens the one on
        // the right, so both sides need new paint.
        splitter.SetProportion(0.3);
        Carbon::RenderWindow(window->GetWindowRef(), screen.Context());
        Picture whole;
        Carbon::RenderWholeWindow(window->GetWindowRef(), whole.Context());
        // No tolerance is allowed: one stale pixel fails the test.
        EXPECT_EQ(screen.Differences(whole, Bounds(*window, kWindowStructureRgn)), 0);
        tiles.clear();
    }
}

TEST(WindowTest, DebugHIViewWritesOneIndentedLinePerView) {
    CarbonDriver driver;
    Made<TestWindow> window;
    BlankControl child(window->GetRootControl(), ChildRequest());
    window->InitialDisplay(0, false);
    testing::internal::CaptureStderr();
    Window::DebugHIView(0, window->GetContentView());
    // Each level indents by four spaces. The numbers are left, top, width and height in the
    // parent: the content view lies below a title bar of 22, and the child within its margins, 300
    // - 16 by 200 - 8.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "HIView                           0  22 300 200\n"
              "    HIView                           8   4 284 192\n");
}

namespace {

// A window that asks its views for the cursor as the mouse moves.
class CursorWindow : public TestWindow {
public:
    EventType mCursorChange{*this, kEventClassWindow, kEventWindowCursorChange};

protected:
    ~CursorWindow() override = default;
};

// A view that shows the I-beam and notes where it was asked.
class TextLike : public CustomHIView {
public:
    explicit TextLike(Control& parent)
        : CustomHIView(parent, 0) {}
    // Returning true says that the cursor has been set, so the window does not put the arrow in
    // its place.
    bool SetCursor(Point where, UInt32) override {
        mAskedAt.push_back(where);
        SetThemeCursor(kThemeIBeamCursor);
        return true;
    }
    std::vector<Point> mAskedAt;
};

} // namespace

TEST(WindowTest, TheViewUnderTheMouseSetsTheCursorElseTheArrow) {
    CarbonDriver driver;
    Made<CursorWindow> window;
    TextLike field(window->GetRootControl());
    window->InitialDisplay(0, false);
    // Read after InitialDisplay, once the layout has given the field its place.
    HIRect frame = Frame(field);
    driver.MoveMouse(field.GetControlRef(), CGPointMake(5, 6));
    ASSERT_EQ(field.mAskedAt.size(), 1U);
    // In the window's content coordinates.
    EXPECT_EQ(field.mAskedAt[0].h, frame.origin.x + 5);
    EXPECT_EQ(field.mAskedAt[0].v, frame.origin.y + 6);
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeIBeamCursor);
    // Outside the field, over the bare content: the arrow.
    driver.MoveMouse(window->GetContentView(), CGPointMake(2, 2));
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor);
}

namespace {

// A window whose toolbar offers one item with an icon, a space and a
// separator.
class ToolbarOfferingWindow : public TestWindow {
public:
    void GetDefaultToolbarIdentifiers(CFMutableArrayRef identifiers) override {
        CFArrayAppendValue(identifiers, CFSTR("sync"));
        CFArrayAppendValue(identifiers, kHIToolbarSeparatorIdentifier);
        CFArrayAppendValue(identifiers, kHIToolbarFlexibleSpaceIdentifier);
    }
    HIToolbarItemRef CreateToolbarItemWithIdentifier(CFStringRef identifier, CFTypeRef) override {
        // Only the window's own item is made here. For the separator and the space the answer is
        // null, as they are the toolbox's standard items.
        if (!CFEqual(identifier, CFSTR("sync"))) {
            return nullptr;
        }
        HIToolbarItemRef item = nullptr;
        HIToolbarItemCreate(identifier, 0, &item);
        HIToolbarItemSetLabel(item, CFSTR("Sync Now"));
        HIToolbarItemSetCommandID(item, 'sync');
        // A blue disc, its pixels owned by the image's provider.
        auto* pixels = new std::vector<unsigned char>(std::size_t{32} * 32 * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGContextRef context = CGBitmapContextCreate(pixels->data(), 32, 32, 8, 32 * 4, rgb,
                                                     kCGImageAlphaPremultipliedFirst);
        CGContextSetRGBFillColor(context, 0.2, 0.5, 0.9, 1);
        CGContextFillEllipseInRect(context, CGRectMake(2, 2, 28, 28));
        // Drawing is finished with before the provider takes over the pixels. The vector is not
        // resized after this, so data() stays valid.
        CGContextRelease(context);
        CGDataProviderRef provider = CGDataProviderCreateWithData(
            pixels, pixels->data(), pixels->size(), [](void* info, const void*, std::size_t) {
                delete static_cast<std::vector<unsigned char>*>(info);
            });
        CGImageRef image =
            CGImageCreate(32, 32, 8, 32, 32 * 4, rgb, kCGImageAlphaPremultipliedFirst, provider,
                          nullptr, false, kCGRenderingIntentDefault);
        // The image holds its own references to the provider and the colour space, so the ones
        // made here can be given up.
        CGDataProviderRelease(provider);
        CGColorSpaceRelease(rgb);
        HIToolbarItemSetImage(item, image);
        CGImageRelease(image);
        return item;
    }
};

} // namespace

// The toolbar of a framework window shows in its frame: the content keeps
// its size below the band, and a click on an item sends its command. The
// window is written to toolbar-window.png among the tests' pictures, for a
// person to look at.
TEST(WindowTest, AShownToolbarTakesABandOfTheFrameAndItsItemsTakeClicks) {
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    Made<ToolbarOfferingWindow> window;
    window->InitialDisplay(0, false);
    WindowRef ref = window->GetWindowRef();
    Rect structure{}, content{};
    GetWindowBounds(ref, kWindowStructureRgn, &structure);
    GetWindowBounds(ref, kWindowContentRgn, &content);
    {
        // The toolbar's scope ends before the window's, so the last check looks at a window whose
        // toolbar has been destroyed.
        Toolbar toolbar(*window, String::Constant("com.vantrell.merrow.test"), 0);
        // Only events caused by showing the toolbar should count for the search below.
        window->mLog.clear();
        toolbar.Show(false);
        driver.Pump();
        Rect shownStructure{}, shownContent{};
        GetWindowBounds(ref, kWindowStructureRgn, &shownStructure);
        GetWindowBounds(ref, kWindowContentRgn, &shownContent);
        EXPECT_EQ(shownStructure.top, structure.top);
        // The band is 56 high. The top of the frame stays and the content keeps its height, so the
        // window grows downwards by the height of the band.
        EXPECT_EQ(shownContent.top - content.top, 56);
        EXPECT_EQ(shownContent.bottom - shownContent.top, content.bottom - content.top);
        EXPECT_NE(std::find(window->mLog.begin(), window->mLog.end(), kEventWindowBoundsChanged),
                  window->mLog.end());

        // The item is the band's first, below the title bar.
        driver.ClickAt(CGPointMake(structure.left + 30, content.top + 30));
        EXPECT_EQ(window->mCommands, std::vector<UInt32>{'sync'});
        // The separator and the empty band beyond take clicks without a
        // command.
        driver.ClickAt(CGPointMake(structure.right - 30, content.top + 30));
        EXPECT_EQ(window->mCommands.size(), 1u);
        // A press on the item released off it presses nothing.
        driver.DragAt({CGPointMake(structure.left + 30, content.top + 30),
                       CGPointMake(structure.left + 300, content.top + 200)});
        // The release is 300 from the left and 200 below the old content top, off the item and
        // below the band. The count stays at the one command from the first click.
        EXPECT_EQ(window->mCommands.size(), 1u);
        EXPECT_TRUE(driver.Snapshot(ref, TestPictures::PathOf("toolbar-window.png").c_str()));

        toolbar.Hide(false);
        Rect hidden{};
        GetWindowBounds(ref, kWindowContentRgn, &hidden);
        // Hiding gives the band back, so the content returns to the place it had at the start.
        EXPECT_EQ(hidden.top, content.top);
    }
    // A window without its toolbar: the frame is the title bar again.
    Rect after{};
    GetWindowBounds(ref, kWindowStructureRgn, &after);
    // 22 is the height of the title bar alone, the same offset that the view listing above shows.
    EXPECT_EQ(content.top - after.top, 22);
}
