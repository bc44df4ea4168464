// The view tree and the window server, driven as a person would: clicks,
// keys, focus, activation, z-order, sheets and coordinates.
#include "Support/CarbonDriver.h"

#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The event kinds each Probe subscribes to. A kind missing here leaves no log entry, and the tests
// compare whole logs, so adding one can change the expected lists of tests that had nothing to do
// with it.
const EventTypeSpec kProbed[] = {
    {kEventClassControl, kEventControlHitTest},
    {kEventClassControl, kEventControlSetFocusPart},
    {kEventClassControl, kEventControlClick},
    {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlActivate},
    {kEventClassControl, kEventControlDeactivate},
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
    {kEventClassWindow, kEventWindowActivated},
    {kEventClassWindow, kEventWindowDeactivated},
    {kEventClassWindow, kEventWindowClickContentRgn},
    {kEventClassWindow, kEventWindowFocusAcquired},
    {kEventClassWindow, kEventWindowFocusRelinquish},
};

// Marks an answer that no test has scripted, so the event goes on to the next handler. It has to
// differ from 0, which is a real answer (no part), and from the negative focus codes -1 and -2
// that travel in the same type.
constexpr ControlPartCode kUnset = -100;

// Records what reaches a target and passes it on, answering hit tests and
// focus requests and taking one command when told to.
struct Probe {
    // Hands its own address to the handler as user data, which is why copying is deleted: a copy
    // would hold the same handler reference and remove it a second time. The log is borrowed and
    // has to outlive the probe.
    Probe(EventTargetRef target, std::string name, std::vector<std::string>& log)
        : name(std::move(name))
        , log(&log) {
        InstallEventHandler(target, Handle, std::size(kProbed), kProbed, this, &handler);
    }
    // Probes are locals of the test body, so on a window left to TearDown they detach while the
    // window still exists.
    ~Probe() { RemoveEventHandler(handler); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Logs first and then either answers the event or passes it on. Because the entry is written
    // before CallNextEventHandler runs, whatever the standard handling sets off shows up later in
    // the log: "button click" comes before the "button focus 10" that the click leads to.
    static OSStatus Handle(EventHandlerCallRef call, EventRef event, void* data) {
        auto* p = static_cast<Probe*>(data);
        UInt32 c = GetEventClass(event), k = GetEventKind(event);
        std::string entry = p->name;
        ControlPartCode part = 0;
        GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                          nullptr, &part);
        if (c == kEventClassControl && k == kEventControlHitTest) {
            p->log->push_back(entry + " hit");
            if (p->hitPart == kUnset) {
                return CallNextEventHandler(call, event);
            }
            // The part covers the view's bounds.
            Point where{0, 0};
            GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof(where),
                              nullptr, &where);
            // Without a view to measure, a square of a million units stands in, so a point with
            // ordinary non-negative coordinates counts as a hit.
            HIRect bounds = CGRectMake(0, 0, 1e6, 1e6);
            if (p->view) {
                HIViewGetBounds(p->view, &bounds);
            }
            // Point stores v before h, so the members are passed by name to give x and y. With an
            // 80 by 20 view and hitPart 10, the point (5, 5) answers 10 and (305, 5) answers 0.
            ControlPartCode answer = CGRectContainsPoint(bounds, CGPointMake(where.h, where.v))
                                         ? p->hitPart
                                         : ControlPartCode{0};
            // The part goes back through the event itself. Returning noErr without calling the
            // next handler keeps the standard hit test from replacing it.
            SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(answer),
                              &answer);
            return noErr;
        }
        if (c == kEventClassControl && k == kEventControlSetFocusPart) {
            // Parts as an unsigned reader sees them: -1 is 65535.
            p->log->push_back(entry + " focus " + std::to_string(static_cast<UInt16>(part)));
            if (p->focusAnswer == kUnset) {
                return CallNextEventHandler(call, event);
            }
            // A scripted answer replaces the view's own choice: kControlFocusNoPart declines the
            // focus, and a part number such as 2 takes or keeps it at that part.
            SetEventParameter(event, kEventParamControlPart, typeControlPartCode,
                              sizeof(p->focusAnswer), &p->focusAnswer);
            return noErr;
        }
        if (c == kEventClassCommand) {
            HICommandExtended command{};
            GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                              sizeof(command), nullptr, &command);
            p->log->push_back(entry + " command " + std::to_string(command.attributes));
            // eventNotHandledErr lets the command travel on to the enclosing target, while noErr
            // ends its journey. This is what makes one command appear in the log once for each
            // probed target it passes.
            return command.commandID == p->takes ? OSStatus{noErr} : OSStatus{eventNotHandledErr};
        }
        if (c == kEventClassTextInput) {
            UniChar text[4] = {};
            ByteCount size = 0;
            GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                              sizeof(text), &size, text);
            // Keeps the first UTF-16 unit and narrows it to char, so the log is meaningful for
            // plain ASCII keys. The event counts as handled and goes no further.
            p->log->push_back(entry + " text " + std::string(1, static_cast<char>(text[0])));
            return noErr;
        }
        static const std::vector<std::pair<UInt32, const char*>> kNames = {
            {kEventControlClick, "click"},
            {kEventControlTrack, "track"},
            {kEventControlActivate, "activate"},
            {kEventControlDeactivate, "deactivate"},
        };
        // A separate table, because event kinds are numbered within their class and a window kind
        // may share its number with a control kind.
        static const std::vector<std::pair<UInt32, const char*>> kWindowNames = {
            {kEventWindowActivated, "activated"},
            {kEventWindowDeactivated, "deactivated"},
            {kEventWindowClickContentRgn, "content click"},
            {kEventWindowFocusAcquired, "focus acquired"},
            {kEventWindowFocusRelinquish, "focus relinquished"},
        };
        // Hit tests, focus requests, commands and text have returned by now, so what is not a
        // window event here is one of the four remaining control kinds.
        const auto& names = c == kEventClassWindow ? kWindowNames : kNames;
        for (const auto& [kind, text] : names) {
            if (kind == k) {
                entry += std::string(" ") + text;
            }
        }
        p->log->push_back(entry);
        // Passing the event on keeps the standard behavior running, such as the focus change and
        // tracking that follow a click. Returning noErr here would cut those sequences short.
        return CallNextEventHandler(call, event);
    }

    std::string name;
    // Several probes share one log, which is how a test sees the order of events across different
    // targets.
    std::vector<std::string>* log;
    ControlPartCode hitPart = kUnset;
    HIViewRef view = nullptr; // when set, hit tests answer inside its bounds only
    ControlPartCode focusAnswer = kUnset;
    // The command ID this probe accepts. Commands with another ID are logged and declined.
    UInt32 takes = 0;
    EventHandlerRef handler = nullptr;
};

