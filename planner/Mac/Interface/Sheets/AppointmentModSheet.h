// AppointmentModSheet: asks which occurrences of a repeating event an edit
// applies to (all of them, just the one being edited, or that one and every
// later one) and applies the edit with the answer through the window's
// check. Made on the heap; it deletes itself when answered.
#pragma once

#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Interface/Windows/SheetWindow.h"
#include "Platform/String.h"

#include <memory>

class AppointmentRecord;
class ModifyAppointmentAction;

namespace MacFramework {
class EditText;
class PushButton;
class PushButtonRowLayout;
class RadioButton;
class RadioGroup;
class VariableText;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class AppointmentDetails;
class AppointmentModificationCheck;

class AppointmentModSheet : public MacFramework::SheetWindow {
public:
    AppointmentModSheet();

    // Fills the sheet for the occurrence and shows it on the window. The
    // sheet owns the action until it is performed;
    // the pane and the field, when given, are where the edit was made.
    void ShowSheetForAppointment(MacFramework::Window& window, AppointmentModificationCheck& check,
                                 RefcountedReference<AppointmentRecord> appointment,
                                 Time occurrence, MacFramework::String actionName,
                                 std::unique_ptr<ModifyAppointmentAction> action,
                                 AppointmentDetails* details, MacFramework::EditText* field);

    // 'ok  ' applies the edit with the chosen scope, 'not!' drops it.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // The pane and field go with the closing window: the answer given for
    // it must not reach them.
    void ParentClosing() override;

    MacFramework::VariableText& GetQuestion() { return *mQuestion; }
    MacFramework::RadioGroup& GetChoices() { return *mChoices; }
    MacFramework::RadioButton& GetAllButton() { return *mAll; }
    MacFramework::RadioButton& GetJustThisButton() { return *mJustThis; }
    MacFramework::RadioButton& GetThisAndFutureButton() { return *mThisAndFuture; }

protected:
    ~AppointmentModSheet() override;

private:
    // Closes the sheet; the window goes on with what waited for the answer
    // when it was answered, else drops it.
    void Finish(bool answered);

    AppointmentModificationCheck* mCheck = nullptr;
    RefcountedReference<AppointmentRecord> mAppointment;
    MacFramework::String mActionName;
    std::unique_ptr<ModifyAppointmentAction> mAction;
    AppointmentDetails* mDetails = nullptr;
    MacFramework::EditText* mField = nullptr;
    bool mParentClosing = false;

    std::unique_ptr<MacFramework::VerticalLayout> mContent;
    std::unique_ptr<MacFramework::VariableText> mQuestion;
    std::unique_ptr<MacFramework::RadioGroup> mChoices;
    std::unique_ptr<MacFramework::RadioButton> mAll;
    std::unique_ptr<MacFramework::RadioButton> mJustThis;
    std::unique_ptr<MacFramework::RadioButton> mThisAndFuture;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mCancel;
    std::unique_ptr<MacFramework::PushButton> mOK;
};

} // namespace Vantrell::Merrow::Interface
