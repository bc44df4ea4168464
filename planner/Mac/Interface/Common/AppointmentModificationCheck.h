// AppointmentModificationCheck: the main window's part that decides which
// occurrences an edit of an event applies to. An event that does not repeat
// takes every edit whole; for a repeating one the user is asked once per
// selected occurrence (all, just this one, this and the later ones), and
// the answer holds until another event is selected.
#pragma once

#include "Engine/AppointmentModificationFlag.h"
#include "Engine/ContextMonitor.h"

#include <memory>

class MerrowDocument;
class ModifyAppointmentAction;

namespace MacFramework {
class EditText;
class String;
class Window;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class AppointmentDetails;

class AppointmentModificationCheck : private ContextMonitor {
public:
    // Sheets that ask are shown on the window, which holds the check.
    AppointmentModificationCheck(MacFramework::Window& window, MerrowDocument& document);
    ~AppointmentModificationCheck() override;
    AppointmentModificationCheck(const AppointmentModificationCheck&) = delete;
    AppointmentModificationCheck& operator=(const AppointmentModificationCheck&) = delete;

    // Applies the edit of the selected occurrence with the remembered
    // choice, or asks for one first. A null action only asks (a field about
    // to be typed in). With a field the action replaces that field's
    // pending typing; with a pane, a cancelled question shows the stored
    // values in it again.
    void Check(const MacFramework::String& actionName,
               std::unique_ptr<ModifyAppointmentAction> action, AppointmentDetails* details,
               MacFramework::EditText* field);

    AppointmentModificationFlag GetChoice() const { return mChoice; }
    void SetChoice(AppointmentModificationFlag choice) { mChoice = choice; }
    // The next edit asks again.
    void ResetChoice() { mChoice = kModifyNotAsked; }

    // Performs the action with the scope: in place of the field's typing
    // steps when a field is given, else as one step of its own.
    void Apply(const MacFramework::String& actionName,
               std::unique_ptr<ModifyAppointmentAction> action, AppointmentModificationFlag scope,
               MacFramework::EditText* field);

    MerrowDocument& GetDocument() const { return mDocument; }
    bool IsAsking() const { return mAsking; }
    // The sheet that asked has been answered.
    void Answered() { mAsking = false; }

private:
    void SelectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time time,
                             bool keep) override;

    MacFramework::Window& mWindow;
    MerrowDocument& mDocument;
    AppointmentModificationFlag mChoice = kModifyNotAsked;
    bool mAsking = false;
};

} // namespace Vantrell::Merrow::Interface
