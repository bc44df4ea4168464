// The window server as a person uses it on the 1280 by 800 screen: live
// resizing by the grow box, zooming, moving by the title bar, keeping
// windows on the screen, standard positions, collapsing, groups and
// activation, and the default and cancel keys.
#include "Support/CarbonDriver.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

Rect Bounds(WindowRef window, WindowRegionCode region) {
    Rect r{};
    EXPECT_EQ(GetWindowBounds(window, region, &r), noErr);
    return r;
}

CGPoint Centre(const Rect& r) {
    return CGPointMake((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
}

// A window's size answers and what it hears of resizing and zooming.
struct SizeAnswers {
    explicit SizeAnswers(WindowRef window) {
        const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowGetIdealSize},
                                       {kEventClassWindow, kEventWindowGetMinimumSize},
                                       {kEventClassWindow, kEventWindowGetMaximumSize},
                                       {kEventClassWindow, kEventWindowBoundsChanged},
                                       {kEventClassWindow, kEventWindowZoomed},
                                       {kEventClassWindow, kEventWindowCollapsed},
                                       {kEventClassWindow, kEventWindowExpanded}};
        InstallEventHandler(GetWindowEventTarget(window), Handle, std::size(types), types, this,
                            &handler);
    }
    ~SizeAnswers() { RemoveEventHandler(handler); }
    SizeAnswers(const SizeAnswers&) = delete;
    SizeAnswers& operator=(const SizeAnswers&) = delete;

    static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
        auto* self = static_cast<SizeAnswers*>(data);
        UInt32 kind = GetEventKind(event);
        self->log.push_back(kind);
        const Point* answer = kind == kEventWindowGetIdealSize     ? self->ideal
                              : kind == kEventWindowGetMinimumSize ? self->minimum
                              : kind == kEventWindowGetMaximumSize ? self->maximum
                                                                   : nullptr;
        if (kind == kEventWindowBoundsChanged) {
            Rect previous{}, current{};
            GetEventParameter(event, kEventParamPreviousBounds, typeQDRectangle, nullptr,
                              sizeof(previous), nullptr, &previous);
            GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr,
                              sizeof(current), nullptr, &current);
            self->changes.emplace_back(previous, current);
        }
        if (!answer) {
            return eventNotHandledErr;
        }
        SetEventParameter(event, kEventParamDimensions, typeQDPoint, sizeof(Point), answer);
        return noErr;
    }

    const Point* ideal = nullptr;
    const Point* minimum = nullptr;
    const Point* maximum = nullptr;
    std::vector<UInt32> log;
    std::vector<std::pair<Rect, Rect>> changes;
    EventHandlerRef handler = nullptr;
};

class WindowServerTest : public ::testing::Test {
protected:
    ~WindowServerTest() override {
        for (WindowRef w : mWindows) {
            DisposeWindow(w);
        }
    }

    // A shown window with the content bounds (left, top, width, height).
    WindowRef NewWindow(short left, short top, short width, short height,
                        WindowClass windowClass = kDocumentWindowClass,
                        WindowAttributes attributes = kWindowStandardDocumentAttributes) {
        Rect bounds{top, left, static_cast<short>(top + height), static_cast<short>(left + width)};
        WindowRef window = nullptr;
        EXPECT_EQ(CreateNewWindow(windowClass, attributes, &bounds, &window), noErr);
        ShowWindow(window);
        mWindows.push_back(window);
        return window;
    }

    CarbonDriver mDriver;
    std::vector<WindowRef> mWindows;
};

TEST_F(WindowServerTest, LiveResizeAsksTheSizesOnceThenChangesTheBoundsPerMove) {
    struct Row {
        const char* name;
        Point minimum, maximum; // v, h
        CGFloat dx, dy;
        const char* content;
    };
    const Row rows[] = {
        {"within the limits", {50, 50}, {16384, 16384}, 40, 30, "100,100 340x230"},
        {"unlimited is 16384", {50, 50}, {16384, 16384}, 1000, 500, "100,100 1300x700"},
        {"held at the maximum", {50, 50}, {250, 320}, 200, 200, "100,100 320x250"},
        {"held at the minimum", {150, 220}, {16384, 16384}, -250, -150, "100,100 220x150"},
        {"a maximum below the minimum", {150, 220}, {10, 10}, 40, 40, "100,100 220x150"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowRef window = NewWindow(100, 100, 300, 200);
        SizeAnswers answers(window);
        answers.minimum = &row.minimum;
        answers.maximum = &row.maximum;
        CGPoint grip = Centre(Bounds(window, kWindowGrowRgn));
        mDriver.DragAt({grip, CGPointMake(grip.x + row.dx / 2, grip.y + row.dy / 2),
                        CGPointMake(grip.x + row.dx, grip.y + row.dy)});
        EXPECT_EQ(Describe(Bounds(window, kWindowContentRgn)), row.content);
        ASSERT_GE(answers.log.size(), 3U);
        EXPECT_EQ(answers.log[0], kEventWindowGetMinimumSize);
        EXPECT_EQ(answers.log[1], kEventWindowGetMaximumSize);
        for (std::size_t i = 2; i < answers.log.size(); ++i) {
            EXPECT_EQ(answers.log[i], kEventWindowBoundsChanged);
        }
    }
}

TEST_F(WindowServerTest, HeightOnlyResizeChangesOnlyTheBottom) {
    WindowRef window = NewWindow(100, 100, 300, 200);
    SizeAnswers answers(window);
    CGPoint grip = Centre(Bounds(window, kWindowGrowRgn));
    mDriver.DragAt({grip, CGPointMake(grip.x, grip.y + 60)});
    ASSERT_EQ(answers.changes.size(), 1U);
    auto [previous, current] = answers.changes.front();
    EXPECT_EQ(Describe(previous), "100,100 300x200");
    EXPECT_EQ(Describe(current), "100,100 300x260");
}

TEST_F(WindowServerTest, ZoomGoesToTheStandardStateAndBack) {
    struct Row {
        const char* name;
        short left, top;
        bool answers;
        Point ideal;
        const char* zoomed;
    };
    const Row rows[] = {
        {"ideal size at the same corner", 100, 100, true, {300, 500}, "100,100 500x300"},
        {"too large: fitted below the menu bar", 100, 100, true, {2000, 3000}, "0,44 1280x756"},
        {"near the edge: moved in to fit", 1000, 600, true, {300, 500}, "780,500 500x300"},
        {"no answer: the whole screen", 100, 100, false, {0, 0}, "0,44 1280x756"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowRef window = NewWindow(row.left, row.top, 200, 150);
        SizeAnswers answers(window);
        if (row.answers) {
            answers.ideal = &row.ideal;
        }
        EXPECT_FALSE(IsWindowInStandardState(window, nullptr, nullptr));
        mDriver.ClickAt(Centre(Bounds(window, kWindowZoomBoxRgn)));
        EXPECT_EQ(Describe(Bounds(window, kWindowContentRgn)), row.zoomed);
        EXPECT_TRUE(IsWindowInStandardState(window, nullptr, nullptr));
        EXPECT_NE(std::find(answers.log.begin(), answers.log.end(), kEventWindowZoomed),
                  answers.log.end());
        mDriver.ClickAt(Centre(Bounds(window, kWindowZoomBoxRgn)));
        Rect back{row.top, row.left, static_cast<short>(row.top + 150),
                  static_cast<short>(row.left + 200)};
        EXPECT_EQ(Describe(Bounds(window, kWindowContentRgn)), Describe(back));
    }
}

TEST_F(WindowServerTest, TitleBarMovesTheWindowAndStaysBelowTheMenuBar) {
    WindowRef back = NewWindow(600, 300, 200, 100);
    WindowRef window = NewWindow(100, 100, 300, 200);
    CGPoint title = Centre(Bounds(window, kWindowTitleBarRgn));
    mDriver.DragAt({title, CGPointMake(title.x + 50, title.y + 30)});
    EXPECT_EQ(Describe(Bounds(window, kWindowContentRgn)), "150,130 300x200");
    title = Centre(Bounds(window, kWindowTitleBarRgn));
    mDriver.DragAt({title, CGPointMake(title.x, 0)});
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "150,22 300x222");

    // An inactive window comes forward and moves in the same drag.
    CGPoint other = Centre(Bounds(back, kWindowTitleBarRgn));
    mDriver.DragAt({other, CGPointMake(other.x - 100, other.y)});
    EXPECT_TRUE(IsWindowActive(back));
    EXPECT_EQ(Describe(Bounds(back, kWindowContentRgn)), "500,300 200x100");
}

TEST_F(WindowServerTest, ConstrainKeepsWindowsOnTheScreen) {
    struct Row {
        const char* name;
        Rect structure; // top, left, bottom, right
        WindowConstrainOptions options;
        const char* result;
    };
    const Row rows[] = {
        {"fits: moved back on",
         {700, 1200, 900, 1500},
         kWindowConstrainStandardOptions,
         "980,600 300x200"},
        {"already on the screen", {100, 100, 300, 400}, 0, "100,100 300x200"},
        {"too tall, no options: stays", {10, 100, 910, 400}, 0, "100,10 300x900"},
        {"too tall: moved regardless",
         {10, 100, 910, 400},
         kWindowConstrainMoveRegardlessOfFit,
         "100,22 300x900"},
        {"too tall: resized", {10, 100, 910, 400}, kWindowConstrainMayResize, "100,22 300x778"},
        {"partly off: title bar brought in",
         {-50, -1000, 150, -700},
         kWindowConstrainAllowPartial,
         "-260,22 300x200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowRef window = NewWindow(0, 100, 10, 10);
        ASSERT_EQ(SetWindowBounds(window, kWindowStructureRgn, &row.structure), noErr);
        Rect calculated{};
        ASSERT_EQ(ConstrainWindowToScreen(window, kWindowStructureRgn,
                                          row.options | kWindowConstrainCalcOnly, nullptr,
                                          &calculated),
                  noErr);
        EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), Describe(row.structure));
        Rect placed{};
        ASSERT_EQ(
            ConstrainWindowToScreen(window, kWindowStructureRgn, row.options, nullptr, &placed),
            noErr);
        EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), row.result);
        EXPECT_EQ(Describe(placed), row.result);
        EXPECT_EQ(Describe(calculated), row.result);
    }
}

