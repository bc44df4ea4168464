// The disclosure triangle driven as a person would: clicks that toggle it
// and send its command, its size from the theme's table, and which way it
// points as it is drawn.
#include "Support/CarbonDriver.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts triangle controls into a real window and checks them from three sides: value and commands
// after a click, optimal bounds, and recorded drawing. The fixture makes the window first, since
// its content view takes the triangles and its event target carries the handler that collects
// command IDs. A click therefore shows up twice, in the control's value and in the fixture's list.
// Drawing is checked apart from the window, by sending the control a draw event with a recording
// context.
constexpr UInt32 kDisclose = 'Disc';

// The data pointer is the fixture's command list, so a test sees both which commands came and how
// often. Returning noErr marks the command as handled, so it goes no further up the chain of
// targets.
OSStatus RecordCommand(EventHandlerCallRef, EventRef event, void* data) {
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                      nullptr, &command);
    static_cast<std::vector<UInt32>*>(data)->push_back(command.commandID);
    return noErr;
}

class DisclosureTriangleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A Rect is top, left, bottom, right: this window is 300 wide and 200 high.
        Rect bounds{100, 100, 300, 400};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &mWindow), noErr);
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &mContent);
        const EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
        // The handler keeps a bare pointer to mCommands. That holds because TearDown disposes the
        // window before the fixture's members are destroyed.
        InstallEventHandler(GetWindowEventTarget(mWindow), RecordCommand, 1, &process, &mCommands,
                            nullptr);
        ShowWindow(mWindow);
        SelectWindow(mWindow);
        // Handles what showing and selecting the window queued, so that a test starts with a
        // settled window.
        mDriver.Pump();
    }
    void TearDown() override { DisposeWindow(mWindow); }

    // A triangle in the content view at (20, 30), 13 by 13 unless told.
    HIViewRef Make(Boolean autoToggles, ControlDisclosureTriangleOrientation orientation = 0,
                   Boolean drawTitle = false, SInt16 width = 13) {
        // Top 30, left 20, bottom 43, right 20 + width, so the height stays 13 whatever the width.
        // The cast is needed because the sum is an int, which braces refuse to narrow to SInt16.
        Rect bounds{30, 20, 43, static_cast<SInt16>(20 + width)};
        ControlRef view = nullptr;
        EXPECT_EQ(CreateDisclosureTriangleControl(mWindow, &bounds, orientation, CFSTR("Details"),
                                                  0, drawTitle, autoToggles, &view),
                  noErr);
        HIViewAddSubview(mContent, view);
        // The content view holds the triangle from here on, so callers get a borrowed view and
        // must not release it.
        Carbon::ReleaseView(view);
        SetControlCommandID(view, kDisclose);
        return view;
    }

    // What the view draws, in its own coordinates.
    static std::string Drawn(HIViewRef view) {
        CGContextRef context = Carbon::CreateRecordingContext(200, 100);
        EventRef event = nullptr;
        // The event is made by hand and sent straight to the control, so drawing is done when the
        // send returns, with no window update or queue involved.
        CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &event);
        SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof(view), &view);
        SetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, sizeof(context),
                          &context);
        SendEventToEventTarget(event, GetControlEventTarget(view));
        ReleaseEvent(event);
        // The text is copied out before the context that holds the recording is released.
        std::string drawn = Carbon::GetRecording(context);
        CGContextRelease(context);
        return drawn;
    }

    CarbonDriver mDriver;
    WindowRef mWindow = nullptr;
    HIViewRef mContent = nullptr;
    std::vector<UInt32> mCommands;
};

TEST_F(DisclosureTriangleTest, AClickTogglesItAndSendsItsCommand) {
    HIViewRef triangle = Make(true);
    EXPECT_EQ(GetControl32BitValue(triangle), 0);
    mDriver.Click(triangle, {6, 6});
    EXPECT_EQ(GetControl32BitValue(triangle), 1);
    mDriver.Click(triangle, {6, 6});
    EXPECT_EQ(GetControl32BitValue(triangle), 0);
    EXPECT_EQ(mCommands, (std::vector<UInt32>{kDisclose, kDisclose}));

    // One that does not toggle by itself still sends its command; its owner
    // sets the value.
    HIViewRef manual = Make(false);
    // Drops the two commands of the first triangle, so that the comparison below counts this click
    // alone.
    mCommands.clear();
    mDriver.Click(manual, {6, 6});
    EXPECT_EQ(GetControl32BitValue(manual), 0);
    EXPECT_EQ(mCommands, (std::vector<UInt32>{kDisclose}));

    // Released outside it: nothing.
    mCommands.clear();
    mDriver.Drag(triangle, {{6, 6}, {60, 60}});
    EXPECT_EQ(GetControl32BitValue(triangle), 0);
    EXPECT_TRUE(mCommands.empty());
}

