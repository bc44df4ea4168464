/*
 * Puts the question of scope between an edit of a repeating event and its being carried out.
 * ShowSheetForAppointment takes the edit and holds it, with the check, the pane and the field,
 * until ProcessCommand receives an answer: OK hands the action to the check with the chosen scope,
 * Cancel destroys it. Both then end in Finish, which tells the check, closes the sheet and lets
 * the document window go on. ParentClosing may come before the answer and clears what belongs to
 * the window, so the later steps test for null.
 */
#include "Mac/Interface/Sheets/AppointmentModSheet.h"

#include "Engine/ModifyAppointmentAction.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/RadioGroup.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Common/AppointmentModificationCheck.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "STL/AppointmentRecord.h"

#include <Carbon/MacWindows.h>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
// Top, left, bottom, right: 200 high and 300 wide, until ResizeToIdealSize fits the window to its
// contents.
constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kQuestionLines = 4;
} // namespace

AppointmentModSheet::AppointmentModSheet()
    : SheetWindow(kWindowStandardHandlerAttribute, &kInitialBounds) {
    using namespace MacFramework;
    // Each control takes its container in its constructor, so containers are made first. The
    // members are declared in the same order, so they are destroyed in reverse, the contents
    // before their container.
    mContent = std::make_unique<VerticalLayout>(GetRootControl(), 0);
    mContent->SetMinimumMargins(20, 14, 20, 20);
    mQuestion = std::make_unique<VariableText>(
        *mContent, kQuestionLines, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    mChoices = std::make_unique<RadioGroup>(*mContent);
    mAll = std::make_unique<RadioButton>(*mChoices, String::Localized("All occurrences", ""));
    // This title lasts until ShowSheetForAppointment writes the occurrence's date into it.
    mJustThis =
        std::make_unique<RadioButton>(*mChoices, String::Localized("Just this occurrence", ""));
    mThisAndFuture = std::make_unique<RadioButton>(
        *mChoices, String::Localized("This and all future occurrences", ""));
    mButtons = std::make_unique<PushButtonRowLayout>(*mContent);
    mCancel = std::make_unique<PushButton>(
        *mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false);
    mOK = std::make_unique<PushButton>(*mButtons, String::Localized("OK", "OK button").Get(),
                                       kHICommandOK, true);
}

// Defined here because the header only forward-declares the controls and the action, and
// unique_ptr needs the complete types to delete them.
AppointmentModSheet::~AppointmentModSheet() = default;

void AppointmentModSheet::ShowSheetForAppointment(
    MacFramework::Window& window, AppointmentModificationCheck& check,
    RefcountedReference<AppointmentRecord> appointment, Time occurrence, String actionName,
    std::unique_ptr<ModifyAppointmentAction> action, AppointmentDetails* details,
    MacFramework::EditText* field) {
    // The check, the pane and the field are borrowed. The check must still exist when the answer
    // comes, since Finish calls it.
    mCheck = &check;
    mAppointment = appointment;
    mActionName = std::move(actionName);
    mAction = std::move(action);
    mDetails = details;
    mField = field;

    Wish wish = appointment->GetWish();
    // An event without a wish is asked about with an empty name.
    mQuestion->SetText(
        String::Format(String::Localized("APPOINTMENT_MOD_QUESTION",
                                         "Question asked when modifying a repeating appointment"),
                       wish ? MacFramework::ShortenedText(wish->GetName()) : String()));
    mJustThis->SetTitle(
        String::Format(String::Localized("Just %@", ""), MacFramework::FormatDate(occurrence, 4, 0))
            .Get());
    mChoices->SetValue(1);
    // Cutting the series at its first or last occurrence would leave one
    // half empty: that choice is offered only in between.
    const bool middle = appointment->NextOccurrence(occurrence, true).IsSet() &&
                        appointment->PrevOccurrence(occurrence).IsSet();
    // Of three occurrences only the second has one on both sides, so only there is this choice
    // visible.
    mThisAndFuture->SetVisibility(middle);
    // Measured after the texts and the visibility are set, since both change the room needed.
    ResizeToIdealSize();
    ShowSheet(window);
}

OSStatus AppointmentModSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHICommandOK: {
        Hide();
        // All occurrences is the fallback: the other two buttons are read, mAll itself never is.
        AppointmentModificationFlag choice = kModifyAllOccurrences;
        if (mJustThis->GetValue() != 0) {
            choice = kModifyThisOccurrence;
        } else if (mThisAndFuture->GetValue() != 0) {
            choice = kModifyThisAndLaterOccurrences;
        }
        // A sync or a script may have deleted the event while the sheet
        // showed: then the edit has nothing left to change, as on Cancel.
        if (mAppointment && mAppointment->GetExistence() != kRecordExists) {
            if (mDetails) {
                mDetails->SetAllDetailsFromAppointment();
            }
        } else if (mCheck && mAction) {
            // A missing appointment skips the existence test above and still gets here; only a
            // missing check or action stops the edit.
            mCheck->Apply(mActionName, std::move(mAction), choice, mField);
        }
        // True means that the question was answered, even when the event was gone and nothing was
        // applied.
        Finish(true);
        return noErr;
    }
    case kHICommandCancel:
        Hide();
        // The pane shows the event as it is again, the typed value gone.
        if (mDetails) {
            mDetails->SetAllDetailsFromAppointment();
        }
        // Dropped before Finish, so the edit no longer exists when the check and the window hear
        // of the answer.
        mAction.reset();
        Finish(false);
        return noErr;
    default:
        return MacFramework::Window::ProcessCommand(command, modifiers);
    }
}

// Clears the pointers before the base class acts, so that whatever it sets off finds no pane or
// field. The flag makes Finish treat the parent as absent.
void AppointmentModSheet::ParentClosing() {
    mDetails = nullptr;
    mField = nullptr;
    mParentClosing = true;
    SheetWindow::ParentClosing();
}

// Has to be the last call on the sheet: Close deletes the object, so what is needed afterwards,
// the parent and the answer, is kept in locals and no member may be read below it.
void AppointmentModSheet::Finish(bool answered) {
    if (mCheck) {
        mCheck->Answered();
    }
    // A save, close or quit that waited for the answer goes on (or is
    // dropped at Cancel) once the sheet is off the window, which may then
    // show a sheet of its own.
    MacFramework::Window* parent = mParentClosing ? nullptr : GetParentWindow();
    const AppleEventWrappers::ObjectReference hold(parent);
    Close(); // deletes this
    // The cast gives null for a closing parent, passed as null, and for a window of another kind;
    // neither is called.
    if (auto* window = dynamic_cast<MacFramework::DocumentWindow*>(parent)) {
        window->EditQuestionAnswered(answered);
    }
}

} // namespace Vantrell::Merrow::Interface