// What a window hears of being constrained, and whether it places itself.
struct ConstrainAnswer {
    static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
        auto* self = static_cast<ConstrainAnswer*>(data);
        WindowRef window = nullptr;
        GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window,
                          nullptr, &window);
        UInt32 options = 0;
        GetEventParameter(event, kEventParamAttributes, typeUInt32, nullptr, sizeof options,
                          nullptr, &options);
        WindowRegionCode region = 0;
        GetEventParameter(event, kEventParamWindowRegionCode, typeWindowRegionCode, nullptr,
                          sizeof region, nullptr, &region);
        Rect screen{};
        GetEventParameter(event, kEventParamAvailableBounds, typeQDRectangle, nullptr,
                          sizeof screen, nullptr, &screen);
        self->heard.push_back(Describe(Bounds(window, kWindowStructureRgn)) + " options " +
                              std::to_string(options) + " region " + std::to_string(region) +
                              " screen " + Describe(screen));
        return self->placesItself ? OSStatus{noErr} : OSStatus{eventNotHandledErr};
    }
    std::vector<std::string> heard;
    bool placesItself = false;
};

TEST_F(WindowServerTest, ConstrainingAsksTheWindowBeforeMovingIt) {
    WindowRef window = NewWindow(0, 100, 10, 10);
    ConstrainAnswer answer;
    const EventTypeSpec constrain{kEventClassWindow, kEventWindowConstrain};
    EventHandlerRef handler = nullptr;
    InstallEventHandler(GetWindowEventTarget(window), ConstrainAnswer::Handle, 1, &constrain,
                        &answer, &handler);
    const Rect offScreen{700, 1200, 900, 1500}; // top, left, bottom, right
    ASSERT_EQ(SetWindowBounds(window, kWindowStructureRgn, &offScreen), noErr);

    // A calculation asks nothing.
    ConstrainWindowToScreen(window, kWindowStructureRgn, kWindowConstrainCalcOnly, nullptr,
                            nullptr);
    EXPECT_TRUE(answer.heard.empty());

    // The window hears where it still is, then the toolbox moves it.
    ConstrainWindowToScreen(window, kWindowStructureRgn, kWindowConstrainMayResize, nullptr,
                            nullptr);
    ASSERT_EQ(answer.heard.size(), 1U);
    EXPECT_EQ(answer.heard[0], "1200,700 300x200 options 1 region 32 screen 0,22 1280x778");
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "980,600 300x200");

    // A window that answers has placed itself: it stays where it put itself.
    ASSERT_EQ(SetWindowBounds(window, kWindowStructureRgn, &offScreen), noErr);
    answer.placesItself = true;
    Rect placed{};
    ConstrainWindowToScreen(window, kWindowStructureRgn, kWindowConstrainMayResize, nullptr,
                            &placed);
    EXPECT_EQ(answer.heard.size(), 2U);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "1200,700 300x200");
    EXPECT_EQ(Describe(placed), "1200,700 300x200");
    RemoveEventHandler(handler);
}

// Posts an event to the target that, when the loop runs it, ends the
// application-modal loop of the window.
constexpr OSType kTestEventClass = 'Test';

OSStatus QuitModalLoop(EventHandlerCallRef, EventRef, void* data) {
    auto* window = static_cast<WindowRef>(data);
    EXPECT_EQ(QuitAppModalLoopForWindow(window), noErr);
    return noErr;
}

void PostQuitModalLoop(WindowRef window) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kTestEventClass, 1, 0, kEventAttributeNone, &event);
    EventTargetRef target = GetWindowEventTarget(window);
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

TEST_F(WindowServerTest, AppModalLoopTakesInputOnlyForItsWindowUntilQuit) {
    WindowRef other = NewWindow(100, 100, 300, 200);
    WindowRef modal = NewWindow(500, 100, 300, 200);
    SelectWindow(modal);
    const EventTypeSpec quit{kTestEventClass, 1};
    EventHandlerRef handler = nullptr;
    InstallEventHandler(GetWindowEventTarget(modal), QuitModalLoop, 1, &quit, modal, &handler);
    EXPECT_EQ(QuitAppModalLoopForWindow(modal), paramErr) << "no loop runs";

    // A click on the other window during the loop does not bring it forward.
    const CGPoint inOther = Centre(Bounds(other, kWindowContentRgn));
    mDriver.QueueMouse(kEventMouseDown, inOther);
    mDriver.QueueMouse(kEventMouseUp, inOther);
    PostQuitModalLoop(modal);
    ASSERT_EQ(RunAppModalLoopForWindow(modal), noErr);
    EXPECT_TRUE(IsWindowActive(modal));
    EXPECT_FALSE(IsWindowActive(other));
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0U) << "the loop ran all it was given";

    // Once the loop ended, the same click does.
    mDriver.ClickAt(inOther);
    EXPECT_TRUE(IsWindowActive(other));
    RemoveEventHandler(handler);
    EXPECT_EQ(RunAppModalLoopForWindow(nullptr), errInvalidWindowRef);
}

TEST_F(WindowServerTest, ATestActsInsideTheAppModalLoopOfAWindow) {
    WindowRef modal = NewWindow(500, 100, 300, 200);
    WindowRef seen = nullptr;
    mDriver.OnNextModalLoop([&seen](WindowRef window) {
        seen = window;
        EXPECT_EQ(QuitAppModalLoopForWindow(window), noErr);
    });
    ASSERT_EQ(RunAppModalLoopForWindow(modal), noErr);
    EXPECT_EQ(seen, modal);
}

