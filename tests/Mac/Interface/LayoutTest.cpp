// Layouts and arrangements: how each divides the space it is given, and
// the grid's and pages' refusals.
#include "ControlFixture.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/IndentedLayout.h"
#include "Interface/Layouts/PagedLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/SpreadArrangement.h"
#include "Interface/Layouts/StackedArrangement.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Layouts/WindowHeaderLayout.h"
#include "Platform/ErrorCodeException.h"
#include "Support/TestData.h"

#include <Carbon/Compositing.h>
#include <Carbon/HIScrollView.h>
#include <CoreFoundation/CFString.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

// A size request: minimum, ideal and maximum in both directions.
Geometry Request(float minWidth, float minHeight, float idealWidth, float idealHeight,
                 float maxWidth, float maxHeight) {
    // The two-argument constructor alone describes a size that does not stretch, which is how
    // Fixed uses it, so the ideal and the maximums have to be raised afterwards. Nothing here
    // checks the order of the values; the callers below pass minimum <= ideal <= maximum.
    Geometry g(minWidth, minHeight);
    g.GrowIdealSizeTo(idealWidth, idealHeight);
    g.mMaxWidth = maxWidth;
    g.mMaxHeight = maxHeight;
    return g;
}

Geometry Fixed(float width, float height) {
    return Geometry(width, height);
}

// The frame is in the parent's coordinates, not the window's, so a control nested two deep is
// still expected near (0, 0).
CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

// What a case builds: the controls it owns (the first is the one granted
// the space) and the frames it expects.
struct Scene {
    // The returned reference stays good while later controls are added: when the vector grows it
    // moves the unique_ptrs, not the controls they point to. A parent has to be added before its
    // children, since the children take it as a constructor argument and teardown runs from the
    // back.
    template <typename T, typename... Args>
    T& Add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *control;
        owned.push_back(std::move(control));
        return result;
    }
    // Keeps only the control's address, so the control must live in this scene's owned list until
    // the frames have been compared.
    void Expect(const Control& control, CGRect frame) { expected.emplace_back(&control, frame); }

    std::vector<std::unique_ptr<Control>> owned;
    std::vector<std::pair<const Control*, CGRect>> expected;
};

// An ordinary control whose children are spread down and stacked across.
class Arranged : public CustomHIView {
public:
    explicit Arranged(Control& parent)
        : CustomHIView(parent, kHIViewFeatureAllowsSubviews)
        , mDown(*this, kVerticalAxis, 4.0f)
        , mAcross(*this, kHorizontalAxis) {}

    // Starts from a blank request, so nothing of an earlier pass is carried over, and then lets
    // the two arrangements work out what the children need.
    void ComputeGeometry() override {
        mGeometry = Geometry();
        ComputeSubGeometry(mGeometry);
    }

private:
    SpreadArrangement mDown;
    StackedArrangement mAcross;
};

// One row of the table: build creates the controls under root and records the expected frames,
// then the test grants the space to the first control built. The frames are written down before
// any layout has happened, so they are worked out by hand and not read back.
struct LayoutCase {
    const char* name;
    CGRect granted;
    std::function<void(Control& root, Scene& scene)> build;
};

// As a maximum this lets a control take whatever is left over in that direction.
const float kUnlimited = Geometry::kMaxCoord;