// Returns a borrowed reference: the creation reference is released once the superview holds the
// view, so the pointer is good only as long as something else keeps the view. The frame is in the
// parent's coordinates, and the order of calls sets the order among siblings, which the focus test
// relies on.
HIViewRef AddView(HIViewRef parent, CGRect frame, OptionBits features = 0) {
    HIViewRef view = Carbon::CreateView();
    HIViewChangeFeatures(view, features, 0);
    HIViewSetFrame(view, &frame);
    HIViewAddSubview(parent, view);
    Carbon::ReleaseView(view); // the superview keeps it
    return view;
}

// Looks up the content view below the window's root view. Its frame starts 22 points down, under
// the title bar, so child frames given relative to it need that offset to become root coordinates.
HIViewRef Content(WindowRef window) {
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    return content;
}

// Owns the windows that tests open through NewWindow and disposes of them after the test body. A
// test that disposes of such a window itself must also take it out of mWindows, or TearDown would
// dispose of it again. The pop_back calls do this and count on that window being the newest entry.
class WindowTest : public ::testing::Test {
protected:
    // Left and top place the content area, 400 by 300, and the title bar lies above it: a top of
    // 100 gives a structure region starting at 78. Showing the window can activate it and
    // deactivate another, so probes that should miss those events are installed afterwards.
    WindowRef NewWindow(WindowClass windowClass, short left, short top, bool show = true) {
        Rect bounds;
        SetRect(&bounds, left, top, static_cast<short>(left + 400), static_cast<short>(top + 300));
        WindowRef window = nullptr;
        EXPECT_EQ(CreateNewWindow(windowClass, kWindowStandardDocumentAttributes, &bounds, &window),
                  noErr);
        mWindows.push_back(window);
        if (show) {
            ShowWindow(window);
        }
        return window;
    }
    void TearDown() override {
        for (WindowRef window : mWindows) {
            DisposeWindow(window);
        }
    }

    CarbonDriver mDriver;
    std::vector<std::string> mLog;
    std::vector<WindowRef> mWindows;
};

} // namespace

