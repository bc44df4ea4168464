// The balance panel over the sample document: selecting a section in either
// chart, keeping the selection valid as the outline changes, the reset
// command and the saved page format.
#include "Mac/Interface/Balance/BalancePanel.h"

#include "Engine/AccomplishmentsCursor.h"
#include "Engine/ByteIOStream.h"
#include "Engine/NewWishAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/VectorOutputStream.h"
#include "planner/Mac/Interface/Balance/BalanceFixture.h"

#include <Carbon/Printing.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Vantrell::Merrow::Interface::ActualPieChart;
using Vantrell::Merrow::Interface::BalancePanel;
using Vantrell::Merrow::Interface::DesiredPieChart;
using Vantrell::Merrow::Interface::PieChartControl;

namespace {

using MacFramework::String;

// A point in the middle of the slice, halfway out from the centre.
CGPoint SlicePoint(const PieChartControl& chart, int slice) {
    // The angles are slice boundaries in degrees, clockwise from the top, so slice i lies between
    // angles[i] and angles[i + 1]. A first slice from 0 to 90 gives 45 degrees: the sine moves the
    // point right, and the cosine is subtracted because y grows downward. A quarter of the pie's
    // width is half its radius.
    CGRect pie;
    chart.GetPieBounds(pie);
    const std::vector<short>& angles = chart.GetAngles();
    const double a = (angles[slice] + angles[slice + 1]) / 2.0 * std::numbers::pi / 180;
    const double r = pie.size.width / 4;
    return CGPointMake(pie.origin.x + pie.size.width / 2 + r * std::sin(a),
                       pie.origin.y + pie.size.height / 2 - r * std::cos(a));
}

// Puts a balance panel into the fixture's window and checks that its charts, list and label agree
// on one selection. Tests click a slice or change the document, then call ExpectSelected, where -1
// stands for no selection.
class BalancePanelTest : public BalanceFixture {
protected:
    void SetUp() override {
        // The base must run first: it creates the document and window that the panel is built on.
        BalanceFixture::SetUp();
        mPanel = &mWindow->AddView<BalancePanel>(*mDocument, *mWindow);
        // The click points are computed from the pie's bounds, so the panel needs its size before
        // a test clicks.
        LayOut();
    }
    void ClickSlice(PieChartControl& chart, int slice) {
        mDriver.Click(chart.GetControlRef(), SlicePoint(chart, slice));
        mDriver.Pump();
    }
    // The section the list is narrowed to. A cursor of another type gives -1, which differs from
    // the 0 that ExpectSelected wants when nothing is selected.
    WishID ListedSection() {
        auto* cursor = dynamic_cast<AccomplishmentsCursor*>(mPanel->GetWishList().GetCursor());
        // Not an ASSERT, which can't be used in a function that returns a value; hence the null
        // check below.
        EXPECT_NE(cursor, nullptr);
        return cursor != nullptr ? cursor->GetSectionID() : WishID(-1);
    }
    std::string Label() { return mPanel->GetSectionLabel().GetText().to_utf8(); }
    // Compares the panel, both charts, the list and the label with one slice index. A negative
    // index expects section ID 0 in the list and an empty label.
    void ExpectSelected(int slice) {
        EXPECT_EQ(mPanel->GetSelectedSlice(), slice);
        EXPECT_EQ(mPanel->GetDesiredChart().GetSelectedSlice(), slice);
        EXPECT_EQ(mPanel->GetActualChart().GetSelectedSlice(), slice);
        const Wish section = slice < 0 ? Wish() : Section(slice);
        EXPECT_EQ(ListedSection(), section ? section->GetWishID() : 0);
        EXPECT_EQ(Label(), section ? section->GetName().to_utf8() : "");
    }
    // The widths of the slices in degrees, as differences of neighbouring boundaries: 0, 90, 360
    // gives 90 and 270. Starting at 1 leaves the result empty when there are no boundaries.
    static std::vector<short> Slices(const PieChartControl& chart) {
        std::vector<short> degrees;
        for (std::size_t i = 1; i < chart.GetAngles().size(); ++i) {
            degrees.push_back(static_cast<short>(chart.GetAngles()[i] - chart.GetAngles()[i - 1]));
        }
        return degrees;
    }