TEST_F(WindowServerTest, RepositionCentresCascadesAndPlacesAlerts) {
    WindowRef window = NewWindow(0, 100, 300, 178); // structure 300 x 200
    ASSERT_EQ(RepositionWindow(window, nullptr, kWindowCenterOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "490,311 300x200");
    ASSERT_EQ(RepositionWindow(window, nullptr, kWindowAlertPositionOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "490,214 300x200");
    // Alone, a cascaded window takes the first step from the corner.
    ASSERT_EQ(RepositionWindow(window, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "20,42 300x200");

    WindowRef other = NewWindow(100, 72, 300, 178);
    ASSERT_EQ(RepositionWindow(window, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "120,70 300x200");
    // A step that would leave the screen starts again at the corner.
    Rect low{590, 900, 790, 1200};
    SetWindowBounds(other, kWindowStructureRgn, &low);
    SelectWindow(other);
    ASSERT_EQ(RepositionWindow(window, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "20,42 300x200");
    // Never exactly over a window already there: a step further.
    WindowRef cornered = NewWindow(0, 0, 300, 178);
    Rect corner{42, 20, 242, 320};
    SetWindowBounds(cornered, kWindowStructureRgn, &corner);
    SelectWindow(other);
    ASSERT_EQ(RepositionWindow(window, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "40,62 300x200");

    ASSERT_EQ(RepositionWindow(window, other, kWindowCenterOnParentWindow), noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "900,590 300x200");
    EXPECT_EQ(RepositionWindow(window, nullptr, kWindowCenterOnParentWindow), paramErr);
    EXPECT_EQ(RepositionWindow(window, nullptr, 0), paramErr);
}

// The screen below the menu bar is 778 high: a window that tall gives up
// the step down, and a second one beside it steps only to the right.
TEST_F(WindowServerTest, CascadedWindowsStayOnTheScreen) {
    WindowRef first = NewWindow(0, 100, 906, 756); // structure 906 x 778
    ASSERT_EQ(RepositionWindow(first, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(first, kWindowStructureRgn)), "20,22 906x778");
    WindowRef second = NewWindow(0, 100, 906, 756);
    ASSERT_EQ(RepositionWindow(second, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(second, kWindowStructureRgn)), "40,22 906x778");
    // As wide as the screen: it keeps to the left edge.
    WindowRef wide = NewWindow(0, 100, 1280, 300);
    ASSERT_EQ(RepositionWindow(wide, nullptr, kWindowCascadeOnMainScreen), noErr);
    EXPECT_EQ(Describe(Bounds(wide, kWindowStructureRgn)), "0,42 1280x322");
}

TEST_F(WindowServerTest, TransitionsHappenAtOnce) {
    WindowRef window = NewWindow(100, 100, 300, 178);
    ASSERT_EQ(
        TransitionWindow(window, kWindowZoomTransitionEffect, kWindowHideTransitionAction, nullptr),
        noErr);
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_EQ(
        TransitionWindow(window, kWindowFadeTransitionEffect, kWindowShowTransitionAction, nullptr),
        noErr);
    EXPECT_TRUE(IsWindowVisible(window));
    Rect to{200, 50, 300, 250};
    ASSERT_EQ(
        TransitionWindow(window, kWindowSlideTransitionEffect, kWindowMoveTransitionAction, &to),
        noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "50,200 300x200");
    ASSERT_EQ(
        TransitionWindow(window, kWindowSlideTransitionEffect, kWindowResizeTransitionAction, &to),
        noErr);
    EXPECT_EQ(Describe(Bounds(window, kWindowStructureRgn)), "50,200 200x100");
    EXPECT_EQ(TransitionWindow(window, kWindowSlideTransitionEffect, kWindowMoveTransitionAction,
                               nullptr),
              paramErr);
}

TEST_F(WindowServerTest, CollapsedWindowsLeaveTheScreenAndTheActivation) {
    WindowRef back = NewWindow(400, 100, 300, 200);
    WindowRef front = NewWindow(100, 100, 300, 200);
    SizeAnswers answers(front);
    mDriver.ClickAt(Centre(Bounds(front, kWindowCollapseBoxRgn)));
    EXPECT_TRUE(IsWindowCollapsed(front));
    EXPECT_TRUE(IsWindowVisible(front));
    EXPECT_TRUE(IsWindowActive(back));
    WindowRef found = nullptr;
    Point where{150, 150};
    FindWindow(where, &found);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(CollapseAllWindows(false), noErr);
    EXPECT_FALSE(IsWindowCollapsed(front));
    EXPECT_TRUE(IsWindowActive(front));
    EXPECT_EQ(answers.log, (std::vector<UInt32>{kEventWindowCollapsed, kEventWindowExpanded}));

    WindowRef plain = NewWindow(100, 500, 100, 100, kDocumentWindowClass, 0);
    EXPECT_EQ(CollapseWindow(plain, true), paramErr);
}

TEST_F(WindowServerTest, UtilityGroupFloatsAboveDocumentsWithoutHoldingTheActivation) {
    WindowRef a = NewWindow(100, 100, 200, 100);
    WindowRef reminders = NewWindow(400, 100, 200, 100);
    ASSERT_EQ(SetWindowGroup(reminders, GetWindowGroupOfClass(kUtilityWindowClass)), noErr);
    ASSERT_EQ(SetWindowActivationScope(reminders, kWindowActivationScopeAll), noErr);
    EXPECT_EQ(GetWindowGroup(reminders), GetWindowGroupOfClass(kUtilityWindowClass));
    EXPECT_TRUE(IsWindowActive(reminders));
    WindowRef b = NewWindow(700, 100, 200, 100);
    EXPECT_EQ(GetWindowList(), reminders); // above the newer document
    EXPECT_TRUE(IsWindowActive(b));
    EXPECT_FALSE(IsWindowActive(reminders));
    mDriver.ClickAt(Centre(Bounds(reminders, kWindowContentRgn)));
    EXPECT_TRUE(IsWindowActive(reminders));
    mDriver.ClickAt(Centre(Bounds(a, kWindowContentRgn)));
    EXPECT_TRUE(IsWindowActive(a));
    EXPECT_EQ(GetWindowList(), reminders);

    // A floating palette is active on its own while shown; scope none never.
    WindowRef palette = NewWindow(100, 400, 100, 100, kFloatingWindowClass, 0);
    EXPECT_TRUE(IsWindowActive(palette));
    EXPECT_TRUE(IsWindowActive(a));
    ASSERT_EQ(SetWindowActivationScope(palette, kWindowActivationScopeNone), noErr);
    EXPECT_FALSE(IsWindowActive(palette));
}

// A click at the point of the screen, pressed into the window as the
// windowing system delivers it.
void ClickInto(WindowRef window, HIPoint global) {
    for (UInt32 kind : {kEventMouseDown, kEventMouseUp}) {
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kind, GetCurrentEventTime(),
                    kEventAttributeUserEvent, &event);
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof global, &global);
        const UInt32 modifiers = 0;
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
        if (kind == kEventMouseDown) {
            Carbon::NoteInputWindow(event, window, false);
        }
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
        ReleaseEvent(event);
    }
}

// The reminders, a floating window that takes part in the activation,
// appear by themselves (at first, and again after they were closed) without
// taking the keys from the document window; a person's first click on them
// takes the keys and acts, where a document window's first click only
// brings it forward.
TEST_F(WindowServerTest, AFloatingWindowShownByTheProgramLeavesTheKeysWhereTheyAre) {
    WindowRef document = NewWindow(100, 100, 400, 300);
    const Rect inside{20, 20, 40, 200};
    // A check box in the window's content.
    auto checkBox = [&inside](WindowRef window, CFStringRef title) {
        ControlRef box = nullptr;
        HIViewRef content = nullptr;
        EXPECT_EQ(CreateCheckBoxControl(window, &inside, title, 0, true, &box), noErr);
        HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
        HIViewAddSubview(content, box);
        Carbon::ReleaseView(box); // the content view keeps it
        return box;
    };
    ControlRef documentBox = checkBox(document, CFSTR("Document"));
    Rect bounds{100, 600, 300, 800};
    WindowRef reminders = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds,
                              &reminders),
              noErr);
    mWindows.push_back(reminders);
    ASSERT_EQ(SetWindowGroup(reminders, GetWindowGroupOfClass(kUtilityWindowClass)), noErr);
    ASSERT_EQ(SetWindowActivationScope(reminders, kWindowActivationScopeAll), noErr);
    ControlRef reminderBox = checkBox(reminders, CFSTR("Water the plants"));
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        // Brought forward and shown, as a window's first display does.
        SelectWindow(reminders);
        ShowWindow(reminders);
        EXPECT_EQ(GetWindowList(), reminders); // in front, floating
        EXPECT_TRUE(IsWindowActive(document));
        EXPECT_EQ(GetUserFocusWindow(), document);
        EXPECT_FALSE(IsWindowActive(reminders));
        HideWindow(reminders);
        EXPECT_EQ(GetUserFocusWindow(), document);
    }
    ShowWindow(reminders);
    SelectWindow(document);

    mDriver.Click(reminderBox, HIPoint{8, 10});
    EXPECT_EQ(GetControl32BitValue(reminderBox), 1) << "the first click acts";
    EXPECT_TRUE(IsWindowActive(reminders));
    EXPECT_EQ(GetUserFocusWindow(), reminders);

    mDriver.Click(documentBox, HIPoint{8, 10});
    EXPECT_EQ(GetControl32BitValue(documentBox), 0) << "the first click brings it forward";
    EXPECT_EQ(GetUserFocusWindow(), document);
    mDriver.Click(documentBox, HIPoint{8, 10});
    EXPECT_EQ(GetControl32BitValue(documentBox), 1);

    // A window manager raised the document on its press and has not yet
    // been told to stack it back under the reminders, so it gives the
    // document the next press, made on the reminders' box: the box's.
    HIRect frame{};
    HIViewGetFrame(reminderBox, &frame);
    Rect content{};
    GetWindowBounds(reminders, kWindowContentRgn, &content);
    ClickInto(document,
              HIPoint{content.left + frame.origin.x + 8, content.top + frame.origin.y + 10});
    mDriver.Pump();
    EXPECT_EQ(GetControl32BitValue(reminderBox), 0) << "the press went to the document";
    EXPECT_EQ(GetUserFocusWindow(), reminders);
}

// A window that waits for an answer is the active one: a sheet brings its
// parent forward from behind the reminders, and a modal window shown at
// start keeps the activation when a document opens after it.
TEST_F(WindowServerTest, WindowsThatWaitForAnAnswerAreActive) {
    WindowRef document = NewWindow(100, 100, 400, 300);
    WindowRef reminders = NewWindow(600, 100, 200, 100);
    ASSERT_EQ(SetWindowGroup(reminders, GetWindowGroupOfClass(kUtilityWindowClass)), noErr);
    ASSERT_EQ(SetWindowActivationScope(reminders, kWindowActivationScopeAll), noErr);
    SelectWindow(reminders);
    ASSERT_TRUE(IsWindowActive(reminders));
    Rect bounds{0, 0, 100, 300};
    WindowRef sheet = nullptr;
    ASSERT_EQ(CreateNewWindow(kSheetWindowClass, 0, &bounds, &sheet), noErr);
    mWindows.push_back(sheet);
    ASSERT_EQ(ShowSheetWindow(sheet, document), noErr);
    EXPECT_TRUE(IsWindowActive(document));
    EXPECT_TRUE(IsWindowActive(sheet));
    EXPECT_EQ(GetUserFocusWindow(), sheet);
    HideSheetWindow(sheet);

    WindowRef installer = NewWindow(300, 300, 300, 150, kMovableModalWindowClass, 0);
    SelectWindow(installer);
    WindowRef later = NewWindow(150, 150, 400, 300);
    SelectWindow(later);
    EXPECT_TRUE(IsWindowActive(installer));
    EXPECT_FALSE(IsWindowActive(later));
    EXPECT_EQ(GetUserFocusWindow(), installer);
    HideWindow(installer);
    EXPECT_TRUE(IsWindowActive(later));
}

// A floating window never covers a window that waits for an answer: it
// moves aside for an alert shown over it, for a sheet that grows to its
// content under it, and when it shows over an alert itself.
TEST_F(WindowServerTest, FloatingWindowsKeepOffAlertsAndSheets) {
    auto overlaps = [](WindowRef a, WindowRef b) {
        Rect ra = Bounds(a, kWindowStructureRgn), rb = Bounds(b, kWindowStructureRgn), common{};
        return SectRect(&ra, &rb, &common);
    };
    WindowRef document = NewWindow(100, 100, 800, 500);
    WindowRef reminders = NewWindow(450, 280, 200, 100);
    ASSERT_EQ(SetWindowGroup(reminders, GetWindowGroupOfClass(kUtilityWindowClass)), noErr);

    WindowRef alert = NewWindow(430, 250, 420, 160, kMovableAlertWindowClass, 0);
    ASSERT_EQ(SetWindowModality(alert, kWindowModalityAppModal, nullptr), noErr);
    HideWindow(alert);
    ShowWindow(alert);
    EXPECT_FALSE(overlaps(reminders, alert)) << Describe(Bounds(reminders, kWindowStructureRgn));
    HideWindow(alert);

    const Rect start{120, 450, 220, 650};
    SetWindowBounds(reminders, kWindowStructureRgn, &start);
    Rect small{0, 0, 60, 400};
    WindowRef sheet = nullptr;
    ASSERT_EQ(CreateNewWindow(kSheetWindowClass, 0, &small, &sheet), noErr);
    mWindows.push_back(sheet);
    ASSERT_EQ(ShowSheetWindow(sheet, document), noErr);
    Rect grown = Bounds(sheet, kWindowContentRgn);
    grown.bottom = static_cast<short>(grown.top + 300);
    SetWindowBounds(sheet, kWindowContentRgn, &grown);
    EXPECT_FALSE(overlaps(reminders, sheet)) << Describe(Bounds(reminders, kWindowStructureRgn));
    HideSheetWindow(sheet);

    ShowWindow(alert);
    HideWindow(reminders);
    SetWindowBounds(reminders, kWindowStructureRgn, &start);
    const Rect overAlert = Bounds(alert, kWindowStructureRgn);
    const Rect onAlert{overAlert.top, overAlert.left, static_cast<short>(overAlert.top + 100),
                       static_cast<short>(overAlert.left + 200)};
    SetWindowBounds(reminders, kWindowStructureRgn, &onAlert);
    ShowWindow(reminders);
    EXPECT_FALSE(overlaps(reminders, alert)) << Describe(Bounds(reminders, kWindowStructureRgn));
}

OSStatus KeepActiveLook(EventHandlerCallRef, EventRef, void*) {
    return noErr;
}

TEST_F(WindowServerTest, WindowAnsweringHandleDeactivateKeepsItsActiveLook) {
    WindowRef keeper = NewWindow(100, 100, 200, 100);
    const EventTypeSpec deactivate{kEventClassWindow, kEventWindowHandleDeactivate};
    InstallEventHandler(GetWindowEventTarget(keeper), KeepActiveLook, 1, &deactivate, nullptr,
                        nullptr);
    WindowRef plain = NewWindow(400, 100, 200, 100);
    EXPECT_FALSE(IsWindowActive(keeper));
    EXPECT_TRUE(IsControlActive(HIViewGetRoot(keeper)));
    SelectWindow(keeper);
    EXPECT_FALSE(IsControlActive(HIViewGetRoot(plain)));
}

// A control draws by its window's activation (a default button is coloured
// only in an active window): a window that loses or regains the activation
// is drawn again whole, or a control last drawn the other way keeps that
// look, as the default button of a sheet did after an alert.
TEST_F(WindowServerTest, AWindowIsDrawnAgainWhenItsActivationChanges) {
    WindowRef first = NewWindow(100, 100, 200, 100);
    WindowRef second = NewWindow(400, 100, 200, 100);
    for (WindowRef selected : {first, second, first}) {
        HIViewSetNeedsDisplay(HIViewGetRoot(first), false);
        HIViewSetNeedsDisplay(HIViewGetRoot(second), false);
        SelectWindow(selected);
        EXPECT_TRUE(HIViewGetNeedsDisplay(HIViewGetRoot(first)));
        EXPECT_TRUE(HIViewGetNeedsDisplay(HIViewGetRoot(second)));
    }
}

// Records what the window hears of commands, and lets its focus take Return
// when told to.
struct KeyProbe {
    static OSStatus Command(EventHandlerCallRef, EventRef event, void* data) {
        HICommand command{};
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                          nullptr, &command);
        static_cast<KeyProbe*>(data)->commands.push_back(command.commandID);
        return noErr;
    }
    static OSStatus Text(EventHandlerCallRef, EventRef, void* data) {
        return static_cast<KeyProbe*>(data)->takesKeys ? OSStatus{noErr}
                                                       : OSStatus{eventNotHandledErr};
    }
    std::vector<UInt32> commands;
    bool takesKeys = false;
};