// Follows one click through the window, the hit view, focus, tracking and the command. The button
// accepts focus on click and carries a command ID; without these, the focus and command entries
// would be absent, as in the sheet test.
TEST_F(WindowTest, ClickSequenceRunsFromHitTestToCommandBubbling) {
    WindowRef window = NewWindow(kDocumentWindowClass, 100, 100);
    HIViewRef box = AddView(Content(window), CGRectMake(10, 10, 200, 100));
    HIViewRef button =
        AddView(box, CGRectMake(20, 20, 80, 20), kControlSupportsFocus | kControlGetsFocusOnClick);
    SetControlCommandID(button, 'doit');
    Probe windowProbe(GetWindowEventTarget(window), "window", mLog);
    Probe boxProbe(GetControlEventTarget(box), "box", mLog);
    Probe buttonProbe(GetControlEventTarget(button), "button", mLog);
    buttonProbe.hitPart = 10;
    buttonProbe.view = button;
    // Button and box keep takes at 0 and decline 'doit', so the command climbs from one to the
    // next until the window accepts it.
    windowProbe.takes = 'doit';

    mDriver.Click(button, CGPointMake(5, 5));
    std::vector<std::string> expected = {
        "window content click", "button hit",    "button click",
        "button focus 10",      "button track",  "button hit", // where the mouse went up
        "button command 2",     "box command 2", "window command 2"};
    EXPECT_EQ(mLog, expected);
    ControlRef focus = nullptr;
    GetKeyboardFocus(window, &focus);
    EXPECT_EQ(focus, button);
    EXPECT_EQ(GetUserFocusEventTarget(), GetControlEventTarget(button));

    // Released outside the part: tracked, but no command.
    mLog.clear();
    // Press and release are posted separately because they need different places. Both are in the
    // queue before Pump runs, so the release is already waiting when the press is handled.
    EventRef down = nullptr, up = nullptr;
    HIPoint inside = CGPointMake(100 + 10 + 20 + 5, 100 + 10 + 20 + 5); // global
    // Global x is 135 for the press and 435 for the release. That is still within the window,
    // whose content runs from 100 to 500, but it is 305 in the button's coordinates and so beyond
    // its width of 80. The second hit test answers 0 and no command follows.
    HIPoint outside = CGPointMake(inside.x + 300, inside.y);
    CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, 0, &down);
    SetEventParameter(down, kEventParamMouseLocation, typeHIPoint, sizeof(inside), &inside);
    CreateEvent(nullptr, kEventClassMouse, kEventMouseUp, 0, 0, &up);
    SetEventParameter(up, kEventParamMouseLocation, typeHIPoint, sizeof(outside), &outside);
    PostEventToQueue(GetMainEventQueue(), down, kEventPriorityStandard);
    PostEventToQueue(GetMainEventQueue(), up, kEventPriorityStandard);
    ReleaseEvent(down);
    ReleaseEvent(up);
    mDriver.Pump();
    EXPECT_EQ(mLog, (std::vector<std::string>{"window content click", "button hit", "button click",
                                              "button focus 10", "button track", "button hit"}));

    // A view that answers no part gets nothing beyond the hit test, and the
    // view that encloses it is asked in turn; a view that ignores clicks
    // lets them through to the view behind it.
    mLog.clear();
    buttonProbe.hitPart = kControlNoPart;
    mDriver.Click(button, CGPointMake(5, 5));
    EXPECT_EQ(mLog, (std::vector<std::string>{"window content click", "button hit", "box hit"}));
    mLog.clear();
    HIViewChangeFeatures(button, kHIViewFeatureIgnoresClicks, 0);
    mDriver.Click(button, CGPointMake(5, 5));
    EXPECT_EQ(mLog, (std::vector<std::string>{"window content click", "box hit"}));
}

// The views are added in the order in which Tab should visit them. The plain and hidden views have
// no probes; that they are skipped shows in the focus going from a straight to b and then to c.
TEST_F(WindowTest, TabMovesTheFocusWithPartNegotiation) {
    WindowRef window = NewWindow(kDocumentWindowClass, 50, 50);
    HIViewRef content = Content(window);
    HIViewRef a = AddView(content, CGRectMake(0, 0, 10, 10), kControlSupportsFocus);
    HIViewRef plain = AddView(content, CGRectMake(0, 20, 10, 10)); // takes no focus
    HIViewRef b = AddView(content, CGRectMake(0, 40, 10, 10), kControlSupportsFocus);
    HIViewRef hidden = AddView(content, CGRectMake(0, 60, 10, 10), kControlSupportsFocus);
    HIViewRef c = AddView(content, CGRectMake(0, 80, 10, 10), kControlSupportsFocus);
    HIViewSetVisible(hidden, false);
    (void)plain;
    Probe pa(GetControlEventTarget(a), "a", mLog), pb(GetControlEventTarget(b), "b", mLog),
        pc(GetControlEventTarget(c), "c", mLog);

    // With nothing focused, the first Tab asks a for its next part and a accepts. The second asks
    // a again, gets no further part and turns to b. That makes three requests for two keys.
    mDriver.PressKey(kVK_Tab, '\t');
    mDriver.PressKey(kVK_Tab, '\t');
    // The focused view is asked for its next part first, and lets go by
    // answering none.
    EXPECT_EQ(mLog, (std::vector<std::string>{"a focus 65535", "a focus 65535", "b focus 65535"}));

    // b declines the next time: shift-Tab from c goes past it to a.
    mLog.clear();
    // This Tab moves the focus from b to c. The shift-Tab below then asks for the previous part,
    // -2, logged as 65534: c has none, b declines by script, and a accepts.
    mDriver.PressKey(kVK_Tab, '\t');
    pb.focusAnswer = kControlFocusNoPart;
    mDriver.PressKey(kVK_Tab, '\t', shiftKey);
    EXPECT_EQ(mLog, (std::vector<std::string>{"b focus 65535", "c focus 65535", "c focus 65534",
                                              "b focus 65534", "a focus 65534"}));
    ControlRef focus = nullptr;
    GetKeyboardFocus(window, &focus);
    EXPECT_EQ(focus, a);
    ControlPartCode part = 0;
    HIViewGetFocusPart(a, &part);
    // Part 1 comes from the view's own handling, since this probe has no scripted answer yet.
    EXPECT_EQ(part, 1);

    // A view with a second part keeps the focus and moves to that part.
    mLog.clear();
    pa.focusAnswer = 2;
    mDriver.PressKey(kVK_Tab, '\t');
    EXPECT_EQ(mLog, (std::vector<std::string>{"a focus 65535"}));
    GetKeyboardFocus(window, &focus);
    EXPECT_EQ(focus, a);
    HIViewGetFocusPart(a, &part);
    EXPECT_EQ(part, 2);
    // Back to the view's own answers, so the scripted part does not affect the steps that follow.
    pa.focusAnswer = kUnset;

    // The focus belongs to the window and survives its deactivation.
    WindowRef other = NewWindow(kDocumentWindowClass, 600, 50);
    EXPECT_FALSE(IsWindowActive(window));
    GetKeyboardFocus(window, &focus);
    EXPECT_EQ(focus, a);
    DisposeWindow(other);
    mWindows.pop_back();
    EXPECT_TRUE(IsWindowActive(window));

    // Other keys reach the focused view as text.
    mLog.clear();
    mDriver.PressKey(0, 'x');
    EXPECT_EQ(mLog, (std::vector<std::string>{"a text x"}));

    // Commands start at the focus.
    HICommand command{};
    command.commandID = 'none';
    mLog.clear();
    // The zeroed structure leaves the attributes at 0, hence "command 0" where a command from a
    // clicked button logs 2. The probe on a declines it, and no other probe sits further up to log
    // it.
    ProcessHICommand(&command);
    EXPECT_EQ(mLog, (std::vector<std::string>{"a command 0"}));

    // The focus leaves with its view.
    HIViewRemoveFromSuperview(a);
    GetKeyboardFocus(window, &focus);
    EXPECT_EQ(focus, nullptr);
}

