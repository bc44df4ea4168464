// Standard alerts: who answers, and which button a lone alert takes.
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

namespace {

DialogRef NewAlert(const Carbon::AlertDescription& description) {
    DialogRef alert = nullptr;
    EXPECT_EQ(Carbon::CreateAlert(description, &alert), noErr);
    return alert;
}

} // namespace

TEST(StandardAlerts, WithNobodyToAnswerTheFallbackButtonIsTakenAtOnce) {
    struct Row {
        const char* name;
        const char* cancel;
        const char* other;
        DialogItemIndex defaultButton;
        DialogItemIndex cancelButton;
        DialogItemIndex expected;
    };
    const Row rows[] = {
        {"default OK", "", "", 1, 0, 1},
        {"default cancel", "Cancel", "", 2, 0, 2},
        {"default other", "", "Don't Save", 3, 0, 3},
        {"no default: the cancel button", "Cancel", "", 0, 2, 2},
        {"no default and no cancel: OK", "", "", 0, 0, 1},
        {"a default without its button falls back", "", "", 3, 0, 1},
    };
    ASSERT_EQ(Carbon::GetAlertPresenter(), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Carbon::AlertDescription d;
        d.message = "Message";
        d.cancelText = row.cancel;
        d.otherText = row.other;
        d.defaultButton = row.defaultButton;
        d.cancelButton = row.cancelButton;
        DialogItemIndex hit = 0;
        EXPECT_EQ(RunStandardAlert(NewAlert(d), nullptr, &hit), noErr);
        EXPECT_EQ(hit, row.expected);
    }
}

TEST(StandardAlerts, TheDriverAnswersThroughTheButtonInsideTheAlertsOwnLoop) {
    CarbonDriver driver;
    // An event that was waiting runs inside the alert's loop, before the
    // button press that the driver queues behind it.
    bool waitingEventRan = false;
    EventTypeSpec spec{'test', 1};
    EventHandlerRef ref = nullptr;
    InstallEventHandler(
        GetApplicationEventTarget(),
        [](EventHandlerCallRef, EventRef, void* data) -> OSStatus {
            *static_cast<bool*>(data) = true;
            return noErr;
        },
        1, &spec, &waitingEventRan, &ref);
    EventRef waiting = nullptr;
    CreateEvent(nullptr, 'test', 1, 0, 0, &waiting);
    PostEventToQueue(GetMainEventQueue(), waiting, kEventPriorityStandard);
    ReleaseEvent(waiting);

    Carbon::AlertDescription d;
    d.type = kAlertCautionAlert;
    d.message = "Save changes?";
    d.cancelText = "Cancel";
    d.otherText = "Don't Save";
    driver.AnswerNextAlert(kAlertStdAlertOtherButton);
    DialogItemIndex hit = 0;
    RunStandardAlert(NewAlert(d), nullptr, &hit);
    EXPECT_EQ(hit, kAlertStdAlertOtherButton);
    EXPECT_TRUE(waitingEventRan);
    ASSERT_EQ(driver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(driver.GetShownAlerts()[0].description.message, "Save changes?");

    // Without a prepared answer the driver presses the fallback button.
    RunStandardAlert(NewAlert(d), nullptr, &hit);
    EXPECT_EQ(hit, kAlertStdAlertOKButton);
    RemoveEventHandler(ref);
}

TEST(StandardAlerts, ARunningAlertBlocksClicksInOtherWindows) {
    CarbonDriver driver;
    Rect bounds{100, 100, 300, 400}; // top, left, bottom, right
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    int contentClicks = 0;
    EventTypeSpec spec{kEventClassWindow, kEventWindowClickContentRgn};
    EventHandlerRef ref = nullptr;
    InstallEventHandler(
        GetWindowEventTarget(window),
        [](EventHandlerCallRef, EventRef, void* data) -> OSStatus {
            ++*static_cast<int*>(data);
            return noErr;
        },
        1, &spec, &contentClicks, &ref);
    auto postClick = [] {
        for (UInt32 kind : {kEventMouseDown, kEventMouseUp}) {
            EventRef event = nullptr;
            CreateEvent(nullptr, kEventClassMouse, kind, 0, kEventAttributeUserEvent, &event);
            HIPoint where{200, 200};
            SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof where, &where);
            PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
            ReleaseEvent(event);
        }
    };
    postClick();
    driver.Pump();
    ASSERT_EQ(contentClicks, 1);

    // A click that waits in the queue runs inside the alert's loop: refused.
    postClick();
    Carbon::AlertDescription d;
    d.message = "Delete?";
    RunStandardAlert(NewAlert(d), nullptr, nullptr);
    EXPECT_EQ(contentClicks, 1);
    // Once the alert is gone, the window takes clicks again.
    postClick();
    driver.Pump();
    EXPECT_EQ(contentClicks, 2);
    RemoveEventHandler(ref);
    DisposeWindow(window);
}

TEST(StandardAlerts, OnlyExistingButtonsAnswer) {
    Carbon::AlertDescription d;
    DialogRef alert = NewAlert(d);
    EXPECT_EQ(Carbon::AnswerAlert(alert, kAlertStdAlertCancelButton), paramErr);
    EXPECT_EQ(Carbon::AnswerAlert(alert, kAlertStdAlertOKButton), noErr);
    DisposeDialog(alert);
    d.defaultButton = 4;
    EXPECT_EQ(Carbon::CreateAlert(d, &alert), paramErr);
}

namespace {

OSStatus CountCommand(EventHandlerCallRef, EventRef event, void* data) {
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                      nullptr, &command);
    *static_cast<UInt32*>(data) = command.commandID;
    return noErr;
}

} // namespace

TEST(StandardSheets, WithNobodyToAnswerTheFallbackArrivesLaterThroughTheQueue) {
    ASSERT_EQ(Carbon::GetAlertPresenter(), nullptr);
    Rect bounds{100, 100, 300, 400};
    WindowRef parent = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &parent), noErr);
    ShowWindow(parent);
    EventTargetRef notify = Carbon::CreateEventTarget(nullptr);
    UInt32 answer = 0;
    const EventTypeSpec kProcess = {kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(notify, CountCommand, 1, &kProcess, &answer, nullptr);

    Carbon::AlertDescription d;
    d.message = "Save changes?";
    d.cancelText = "Cancel";
    d.defaultButton = kAlertStdAlertCancelButton;
    DialogRef sheet = nullptr;
    ASSERT_EQ(Carbon::CreateSheet(d, notify, &sheet), noErr);
    EXPECT_EQ(RunStandardAlert(sheet, nullptr, nullptr), paramErr); // sheets do not run modally
    ASSERT_EQ(ShowSheetWindow(GetDialogWindow(sheet), parent), noErr);
    EXPECT_EQ(answer, 0u);
    EXPECT_FALSE(Carbon::WindowAcceptsInput(parent));
    RunCurrentEventLoop(kEventDurationNoWait);
    EXPECT_EQ(answer, kHICommandCancel);
    EXPECT_TRUE(Carbon::WindowAcceptsInput(parent));

    Carbon::DisposeEventTarget(notify);
    DisposeWindow(parent);
}
