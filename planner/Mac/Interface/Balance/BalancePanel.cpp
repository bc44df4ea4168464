/*
 * Shows the desired and actual pie charts above the accomplishments of the selected section.
 * SelectSlice is where a selection takes effect: it keeps both charts, the section's name and the
 * list's cursor in step. The charts know a section by its index, the list by its wish ID, so the
 * wish callbacks clear the selection when an index may have come to mean another section.
 */
#include "Mac/Interface/Balance/BalancePanel.h"

#include "Engine/AccomplishmentsCursor.h"
#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/Menus.h>

#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Labels and the section's name: the small system font in black, centred.
constexpr short kCentred = 1;

// The style is made at the first call and shared by all three labels from then on.
const MacFramework::TextFontStyle& LabelStyle() {
    static const MacFramework::TextFontStyle style(kThemeSmallSystemFont, kThemeTextColorBlack);
    return style;
}

} // namespace

BalancePanel::BalancePanel(MacFramework::Control& parent, MerrowDocument& document,
                           MainWindowServices& window)
    : PrintingPanel(parent, kPageFormatSlot)
    , WishMonitor(document.GetDataSet().GetWishUIChannel())
    , mContext(document.GetDataSet())
    , mWindow(window)
    , mChartsRow(*this)
    , mDesiredColumn(mChartsRow, 0)
    , mDesiredLabel(mDesiredColumn, String::Localized("Desired", "label for desired pie chart"),
                    LabelStyle(), kCentred)
    , mDesiredChart(mDesiredColumn, document, *this)
    , mActualColumn(mChartsRow, 0)
    , mActualLabel(mActualColumn, String::Localized("Actual", "label for actual pie chart"),
                   LabelStyle(), kCentred)
    , mActualChart(mActualColumn, document, *this)
    , mSectionLabel(*this, 1, LabelStyle(), kCentred)
    , mListFrame(*this, 1)
    , mScrollBar(mListFrame, nullptr)
    , mWishList(mListFrame, document,
                std::make_unique<AccomplishmentsCursor>(document.GetDataSet(), 0), mScrollBar) {
    // The list is the part of the panel that prints; Print hands it the section label's text,
    // which is empty while no section is selected.
    SetPrintable(mWishList);
    mWishList.SetMainWindowServices(&window);
    mWishList.DisplayCompletionDates(true);
}

BalancePanel::~BalancePanel() = default;

// ---- Commands ----

OSStatus BalancePanel::UpdateMenuCommandStatus(const HICommand& command) {
    if (command.commandID == kResetDesiredCommand) {
        EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        return noErr;
    }
    return VerticalLayout::UpdateMenuCommandStatus(command);
}

OSStatus BalancePanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kResetDesiredCommand) {
        // The reset goes through the context as a named action instead of changing the credits
        // here.
        mContext.Perform(String::Localized("Reset Desired Pie Slices", ""),
                         std::make_unique<ResetDesiredCreditsAction>(mContext));
        return noErr;
    }
    return VerticalLayout::ProcessCommand(command, modifiers);
}

void BalancePanel::UserSelectedThisTab() {
    VerticalLayout::UserSelectedThisTab();
    // Done after the base class has handled the switch, so that the focus ends up in the list.
    mWishList.GrabKeyboardFocus();
}

void BalancePanel::Print() {
    mWishList.DoPrint(mSectionLabel.GetText());
}

// ---- Selection ----

void BalancePanel::SelectSlice(int slice) {
    // Selecting the current slice again stops here, so the list's cursor is not replaced for
    // nothing.
    if (slice == mSelectedSlice) {
        return;
    }
    mSelectedSlice = slice;
    mDesiredChart.SelectSlice(slice);
    mActualChart.SelectSlice(slice);
    // Slice -1 means no selection: the section becomes a null Wish, the label goes empty and the
    // cursor gets wish ID 0, the same ID the constructor starts with.
    mSelectedSection = slice == -1 ? Wish() : mContext.FindExistingToplevelWishByIndex(slice);
    ShowSectionName();
    mWishList.ReplaceCursor(std::make_unique<AccomplishmentsCursor>(
        mContext, mSelectedSection ? mSelectedSection->GetWishID() : 0));
}

void BalancePanel::ShowSectionName() {
    mSectionLabel.SetText(mSelectedSection ? mSelectedSection->GetName() : String());
}

void BalancePanel::UpdatedContext() {
    mWishList.ReplaceCursor(std::make_unique<AccomplishmentsCursor>(mContext, 0));
    mDesiredChart.RecomputeAngles();
    mActualChart.RecomputeAngles();
}

void BalancePanel::MakeWishVisible(const Wish& wish) {
    mWishList.MakeWishVisible(wish);
}

void BalancePanel::SuspendAllTimers() {
    mWishList.SuspendAllTimers();
}

void BalancePanel::ResumeAllTimers() {
    mWishList.ResumeAllTimers();
}

// ---- Keeping the selection valid ----

void BalancePanel::ChangedWishes() {
    if (!mSelectedSection) {
        return;
    }
    // The selected section may have been deleted or moved below another wish; it stays selected
    // only while it exists and is at the top level. Its name is then shown afresh, since it may
    // have changed as well.
    if (mSelectedSection->GetGoverningExistence() == kRecordExists &&
        mSelectedSection->IsToplevel()) {
        ShowSectionName();
    } else {
        SelectSlice(-1);
    }
}

void BalancePanel::MovedWishSection(Wish) {
    // A move can shift the indexes: with sections A, B and C and slice 1 on B, moving A to the end
    // makes B index 0 and C index 1. The selection is dropped rather than followed.
    SelectSlice(-1);
}

void BalancePanel::ChangingWishSectionExistence(Wish wish, RecordExistence from,
                                                RecordExistence to) {
    // Only a top-level wish that starts or stops existing alters which sections the indexes count.
    // A change between two other states leaves them alone, and so does a change to a wish further
    // down.
    if (wish && wish->IsToplevel() && (from == kRecordExists || to == kRecordExists)) {
        SelectSlice(-1);
    }
}

void BalancePanel::ChangedWishName(Wish wish) {
    // Compared by wish ID, so renaming any other wish leaves the label as it is.
    if (mSelectedSection && wish && wish->GetWishID() == mSelectedSection->GetWishID()) {
        ShowSectionName();
    }
}

} // namespace Vantrell::Merrow::Interface