// The list runs from front to back. A new window goes to the front of its own class, even when
// hidden, and floating windows stay above documents: creating a, floating, hidden and b gives
// floating, b, hidden, a.
TEST_F(WindowTest, ZOrderCoversEveryClassAndActivationFollowsIt) {
    WindowRef a = NewWindow(kDocumentWindowClass, 0, 30);
    WindowRef floating = NewWindow(kFloatingWindowClass, 500, 30);
    WindowRef hidden = NewWindow(kDocumentWindowClass, 40, 60, false);
    // Installed after a was shown and activated, so the first entries in the log are those caused
    // by b taking over.
    Probe pa(GetWindowEventTarget(a), "a", mLog);
    WindowRef b = NewWindow(kDocumentWindowClass, 80, 90);

    std::vector<WindowRef> order;
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
        order.push_back(w);
    }
    EXPECT_EQ(order, (std::vector<WindowRef>{floating, b, hidden, a}));
    EXPECT_EQ(GetFrontWindowOfClass(kDocumentWindowClass, false), b);
    EXPECT_EQ(GetNextWindowOfClass(b, kDocumentWindowClass, false), hidden);
    // The last argument asks for visible windows only, so the search from b steps over the hidden
    // window and finds a.
    EXPECT_EQ(GetNextWindowOfClass(b, kDocumentWindowClass, true), a);
    EXPECT_EQ(FrontWindow(), floating);
    EXPECT_EQ(FrontNonFloatingWindow(), b);
    EXPECT_TRUE(IsWindowActive(b));
    EXPECT_FALSE(IsWindowActive(a));
    EXPECT_EQ(mLog, (std::vector<std::string>{"a deactivated", "a focus relinquished"}));

    // Views follow their window's activation, each state apart.
    HIViewRef view = AddView(Content(a), CGRectMake(0, 0, 10, 10));
    EXPECT_FALSE(IsControlActive(view));
    EXPECT_TRUE(IsControlEnabled(view));
    Probe pv(GetControlEventTarget(view), "view", mLog);
    mLog.clear();
    SelectWindow(a);
    // The order is part of what is tested: the window is told first, then its views, then the
    // focus arrives. Deactivation below keeps the same pattern, with the focus leaving last.
    EXPECT_EQ(mLog, (std::vector<std::string>{"a activated", "view activate", "a focus acquired"}));
    EXPECT_TRUE(IsControlActive(view));
    EXPECT_EQ(GetNextWindow(floating), a);

    // A click on the inactive window only brings it forward.
    mLog.clear();
    // The content of b spans x 80 to 480 and that of a ends at 400, while the floating window
    // starts at 500, so x 450 meets b alone.
    mDriver.ClickAt(CGPointMake(450, 200)); // inside b, beside a
    EXPECT_EQ(FrontNonFloatingWindow(), b);
    EXPECT_EQ(mLog, (std::vector<std::string>{"a deactivated", "view deactivate",
                                              "a focus relinquished"}));

    // A null window to go behind means the very back, leaving floating, a, hidden, b. Once a is
    // hidden as well, the search for the front document passes both hidden windows and reaches b.
    SendBehind(b, nullptr);
    EXPECT_EQ(FrontNonFloatingWindow(), a);
    HideWindow(a);
    EXPECT_EQ(FrontNonFloatingWindow(), b);
    EXPECT_EQ(GetWindowList(), floating);
}

