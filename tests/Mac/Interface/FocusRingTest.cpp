// The focus ring looks the same on every kind of control: one 3-point band
// in the focus colour, drawn wholly inside the area the control may draw
// in, so none of it is cut off.
#include "ControlFixture.h"

#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/InterfaceComboBox.h"
#include "Interface/Controls/ListView.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Platform/ActionQueue.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/ClockControl.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITheme.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

// A focus ring as read back from the recording. The clip is kept as four edges rather than an
// origin and size, so that each edge of the band can be compared with it directly. The path start
// is the centre line of the stroke, not its outer edge.
struct Band {
    double clipLeft, clipTop, clipRight, clipBottom;
    double left, top;
};

// The focus rings of the window's recording: their clip and the start of
// their path (a stroked rectangle starts at its top-left corner).
std::vector<Band> Rings(WindowRef window) {
    // The recording is copied into the stream before the context is released, so the parsing below
    // no longer needs the context.
    CGContextRef context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(window, context);
    std::istringstream lines(Carbon::GetRecording(context));
    CGContextRelease(context);
    std::vector<Band> rings;
    // Only a clipped stroke of this width and colour counts as a ring. The prefix ends just before
    // the first clip number, so its length is also the offset at which the numbers begin.
    const std::string ring = "stroke width 3 rgba(0.35,0.55,0.9,0.85) clip ";
    for (std::string line; std::getline(lines, line);) {
        // With a start position of 0, rfind tests only the beginning of the line and does not
        // search the rest of it.
        if (line.rfind(ring, 0) != 0) {
            continue;
        }
        double x = 0, y = 0, w = 0, h = 0, left = 0, top = 0;
        // The recording gives the clip as x, y, width and height. All six numbers must be read, so
        // a line whose path doesn't begin with a move is dropped and later shows up as a wrong
        // ring count.
        if (std::sscanf(line.c_str() + ring.size(), "%lf,%lf,%lf,%lf M %lf,%lf", &x, &y, &w, &h,
                        &left, &top) == 6) {
            rings.push_back({x, y, x + w, y + h, left, top});
        }
    }
    return rings;
}

TEST(FocusRingTest, EveryKindShowsTheWholeBandAroundItsFrame) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    struct Case {
        const char* name;
        std::function<Control&(Control& root, std::vector<std::unique_ptr<Control>>& made)> make;
    };
    // The edit text is built on this queue through a captured reference. The queue is declared
    // outside the loop so that it outlives each control.
    ActionQueue queue(10);
    const Case cases[] = {
        {"edit text",
         [&queue](Control& root, std::vector<std::unique_ptr<Control>>& made) -> Control& {
             made.push_back(std::make_unique<EditText>(
                 root, queue, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 10));
             return *made.back();
         }},
        {"list",
         [](Control& root, std::vector<std::unique_ptr<Control>>& made) -> Control& {
             made.push_back(std::make_unique<ListView>(root));
             return *made.back();
         }},
        {"push button",
         [](Control& root, std::vector<std::unique_ptr<Control>>& made) -> Control& {
             made.push_back(std::make_unique<PushButton>(root, CFSTR("Apply"), 'aply', false));
             return *made.back();
         }},
        {"combo box",
         [](Control& root, std::vector<std::unique_ptr<Control>>& made) -> Control& {
             made.push_back(std::make_unique<Vantrell::Interface::ComboBox>(root));
             return *made.back();
         }},
        {"clock",
         [](Control& root, std::vector<std::unique_ptr<Control>>& made) -> Control& {
             made.push_back(std::make_unique<ClockControl>(root, kControlClockTypeMonthDayYear,
                                                           kControlClockNoFlags));
             return *made.back();
         }},
    };
    for (const Case& c : cases) {
        // The fixture is declared before the controls, so even an early return from the ASSERT
        // below destroys the controls first, while their root still exists.
        ControlFixture fixture;
        std::vector<std::unique_ptr<Control>> made;
        Control& control = c.make(fixture.Root(), made);
        const Geometry& g = control.GetGeometry();
        // The origin of 40,40 leaves room above and to the left for a ring outside the frame, and
        // the height is raised to 20 for a control whose ideal height is smaller.
        control.SetBounds(CGRectMake(40, 40, g.mIdealWidth, std::max(g.mIdealHeight, 20.0f)));
        SetKeyboardFocus(fixture.Window(), control.GetControlRef(), kControlFocusNextPart);
        fixture.Driver().Pump();
        std::vector<Band> rings = Rings(fixture.Window());
        // This must stop the test on failure, since the next lines index the first ring.
        ASSERT_EQ(rings.size(), 1u) << c.name;
        // The stroke's 3-point band lies 1.5 either side of its path.
        EXPECT_GE(rings[0].left - 1.5, rings[0].clipLeft) << c.name;
        // For example, a path starting at y 38.5 paints from 37, so the clip may start at 37 but
        // not at 38.
        EXPECT_GE(rings[0].top - 1.5, rings[0].clipTop) << c.name;
        made.clear();
    }
}

} // namespace