const LayoutCase kCases[] = {
    {"horizontal: a fixed button and a field in 300 with margin 8", CGRectMake(0, 0, 300, 20),
     [](Control& root, Scene& s) {
         auto& row = s.Add<HorizontalLayout>(root);
         Geometry button = Fixed(50, 20);
         // The button's 50 and its right margin of 8 put the field at 58. The field has no maximum
         // width, so it takes all of the remaining 300 - 58 = 242 instead of its ideal 100.
         button.mFullRight = 8;
         auto& b = s.Add<BlankControl>(row, button);
         auto& field = s.Add<BlankControl>(row, Request(20, 20, 100, 20, kUnlimited, 20));
         s.Expect(b, CGRectMake(0, 0, 50, 20));
         s.Expect(field, CGRectMake(58, 0, 242, 20));
     }},
    {"horizontal: controls without a baseline keep their maximum height, centred",
     CGRectMake(0, 0, 300, 60),
     [](Control& root, Scene& s) {
         auto& row = s.Add<HorizontalLayout>(root);
         Geometry text = Fixed(100, 60);
         // The tall text sets the row's baseline at 45. The label's own baseline is at 12, so its
         // top goes to 45 - 12 = 33. The slider has no baseline and is centred: (60 - 21) / 2 =
         // 19.5, which comes out as 19.
         text.mBaseline = 45;
         auto& tall = s.Add<BlankControl>(row, text);
         // The other three take 100 + 50 + 50 = 200 of the 300, which leaves the slider exactly
         // its ideal 100 although it could stretch.
         auto& slider = s.Add<BlankControl>(row, Request(50, 21, 100, 21, kUnlimited, 21));
         auto& topped = s.Add<BlankControl>(row, Fixed(50, 20));
         // The top alignment overrides the centring that a control without a baseline would get,
         // so this one stays at 0 and not at (60 - 20) / 2 = 20.
         topped.mAlignment = Control::kAlignControlTop;
         Geometry label = Fixed(50, 16);
         label.mBaseline = 12;
         auto& baselined = s.Add<BlankControl>(row, label);
         s.Expect(tall, CGRectMake(0, 0, 100, 60));
         s.Expect(slider, CGRectMake(100, 19, 100, 21));
         s.Expect(topped, CGRectMake(200, 0, 50, 20));
         s.Expect(baselined, CGRectMake(250, 33, 50, 16));
     }},
    {"horizontal: in a row without a baseline every control is centred", CGRectMake(0, 0, 100, 40),
     [](Control& root, Scene& s) {
         auto& row = s.Add<HorizontalLayout>(root);
         auto& a = s.Add<BlankControl>(row, Fixed(50, 10));
         // With no maximum height this control fills the row's 40, while its neighbour keeps 10
         // and is centred at (40 - 10) / 2 = 15.
         auto& b = s.Add<BlankControl>(row, Request(50, 10, 50, 10, 50, kUnlimited));
         s.Expect(a, CGRectMake(0, 15, 50, 10));
         s.Expect(b, CGRectMake(50, 0, 50, 40));
     }},
    {"vertical under its minimum keeps the minimums and overflows", CGRectMake(0, 0, 100, 60),
     [](Control& root, Scene& s) {
         auto& column = s.Add<VerticalLayout>(root, 0);
         for (int i = 0; i < 3; ++i) {
             // Three minimums of 30 need 90 but only 60 is granted. The children are not squeezed
             // further: the third starts at 60, already past the bottom edge.
             auto& child = s.Add<BlankControl>(column, Request(100, 30, 100, 50, 100, 50));
             s.Expect(child, CGRectMake(0, 30.0f * i, 100, 30));
         }
     }},
    {"indented: the title, then indented children", CGRectMake(0, 0, 200, 100),
     [](Control& root, Scene& s) {
         auto& indented = s.Add<IndentedLayout>(root, 6.0f);
         auto& title = s.Add<BlankControl>(indented, Fixed(100, 20));
         auto& first = s.Add<BlankControl>(indented, Request(80, 20, 80, 20, kUnlimited, 20));
         auto& second = s.Add<BlankControl>(indented, Request(80, 20, 80, 20, kUnlimited, 20));
         title.mAlignment = Control::kAlignControlLeft;
         s.Expect(title, CGRectMake(0, 0, 100, 20));
         // The children start 24 in, which leaves 200 - 24 = 176 of width. The spacing of 6
         // applies between the children but not after the title: the first is at 20, directly
         // below it, and the second at 20 + 20 + 6 = 46.
         s.Expect(first, CGRectMake(24, 20, 176, 20));
         s.Expect(second, CGRectMake(24, 46, 176, 20));
     }},
    {"grid: a surplus of 101 gives each variable column 50", CGRectMake(0, 0, 301, 20),
     [](Control& root, Scene& s) {
         auto& grid = s.Add<GridLayout>(root, 1, 2);
         auto& a = s.Add<BlankControl>(grid, Request(50, 20, 100, 20, kUnlimited, 20));
         auto& b = s.Add<BlankControl>(grid, Request(50, 20, 100, 20, kUnlimited, 20));
         grid.PlaceSubControl(a, 0, 0);
         grid.PlaceSubControl(b, 0, 1);
         // Two ideals of 100 leave a surplus of 101. Half of that is 50.5, cut to a whole 50, so
         // both columns are 150 wide and the last point of the 301 stays empty.
         s.Expect(a, CGRectMake(0, 0, 150, 20));
         s.Expect(b, CGRectMake(150, 0, 150, 20));
     }},
    {"grid under its ideal height falls back to minimums late", CGRectMake(0, 0, 40, 70),
     [](Control& root, Scene& s) {
         auto& grid = s.Add<GridLayout>(root, 3, 1);
         // The rows would like 3 * 30 = 90 and get 70. The shortage is not shared out: the first
         // two rows keep their ideal 30 and the last one drops to its minimum of 10, which is also
         // all that remains.
         const float tops[] = {0, 30, 60};
         const float heights[] = {30, 30, 10};
         for (short r = 0; r < 3; ++r) {
             auto& cell = s.Add<BlankControl>(grid, Request(40, 10, 40, 30, 40, 30));
             grid.PlaceSubControl(cell, r, 0);
             s.Expect(cell, CGRectMake(0, tops[r], 40, heights[r]));
         }
     }},
    {"push-button row: both buttons as wide as the widest", CGRectMake(0, 0, 300, 100),
     [](Control& root, Scene& s) {
         auto& row = s.Add<PushButtonRowLayout>(root);
         auto& cancel = s.Add<BlankControl>(row, Fixed(69, 20));
         auto& ok = s.Add<BlankControl>(row, Fixed(58, 20));
         // The row is laid out from the bottom right corner. The narrower button is widened from
         // 58 to 69 and starts at 300 - 69 = 231; a gap of 12 before it puts the other at 231 - 12
         // - 69 = 150. Both sit at 100 - 20 = 80.
         s.Expect(cancel, CGRectMake(150, 80, 69, 20));
         s.Expect(ok, CGRectMake(231, 80, 69, 20));
     }},
    {"paged: every page gets the whole layout", CGRectMake(0, 0, 120, 90),
     [](Control& root, Scene& s) {
         auto& pages = s.Add<PagedLayout>(root);
         auto& a = s.Add<BlankControl>(pages, Request(100, 50, 100, 50, kUnlimited, kUnlimited));
         auto& b = s.Add<BlankControl>(pages, Request(60, 80, 60, 80, kUnlimited, kUnlimited));
         // The pages lie on top of one another, so neither takes space from the other, and neither
         // is held to the size it asked for.
         s.Expect(a, CGRectMake(0, 0, 120, 90));
         s.Expect(b, CGRectMake(0, 0, 120, 90));
     }},
    {"window header hidden: the content starts at the top", CGRectMake(0, 0, 100, 200),
     [](Control& root, Scene& s) {
         auto& layout = s.Add<WindowHeaderLayout>(root);
         // The header belongs to the layout, so it is reached through the layout and not added to
         // the scene. Its 20-point child must not push the content down while the header is
         // hidden.
         s.Add<BlankControl>(layout.GetHeader(), Fixed(50, 20));
         auto& content =
             s.Add<BlankControl>(layout, Request(100, 100, 100, 100, kUnlimited, kUnlimited));
         s.Expect(content, CGRectMake(0, 0, 100, 200));
     }},
    {"spread and stacked arrangements on an ordinary control", CGRectMake(0, 0, 100, 60),
     [](Control& root, Scene& s) {
         auto& arranged = s.Add<Arranged>(root);
         auto& a = s.Add<BlankControl>(arranged, Request(10, 20, 10, 20, kUnlimited, 20));
         auto& b = s.Add<BlankControl>(arranged, Request(10, 20, 10, 20, kUnlimited, 20));
         s.Expect(a, CGRectMake(0, 0, 100, 20));
         // Down the control the second child follows the first after the spacing of 4: 20 + 4 =
         // 24. Across it both are stretched to the full 100. The heights are capped at 20, so the
         // last 16 points stay empty.
         s.Expect(b, CGRectMake(0, 24, 100, 20));
     }},
};

