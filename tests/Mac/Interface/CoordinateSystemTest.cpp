// Coordinate systems between views, windows and the screen, and owned
// colour spaces.
#include "Interface/Drawing/CoordinateSystem.h"
#include "Interface/Drawing/Bounds.h"
#include "Interface/Drawing/ColorSpace.h"
#include "Platform/ErrorCodeException.h"

#include <gtest/gtest.h>

using MacFramework::ColorSpace;
using MacFramework::CoordinateSystem;

namespace {

// Gives each test a window with a panel in its content and a field in the panel. The panel is
// scrolled, so a conversion that ignored the origin of a view's bounds would give wrong numbers.
class CoordinateSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rect bounds{100, 50, 400, 450}; // top, left, bottom, right
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &mWindow), noErr);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &content);
        mPanel = AddView(content, CGRectMake(10, 20, 200, 200), {'Test', 1});
        // Scrolls the panel's contents up by 30. The field's frame is still (5, 40) in the panel's
        // bounds coordinates, but on the screen it lies 30 higher.
        HIViewSetBoundsOrigin(mPanel, 0, 30);
        mField = AddView(mPanel, CGRectMake(5, 40, 50, 20), {'Test', 2});
    }
    void TearDown() override { DisposeWindow(mWindow); }

    static HIViewRef AddView(HIViewRef parent, CGRect frame, ControlID id) {
        HIViewRef view = Carbon::CreateView();
        HIViewSetFrame(view, &frame);
        SetControlID(view, &id);
        HIViewAddSubview(parent, view);
        // The parent holds the view from here on. The pointer returned is borrowed and good for as
        // long as the window keeps the view.
        Carbon::ReleaseView(view);
        return view;
    }

    WindowRef mWindow = nullptr;
    HIViewRef mPanel = nullptr;
    HIViewRef mField = nullptr;
};

void ExpectPoint(CGPoint p, CGFloat x, CGFloat y) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

} // namespace

// The difference a - b is the origin of b expressed in the coordinates of a, so swapping the
// operands flips both signs.
TEST_F(CoordinateSystemTest, DifferencesBetweenViewsWindowsAndTheScreen) {
    // The two searches start from different places, one from the window and one from its root
    // view, and both must find the view by its ID.
    CoordinateSystem field(mWindow, ControlID{'Test', 2});
    CoordinateSystem panel(HIViewGetRoot(mWindow), ControlID{'Test', 1});
    CoordinateSystem global;
    EXPECT_EQ(field.GetView(), mField);
    EXPECT_TRUE(global.IsGlobal());

    ExpectPoint(field - field, 0, 0);   // NOLINT(misc-redundant-expression)
    ExpectPoint(global - global, 0, 0); // NOLINT(misc-redundant-expression)
    // The field's origin in the panel: its frame's corner (the panel's
    // bounds coordinates).
    ExpectPoint(panel - field, 5, 40);
    ExpectPoint(field - panel, -5, -40);

    // The field's origin on the screen: window structure (50, 78), content
    // view at 22 below it, panel at (10, 20) scrolled by 30, field at (5, 40).
    CGPoint onScreen = global - field;
    // This comes to (65, 130). The scroll counts here, unlike in the difference between panel and
    // field.
    ExpectPoint(onScreen, 50 + 10 + 5, 78 + 22 + 20 - 30 + 40);
    CGPoint back = field - global;
    ExpectPoint(back, -onScreen.x, -onScreen.y);
}

// A search that finds nothing throws from the constructor. Two systems with no common ground can
// both be made, and it is their subtraction that throws.
TEST_F(CoordinateSystemTest, FailedSearchesAndConversionsThrow) {
    try {
        CoordinateSystem missing(mWindow, ControlID{'Test', 9});
        FAIL() << "no view has the ID";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), errUnknownControl);
    }
    HIViewRef loose = Carbon::CreateView();
    // Built outside EXPECT_THROW, as wrapping a view that has no parent and no window is expected
    // to work.
    CoordinateSystem detached(loose);
    EXPECT_THROW(detached - CoordinateSystem(mField), ErrorCodeException); // another tree
    EXPECT_THROW(CoordinateSystem() - detached, ErrorCodeException);       // no window
    Carbon::ReleaseView(loose);
}

TEST(ColorSpace, CopiesShareTheSpaceAndSelfAssignmentKeepsTheCount) {
    ColorSpace gray = ColorSpace::GenericGray();
    EXPECT_EQ(CGColorSpaceGetModel(gray), kCGColorSpaceModelMonochrome);
    // A count of exactly 1 means that the factory gave this object a space with no other holder.
    // The counts below build on that.
    EXPECT_EQ(Carbon::GetColorSpaceRetainCount(gray), 1);
    {
        ColorSpace copy(gray);
        EXPECT_EQ(copy.Get(), gray.Get());
        EXPECT_EQ(Carbon::GetColorSpaceRetainCount(gray), 2);
    }
    EXPECT_EQ(Carbon::GetColorSpaceRetainCount(gray), 1);
    ColorSpace& self = gray;
    // The object has the only reference here. An assignment that released the old space before
    // retaining the new one would destroy it.
    gray = self;
    EXPECT_EQ(Carbon::GetColorSpaceRetainCount(gray), 1);

    ColorSpace rgb = ColorSpace::DeviceRGB();
    // Raises the count to 2 and keeps the space alive, so that it can still be asked for its count
    // after rgb has let go of it.
    CGColorSpaceRef rgbSpace = CGColorSpaceRetain(rgb); // watch it from outside
    rgb = gray;
    EXPECT_EQ(Carbon::GetColorSpaceRetainCount(rgbSpace), 1); // the old one was released
    // Both gray and rgb hold the gray space now.
    EXPECT_EQ(Carbon::GetColorSpaceRetainCount(gray), 2);
    CGColorSpaceRelease(rgbSpace);

    try {
        ColorSpace none(nullptr);
        FAIL() << "a null colour space is refused";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), paramErr);
    }
}

// Comparison converts to a common system first, so equal numbers in different systems are not
// equal places, and different numbers can be.
TEST_F(CoordinateSystemTest, BoundsAndLocationsCompareAfterConversion) {
    CoordinateSystem field(mField);
    CoordinateSystem panel(mPanel);
    // The field's origin lies at (5, 40) in the panel.
    MacFramework::Bounds inField(0, 0, 50, 20, field);
    MacFramework::Bounds inPanel(5, 40, 50, 20, panel);
    EXPECT_EQ(inField, inPanel);
    EXPECT_NE(inField, MacFramework::Bounds(0, 0, 50, 20, panel));
    // The point (1, 1) of the field is (6, 41) in the panel, inside the range of 5 to 55 by 40 to
    // 60.
    EXPECT_TRUE(inPanel.Contains(MacFramework::Location(1, 1, field)));
    MacFramework::Location corner(5, 40, panel);
    EXPECT_EQ(corner, MacFramework::Location(0, 0, field));
    // Built from a location and a target system, it names the same place in the field's
    // coordinates: (5, 40) less the field's origin is (0, 0).
    MacFramework::Location converted(corner, field);
    ExpectPoint(converted.mPoint, 0, 0);
}