// Setting the structure region has to carry the content region and the content view along, with
// the 22-point title bar kept between them.
TEST_F(WindowTest, BoundsComeFromTheTitleBarMetrics) {
    WindowRef window = NewWindow(kDocumentWindowClass, 100, 100);
    Rect structure, content, port;
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    GetWindowBounds(window, kWindowContentRgn, &content);
    GetWindowBounds(window, kWindowGlobalPortRgn, &port);
    EXPECT_EQ(structure.top, 100 - 22);
    EXPECT_EQ(content.top, 100);
    EXPECT_EQ(port.left, content.left);
    HIRect frame;
    HIViewGetFrame(Content(window), &frame);
    EXPECT_EQ(frame.origin.y, 22);
    EXPECT_EQ(frame.size.width, 400);

    Probe probe(GetWindowEventTarget(window), "window", mLog);
    Rect moved = structure;
    OffsetRect(&moved, 10, 0);
    moved.bottom += 50;
    // The move shifts both sides by 10 and the extra 50 lengthens the bottom. The content's left
    // edge goes from 100 to 110 and its bottom from 400 to 450, so with the top still at 100 the
    // content view is 350 high.
    SetWindowBounds(window, kWindowStructureRgn, &moved);
    GetWindowBounds(window, kWindowContentRgn, &content);
    EXPECT_EQ(content.left, 110);
    EXPECT_EQ(content.bottom, 450);
    HIViewGetFrame(Content(window), &frame);
    EXPECT_EQ(frame.size.height, 350);

    UInt32 tag = 7;
    SetWindowProperty(window, 'Dara', 'WObj', sizeof(tag), &tag);
    UInt32 back = 0;
    ByteCount size = 0;
    EXPECT_EQ(GetWindowProperty(window, 'Dara', 'WObj', sizeof(back), &size, &back), noErr);
    EXPECT_EQ(back, 7u);
    EXPECT_EQ(GetWindowProperty(window, 'Dara', 'none', sizeof(back), &size, &back),
              errWindowPropertyNotFound);

    Rect bad{0, 0, 10, 10};
    WindowRef none = nullptr;
    // Calls CreateNewWindow directly because NewWindow expects success and would record the result
    // for disposal.
    EXPECT_EQ(CreateNewWindow(42, 0, &bad, &none), errUnrecognizedWindowClass);
}

// Covers a sheet from showing to answer: the call returns at once, the parent is blocked
// meanwhile, and the answer arrives later as a command at the notify target.
TEST_F(WindowTest, SheetIsAsynchronousAndBlocksItsParent) {
    WindowRef parent = NewWindow(kDocumentWindowClass, 100, 100);
    HIViewRef button = AddView(Content(parent), CGRectMake(10, 200, 50, 20));
    Probe buttonProbe(GetControlEventTarget(button), "button", mLog);
    // No view is set on this probe, so it accepts a hit at any non-negative point. An empty log
    // after a click therefore means that the hit test was not reached.
    buttonProbe.hitPart = 1;
    EventTargetRef notify = Carbon::CreateEventTarget(nullptr);
    Probe notifyProbe(notify, "notify", mLog);
    notifyProbe.takes = kHICommandCancel;

    AlertStdCFStringAlertParamRec params;
    GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    // Gives the sheet a cancel button. The defaults bring no third button, which is why answering
    // with the "other" button fails below.
    params.cancelText = kAlertDefaultCancelText;
    DialogRef sheet = nullptr;
    ASSERT_EQ(CreateStandardSheet(kAlertCautionAlert, CFSTR("Revert?"), CFSTR("Changes go."),
                                  &params, notify, &sheet),
              noErr);
    WindowRef sheetWindow = GetDialogWindow(sheet);
    ASSERT_EQ(ShowSheetWindow(sheetWindow, parent), noErr); // returns at once
    ASSERT_EQ(mDriver.GetShownSheets().size(), 1u);
    EXPECT_EQ(mDriver.GetShownSheets()[0].message, "Revert?");
    WindowRef attachedTo = nullptr;
    GetSheetWindowParent(sheetWindow, &attachedTo);
    EXPECT_EQ(attachedTo, parent);
    EXPECT_EQ(GetUserFocusWindow(), sheetWindow);
    EXPECT_EQ(GetNextWindow(sheetWindow), parent);
    Rect sheetBounds, parentContent;
    GetWindowBounds(sheetWindow, kWindowStructureRgn, &sheetBounds);
    GetWindowBounds(parent, kWindowContentRgn, &parentContent);
    // The sheet hangs from the top of the parent's content, just under the title bar.
    EXPECT_EQ(sheetBounds.top, parentContent.top);

    // The parent refuses clicks and keys while the sheet is up.
    HIRect frame;
    HIViewGetFrame(button, &frame);
    // The point (115, 305) lies in the button, 5 points in from its corner. The empty log also
    // shows that putting up the sheet did not send the button a deactivation.
    mDriver.ClickAt(CGPointMake(100 + 10 + 5, 100 + 200 + 5));
    EXPECT_TRUE(mLog.empty());
    EXPECT_FALSE(Carbon::WindowAcceptsInput(parent));
    EXPECT_EQ(ShowSheetWindow(sheetWindow, parent), paramErr); // one sheet at a time

    EXPECT_FALSE(mDriver.AnswerSheet(parent, kAlertStdAlertOtherButton)); // it has none
    EXPECT_TRUE(mDriver.AnswerSheet(parent, kAlertStdAlertCancelButton));
    EXPECT_EQ(mLog, (std::vector<std::string>{"notify command 2"}));
    EXPECT_EQ(Carbon::GetWindowSheet(parent), nullptr);
    EXPECT_TRUE(Carbon::WindowAcceptsInput(parent));
    mLog.clear();
    mDriver.ClickAt(CGPointMake(100 + 10 + 5, 100 + 200 + 5));
    // The same click now gets through. The button was created without focus features or a command
    // ID, so the sequence ends after tracking and the final hit test.
    EXPECT_EQ(mLog, (std::vector<std::string>{"button hit", "button click", "button track",
                                              "button hit"}));

    // A parent disposed of under its sheet takes the sheet with it, unanswered.
    WindowRef second = NewWindow(kDocumentWindowClass, 100, 100);
    ASSERT_EQ(CreateStandardSheet(kAlertNoteAlert, CFSTR("Wait"), nullptr, nullptr, notify, &sheet),
              noErr);
    ShowSheetWindow(GetDialogWindow(sheet), second);
    mLog.clear();
    DisposeWindow(second);
    mWindows.pop_back();
    EXPECT_EQ(mLog, (std::vector<std::string>{"button activate"})); // no word to notify
    Carbon::DisposeEventTarget(notify);
}