TEST(LayoutTest, DividesTheGrantedSpace) {
    for (const LayoutCase& row : kCases) {
        ControlFixture fixture;
        // Declared after the fixture so that it is destroyed first: should a case leave early, its
        // controls still go before the root they hang from.
        Scene scene;
        row.build(fixture.Root(), scene);
        Control& top = *scene.owned.front();
        // The result is dropped. The call is here so that the requests are measured before the
        // space is divided according to them.
        top.GetGeometry();
        top.SetBounds(row.granted);
        for (const auto& [control, frame] : scene.expected) {
            // The comparison has no tolerance, which is why the expected frames are whole numbers
            // and the rounding cases above matter.
            EXPECT_TRUE(CGRectEqualToRect(Frame(*control), frame))
                << row.name << ": got (" << Frame(*control).origin.x << ", "
                << Frame(*control).origin.y << ", " << Frame(*control).size.width << ", "
                << Frame(*control).size.height << ")";
        }
        // Children are destroyed before their parents.
        while (!scene.owned.empty()) {
            // The vector's own destructor promises no order, so the controls are popped one at a
            // time from the back, the reverse of the order they were built in.
            scene.owned.pop_back();
        }
    }
}

TEST(LayoutTest, RequestsTakeTheirChildrenIntoAccount) {
    ControlFixture fixture;
    IndentedLayout indented(fixture.Root(), 6.0f);
    BlankControl title(indented, Fixed(100, 20));
    BlankControl first(indented, Fixed(90, 20));
    BlankControl second(indented, Fixed(80, 20));
    const Geometry& g = indented.GetGeometry();
    EXPECT_GE(g.mFullTop, 24);
    // 90 for the wider child plus the indent of 24 gives 114, which is more than the title's 100.
    EXPECT_EQ(g.mMinWidth, 114); // the indent widens the wider child
    // Title 20, children 20 and 20, and one spacing of 6 between the children.
    EXPECT_EQ(g.mMinHeight, 66);

    WindowHeaderLayout headed(fixture.Root());
    BlankControl tool(headed.GetHeader(), Fixed(50, 20));
    BlankControl content(headed, Fixed(100, 100));
    EXPECT_FALSE(headed.IsHeaderVisible());
    // The hidden header is already counted in the request: 100 for the content plus 20 - 1 for the
    // header. Showing it later therefore needs no larger request.
    EXPECT_EQ(headed.GetGeometry().mIdealHeight, 119); // the header's height less 1
    headed.SetBounds(CGRectMake(0, 0, 100, 200));
    // The bounds are not set again after this, so showing the header has to lay out the content
    // anew by itself.
    headed.ShowHeader();
    EXPECT_TRUE(headed.IsHeaderVisible());
    // The header reaches one point past the layout on the left, top and right, hence 102 wide from
    // -1. Its bottom edge is at -1 + 20 = 19, where the content begins.
    EXPECT_TRUE(CGRectEqualToRect(Frame(headed.GetHeader()), CGRectMake(-1, -1, 102, 20)));
    EXPECT_EQ(Frame(content).origin.y, 19);
    EXPECT_EQ(Frame(tool).origin.y, 0); // inside the header
}

