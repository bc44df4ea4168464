// BalancePanel: the Balance tab of the main window. The desired and the
// actual pie chart side by side, each under its label; below them the name
// of the selected section, and the done tasks of that section (of the whole
// outline when none is selected) with their completion dates. A slice
// clicked in either chart selects its section in both. The panel offers
// Reset Desired Pie Slices and keeps its list's page format in the
// window's saved state.
#pragma once

#include "Engine/WishMonitor.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Balance/ActualPieChart.h"
#include "Mac/Interface/Balance/DesiredPieChart.h"
#include "Mac/Interface/Common/PrintingPanel.h"
#include "Mac/Interface/WishList/WishList.h"

#include <cstdint>

class Context;
class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class MainWindowServices;

class BalancePanel : public PrintingPanel, private WishMonitor {
public:
    static constexpr UInt32 kResetDesiredCommand = 'RsPi';
    // The slot of the saved state: the list's page format.
    static constexpr std::uint32_t kPageFormatSlot = 'BAmp';

    // The charts share the window's section pictures; the list asks it to
    // show a task's schedule or notes.
    BalancePanel(MacFramework::Control& parent, MerrowDocument& document,
                 MainWindowServices& window);
    ~BalancePanel() override;

    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // The list takes the keyboard focus.
    void UserSelectedThisTab() override;
    // Prints the section's done tasks under the section's name.
    void Print() override;

    // Selects the slice (-1: none) in both charts and shows the section's
    // done tasks; the charts call it when the user clicks a slice.
    void SelectSlice(int slice);
    // The document's data were replaced and checked: the list and the charts
    // are computed again; the selection stays.
    void UpdatedContext();
    void MakeWishVisible(const Wish& wish);
    void SuspendAllTimers();
    void ResumeAllTimers();

    int GetSelectedSlice() const { return mSelectedSlice; }
    const Wish& GetSelectedSection() const { return mSelectedSection; }
    DesiredPieChart& GetDesiredChart() { return mDesiredChart; }
    ActualPieChart& GetActualChart() { return mActualChart; }
    MacFramework::VariableText& GetSectionLabel() { return mSectionLabel; }
    WishList& GetWishList() { return mWishList; }
    MainWindowServices& GetMainWindowServices() const { return mWindow; }

private:
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishName(Wish wish) override;
    void MovedWishSection(Wish wish) override;
    void ChangedWishes() override;

    void ShowSectionName();

    Context& mContext;
    // Before the charts, which register with it.
    MainWindowServices& mWindow;
    MacFramework::HorizontalLayout mChartsRow;
    MacFramework::VerticalLayout mDesiredColumn;
    MacFramework::StaticText mDesiredLabel;
    DesiredPieChart mDesiredChart;
    MacFramework::VerticalLayout mActualColumn;
    MacFramework::StaticText mActualLabel;
    ActualPieChart mActualChart;
    MacFramework::VariableText mSectionLabel;
    MacFramework::ListBoxFrame mListFrame;
    MacFramework::ScrollBar mScrollBar;
    WishList mWishList;
    int mSelectedSlice = -1;
    Wish mSelectedSection;
};

} // namespace Vantrell::Merrow::Interface