TEST_F(WindowTest, ModalWindowsBlockOthers) {
    WindowRef document = NewWindow(kDocumentWindowClass, 0, 30);
    WindowRef modal = NewWindow(kMovableModalWindowClass, 300, 300);
    EXPECT_TRUE(Carbon::WindowAcceptsInput(document));
    // The modal window class alone blocks nothing, as the check above shows; the modality set here
    // does. Hiding the window lifts the block without the modality being reset.
    SetWindowModality(modal, kWindowModalityAppModal, nullptr);
    EXPECT_FALSE(Carbon::WindowAcceptsInput(document));
    EXPECT_TRUE(Carbon::WindowAcceptsInput(modal));
    SetWindowModality(modal, kWindowModalityWindowModal, document);
    EXPECT_FALSE(Carbon::WindowAcceptsInput(document));
    HideWindow(modal);
    EXPECT_TRUE(Carbon::WindowAcceptsInput(document));
    // Window modality needs a window to block, so a null one is rejected.
    EXPECT_EQ(SetWindowModality(modal, kWindowModalityWindowModal, nullptr), paramErr);
}

// Each step up the tree subtracts the view's bounds origin and adds its frame origin. A scrolled
// view in the middle makes the test notice if either half is left out.
TEST(Views, CoordinatesConvertBetweenViewsWindowsAndTheScreen) {
    Rect bounds{200, 100, 500, 500}; // top, left, bottom, right
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    HIViewRef content = Content(window);
    HIViewRef scroller = AddView(content, CGRectMake(10, 20, 100, 100));
    HIViewSetBoundsOrigin(scroller, 0, 50); // scrolled down by 50
    HIViewRef inner = AddView(scroller, CGRectMake(5, 60, 10, 10));

    HIPoint p = CGPointMake(1, 2);
    ASSERT_EQ(HIViewConvertPoint(&p, inner, nullptr), noErr); // to the root
    // From inner to the root, x is 1 + 5 + 10 = 16. For y, 2 + 60 gives 62 in the scroller, less
    // the scroll of 50 is 12, plus 20 for the scroller and 22 for the title bar is 54.
    EXPECT_EQ(p.x, 1 + 5 + 10);
    EXPECT_EQ(p.y, 2 + 60 - 50 + 20 + 22);
    HIViewConvertPoint(&p, nullptr, inner);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    HIPoint same = CGPointMake(0, 0);
    HIViewConvertPoint(&same, inner, inner);
    EXPECT_EQ(same.x, 0);
    HIRect r = CGRectMake(0, 0, 3, 3);
    HIViewConvertRect(&r, inner, scroller);
    // The scroller's own bounds coordinates already include the scrolling, so the 50 is not taken
    // off here.
    EXPECT_EQ(r.origin.y, 60);

    HIViewRef hit = nullptr;
    HIPoint inScroller = CGPointMake(7, 62); // bounds coordinates
    HIViewGetSubviewHit(scroller, &inScroller, true, &hit);
    EXPECT_EQ(hit, inner);
    // The same spot as (7, 62) in the scroller: 62 - 50 = 12 below its top edge.
    HIPoint inRoot = CGPointMake(10 + 7, 22 + 20 + 12);
    HIViewGetSubviewHit(HIViewGetRoot(window), &inRoot, true, &hit);
    EXPECT_EQ(hit, inner);
    // Without the deep search the answer stops at the root's direct subview.
    HIViewGetSubviewHit(HIViewGetRoot(window), &inRoot, false, &hit);
    EXPECT_EQ(hit, content);
    HIViewSetVisible(inner, false);
    HIViewGetSubviewHit(HIViewGetRoot(window), &inRoot, true, &hit);
    EXPECT_EQ(hit, scroller);

    HIViewRef detached = Carbon::CreateView();
    HIPoint q{0, 0};
    EXPECT_EQ(HIViewConvertPoint(&q, detached, inner), paramErr); // different trees
    Carbon::ReleaseView(detached);
    DisposeWindow(window);
}