TEST_F(WindowServerTest, ReturnAndEscapePressTheDefaultAndCancelButtons) {
    WindowRef window = NewWindow(100, 100, 300, 200);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    auto add = [&](UInt32 command) {
        HIViewRef view = Carbon::CreateView();
        HIViewAddSubview(content, view);
        SetControlCommandID(view, command);
        Carbon::ReleaseView(view);
        return view;
    };
    HIViewRef ok = add(kHICommandOK);
    HIViewRef cancel = add(kHICommandCancel);
    HIViewRef field = add(0);
    HIViewChangeFeatures(field, kControlSupportsFocus, 0);
    ASSERT_EQ(SetWindowDefaultButton(window, ok), noErr);
    ASSERT_EQ(SetWindowCancelButton(window, cancel), noErr);
    KeyProbe probe;
    const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetWindowEventTarget(window), KeyProbe::Command, 1, &command, &probe,
                        nullptr);
    const EventTypeSpec text{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent};
    InstallEventHandler(GetControlEventTarget(field), KeyProbe::Text, 1, &text, &probe, nullptr);
    ASSERT_EQ(SetKeyboardFocus(window, field, kControlFocusNextPart), noErr);

    struct Row {
        const char* name;
        UInt32 code;
        UniChar character;
        UInt32 modifiers;
        bool focusTakes;
        UInt32 pressed; // 0: none
    };
    const Row rows[] = {
        {"Return", kVK_Return, '\r', 0, false, kHICommandOK},
        {"keypad Enter", kVK_ANSI_KeypadEnter, 3, 0, false, kHICommandOK},
        {"Escape", kVK_Escape, 0x1B, 0, false, kHICommandCancel},
        {"command-period", 47, '.', cmdKey, false, kHICommandCancel},
        {"command-period even to a field that takes keys", 47, '.', cmdKey, true, kHICommandCancel},
        {"Return taken by the field", kVK_Return, '\r', 0, true, 0},
        {"Escape taken by the field", kVK_Escape, 0x1B, 0, true, 0},
        {"another key", 0, 'a', 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        probe.commands.clear();
        probe.takesKeys = row.focusTakes;
        mDriver.PressKey(row.code, row.character, row.modifiers);
        EXPECT_EQ(probe.commands,
                  row.pressed ? std::vector<UInt32>{row.pressed} : std::vector<UInt32>{});
    }

    // A held Return presses the button once: its repeats press nothing.
    probe.commands.clear();
    probe.takesKeys = false;
    EventRef repeat = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyRepeat, 0, kEventAttributeUserEvent,
                &repeat);
    const UInt32 code = kVK_Return;
    const UniChar character = '\r';
    SetEventParameter(repeat, kEventParamKeyCode, typeUInt32, sizeof code, &code);
    SetEventParameter(repeat, kEventParamKeyUnicodes, typeUnicodeText, sizeof character,
                      &character);
    mDriver.PostAndRun(repeat, GetApplicationEventTarget());
    ReleaseEvent(repeat);
    EXPECT_TRUE(probe.commands.empty());

    // A disabled default button is not pressed; a cleared one neither.
    DisableControl(ok);
    probe.commands.clear();
    probe.takesKeys = false;
    mDriver.PressKey(kVK_Return, '\r');
    EXPECT_TRUE(probe.commands.empty());
    ASSERT_EQ(SetWindowCancelButton(window, nullptr), noErr);
    mDriver.PressKey(kVK_Escape, 0x1B);
    EXPECT_TRUE(probe.commands.empty());
}

