/*
 * Puts the versions of a record before the user as radio buttons and reports the pick to the
 * Target. Sheet and target point at each other: the constructor enters the sheet in mOpenSheets,
 * and Finish or the destructor takes it out, so whichever goes first leaves no stale pointer
 * behind. OK, Cancel and the target's own destruction end in Finish, and of these only OK can call
 * Reconcile before it.
 */
#include "Mac/Interface/Common/ReconciliationSheet.h"

#include "Engine/Context.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/RadioGroup.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// A Carbon Rect is top, left, bottom, right, so this is 300 wide and 200 high; ResizeToIdealSize
// adjusts it once the contents exist.
constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kLayoutGap = 12;
constexpr float kMessageWidth = 360;

} // namespace

ReconciliationSheet::Target::~Target() {
    // Each cancel takes its sheet out of the list.
    while (!mOpenSheets.empty()) {
        // Finish erases from this vector, so the last entry is fetched afresh each round instead
        // of iterating. It makes no virtual call on the target, whose derived part is already
        // destroyed here.
        ReconciliationSheet* sheet = mOpenSheets.back();
        sheet->Finish();
    }
}

// A matching record with an empty description does not count, and the search runs on to the
// fallback. Partner 0x2A then reads "Another copy (000000000000002A)" in the unlocalized text: 16
// digits, which fit the buffer with their closing null.
String ReconciliationSheet::DescribePartner(Context& context, ContextID partner) {
    for (auto partners = context.AllSyncInfo(); partners->IsValid(); partners->Next()) {
        const SyncInfoRecord* info = partners->GetSyncInfo();
        if (info->GetRemoteContextID() == partner && !info->GetRemoteDescription().empty()) {
            return info->GetRemoteDescription();
        }
    }
    char identity[24];
    std::snprintf(identity, sizeof identity, "%016" PRIX64, partner);
    return String::Format(
        String::Localized("Another copy (%@)", "a sync partner's version that has no description"),
        String::UTF8(identity));
}

ReconciliationSheet::ReconciliationSheet(MacFramework::Window& parent, Target& target, String kind,
                                         String name, const std::vector<ContextID>& versions)
    : SheetWindow(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mTarget(&target)
    , mContextIDs(versions) {
    using namespace MacFramework;
    GetRootControl().SetStandardMargins(true);
    mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
    // The whole question, wrapped at the width of a line of a sheet, so that
    // a long name takes more lines instead of being cut off.
    mMessage = std::make_unique<StaticText>(
        *mLayout,
        String::Format(String::Localized("RECONCILIATION_SHEET_MESSAGE",
                                         "Message at top of reconciliation sheet"),
                       kind, name),
        TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    mMessage->SetIdealWrappingWidth(kMessageWidth);
    mChoices = std::make_unique<RadioGroup>(*mLayout);
    mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
    mCancelButton = std::make_unique<PushButton>(
        *mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false);
    mOKButton = std::make_unique<PushButton>(*mButtons, String::Localized("OK", "OK button").Get(),
                                             kHICommandOK, true);
    // The buttons are made in the order of mContextIDs, because ProcessCommand uses a button's
    // position as the index of its version.
    for (ContextID version : mContextIDs) {
        mChoiceButtons.push_back(
            std::make_unique<RadioButton>(*mChoices, target.GetContextString(version)));
    }
    target.mOpenSheets.push_back(this);
    ResizeToIdealSize();
    ShowSheet(parent);
}

ReconciliationSheet::~ReconciliationSheet() {
    if (mTarget) {
        std::erase(mTarget->mOpenSheets, this);
    }
}

OSStatus ReconciliationSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHICommandOK: {
        // With no button set, chosen is the end iterator and the sheet closes without a Reconcile.
        // The second button gives a distance of 1, hence mContextIDs[1].
        const auto chosen =
            std::find_if(mChoiceButtons.begin(), mChoiceButtons.end(),
                         [](const auto& button) { return button->GetValue() != 0; });
        if (chosen != mChoiceButtons.end() && mTarget) {
            mTarget->Reconcile(mContextIDs[chosen - mChoiceButtons.begin()]);
        }
        Finish();
        return noErr;
    }
    case kHICommandCancel:
        Finish();
        return noErr;
    default:
        return SheetWindow::ProcessCommand(command, modifiers);
    }
}

void ReconciliationSheet::Finish() {
    if (mTarget) {
        std::erase(mTarget->mOpenSheets, this);
        // With this null, the destructor leaves the target alone, which may be gone by then.
        mTarget = nullptr;
    }
    Hide();
    Close(); // may delete this
}

} // namespace Vantrell::Merrow::Interface
