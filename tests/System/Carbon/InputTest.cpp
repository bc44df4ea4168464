// What input leaves behind for those who read it later: the modifier keys
// of the last input event, the views events name, the keyboard's repeat
// timing.
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/LowMem.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

namespace {

TEST(CurrentKeyModifiers, FollowEveryInputEventTheLoopTakes) {
    CarbonDriver driver;
    Rect bounds{100, 100, 300, 400}; // top, left, bottom, right
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    SelectWindow(window);

    driver.PressKey(UInt32{0}, 'A', shiftKey);
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32{shiftKey}) << "a key";
    driver.ClickAt(CGPointMake(200, 200), optionKey);
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32{optionKey}) << "a click";
    driver.PressKey(UInt32{0}, 'a');
    EXPECT_EQ(GetCurrentKeyModifiers(), 0U) << "a key with none held";

    // A tracking loop takes its input itself, and the keys still follow it.
    driver.QueueMouse(kEventMouseDragged, CGPointMake(210, 200), cmdKey | shiftKey);
    Point where{};
    MouseTrackingResult result = 0;
    TrackMouseLocation(GetWindowPort(window), &where, &result);
    EXPECT_EQ(result, kMouseTrackingMouseDragged);
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32{cmdKey | shiftKey}) << "a drag being tracked";
    DisposeWindow(window);
}

OSStatus Answer(EventHandlerCallRef, EventRef, void*) {
    return noErr;
}

TEST(EventParameters, KeepTheViewsTheyNameAlive) {
    HIViewRef view = Carbon::CreateView();
    const EventTypeSpec probe{'Test', 1};
    InstallEventHandler(GetControlEventTarget(view), Answer, 1, &probe, nullptr, nullptr);
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, kEventAttributeNone, &event);
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof view, &view);
    Carbon::ReleaseView(view); // the event's reference is the last one

    HIViewRef named = nullptr;
    ASSERT_EQ(GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr,
                                sizeof named, nullptr, &named),
              noErr);
    ASSERT_EQ(named, view);
    // The view and its target are still there to be reached.
    EventRef ask = nullptr;
    CreateEvent(nullptr, 'Test', 1, 0, kEventAttributeNone, &ask);
    EXPECT_EQ(SendEventToEventTarget(ask, GetControlEventTarget(named)), noErr);
    ReleaseEvent(ask);
    // Replacing the parameter lets go of the view; a null view is kept as it is.
    HIViewRef none = nullptr;
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof none, &none);
    ReleaseEvent(event);
}

TEST(KeyRepeat, WaitsLongerBeforeTheFirstRepeatThanBetweenRepeats) {
    // In ticks: a first repeat within a quarter to one second, then between
    // five and thirty repeats a second.
    EXPECT_GE(LMGetKeyThresh(), 15);
    EXPECT_LE(LMGetKeyThresh(), 60);
    EXPECT_GE(LMGetKeyRepThresh(), 2);
    EXPECT_LE(LMGetKeyRepThresh(), 12);
    EXPECT_GT(LMGetKeyThresh(), LMGetKeyRepThresh());
}

} // namespace