// Counts the events of the kind that the window hears, which go no further.
void CountEvents(WindowRef window, UInt32 eventClass, UInt32 kind, int* count) {
    const EventTypeSpec type{eventClass, kind};
    InstallEventHandler(
        GetWindowEventTarget(window),
        [](EventHandlerCallRef, EventRef, void* counted) {
            ++*static_cast<int*>(counted);
            return OSStatus{noErr};
        },
        1, &type, count, nullptr);
}

// The window manager's close key on each kind of window: a question (a
// sheet, an alert, a modal dialog, none with a close box) is left as Escape
// leaves it, with its cancel button, with its only button where that is
// its default button, or not at all; any other window hears the close.
TEST_F(WindowServerTest, TheCloseKeyLeavesAQuestionAsEscapeDoes) {
    struct Row {
        const char* name;
        WindowClass windowClass;
        WindowAttributes attributes;
        bool asSheet;
        std::vector<UInt32> buttons; // the first is the default button
        bool cancel;                 // kHICommandCancel is the cancel button
        std::vector<UInt32> pressed; // by the close key and by Escape
        bool hearsClose;
    };
    const Row rows[] = {
        {"a sheet with OK and Cancel",
         kSheetWindowClass,
         0,
         true,
         {kHICommandOK, kHICommandCancel},
         true,
         {kHICommandCancel},
         false},
        {"an alert that only tells something",
         kMovableAlertWindowClass,
         0,
         false,
         {kHICommandOK},
         false,
         {kHICommandOK},
         false},
        {"a dialog whose Cancel is its default button",
         kMovableModalWindowClass,
         0,
         false,
         {kHICommandCancel, kHICommandOK},
         true,
         {kHICommandCancel},
         false},
        {"an alert with two answers and no cancel button",
         kMovableAlertWindowClass,
         0,
         false,
         {kHICommandOK, kHICommandOther},
         false,
         {},
         false},
        {"a document window",
         kDocumentWindowClass,
         kWindowStandardDocumentAttributes,
         false,
         {kHICommandOK},
         false,
         {},
         true},
    };
    for (const Row& row : rows) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (escape ? ", Escape" : ", the close key"));
            WindowRef parent = NewWindow(100, 100, 400, 300);
            WindowRef window = nullptr;
            if (row.asSheet) {
                Rect bounds{0, 0, 100, 300};
                ASSERT_EQ(CreateNewWindow(row.windowClass, row.attributes, &bounds, &window),
                          noErr);
                mWindows.push_back(window);
                ASSERT_EQ(ShowSheetWindow(window, parent), noErr);
            } else {
                window = NewWindow(150, 150, 300, 120, row.windowClass, row.attributes);
                SelectWindow(window);
            }
            HIViewRef content = nullptr;
            HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
            for (std::size_t i = 0; i < row.buttons.size(); ++i) {
                Rect bounds{10, static_cast<short>(10 + 90 * i), 30,
                            static_cast<short>(90 + 90 * i)};
                ControlRef button = nullptr;
                ASSERT_EQ(CreatePushButtonControl(nullptr, &bounds, CFSTR("Button"), &button),
                          noErr);
                SetControlCommandID(button, row.buttons[i]);
                HIViewAddSubview(content, button);
                Carbon::ReleaseView(button);
                if (i == 0) {
                    SetWindowDefaultButton(window, button);
                }
                if (row.cancel && row.buttons[i] == kHICommandCancel) {
                    SetWindowCancelButton(window, button);
                }
            }
            KeyProbe probe;
            const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
            InstallEventHandler(GetWindowEventTarget(window), KeyProbe::Command, 1, &command,
                                &probe, nullptr);
            int closes = 0;
            CountEvents(window, kEventClassWindow, kEventWindowClose, &closes);
            ASSERT_EQ(GetUserFocusWindow(), window);
            if (escape) {
                mDriver.PressKey(kVK_Escape, 0x1B);
            } else {
                Carbon::PostWindowManagerClose(window, Carbon::GetWindowSerial(window));
                mDriver.Pump();
            }
            EXPECT_EQ(probe.commands, row.pressed);
            EXPECT_EQ(closes, !escape && row.hearsClose ? 1 : 0);
            if (row.asSheet) {
                HideSheetWindow(window);
            }
            HideWindow(window);
            HideWindow(parent);
        }
    }
    // A window gone before its close request is handled is left alone, as
    // is a new window at its address.
    WindowRef gone = NewWindow(100, 100, 300, 200);
    mWindows.pop_back();
    const std::uint64_t serial = Carbon::GetWindowSerial(gone);
    DisposeWindow(gone);
    Carbon::PostWindowManagerClose(gone, serial);
    mDriver.Pump();
}

