// Dragging a boundary of the desired chart through the driver: the new
// shares become desired credits in one undo step, within the limits, and
// nothing is recorded for a drag that changes nothing or whose sections
// changed under it. The live percentage and the help tag.
#include "Mac/Interface/Balance/BalancePanel.h"

#include "Engine/NewWishAction.h"
#include "planner/Mac/Interface/Balance/BalanceFixture.h"
#include "planner/support/OutlineFixture.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/MacHelp.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Vantrell::Merrow::Interface::BalancePanel;
using Vantrell::Merrow::Interface::DesiredPieChart;
using Vantrell::Merrow::Interface::MerrowPieChart;

namespace {

class DesiredPieChartTest : public BalanceFixture {
protected:
    void FillDocument(Context& context) override {
        TestSupport::OutlineFixture sections(context, "A1 B1 C1");
    }
    // The panel over the first sections, with these desired credits; the
    // others are archived quietly.
    DesiredPieChart& Show(const std::vector<double>& credits) {
        for (int i = 0; Section(i); ++i) {
            if (static_cast<std::size_t>(i) < credits.size()) {
                Section(i)->StoreDesiredCredits(credits[static_cast<std::size_t>(i)]);
            }
        }
        while (Section(static_cast<int>(credits.size()))) {
            Section(static_cast<int>(credits.size()))->StoreRecordExistence(kRecordArchived);
        }
        mPanel = &mWindow->AddView<BalancePanel>(*mDocument, *mWindow);
        LayOut();
        return mPanel->GetDesiredChart();
    }
    // The point at the angle (degrees clockwise from the top), at the
    // fraction of the radius from the centre.
    CGPoint At(double degrees, double fraction = 0.6) {
        CGRect pie;
        mPanel->GetDesiredChart().GetPieBounds(pie);
        const double a = degrees * std::numbers::pi / 180;
        const double r = pie.size.width / 2 * fraction;
        return CGPointMake(pie.origin.x + pie.size.width / 2 + r * std::sin(a),
                           pie.origin.y + pie.size.height / 2 - r * std::cos(a));
    }
    // The driver moves the mouse by whole points: a path ends at 0 or 180
    // degrees, straight above or below the centre, where that costs no
    // degree.
    std::vector<HIPoint> Path(const std::vector<double>& degrees) {
        std::vector<HIPoint> path;
        for (double d : degrees) {
            path.push_back(At(d));
        }
        return path;
    }
    HIViewRef Chart() { return mPanel->GetDesiredChart().GetControlRef(); }
    std::vector<double> Desired() {
        std::vector<double> credits;
        for (int i = 0; Section(i); ++i) {
            credits.push_back(Section(i)->GetDesiredCredits());
        }
        return credits;
    }