TEST(Views, TreeOrderPropertiesDataValuesAndStates) {
    HIObjectRef object = nullptr;
    ASSERT_EQ(HIObjectCreate(kHIViewClassID, nullptr, &object), noErr);
    // The view is its HIObject, so the reference is cast and no second one is taken. It has to be
    // saved before the failing call below reuses the variable.
    auto* parent = reinterpret_cast<HIViewRef>(object);
    EXPECT_EQ(HIObjectCreate(CFSTR("Other"), nullptr, &object), paramErr);
    // The initialization event's bounds become the new view's frame.
    EventRef init = nullptr;
    CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectInitialize, 0, 0, &init);
    HIRect bounds = CGRectMake(3, 4, 50, 20);
    SetEventParameter(init, kEventParamBounds, typeHIRect, sizeof(bounds), &bounds);
    HIObjectRef framed = nullptr;
    ASSERT_EQ(HIObjectCreate(kHIViewClassID, init, &framed), noErr);
    ReleaseEvent(init);
    HIRect frame{};
    HIViewGetFrame(reinterpret_cast<HIViewRef>(framed), &frame);
    EXPECT_TRUE(CGRectEqualToRect(frame, bounds));
    Carbon::ReleaseView(reinterpret_cast<HIViewRef>(framed));
    HIViewRef a = AddView(parent, CGRectMake(0, 0, 1, 1));
    HIViewRef b = AddView(parent, CGRectMake(0, 0, 1, 1));
    HIViewRef c = AddView(parent, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(HIViewGetFirstSubview(parent), a);
    // Siblings are listed from back to front, so "above" with no reference view moves a to the
    // end: a, b, c becomes b, c, a. Placing c below b then gives c, b, a.
    HIViewSetZOrder(a, kHIViewZOrderAbove, nullptr);
    EXPECT_EQ(HIViewGetLastSubview(parent), a);
    HIViewSetZOrder(c, kHIViewZOrderBelow, b);
    EXPECT_EQ(HIViewGetFirstSubview(parent), c);
    EXPECT_EQ(HIViewGetNextView(c), b);
    EXPECT_EQ(HIViewGetPreviousView(b), c);
    UInt16 count = 0;
    CountSubControls(parent, &count);
    EXPECT_EQ(count, 3);
    // Embedding the parent in its own child would close a loop in the tree, so it is refused.
    EXPECT_EQ(HIViewAddSubview(a, parent), errCantEmbedIntoSelf);
    EXPECT_EQ(HIViewAddSubview(parent, a), paramErr); // already has a superview

    ControlID id{'Dara', 5};
    SetControlID(b, &id);
    HIViewRef found = nullptr;
    EXPECT_EQ(HIViewFindByID(parent, id, &found), noErr);
    EXPECT_EQ(found, b);
    EXPECT_EQ(HIViewFindByID(parent, HIViewID{'Dara', 6}, &found), errUnknownControl);

    std::uint64_t wish = 0x0102030405060708ull, back = 0;
    ByteCount size = 0;
    SetControlProperty(a, 'Dara', 'Wish', sizeof(wish), &wish);
    EXPECT_EQ(GetControlProperty(a, 'Dara', 'Wish', sizeof(back), &size, &back), noErr);
    EXPECT_EQ(back, wish);
    UInt32 small = 0;
    // The stored value takes 8 bytes and the buffer offers 4. The read fails with an error and
    // does not hand back a truncated value.
    EXPECT_EQ(GetControlProperty(a, 'Dara', 'Wish', sizeof(small), &size, &small),
              errDataSizeMismatch);
    EXPECT_EQ(RemoveControlProperty(a, 'Dara', 'Wish'), noErr);
    EXPECT_EQ(GetControlPropertySize(a, 'Dara', 'Wish', &size), controlPropertyNotFoundErr);

    SInt16 font = 3;
    SetControlData(a, 0, 'font', sizeof(font), &font);
    EXPECT_EQ(GetControlDataSize(a, 0, 'font', &size), noErr);
    EXPECT_EQ(size, sizeof(font));
    // Data is kept per part as well as per tag: it was stored for part 0, so part 1 has none.
    EXPECT_EQ(GetControlData(a, 1, 'font', sizeof(font), &font, nullptr), errDataNotSupported);

    SetControl32BitMaximum(a, 10);
    // Values are clamped, and changing a limit clamps the current value again: 20 becomes 10, then
    // 5 under the new maximum. The minimum of 7 is above that maximum, and the minimum wins.
    SetControl32BitValue(a, 20);
    EXPECT_EQ(GetControl32BitValue(a), 10);
    SetControl32BitMaximum(a, 5);
    EXPECT_EQ(GetControl32BitValue(a), 5);
    SetControl32BitMinimum(a, 7);
    EXPECT_EQ(GetControl32BitValue(a), 7);

    // The three states are apart, and each follows the superviews.
    DisableControl(parent);
    EXPECT_FALSE(IsControlEnabled(a));
    // This view tree belongs to no window, and its views still count as active.
    EXPECT_TRUE(IsControlActive(a));
    EXPECT_TRUE(HIViewIsVisible(a));
    EnableControl(parent);
    HideControl(parent);
    EXPECT_FALSE(HIViewIsVisible(a));
    // Latent visibility is the view's own setting, which hiding the parent leaves alone.
    EXPECT_TRUE(HIViewIsLatentlyVisible(a));
    EXPECT_TRUE(IsControlEnabled(a));

    // Invalidation marks only visible views.
    HIViewSetNeedsDisplay(a, false);
    HIViewSetNeedsDisplay(a, true);
    EXPECT_FALSE(HIViewGetNeedsDisplay(a));
    ShowControl(parent);
    HIRect part = CGRectMake(0, 0, 0.5, 1);
    HIViewSetNeedsDisplayInRect(a, &part, true);
    EXPECT_TRUE(HIViewGetNeedsDisplay(a));
    HIViewSetNeedsDisplayInRect(a, &part, false);
    EXPECT_FALSE(HIViewGetNeedsDisplay(a));

    Carbon::SetControlTitle(a, "Go");
    CFStringRef title = nullptr;
    CopyControlTitleAsCFString(a, &title);
    EXPECT_EQ(CFStringGetLength(title), 2);
    CFRelease(title);
    // The test holds the one reference to the parent, and the parent holds its subviews, so this
    // lets go of the whole tree.
    Carbon::ReleaseView(parent);
}