// A click on a window whose sheet waits for an answer brings it forward
// with the sheet, which then takes the keys; the click goes no further. A
// window behind an application-modal one stays behind.
TEST_F(WindowServerTest, AClickBringsAWindowForwardWithItsSheet) {
    WindowRef asking = NewWindow(100, 100, 400, 300);
    Rect bounds{0, 0, 100, 300};
    WindowRef sheet = nullptr;
    ASSERT_EQ(CreateNewWindow(kSheetWindowClass, 0, &bounds, &sheet), noErr);
    mWindows.push_back(sheet);
    ASSERT_EQ(ShowSheetWindow(sheet, asking), noErr);
    WindowRef other = NewWindow(300, 150, 400, 300);
    SelectWindow(other);
    ASSERT_FALSE(IsWindowActive(asking));
    EXPECT_FALSE(Carbon::WindowAcceptsInput(asking));
    EXPECT_TRUE(Carbon::WindowComesForward(asking));
    int clicks = 0;
    CountEvents(asking, kEventClassWindow, kEventWindowClickContentRgn, &clicks);
    // Below the sheet, left of the other window.
    mDriver.ClickAt(CGPointMake(150, 350));
    EXPECT_TRUE(IsWindowActive(asking));
    EXPECT_EQ(GetUserFocusWindow(), sheet);
    EXPECT_EQ(FrontNonFloatingWindow(), asking);
    EXPECT_EQ(clicks, 0);

    SelectWindow(other);
    WindowRef modal = NewWindow(700, 500, 200, 100, kMovableModalWindowClass, 0);
    ASSERT_EQ(SetWindowModality(modal, kWindowModalityAppModal, nullptr), noErr);
    EXPECT_FALSE(Carbon::WindowComesForward(asking));
    mDriver.ClickAt(CGPointMake(150, 350));
    EXPECT_FALSE(IsWindowActive(asking));
    HideWindow(modal);
    HideSheetWindow(sheet);
}

// A key typed into a window, as the windowing system delivers it;
// turnedThere: the windowing system turned to the window just before, and
// the program has not taken the turn yet.
void TypeInto(WindowRef window, UniChar character, UInt32 modifiers = 0, bool turnedThere = false) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, GetCurrentEventTime(),
                kEventAttributeUserEvent, &event);
    const UInt32 code = 0;
    SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof code, &code);
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    SetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, sizeof character, &character);
    Carbon::NoteInputWindow(event, window, turnedThere);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// Records the characters of the keys that reach the window, in order.
void RecordKeys(WindowRef window, std::u16string* typed) {
    const EventTypeSpec rawKey{kEventClassKeyboard, kEventRawKeyDown};
    InstallEventHandler(
        GetWindowEventTarget(window),
        [](EventHandlerCallRef, EventRef event, void* record) {
            UniChar character = 0;
            GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr,
                              sizeof character, nullptr, &character);
            static_cast<std::u16string*>(record)->push_back(static_cast<char16_t>(character));
            return OSStatus{eventNotHandledErr};
        },
        1, &rawKey, typed, nullptr);
}

// A progress window (an import's) keeps the other windows from input but
// not the activation: the window the person turns to comes forward and
// takes the keys typed into it, which wait, in their order, until the
// progress window goes; the progress window's own Stop answers its first
// click, and keys typed into it are its own.
TEST_F(WindowServerTest, AProgressWindowLetsTheWindowTurnedToKeepTheKeys) {
    WindowRef importing = NewWindow(100, 100, 400, 300);
    WindowRef other = NewWindow(600, 150, 400, 300);
    SelectWindow(importing);
    WindowRef progress = NewWindow(300, 300, 300, 120, kMovableModalWindowClass, 0);
    ASSERT_EQ(SetWindowModality(progress, kWindowModalityAppModal, nullptr), noErr);
    ASSERT_EQ(Carbon::SetWindowShowsProgress(progress, true), noErr);
    SelectWindow(progress);
    int progressKeys = 0;
    int otherKeys = 0;
    int importingKeys = 0;
    int progressClicks = 0;
    CountEvents(progress, kEventClassKeyboard, kEventRawKeyDown, &progressKeys);
    CountEvents(other, kEventClassKeyboard, kEventRawKeyDown, &otherKeys);
    CountEvents(importing, kEventClassKeyboard, kEventRawKeyDown, &importingKeys);
    CountEvents(progress, kEventClassWindow, kEventWindowClickContentRgn, &progressClicks);
    EXPECT_EQ(GetUserFocusWindow(), progress);
    TypeInto(progress, 27);
    mDriver.Pump();
    EXPECT_EQ(progressKeys, 1);

    // What reaches the other window, in order.
    std::u16string otherTyped;
    RecordKeys(other, &otherTyped);

    // The person turns to the other window (the window manager activates
    // it): it comes forward and has the keys, the importing one stays back.
    EXPECT_TRUE(Carbon::WindowComesForward(other));
    EXPECT_FALSE(Carbon::WindowAcceptsInput(other));
    SelectWindow(other);
    EXPECT_EQ(GetUserFocusWindow(), other);
    EXPECT_TRUE(IsWindowActive(other));
    EXPECT_FALSE(IsWindowActive(importing));
    // The first key the desktop still gives the progress window, which it
    // shows active a moment longer: the other window's, waiting with the
    // keys typed there next.
    TypeInto(progress, 'k', cmdKey);
    TypeInto(other, 'a');
    TypeInto(other, 27);
    mDriver.ClickAt(Centre(Bounds(other, kWindowContentRgn)));
    EXPECT_EQ(otherKeys, 0) << "taken while the work goes on";
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 5u) << "a key was taken or lost";
    // A click on the progress window acts at once; the keys typed into the
    // other window still wait for it.
    mDriver.ClickAt(Centre(Bounds(progress, kWindowContentRgn)));
    EXPECT_EQ(progressClicks, 1);
    EXPECT_EQ(progressKeys, 1);

    // The work is done: the waiting keys reach the window the person
    // turned to, in their order.
    SelectWindow(other);
    HideWindow(progress);
    mDriver.Pump();
    EXPECT_EQ(otherKeys, 3);
    EXPECT_EQ(otherTyped, u"ka\x1b");
    EXPECT_EQ(importingKeys, 0);
    EXPECT_EQ(FrontNonFloatingWindow(), other);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
}

// Keys typed into a progress window that it does not answer itself (what
// the person typed as it came up, or for a window asked for that comes
// forward once the work is done) are not lost: they wait and reach the
// window that takes the keys once it goes; its Escape stops the work at
// once. Keys held for a window about to come forward wait, wherever they
// were typed, but a question's own, until the hold ends.
TEST_F(WindowServerTest, KeysTypedIntoAProgressWindowOrHeldWaitForTheWindowThatTakesThem) {
    WindowRef importing = NewWindow(100, 100, 400, 300);
    WindowRef other = NewWindow(600, 150, 400, 300);
    SelectWindow(importing);
    WindowRef progress = NewWindow(300, 300, 300, 120, kMovableModalWindowClass, 0);
    ASSERT_EQ(SetWindowModality(progress, kWindowModalityAppModal, nullptr), noErr);
    ASSERT_EQ(Carbon::SetWindowShowsProgress(progress, true), noErr);
    SelectWindow(progress);
    int progressKeys = 0;
    CountEvents(progress, kEventClassKeyboard, kEventRawKeyDown, &progressKeys);
    std::u16string otherTyped;
    RecordKeys(other, &otherTyped);
    ASSERT_EQ(GetUserFocusWindow(), progress);

    // The person asked for the other window, which comes forward once the
    // work is done, and types for it: the keys still go to the progress
    // window, which answers Escape alone.
    Carbon::HoldKeys();
    TypeInto(progress, 'k', cmdKey);
    TypeInto(progress, 'a');
    TypeInto(progress, '\r');
    TypeInto(progress, 27);
    mDriver.Pump();
    EXPECT_EQ(progressKeys, 1) << "Escape is the progress window's own key";
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 3u);

    // The work done, the keys still wait for the window asked for.
    HideWindow(progress);
    mDriver.Pump();
    EXPECT_TRUE(otherTyped.empty());
    // A question's keys are its own, held or not.
    WindowRef alert = NewWindow(400, 400, 200, 100, kMovableAlertWindowClass, 0);
    ASSERT_EQ(SetWindowModality(alert, kWindowModalityAppModal, nullptr), noErr);
    int alertKeys = 0;
    CountEvents(alert, kEventClassKeyboard, kEventRawKeyDown, &alertKeys);
    SelectWindow(alert);
    TypeInto(alert, 'y');
    mDriver.Pump();
    EXPECT_EQ(alertKeys, 1);
    HideWindow(alert);
    SelectWindow(other);
    TypeInto(other, 'b');
    mDriver.Pump();
    EXPECT_TRUE(otherTyped.empty()) << "taken while held";
    Carbon::ReleaseKeys();
    mDriver.Pump();
    EXPECT_EQ(otherTyped, u"ka\rb");
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);

    // Unheld, what is typed into a progress window as it comes up reaches
    // the document's window once the work is done.
    ShowWindow(progress);
    SelectWindow(progress);
    TypeInto(progress, 'c');
    mDriver.Pump();
    EXPECT_EQ(otherTyped, u"ka\rb");
    HideWindow(progress);
    SelectWindow(other);
    mDriver.Pump();
    EXPECT_EQ(otherTyped, u"ka\rbc");
}