    BalancePanel* mPanel = nullptr;
};

using Angles = std::vector<short>;

TEST_F(DesiredPieChartTest, DraggingTheEndOfASliceRecordsTheNewSharesInOneStep) {
    struct Case {
        const char* name;
        std::vector<double> credits;
        std::vector<double> path; // degrees; the press is at the first
        Angles angles;
        std::vector<double> desired;
    };
    const Case cases[] = {
        {"to 180", {1, 3}, {45, 100, 135}, {0, 180, 360}, {2, 2}},
        {"no further than 350",
         {1, 3},
         {45, 135, 225, 300, 340},
         {0, 350, 360},
         {35.0 / 9, 1.0 / 9}},
        // Going back over the start pins the slice at 10 degrees instead of
        // wrapping round to 350.
        {"back over the start", {1, 3}, {45, 20, 345}, {0, 10, 360}, {1.0 / 9, 35.0 / 9}},
        // 0.4 * 10 / 360 is below the floor.
        // 0.4 * 10 / 360 is below the floor; the slices follow the stored
        // credits.
        {"the 0.1 floor", {0.1, 0.3}, {45, 20, 345}, {0, 74, 360}, {0.1, 0.4 * 350 / 360}},
        // The others keep their shares of what is left.
        {"the last slice, past the top", {1, 1, 2}, {270, 315, 0}, {0, 45, 90, 360}, {0.5, 0.5, 3}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            // A document of the row's own; time passes, so that the press
            // is no second click.
            TearDown();
            SetUp();
            mDriver.AdvanceClock(5);
        }
        first = false;
        DesiredPieChart& chart = Show(c.credits);
        const std::uint32_t serial = Serial();
        const std::vector<double> before = Desired();
        mDriver.Drag(Chart(), Path(c.path));
        EXPECT_EQ(Serial(), serial + 1);
        EXPECT_EQ(UndoName(), "Change Desired Pie Chart");
        const std::vector<double> desired = Desired();
        ASSERT_EQ(desired.size(), c.desired.size());
        for (std::size_t i = 0; i < desired.size(); ++i) {
            EXPECT_NEAR(desired[i], c.desired[i], 1e-9) << i;
        }
        EXPECT_EQ(chart.GetAngles(), c.angles);
        DataSet().GetActionQueue().Undo();
        EXPECT_EQ(Desired(), before);
    }
}

TEST_F(DesiredPieChartTest, ADragThatEndsWhereItBeganRecordsNothing) {
    DesiredPieChart& chart = Show({1, 3});
    const std::uint32_t serial = Serial();
    mDriver.Click(Chart(), At(45));
    EXPECT_EQ(chart.GetSelectedSlice(), 0);
    // Away and back to the press point: the end returns to where it was.
    mDriver.Drag(Chart(), Path({45, 120, 45}));
    EXPECT_EQ(Serial(), serial);
    EXPECT_EQ(chart.GetAngles(), (Angles{0, 90, 360}));
    EXPECT_EQ(Desired(), (std::vector<double>{1, 3}));
}

TEST_F(DesiredPieChartTest, WithOneSectionTheChartOnlySelects) {
    DesiredPieChart& chart = Show({2});
    const std::uint32_t serial = Serial();
    mDriver.Drag(Chart(), Path({45, 135, 225}));
    EXPECT_EQ(chart.GetSelectedSlice(), 0);
    EXPECT_EQ(mPanel->GetSelectedSlice(), 0);
    EXPECT_EQ(Serial(), serial);
    EXPECT_EQ(chart.GetAngles(), (Angles{0, 360}));
}

TEST_F(DesiredPieChartTest, TheSharesShowLiveTruncatedAndInTheHelpTagRounded) {
    DesiredPieChart& chart = Show({1, 3});
    mDriver.Drag(Chart(), Path({45, 20, 345}));
    ASSERT_EQ(chart.GetAngles(), (Angles{0, 10, 360}));
    // 10 degrees are 2.8%: the live tag truncates.
    EXPECT_EQ(chart.GetHelpText().to_utf8(), "2%");

    mDriver.MoveMouse(Chart(), At(5, 0.9));
    mDriver.AdvanceClock(Carbon::kHelpTagDelay + 0.5);
    Carbon::ShownHelpTag tag;
    ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
    // At rest, the tag names the slice's section.
    EXPECT_EQ(tag.text, Section(0)->GetName().to_utf8() + ": 3%");
    EXPECT_EQ(tag.side, MerrowPieChart::kTagSide);
    EXPECT_EQ(tag.hotRect.right - tag.hotRect.left, 1);
}

// Archives the section when the timer fires, in the middle of a drag.
void ArchiveSection(EventLoopTimerRef, void* data) {
    auto* fixture = static_cast<std::pair<Context*, Wish>*>(data);
    fixture->first->Perform(
        std::make_unique<ArchiveWishSectionAction>(*fixture->first, fixture->second));
}

TEST_F(DesiredPieChartTest, ADragWhoseSectionsChangedUnderItRecordsNothing) {
    DesiredPieChart& chart = Show({1, 1, 2});
    std::pair<Context*, Wish> archive(&DataSet(), Section(1));
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 1.0, 0, ArchiveSection, &archive, &timer),
              noErr);
    const std::uint32_t serial = Serial();
    const std::vector<HIPoint> path = Path({45, 120, 150});
    mDriver.QueueMouse(kEventMouseDown, CarbonDriver::ToGlobal(Chart(), path[0]));
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(Chart(), path[1]));
    mDriver.QueueAdvanceClock(2.0);
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(Chart(), path[2]));
    mDriver.QueueMouse(kEventMouseUp, CarbonDriver::ToGlobal(Chart(), path[2]));
    mDriver.Pump();
    RemoveEventLoopTimer(timer);
    // Only the archive was recorded; the slices are those of the sections
    // that remain.
    EXPECT_EQ(Serial(), serial + 1);
    EXPECT_EQ(Desired(), (std::vector<double>{1, 2}));
    EXPECT_EQ(chart.GetAngles(), (Angles{0, 120, 360}));
}

} // namespace
