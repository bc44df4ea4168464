// Standard alerts: button rules and answers.
#include "Interface/Windows/StdAlert.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using MacFramework::StdAlert;
using MacFramework::String;

namespace {

// At least one alert must have been shown, as back() needs an entry. Take the result for the
// latest alert alone and read it before the next one is displayed.
const Carbon::AlertDescription& Shown(const CarbonDriver& driver) {
    return driver.GetShownAlerts().back().description;
}

} // namespace

TEST(StdAlert, ButtonRules) {
    CarbonDriver driver;
    struct Row {
        const char* name;
        std::function<void(StdAlert&)> configure;
        DialogItemIndex defaultButton;
        DialogItemIndex cancelButton;
    };
    // One button never holds both roles, and 0 means that no button has the role. SetDefaultButton
    // and SetCancelButton take a button away from the other role, while AddCancelButton gives way
    // when button 2 is already the default.
    const Row rows[] = {
        {"defaults", [](StdAlert&) {}, 1, 0},
        {"cancel becomes button 2", [](StdAlert& a) { a.AddCancelButton(String::UTF8("Cancel")); },
         1, 2},
        {"cancel after default 2 stays unset",
         [](StdAlert& a) {
             // The order matters: button 2 has to be the default before the cancel button is
             // added.
             a.SetDefaultButton(2);
             a.AddCancelButton(String::UTF8("Cancel"));
         },
         2, 0},
        {"cancel 1 clears the default",
         [](StdAlert& a) {
             a.SetOKButton(String::UTF8("Delete"));
             a.SetCancelButton(1);
         },
         0, 1},
        {"default 2 clears a cancel of 2",
         [](StdAlert& a) {
             a.AddCancelButton(String::UTF8("Cancel"));
             // The reverse order of the row with default 2 above, with the same outcome: button 2
             // is the default and no button cancels.
             a.SetDefaultButton(2);
         },
         2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Create hands over a new object that the caller must delete, which the unique_ptr does at
        // the end of each row.
        std::unique_ptr<StdAlert> alert(StdAlert::Create());
        row.configure(*alert);
        alert->DisplayAlert(kAlertNoteAlert, String::UTF8("Message"), String::UTF8("More"));
        EXPECT_EQ(Shown(driver).defaultButton, row.defaultButton);
        EXPECT_EQ(Shown(driver).cancelButton, row.cancelButton);
    }
}

TEST(StdAlert, ButtonTextsAndTheAnswer) {
    CarbonDriver driver;
    StdAlert alert;
    alert.SetOKButton(String::UTF8("Save"));
    alert.AddCancelButton(String::UTF8("Cancel"));
    alert.AddOtherButton(String::UTF8("Don\u2019t Save"));
    // The answer is arranged beforehand, because DisplayAlert returns only once it has one. It
    // serves a single alert: the second one below falls back to its default.
    driver.AnswerNextAlert(kAlertStdAlertOtherButton);
    EXPECT_EQ(alert.DisplayAlert(kAlertCautionAlert, String::UTF8("Save changes?"),
                                 String::UTF8("Your changes will be lost.")),
              kAlertStdAlertOtherButton);
    const Carbon::AlertDescription& shown = Shown(driver);
    EXPECT_EQ(shown.type, kAlertCautionAlert);
    EXPECT_EQ(shown.okText, "Save");
    EXPECT_EQ(shown.cancelText, "Cancel");
    EXPECT_EQ(shown.otherText, "Don\u2019t Save");
    EXPECT_EQ(shown.explanation, "Your changes will be lost.");
    // Without an answer the alert takes its default button.
    EXPECT_EQ(alert.DisplayAlert(kAlertCautionAlert, String::UTF8("Again?"), String()),
              kAlertStdAlertOKButton);
}

namespace {

// Counts the commands that reach a target.
OSStatus RecordCommand(EventHandlerCallRef, EventRef event, void* data) {
    // Cleared first, so that the command is 0 and not a stray value if the event carries no such
    // parameter.
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                      nullptr, &command);
    // The pointer given to InstallEventHandler comes back here, so it must be the address of a
    // vector of UInt32 that is still alive.
    static_cast<std::vector<UInt32>*>(data)->push_back(command.commandID);
    return noErr;
}

} // namespace

TEST(StdAlert, SheetReturnsAtOnceAndAnswersThroughACommand) {
    CarbonDriver driver;
    Rect bounds{100, 100, 400, 500};
    WindowRef parent = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &parent), noErr);
    ShowWindow(parent);
    EventTargetRef notify = Carbon::CreateEventTarget(nullptr);
    std::vector<UInt32> commands;
    const EventTypeSpec kProcess = {kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(notify, RecordCommand, 1, &kProcess, &commands, nullptr);

    StdAlert alert;
    alert.AddCancelButton(String::UTF8("Keep"));
    alert.AddOtherButton(String::UTF8("Later"));
    alert.DisplaySheet(kAlertCautionAlert, String::UTF8("Discard?"), String::UTF8("Gone."), notify,
                       parent);
    EXPECT_TRUE(commands.empty()); // no answer yet
    // An ASSERT, since the next line reads the first sheet.
    ASSERT_EQ(driver.GetShownSheets().size(), 1u);
    EXPECT_EQ(driver.GetShownSheets()[0].otherText, "Later");
    // The sheet blocks its parent window until it is answered; the same check after the answer
    // shows the window free again.
    EXPECT_FALSE(Carbon::WindowAcceptsInput(parent));

    // The button is turned into a command for the target given to DisplaySheet: Other sends
    // kHICommandOther, and OK, further down, kHICommandOK.
    EXPECT_TRUE(driver.AnswerSheet(parent, kAlertStdAlertOtherButton));
    EXPECT_EQ(commands, std::vector<UInt32>{kHICommandOther});
    EXPECT_TRUE(Carbon::WindowAcceptsInput(parent));

    // A second sheet on a window that shows one fails and leaves nothing.
    alert.DisplaySheet(kAlertNoteAlert, String::UTF8("One"), String::UTF8(""), notify, parent);
    EXPECT_THROW(
        alert.DisplaySheet(kAlertNoteAlert, String::UTF8("Two"), String::UTF8(""), notify, parent),
        ErrorCodeException);
    // The refused sheet has not disturbed the first one, which is still open and can be answered
    // as usual.
    EXPECT_TRUE(driver.AnswerSheet(parent, kAlertStdAlertOKButton));
    EXPECT_EQ(commands.back(), kHICommandOK);

    // The handler writes into the local vector, so its target is disposed of while the vector
    // still exists.
    Carbon::DisposeEventTarget(notify);
    DisposeWindow(parent);
}