// Keys typed while the program is busy into the window the person turned to
// reach that window once the work is done, though the work's end put
// another in front (a document it opened): the window comes forward again
// with them. Keys typed ahead of a key that turns the program to another
// window (New) follow it there; a key the desktop still gives a window the
// program has turned away from goes where the program turned.
TEST_F(WindowServerTest, KeysTypedWhileBusyReachTheWindowTurnedToWhateverTheWorkBringsForward) {
    WindowRef importing = NewWindow(100, 100, 400, 300);
    WindowRef other = NewWindow(600, 150, 400, 300);
    SelectWindow(importing);
    WindowRef progress = NewWindow(300, 300, 300, 120, kMovableModalWindowClass, 0);
    ASSERT_EQ(SetWindowModality(progress, kWindowModalityAppModal, nullptr), noErr);
    ASSERT_EQ(Carbon::SetWindowShowsProgress(progress, true), noErr);
    SelectWindow(progress);
    std::u16string otherTyped;
    std::u16string importingTyped;
    RecordKeys(other, &otherTyped);
    RecordKeys(importing, &importingTyped);

    // The person clicks the other window: the desktop's turn waits to be
    // taken as the first key comes, then the program has it in front.
    TypeInto(other, 'k', cmdKey, true);
    SelectWindow(other);
    TypeInto(other, 'a');
    // The desktop still gives a key to the window the program turned away
    // from: not the person's choice.
    TypeInto(importing, 'b');
    mDriver.Pump();
    EXPECT_TRUE(otherTyped.empty()) << "taken while the work goes on";
    // The work's end opens a document, in front.
    WindowRef opened = NewWindow(200, 200, 400, 300);
    std::u16string openedTyped;
    RecordKeys(opened, &openedTyped);
    SelectWindow(opened);
    HideWindow(progress);
    mDriver.Pump();
    EXPECT_EQ(otherTyped, u"kab");
    EXPECT_TRUE(openedTyped.empty());
    EXPECT_TRUE(importingTyped.empty());
    EXPECT_EQ(FrontNonFloatingWindow(), other);

    // Busy again: a key typed into the other window that opens a window
    // (as New does), and keys typed ahead of its window: they follow it.
    WindowRef fresh = NewWindow(250, 250, 400, 300);
    HideWindow(fresh);
    std::u16string freshTyped;
    RecordKeys(fresh, &freshTyped);
    const EventTypeSpec rawKey{kEventClassKeyboard, kEventRawKeyDown};
    InstallEventHandler(
        GetWindowEventTarget(other),
        [](EventHandlerCallRef, EventRef event, void* window) {
            UniChar character = 0;
            GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr,
                              sizeof character, nullptr, &character);
            if (character == 'n') {
                ShowWindow(static_cast<WindowRef>(window));
                SelectWindow(static_cast<WindowRef>(window));
            }
            return OSStatus{eventNotHandledErr};
        },
        1, &rawKey, fresh, nullptr);
    ShowWindow(progress);
    SelectWindow(progress);
    SelectWindow(other);
    TypeInto(other, 'n', cmdKey);
    TypeInto(other, 'x');
    mDriver.Pump();
    HideWindow(progress);
    mDriver.Pump();
    EXPECT_EQ(otherTyped, u"kabn");
    EXPECT_EQ(freshTyped, u"x");
    EXPECT_EQ(FrontNonFloatingWindow(), fresh);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);

    // Busy again: the person clicks the other window, which waits, and
    // types into it. The work's end opens a document over the place
    // clicked, then a document another start asked for comes forward: the
    // click is still the other window's, and so are the keys.
    ShowWindow(progress);
    SelectWindow(progress);
    const HIPoint clicked = Centre(Bounds(other, kWindowContentRgn));
    ClickInto(other, clicked);
    TypeInto(other, 'c', 0, true);
    TypeInto(other, 'd');
    mDriver.Pump();
    Rect over{};
    GetWindowBounds(other, kWindowStructureRgn, &over);
    WindowRef cover = NewWindow(over.left, over.top, static_cast<short>(over.right - over.left),
                                static_cast<short>(over.bottom - over.top));
    std::u16string coverTyped;
    RecordKeys(cover, &coverTyped);
    SelectWindow(cover);
    HideWindow(progress);
    Carbon::HoldKeys();
    mDriver.Pump();
    SelectWindow(importing);
    Carbon::ReleaseKeys();
    mDriver.Pump();
    EXPECT_EQ(otherTyped, u"kabncd");
    EXPECT_TRUE(coverTyped.empty());
    EXPECT_TRUE(importingTyped.empty());
    EXPECT_EQ(FrontNonFloatingWindow(), other);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
}