TEST(LayoutTest, AGridRefusesPlacesOutsideItAndCountsNoNegativeRows) {
    ControlFixture fixture;
    GridLayout empty(fixture.Root(), -3, 2);
    EXPECT_EQ(empty.GetRowCount(), 0);
    BlankControl unplaced(empty, Fixed(10, 10));
    // The child asks for a height of 10 but has no cell, so it adds nothing to the grid's request.
    EXPECT_EQ(empty.GetGeometry().mIdealHeight, 0);
    empty.SetBounds(CGRectMake(0, 0, 50, 50)); // places nothing, reads no line
    try {
        empty.PlaceSubControl(unplaced, 0, 0);
        // Reached only if the call above did not throw; without it a grid that accepted the place
        // would pass unnoticed.
        ADD_FAILURE() << "a place outside the grid was taken";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), paramErr);
    }
    GridLayout grid(fixture.Root(), 2, 2);
    BlankControl child(grid, Fixed(10, 10));
    EXPECT_THROW(grid.PlaceSubControl(child, 1, 2, 0, 1), ErrorCodeException);
    EXPECT_THROW(grid.PlaceSubControl(child, 0, -1), ErrorCodeException);
    // Rows and columns count from 0, so (1, 1) is the last cell of a 2 by 2 grid. The same child
    // was refused twice above, and a refusal must leave it free to be placed.
    EXPECT_NO_THROW(grid.PlaceSubControl(child, 1, 1));
}