    BalancePanel* mPanel = nullptr;
};

TEST_F(BalancePanelTest, ASliceInEitherChartSelectsItsSectionInBothAndNarrowsTheList) {
    ActualPieChart& actual = mPanel->GetActualChart();
    ASSERT_GE(actual.CountSlices(), 3);
    ASSERT_GT(Slices(actual)[3], 0) << "the sample's fourth section has actual credits";
    ExpectSelected(-1);

    ClickSlice(actual, 3);
    ExpectSelected(3);

    ClickSlice(mPanel->GetDesiredChart(), 0);
    ExpectSelected(0);

    // A corner of the desired chart, outside its circle.
    mDriver.Click(mPanel->GetDesiredChart().GetControlRef(), CGPointMake(2, 2));
    mDriver.Pump();
    ExpectSelected(-1);
}

TEST_F(BalancePanelTest, TheLabelFollowsRenamesOfTheSelectedSectionOnly) {
    ClickSlice(mPanel->GetDesiredChart(), 1);
    const std::string name = Section(1)->GetName().to_utf8();
    // Section 1 is selected, so renaming section 3 must leave the label alone.
    DataSet().Perform(std::make_unique<SetWishNameAction>(Section(3), String::UTF8("Other")));
    EXPECT_EQ(Label(), name);
    DataSet().Perform(std::make_unique<SetWishNameAction>(Section(1), String::UTF8("Chores")));
    EXPECT_EQ(Label(), "Chores");
    // An undo broadcasts a general change; the label reads the name again.
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(Label(), name);
    ExpectSelected(1);
}

TEST_F(BalancePanelTest, ArchivingTheSelectedSectionClearsTheSelectionAndItsSlice) {
    ClickSlice(mPanel->GetDesiredChart(), 2);
    const int slices = mPanel->GetDesiredChart().CountSlices();
    // The selection is cleared before the charts lose the slice: at no time
    // does the panel name a section the charts no longer show.
    struct Probe : WishMonitor {
        Probe(Context& context, BalancePanel& panel)
            : WishMonitor(context.GetWishUIChannel())
            , mPanel(panel) {}
        void ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) override {
            mSelectedAfter = mPanel.GetSelectedSlice();
        }
        BalancePanel& mPanel;
        // Neither -1 nor a slice of the sample, so the test also fails if the probe is never
        // called.
        int mSelectedAfter = 99;
    } probe(DataSet(), *mPanel);
    DataSet().Perform(std::make_unique<ArchiveWishSectionAction>(DataSet(), Section(2)));
    mDriver.Pump();
    EXPECT_EQ(probe.mSelectedAfter, -1);
    ExpectSelected(-1);
    EXPECT_EQ(mPanel->GetDesiredChart().CountSlices(), slices - 1);
    EXPECT_EQ(mPanel->GetActualChart().CountSlices(), slices - 1);
}

TEST_F(BalancePanelTest, MovingASectionClearsTheSelection) {
    ClickSlice(mPanel->GetDesiredChart(), 1);
    // Only the message is sent; no record moves. It names section 3 while section 1 is selected,
    // so a move of another section clears the selection too.
    DataSet().GetWishDualChannel().Broadcast(&WishMonitor::MovedWishSection, Section(3));
    ExpectSelected(-1);
}