// Long work that changes what the program's windows show, between two of
// its steps, serves its progress window alone: the progress window's own
// input (Escape, a click, the window manager's close) goes to it at once,
// and everything else (keys and clicks for the document, a timer due, work
// posted for the main thread) waits, in its order, for the loop. Meanwhile
// only the progress window draws; the document draws what changed once the
// hold ends.
TEST_F(WindowServerTest, ServingTheProgressWindowAloneLeavesTheRestWaiting) {
    WindowRef document = NewWindow(100, 100, 400, 300);
    WindowRef progress = NewWindow(300, 300, 300, 120, kMovableModalWindowClass,
                                   kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute);
    ASSERT_EQ(SetWindowModality(progress, kWindowModalityAppModal, nullptr), noErr);
    ASSERT_EQ(Carbon::SetWindowShowsProgress(progress, true), noErr);
    SelectWindow(progress);
    mDriver.Pump();
    std::u16string progressTyped;
    int progressClicks = 0;
    int progressCloses = 0;
    int documentClicks = 0;
    std::u16string documentTyped;
    RecordKeys(progress, &progressTyped);
    CountEvents(progress, kEventClassWindow, kEventWindowClickContentRgn, &progressClicks);
    CountEvents(progress, kEventClassWindow, kEventWindowClose, &progressCloses);
    CountEvents(document, kEventClassWindow, kEventWindowClickContentRgn, &documentClicks);
    RecordKeys(document, &documentTyped);
    // Quit's key typed into the progress window chooses Quit at once.
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(128, 0, &menu), noErr);
    Carbon::AppendMenuItemText(menu, "Quit", 0, kHICommandQuit, nullptr);
    ASSERT_EQ(SetMenuItemCommandKey(menu, 1, false, 'Q'), noErr);
    InsertMenu(menu, 0);
    int quits = 0;
    const EventTypeSpec processType{kEventClassCommand, kEventCommandProcess};
    EventHandlerRef quitHandler = nullptr;
    InstallEventHandler(
        GetApplicationEventTarget(),
        [](EventHandlerCallRef, EventRef event, void* count) {
            HICommand command{};
            GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                              sizeof command, nullptr, &command);
            if (command.commandID != kHICommandQuit) {
                return OSStatus{eventNotHandledErr};
            }
            ++*static_cast<int*>(count);
            return OSStatus{noErr};
        },
        1, &processType, &quits, &quitHandler);
    int timerFired = 0;
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(
                  GetMainEventLoop(), 0, 0,
                  [](EventLoopTimerRef, void* fired) { ++*static_cast<int*>(fired); }, &timerFired,
                  &timer),
              noErr);
    constexpr UInt32 kPostedClass = 'tPst';
    int posted = 0;
    const EventTypeSpec postedType{kPostedClass, 1};
    EventHandlerRef postedHandler = nullptr;
    InstallEventHandler(
        GetApplicationEventTarget(),
        [](EventHandlerCallRef, EventRef, void* count) {
            ++*static_cast<int*>(count);
            return OSStatus{noErr};
        },
        1, &postedType, &posted, &postedHandler);

    TypeInto(document, 'a');
    mDriver.QueueMouse(kEventMouseDown, Centre(Bounds(document, kWindowContentRgn)));
    mDriver.QueueMouse(kEventMouseUp, Centre(Bounds(document, kWindowContentRgn)));
    EventRef work = nullptr;
    CreateEvent(nullptr, kPostedClass, 1, GetCurrentEventTime(), kEventAttributeNone, &work);
    PostEventToQueue(GetMainEventQueue(), work, kEventPriorityStandard);
    ReleaseEvent(work);
    TypeInto(progress, 27);
    TypeInto(progress, 'q', cmdKey);
    mDriver.QueueMouse(kEventMouseDown, Centre(Bounds(progress, kWindowContentRgn)));
    mDriver.QueueMouse(kEventMouseUp, Centre(Bounds(progress, kWindowContentRgn)));
    Carbon::PostWindowManagerClose(progress, Carbon::GetWindowSerial(progress));
    TypeInto(progress, 'b');

    // The document, shown half changed, draws nothing meanwhile.
    Carbon::HoldDrawing();
    HIViewSetNeedsDisplay(HIViewGetRoot(document), true);
    HIViewSetNeedsDisplay(HIViewGetRoot(progress), true);
    EXPECT_FALSE(Carbon::WindowNeedsDisplay(document));
    EXPECT_TRUE(Carbon::WindowNeedsDisplay(progress));

    Carbon::ServeProgressWindows();
    EXPECT_EQ(progressTyped, u"\x1bq") << "Escape and Quit's key are the progress window's own";
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(progressClicks, 1);
    EXPECT_EQ(progressCloses, 1);
    EXPECT_EQ(documentClicks, 0);
    EXPECT_TRUE(documentTyped.empty());
    EXPECT_EQ(timerFired, 0);
    EXPECT_EQ(posted, 0);
    EXPECT_FALSE(Carbon::WindowNeedsDisplay(document));

    // The work done: the rest reaches its windows, in its order, and the
    // document draws.
    Carbon::ReleaseDrawing();
    EXPECT_TRUE(Carbon::WindowNeedsDisplay(document));
    HideWindow(progress);
    SelectWindow(document);
    mDriver.Pump();
    EXPECT_EQ(documentTyped, u"ab");
    EXPECT_EQ(documentClicks, 1);
    EXPECT_EQ(timerFired, 1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(quits, 1);
    RemoveEventLoopTimer(timer);
    RemoveEventHandler(postedHandler);
    RemoveEventHandler(quitHandler);
    DeleteMenu(128);
    ReleaseMenu(menu);
}

TEST_F(WindowServerTest, CloseWidgetClosesAStandardWindowAndMarksModified) {
    WindowRef window = NewWindow(100, 100, 300, 200);
    EXPECT_FALSE(IsWindowModified(window));
    SetWindowModified(window, true);
    EXPECT_TRUE(IsWindowModified(window));
    // A release outside the widget does nothing.
    CGPoint close = Centre(Bounds(window, kWindowCloseBoxRgn));
    mDriver.DragAt({close, CGPointMake(close.x + 100, close.y)});
    EXPECT_TRUE(IsWindowVisible(window));
    Rect none{};
    WindowRef plain = NewWindow(500, 100, 100, 100, kDocumentWindowClass, 0);
    EXPECT_EQ(GetWindowBounds(plain, kWindowCloseBoxRgn, &none), errWindowRegionCodeInvalid);
    // Closing a window with the standard handler disposes of it.
    WindowRef standard =
        NewWindow(100, 400, 200, 100, kDocumentWindowClass,
                  kWindowStandardDocumentAttributes | kWindowStandardHandlerAttribute);
    mWindows.pop_back();
    mDriver.ClickAt(Centre(Bounds(standard, kWindowCloseBoxRgn)));
    bool listed = false;
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
        listed = listed || w == standard;
    }
    EXPECT_FALSE(listed);
}

OSStatus CountCursorChange(EventHandlerCallRef, EventRef event, void* data) {
    Point where{};
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof(where), nullptr,
                      &where);
    static_cast<std::vector<Point>*>(data)->push_back(where);
    return noErr;
}

TEST_F(WindowServerTest, MouseMovesAskTheWindowUnderTheMouseForItsCursor) {
    WindowRef window = NewWindow(100, 100, 300, 200);
    std::vector<Point> seen;
    const EventTypeSpec cursor{kEventClassWindow, kEventWindowCursorChange};
    InstallEventHandler(GetWindowEventTarget(window), CountCursorChange, 1, &cursor, &seen,
                        nullptr);
    mDriver.MoveMouseTo(CGPointMake(150, 120));
    mDriver.MoveMouseTo(CGPointMake(900, 600)); // the desktop
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].h, 150);
    EXPECT_EQ(seen[0].v, 120);
    Point global{};
    GetGlobalMouse(&global);
    EXPECT_EQ(global.h, 900);
}

void CountFire(EventLoopTimerRef, void* data) {
    ++*static_cast<int*>(data);
}

TEST_F(WindowServerTest, QueuedClockAdvanceFiresTimersInTheMiddleOfADrag) {
    WindowRef window = NewWindow(100, 100, 300, 200);
    int fired = 0;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.5, 0, CountFire, &fired, &timer);
    CGPoint title = Centre(Bounds(window, kWindowTitleBarRgn));
    EventTime start = mDriver.Now();
    mDriver.QueueMouse(kEventMouseDown, title);
    mDriver.QueueMouse(kEventMouseDragged, CGPointMake(title.x + 10, title.y));
    mDriver.QueueAdvanceClock(1.0);
    mDriver.QueueMouse(kEventMouseUp, CGPointMake(title.x + 20, title.y));
    mDriver.Pump();
    EXPECT_EQ(fired, 1);
    EXPECT_DOUBLE_EQ(mDriver.Now(), start + 1.0);
    EXPECT_EQ(Describe(Bounds(window, kWindowContentRgn)), "120,100 300x200");

    // A tracking wait with a time limit moves the manual clock by it.
    EventLoopTimerRef second = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.2, 0, CountFire, &fired, &second);
    Point where{};
    MouseTrackingResult result = 0;
    TrackMouseLocationWithOptions(GetWindowPort(window), 0, 0.25, &where, nullptr, &result);
    EXPECT_EQ(result, kMouseTrackingTimedOut);
    EXPECT_EQ(fired, 2);
    EXPECT_DOUBLE_EQ(mDriver.Now(), start + 1.25);
    RemoveEventLoopTimer(timer);
    RemoveEventLoopTimer(second);
}

} // namespace

namespace {

TEST(WindowProperties, HoldANativePointerWhole) {
    Rect bounds{100, 100, 200, 200};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    int owner = 0;
    void* stored = &owner;
    ASSERT_EQ(SetWindowProperty(window, 'Dara', 'WObj', sizeof stored, &stored), noErr);
    void* read = nullptr;
    ByteCount size = 0;
    ASSERT_EQ(GetWindowProperty(window, 'Dara', 'WObj', sizeof read, &size, &read), noErr);
    EXPECT_EQ(size, sizeof(void*));
    EXPECT_EQ(read, stored);
    std::uint32_t narrow = 0;
    EXPECT_NE(GetWindowProperty(window, 'Dara', 'WObj', sizeof narrow, &size, &narrow), noErr);
    DisposeWindow(window);
}

} // namespace