TEST(LayoutTest, AGridColumnIsNeverNarrowerThanItsFixedWidthChild) {
    ControlFixture fixture;
    GridLayout grid(fixture.Root(), 1, 2);
    BlankControl label(grid, Fixed(69.03f, 16));
    Geometry stretchy = Fixed(40, 16);
    stretchy.MakeVariableWidth();
    BlankControl field(grid, stretchy);
    grid.PlaceSubControl(label, 0, 0);
    grid.PlaceSubControl(field, 0, 1);
    // Neither the label's 69.03 nor the 300.5 granted is a whole number. Rounding the label's
    // column down to 69 would cut the label off, so the column has to go up to at least 70, where
    // the field may begin.
    grid.SetBounds(CGRectMake(0, 0, 300.5f, 16));
    EXPECT_GE(Frame(label).size.width, 69.03);
    EXPECT_GE(Frame(field).origin.x, 70);
}

TEST(LayoutTest, APagedLayoutShowsOnePage) {
    ControlFixture fixture;
    PagedLayout pages(fixture.Root());
    EXPECT_EQ(pages.GetPageCount(), 0);
    BlankControl a(pages, Fixed(10, 10));
    BlankControl b(pages, Fixed(10, 10));
    {
        // The inner block ends this page's life early: its destructor has to take it off the
        // layout's list, so the count falls from 3 back to 2.
        BlankControl c(pages, Fixed(10, 10));
        EXPECT_EQ(pages.GetPageCount(), 3);
    }
    EXPECT_EQ(pages.GetPageCount(), 2);
    // Asks for the view's own visibility setting, so the answer does not depend on whether its
    // parents or the window are showing.
    auto shown = [](const Control& c) { return HIViewIsLatentlyVisible(c.GetControlRef()); };
    pages.ShowPage(1);
    EXPECT_FALSE(shown(a));
    EXPECT_TRUE(shown(b));
    pages.NextPage(); // on the last page
    EXPECT_EQ(pages.GetCurrentPage(), 1);
    pages.ShowPage(7);
    // Numbers out of range are ignored and not moved to the nearest page: if -1 were taken as 0,
    // the current page would no longer be 1.
    pages.ShowPage(-1);
    EXPECT_EQ(pages.GetCurrentPage(), 1);
    EXPECT_TRUE(shown(b));
    pages.PreviousPage();
    EXPECT_EQ(pages.GetCurrentPage(), 0);
    pages.PreviousPage();
    EXPECT_EQ(pages.GetCurrentPage(), 0);
    // Called on the page itself and not on the layout. A control inside a hidden page is made
    // visible by turning to that page.
    b.Reveal();
    EXPECT_EQ(pages.GetCurrentPage(), 1);
}