// Each tracking call takes one event from the queue and converts its global position to the port,
// whose origin is the content's corner at (50, 100). The drag at (60, 110) becomes (10, 10) and
// the release at (70, 120) becomes (20, 20).
TEST(Tracking, QueuedMouseEventsComeInPortCoordinates) {
    CarbonDriver driver;
    Rect bounds{100, 50, 300, 350};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    auto post = [](UInt32 kind, HIPoint where) {
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kind, 0, 0, &event);
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof(where), &where);
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
        ReleaseEvent(event);
    };
    post(kEventMouseDragged, CGPointMake(60, 110));
    post(kEventMouseUp, CGPointMake(70, 120));
    Point where{};
    MouseTrackingResult result = 0;
    TrackMouseLocationWithOptions(GetWindowPort(window), 0, 0.5, &where, nullptr, &result);
    EXPECT_EQ(result, kMouseTrackingMouseDragged);
    EXPECT_EQ(where.h, 10);
    EXPECT_EQ(where.v, 10);
    // This variant takes no timeout, so it relies on the release already being queued.
    TrackMouseLocation(GetWindowPort(window), &where, &result);
    EXPECT_EQ(result, kMouseTrackingMouseUp);
    EXPECT_EQ(where.h, 20);
    // Nothing queued, and only the test moves the clock: the time is up.
    TrackMouseLocationWithOptions(GetWindowPort(window), 0, 0.5, &where, nullptr, &result);
    EXPECT_EQ(result, kMouseTrackingTimedOut);
    GetGlobalMouse(&where);
    // The timeout leaves the mouse where the last event put it, and this call reports it without
    // the port offset.
    EXPECT_EQ(where.h, 70);
    DisposeWindow(window);
}

namespace {

// Logs the click count and window location of each control click.
OSStatus LogClick(EventHandlerCallRef, EventRef event, void* data) {
    UInt32 count = 0;
    HIPoint inWindow{0, 0};
    GetEventParameter(event, kEventParamClickCount, typeUInt32, nullptr, sizeof count, nullptr,
                      &count);
    GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof inWindow,
                      nullptr, &inWindow);
    static_cast<std::vector<std::string>*>(data)->push_back(std::to_string(count) + " at " +
                                                            std::to_string(int(inWindow.x)) + "," +
                                                            std::to_string(int(inWindow.y)));
    return noErr;
}

} // namespace

// The click count grows when a click comes soon enough after the previous one and close enough to
// it; otherwise it starts again at 1.
TEST_F(WindowTest, ClicksCountWithinHalfASecondAndFourPoints) {
    WindowRef window = NewWindow(kDocumentWindowClass, 100, 100);
    HIViewRef view = AddView(Content(window), CGRectMake(10, 10, 200, 100));
    Probe probe(GetControlEventTarget(view), "view", mLog);
    // The view must answer with a part, since a hit test without one ends before the control click
    // that LogClick listens for.
    probe.hitPart = 1;
    probe.view = view;
    const EventTypeSpec click{kEventClassControl, kEventControlClick};
    std::vector<std::string> clicks;
    EventHandlerRef handler = nullptr;
    InstallEventHandler(GetControlEventTarget(view), LogClick, 1, &click, &clicks, &handler);

    mDriver.ClickAt(CGPointMake(900, 700)); // elsewhere: no earlier click counts
    mDriver.DoubleClick(view, CGPointMake(5, 5));
    mDriver.AdvanceClock(0.6);
    mDriver.Click(view, CGPointMake(5, 5)); // too late
    mDriver.AdvanceClock(0.4);
    // Moving from (5, 5) to (9, 9) is 4 points on each axis but more than 5 along the diagonal, so
    // the distance is judged per axis. The 0.4 seconds since the last click are within the half
    // second.
    mDriver.Click(view, CGPointMake(9, 9));  // 4 points away: still counts
    mDriver.Click(view, CGPointMake(14, 9)); // 5 points away: starts again
    // The window location: the view's frame in the content, below the title bar.
    EXPECT_EQ(clicks, (std::vector<std::string>{"1 at 15,37", "2 at 15,37", "1 at 15,37",
                                                "2 at 19,41", "1 at 24,41"}));
    RemoveEventHandler(handler);
}
