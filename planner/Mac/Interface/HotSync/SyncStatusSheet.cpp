/*
 * Shows a document's sync records in a table and deletes the selected ones after a question. The
 * Delete command leads to AskToDelete, which hides this sheet and puts an alert on the same main
 * window. The alert's answer returns to ProcessCommand as an OK or Cancel command, and mConfirming
 * tells such an answer from the sheet's own Cancel button. OK then goes on to
 * DeleteSelectedRecords, while Cancel brings the list back.
 */
#include "Mac/Interface/HotSync/SyncStatusSheet.h"

#include "Engine/SyncInfoRecord.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>

#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

constexpr Rect kInitialBounds{0, 0, 200, 400};
constexpr short kLayoutGap = 8;
constexpr short kMessageLines = 4;

} // namespace

SyncStatusSheet::SyncStatusSheet(MerrowDocument& document)
    : SheetWindow(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(&document) {
    using namespace MacFramework;
    GetRootControl().SetStandardMargins(true);
    mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
    mTitle = std::make_unique<StaticText>(
        *mLayout, String::Localized("HotSync History", "title of HotSync history sheet"),
        TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    mMessage = std::make_unique<VariableText>(
        *mLayout, kMessageLines, TextFontStyle(kThemeLabelFont, kThemeTextColorBlack), 0);
    mMessage->SetText(
        String::Localized("HOTSYNC_HISTORY_MESSAGE", "message in HotSync history sheet"));
    // The table receives this sheet, whose SyncStatusTableSelectionChanged uses mDeleteButton.
    // That button is made further down, so the method must not be called before the constructor
    // gets there.
    mTable = std::make_unique<SyncStatusTable>(*mLayout, document, this);
    mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
    mCancelButton = std::make_unique<PushButton>(
        *mButtons, String::Localized("Cancel", "Cancel button in SyncStatusSheet").Get(),
        kHICommandCancel, true);
    mDeleteButton = std::make_unique<PushButton>(
        *mButtons, String::Localized("Delete", "Delete button in SyncStatusSheet").Get(),
        kDeleteCommand, false);
    // Delete stays off until a selection is reported through SyncStatusTableSelectionChanged.
    mDeleteButton->Disable();
    ResizeToIdealSize();
}

SyncStatusSheet::~SyncStatusSheet() = default;

OSStatus SyncStatusSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kDeleteCommand:
        AskToDelete();
        return noErr;
    case kHICommandOK:
        // OK counts only as the answer to the question. At other times the command is taken and
        // nothing is deleted.
        if (mConfirming) {
            DeleteSelectedRecords();
        }
        return noErr;
    case kHICommandCancel:
        // Cancel has two meanings: with the question out it returns to the list, with the
        // selection not acted on; otherwise it closes the sheet.
        if (mConfirming) {
            mConfirming = false;
            ShowSheet(*mDocument->GetMainWindow());
        } else {
            Hide();
            Close(); // may delete this
        }
        return noErr;
    default:
        return SheetWindow::ProcessCommand(command, modifiers);
    }
}

void SyncStatusSheet::SyncStatusTableSelectionChanged(bool anySelected) {
    if (anySelected) {
        mDeleteButton->Enable();
    } else {
        mDeleteButton->Disable();
    }
}

void SyncStatusSheet::AskToDelete() {
    // Deleting is an edit: a sync holding the document refuses it.
    if (mDocument->IsHeldBySync()) {
        ThrowIfError(paramErr);
    }
    // With nothing selected no question is asked, and the sheet stays as it is.
    const std::int32_t count = mTable->CountSelected();
    if (count == 0) {
        return;
    }
    MacFramework::StdAlert alert;
    alert.SetOKButton(String::Localized("Delete", "Delete button in SyncStatusSheet"));
    alert.AddCancelButton(String::Localized("Cancel", "Cancel button"));
    // Cancel is the default button, so pressing Return does not confirm a deletion that cannot be
    // undone.
    alert.SetDefaultButton(kAlertStdAlertCancelButton);
    String title;
    String message;
    if (count == 1) {
        title = String::Localized("Delete Sync record?", "title of HotSync history question");
        message = String::Localized("Delete the selected HotSync record? This cannot be undone.",
                                    "HotSync history question, one record");
    } else {
        title = String::Localized("Delete Sync records?", "title of HotSync history question");
        message = String::Format(
            String::Localized("Delete the %d selected HotSync records? This cannot be undone.",
                              "HotSync history question, several records"),
            static_cast<int>(count));
    }
    WindowRef mainWindow = mDocument->GetMainWindow()->GetWindowRef();
    // The question attaches to the same main window, so this sheet gives up its place first. It is
    // hidden, not closed, because it must still receive the answer and its table still holds the
    // selection.
    Hide();
    // Raised before the alert shows, since ProcessCommand ignores an OK without it.
    mConfirming = true;
    try {
        alert.DisplaySheet(kAlertCautionAlert, title, message, GetWindowEventTarget(GetWindowRef()),
                           mainWindow);
    } catch (...) {
        // If the alert cannot be shown, no answer will come. Left set, the flag would make the
        // next Cancel show the list again instead of closing the sheet.
        mConfirming = false;
        ShowSheet(*mDocument->GetMainWindow());
        throw;
    }
}

void SyncStatusSheet::DeleteSelectedRecords() {
    // Lowered before anything can throw, so that after a refusal the sheet's own Cancel closes it
    // again.
    mConfirming = false;
    if (mDocument->IsHeldBySync()) {
        // A sync began while the question showed: back to the list, refused.
        ShowSheet(*mDocument->GetMainWindow());
        ThrowIfError(paramErr);
    }
    std::vector<ContextID> partners;
    // What is removed is the partner, not the single record: each selected record is reduced to
    // its remote context ID, and the document is given the whole list in one call.
    for (const RefcountedReference<SyncInfoRecord>& record : mTable->GetSelectedRecords()) {
        partners.push_back(record->GetRemoteContextID());
    }
    mDocument->ForgetPartners(partners);
    // Closing comes last because no member may be touched after it.
    Close(); // may delete this
}

} // namespace Vantrell::Merrow::Interface