// A view that fills itself with one grey, standing in for a real control.
class Probe : public CustomHIView {
public:
    Probe(Control& parent, const Geometry& request, float grey)
        : CustomHIView(parent, 0)
        , mRequest(request)
        , mGrey(grey) {}

    // Hands back the request unchanged, so the golden geometry depends on the layouts and not on
    // how a real control measures itself.
    void ComputeGeometry() override { mGeometry = mRequest; }
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                           RedrawRegion& region) override {
        if (region(bounds)) {
            CGContextSetRGBFillColor(context, mGrey, mGrey, mGrey, 1);
            CGContextFillRect(context, bounds);
        }
    }

private:
    Geometry mRequest;
    float mGrey;
};

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened reads as
// an empty string, so a missing golden file shows up as a difference and not as an exception.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares with a golden file; MERROW_REGENERATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& text, const char* name) {
    const std::string path = TestDataPath(name).string();
    // Only the variable's presence is tested, not its value.
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        // The stream is a temporary, closed at the end of this statement, so the comparison below
        // already reads the new text.
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EQ(text, Contents(path)) << "golden file " << path;
}

TEST(LayoutTest, ASmallDialogLaysOutAndDraws) {
    ControlFixture fixture;
    Geometry field(60, 20);
    field.GrowIdealSizeTo(120, 20);
    field.mMaxWidth = Geometry::kMaxCoord;
    field.IncreaseFullMargins(8, 4, 8, 4);
    Geometry label(50, 20);
    label.IncreaseFullMargins(8, 4, 8, 4);
    Geometry row(100, 18);
    row.mMaxWidth = Geometry::kMaxCoord;
    Geometry button(69, 20);

    VerticalLayout dialog(fixture.Root(), 6);
    GridLayout grid(dialog, 2, 2);
    Probe nameLabel(grid, label, 0.2f);
    Probe name(grid, field, 0.8f);
    Probe placeLabel(grid, label, 0.2f);
    Probe place(grid, field, 0.8f);
    grid.PlaceSubControl(nameLabel, 0, 0);
    grid.PlaceSubControl(name, 0, 1);
    grid.PlaceSubControl(placeLabel, 1, 0);
    grid.PlaceSubControl(place, 1, 1);
    ScrollView scroller(dialog, kHIScrollViewOptionsVertScroll);
    VerticalLayout list(scroller, 0);
    std::vector<std::unique_ptr<Probe>> rows;
    for (int i = 0; i < 12; ++i) {
        // Neighbouring rows get different greys, which lets a reader of the recording tell them
        // apart. Together the twelve ask for 12 * 18 = 216 points of height.
        rows.push_back(std::make_unique<Probe>(list, row, i % 2 ? 0.9f : 0.7f));
    }
    PushButtonRowLayout buttons(dialog);
    Probe cancel(buttons, button, 0.5f);
    Probe ok(buttons, button, 0.4f);

    dialog.GetGeometry();
    dialog.SetBounds(CGRectMake(0, 0, 400, 300));

    VantXML::StringOutputStream output;
    {
        // The writer lives in its own block so that it is finished and destroyed before the text
        // is taken from the stream.
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        writer.StartDocument("1.0", "UTF-8", "no");
        dialog.DumpGeometry(writer);
    }
    ExpectGolden(output.GetText(), "DialogGeometry.xml");

    CGContextRef context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    ExpectGolden(Carbon::GetRecording(context), "DialogDrawing.txt");
    CGContextRelease(context);
    rows.clear();
}

} // namespace
