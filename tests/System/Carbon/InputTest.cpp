// What input leaves behind for those who read it later: the modifier keys
// of the last input event, the views events name, the keyboard's repeat
// timing.
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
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

} // namespace