// With a title the widths come to 17 + 49 + 2 = 68 and 15 + 49 + 2 = 66. The lead before the text
// is 4 more than the triangle's side (13 and 11), and the height is 3 more.
TEST_F(DisclosureTriangleTest, ItsOptimalSizeIsTheTrianglesSideOrItsTitleBesideIt) {
    struct Row {
        const char* name;
        SInt16 size;
        bool drawTitle;
        CGFloat width, height;
    };
    // Without a text engine a title measures 7 points a character:
    // "Details" is 49.
    const Row rows[] = {
        {"normal", kControlSizeNormal, false, 13, 13},
        {"small", kControlSizeSmall, false, 11, 11},
        {"mini", kControlSizeMini, false, 9, 9},
        {"normal with its title", kControlSizeNormal, true, 17 + 49 + 2, 16},
        {"small with its title", kControlSizeSmall, true, 15 + 49 + 2, 14},
    };
    for (const Row& row : rows) {
        HIViewRef triangle = Make(true, 0, row.drawTitle);
        // The view was made 13 by 13 in every row, so 11 or 9 can only come from the size set
        // here, not from the current frame.
        SetControlData(triangle, kControlNoPart, kControlSizeTag, sizeof(row.size), &row.size);
        HIRect optimal{};
        float baseline = 0;
        ASSERT_EQ(HIViewGetOptimalBounds(triangle, &optimal, &baseline), noErr) << row.name;
        EXPECT_EQ(optimal.size.width, row.width) << row.name;
        EXPECT_EQ(optimal.size.height, row.height) << row.name;
    }
}

// Each path starts at the tip, then runs along the base. Pointing right, the tip is at x 11 (13 -
// 2) and half height 6.5, with the base at x 3 from y 2 to 11: 8 deep and 9 long. Left and down
// are the same shape turned. The orientation matters only while collapsed: both expanded rows
// expect the same path.
TEST_F(DisclosureTriangleTest, ItPointsRightOrLeftWhenCollapsedAndDownWhenExpanded) {
    struct Row {
        const char* name;
        ControlDisclosureTriangleOrientation orientation;
        SInt32 value;
        const char* path;
    };
    // In the 13-point box, 2 in from each side.
    const Row rows[] = {
        {"collapsed", kControlDisclosureTrianglePointDefault, 0, "M 11,6.5 L 3,2 L 3,11 Z"},
        {"collapsed, pointing right", kControlDisclosureTrianglePointRight, 0,
         "M 11,6.5 L 3,2 L 3,11 Z"},
        {"collapsed, pointing left", kControlDisclosureTrianglePointLeft, 0,
         "M 2,6.5 L 10,2 L 10,11 Z"},
        {"expanded", kControlDisclosureTrianglePointDefault, 1, "M 6.5,11 L 2,3 L 11,3 Z"},
        {"expanded from the left", kControlDisclosureTrianglePointLeft, 1,
         "M 6.5,11 L 2,3 L 11,3 Z"},
    };
    for (const Row& row : rows) {
        HIViewRef triangle = Make(true, row.orientation);
        // The value is set directly, so these rows test the drawing without depending on click
        // handling.
        SetControl32BitValue(triangle, row.value);
        std::string drawn = Drawn(triangle);
        // Searches for the path rather than comparing the whole text, since the recording may hold
        // other drawing operations too. A failure prints all of it.
        EXPECT_NE(drawn.find(row.path), std::string::npos) << row.name << ": " << drawn;
    }
    // A click turns the drawing with the value.
    HIViewRef triangle = Make(true);
    mDriver.Click(triangle, {6, 6});
    EXPECT_NE(Drawn(triangle).find("M 6.5,11 L 2,3 L 11,3 Z"), std::string::npos);
}

} // namespace
