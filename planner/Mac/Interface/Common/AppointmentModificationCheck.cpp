/*
 * Routes an edit of the selected appointment either straight to the document or through a question
 * about its scope. Check makes that choice; Apply performs an edit whose scope is already known.
 * For a repeating event mAsking is raised before the sheet is shown and stays up until Answered is
 * called, and meanwhile Check drops further edits of repeating events.
 */
#include "Mac/Interface/Common/AppointmentModificationCheck.h"

#include "Engine/ModifyAppointmentAction.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Sheets/AppointmentModSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"

namespace Vantrell::Merrow::Interface {

AppointmentModificationCheck::AppointmentModificationCheck(MacFramework::Window& window,
                                                           MerrowDocument& document)
    : mWindow(window)
    , mDocument(document) {}

AppointmentModificationCheck::~AppointmentModificationCheck() = default;

void AppointmentModificationCheck::Check(const MacFramework::String& actionName,
                                         std::unique_ptr<ModifyAppointmentAction> action,
                                         AppointmentDetails* details,
                                         MacFramework::EditText* field) {
    const Selection& selection = mDocument.GetSelection();
    RefcountedReference<AppointmentRecord> appointment = selection.GetAppointment();
    if (!appointment || !action) {
        return;
    }
    // Tested before mAsking, so an event that does not repeat is edited even while a question is
    // open.
    if (appointment->GetRepeatType() == kRepeatNone) {
        Apply(actionName, std::move(action), kModifyAllOccurrences, field);
        return;
    }
    if (mAsking) {
        return;
    }
    const Time occurrence = selection.GetTime();
    if (field) {
        // The answer comes after the field's typing has finished, when its
        // steps can no longer be replaced: they go now, and the edit is
        // performed as one step of its own.
        mDocument.GetActionQueue().RemovePendingAction(
            MacFramework::EditText::TypingActionFilter(*field));
    }
    mAsking = true;
    auto* sheet = new AppointmentModSheet(); // deletes itself when answered
    try {
        sheet->ShowSheetForAppointment(mWindow, *this, appointment, occurrence, actionName,
                                       std::move(action), details, nullptr);
    } catch (...) {
        // No answer will come from a sheet that failed to show; with the flag left up, later edits
        // of repeating events would be dropped in silence.
        mAsking = false;
        throw;
    }
}

void AppointmentModificationCheck::Apply(const MacFramework::String& actionName,
                                         std::unique_ptr<ModifyAppointmentAction> action,
                                         AppointmentModificationFlag scope,
                                         MacFramework::EditText* field) {
    // Set before the moves below, after which the action is no longer this method's to change.
    action->SetModificationFlag(scope);
    if (field) {
        mDocument.GetActionQueue().ReplacePendingAction(
            actionName, std::move(action), MacFramework::EditText::TypingActionFilter(*field));
    } else {
        mDocument.Perform(actionName, std::move(action));
    }
}

} // namespace Vantrell::Merrow::Interface