TEST_F(BalancePanelTest, ResetGivesEqualSlicesInOneUndoableStep) {
    DesiredPieChart& desired = mPanel->GetDesiredChart();
    const std::vector<short> before = desired.GetAngles();
    ASSERT_EQ(desired.CountSlices(), 5);
    // Five equal slices are 360 / 5 = 72 degrees each. The sample must start out different, or the
    // reset would prove nothing.
    ASSERT_NE(Slices(desired), std::vector<short>(5, 72));
    EXPECT_EQ(mPanel->SendCommand(BalancePanel::kResetDesiredCommand), noErr);
    EXPECT_EQ(Slices(desired), std::vector<short>(5, 72));
    EXPECT_EQ(UndoName(), "Reset Desired Pie Slices");
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(desired.GetAngles(), before);
}

TEST_F(BalancePanelTest, PurgesAndImportsChangeTheSlicesAndAStraySliceNamesNoSection) {
    DesiredPieChart& desired = mPanel->GetDesiredChart();
    const int slices = desired.CountSlices();
    // Kept in a variable so that the same record can be restored below without looking it up by
    // index.
    const Wish last = Section(slices - 1);
    // A purge and an import change the records quietly, then tell the views
    // once.
    last->StoreRecordExistence(kRecordDestroyed);
    // No message has gone out yet, so the charts still count the destroyed section's slice. That
    // stray slice is drawn grey, and a click on it must select nothing.
    ASSERT_EQ(desired.CountSlices(), slices);
    const RGBColor grey = desired.GetSliceColor(slices - 1);
    EXPECT_EQ(grey.red, grey.green);
    EXPECT_EQ(grey.green, grey.blue);
    ClickSlice(desired, slices - 1);
    ExpectSelected(-1);

    DataSet().GetWishDualChannel().Broadcast(&WishMonitor::PurgedWishes);
    EXPECT_EQ(desired.CountSlices(), slices - 1);
    EXPECT_EQ(mPanel->GetActualChart().CountSlices(), slices - 1);

    last->StoreRecordExistence(kRecordExists);
    DataSet().GetWishDualChannel().Broadcast(&WishMonitor::ImportedWishes);
    EXPECT_EQ(desired.CountSlices(), slices);
    EXPECT_EQ(mPanel->GetActualChart().CountSlices(), slices);
}

TEST_F(BalancePanelTest, ThePageFormatIsSavedAndReadBack) {
    PMPrintSession session = nullptr;
    PMPageFormat format = nullptr;
    ASSERT_EQ(PMCreateSession(&session), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format), noErr);
    ASSERT_EQ(PMSessionDefaultPageFormat(session, format), noErr);
    ASSERT_EQ(PMSetOrientation(format, kPMLandscape, false), noErr);
    // Only the session is released here; the format is handed over to the list.
    mPanel->GetWishList().GetPageFormat().Adopt(format);
    PMRelease(session);
    VectorOutputStream state;
    mPanel->Write(state);

    BalancePanel& reopened = mWindow->AddView<BalancePanel>(*mDocument, *mWindow);
    ByteInputStream in(state.GetData().data(), std::uint32_t(state.GetData().size()));
    reopened.Read(in);
    // Starts as the opposite of the expected value, so a read that sets nothing can't pass.
    PMOrientation orientation = kPMPortrait;
    ASSERT_NE(reopened.GetWishList().GetPageFormat().Get(), nullptr);
    EXPECT_EQ(PMGetOrientation(reopened.GetWishList().GetPageFormat(), &orientation), noErr);
    EXPECT_EQ(orientation, kPMLandscape);

    // A slot of length 0 leaves no page format.
    VectorOutputStream empty;
    // This new panel was never given a page format, while the reopened one still holds the
    // landscape format. Reading the empty state must therefore clear a format, not just leave one
    // unset.
    mWindow->AddView<BalancePanel>(*mDocument, *mWindow).Write(empty);
    ByteInputStream none(empty.GetData().data(), std::uint32_t(empty.GetData().size()));
    reopened.Read(none);
    EXPECT_EQ(reopened.GetWishList().GetPageFormat().Get(), nullptr);
}

} // namespace
