// AppointmentModificationCheck: the main window's part that decides which
// occurrences an edit of an event applies to. An event that does not repeat
// takes every edit whole; for a repeating one the user is asked, each time
// a change is made (all, just this one, this and the later ones), and the
// answer goes with that change only.
#pragma once

#include "Engine/AppointmentModificationFlag.h"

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

class AppointmentModificationCheck {
public:
    // Sheets that ask are shown on the window, which holds the check.
    AppointmentModificationCheck(MacFramework::Window& window, MerrowDocument& document);
    ~AppointmentModificationCheck();
    AppointmentModificationCheck(const AppointmentModificationCheck&) = delete;
    AppointmentModificationCheck& operator=(const AppointmentModificationCheck&) = delete;

    // Applies the edit of the selected occurrence at once when the event
    // does not repeat, else asks which occurrences it is for and applies it
    // with the answer. With a field the action takes the place of that
    // field's typing steps; with a pane, a cancelled question shows the
    // stored values in it again. An edit that comes while the question is
    // open is the one it asks about, given again (a field committing
    // twice), and goes.
    void Check(const MacFramework::String& actionName,
               std::unique_ptr<ModifyAppointmentAction> action, AppointmentDetails* details,
               MacFramework::EditText* field);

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
    MacFramework::Window& mWindow;
    MerrowDocument& mDocument;
    bool mAsking = false;
};

} // namespace Vantrell::Merrow::Interface
