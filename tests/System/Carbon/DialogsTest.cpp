// Standard alerts: who answers, and which button a lone alert takes.
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <Carbon/TextEditing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

namespace {

// Two alerts shown at once: the second comes while the first waits for its
// answer (a timer's, a network answer's), and a person answers whichever
// is in front, by Return or by a click on its OK button.
struct TwoAlerts {
    TwoAlerts(CarbonDriver& driverIn, bool byClickIn)
        : driver(&driverIn)
        , byClick(byClickIn) {}

    CarbonDriver* driver;
    bool byClick;
    DialogRef first = nullptr;
    DialogRef second = nullptr;
    std::vector<std::string> answered;
    int waits = 0;
    bool stuck = false;

    // The person's answer to the front alert, queued behind what waits.
    void AnswerFront() {
        if (!byClick) {
            driver->QueueKey(kVK_Return, kReturnCharCode);
            return;
        }
        HIViewRef ok = CarbonDriver::FindViewByTitle(FrontWindow(), "OK");
        ASSERT_NE(ok, nullptr);
        HIRect frame{};
        HIViewGetFrame(ok, &frame);
        const HIPoint middle =
            CarbonDriver::ToGlobal(ok, CGPointMake(frame.size.width / 2, frame.size.height / 2));
        driver->QueueMouse(kEventMouseDown, middle);
        driver->QueueMouse(kEventMouseUp, middle);
    }
};

void PostTest(UInt32 kind) {
    EventRef event = nullptr;
    CreateEvent(nullptr, 'test', kind, 0, kEventAttributeNone, &event);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// How many turns of the queue an answer may take.
constexpr int kWaits = 20;

OSStatus TwoAlertsStep(EventHandlerCallRef, EventRef event, void* data) {
    auto* state = static_cast<TwoAlerts*>(data);
    switch (GetEventKind(event)) {
    case 1: // the second alert arrives while the first runs
        PostTest(2);
        RunStandardAlert(state->second, nullptr, nullptr);
        state->answered.push_back("second");
        break;
    case 2: // inside the second's loop: the front one is answered, then
            // whichever is in front next
        state->AnswerFront();
        PostTest(3);
        break;
    case 3: // a button's press arrives through the queue: once the
            // second alert has gone, the first is answered
        if (state->answered.empty() && ++state->waits < kWaits) {
            PostTest(3);
        } else {
            state->AnswerFront();
            PostTest(4);
        }
        break;
    case 4: // nothing may be left waiting: else it is answered here
        if (++state->waits < kWaits) {
            PostTest(4);
            break;
        }
        state->stuck = true;
        for (DialogRef alert : {state->second, state->first}) {
            Carbon::AnswerAlert(alert, kAlertStdAlertOKButton);
        }
        break;
    default:
        return eventNotHandledErr;
    }
    return noErr;
}

} // namespace

TEST(StandardAlerts, TwoAlertsAtOnceAreAnsweredOneAfterTheOtherFrontFirst) {
    for (bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "clicks on OK" : "Return");
        CarbonDriver driver;
        Carbon::DialogAlertPresenter drawn;
        Carbon::SetAlertPresenter(&drawn);
        TwoAlerts state(driver, byClick);
        const EventTypeSpec kinds[] = {{'test', 1}, {'test', 2}, {'test', 3}, {'test', 4}};
        EventHandlerRef handler = nullptr;
        InstallEventHandler(GetApplicationEventTarget(), TwoAlertsStep, 4, kinds, &state, &handler);
        Carbon::AlertDescription d;
        d.message = "The help page could not be opened.";
        state.first = NewAlert(d);
        d.message = "Merrow cannot check for updates.";
        state.second = NewAlert(d);
        PostTest(1);
        DialogItemIndex hit = 0;
        RunStandardAlert(state.first, nullptr, &hit);
        state.answered.push_back("first");
        EXPECT_EQ(hit, kAlertStdAlertOKButton);
        EXPECT_FALSE(state.stuck);
        EXPECT_EQ(state.answered, (std::vector<std::string>{"second", "first"}));
        // Both are gone: no window is left holding the input.
        EXPECT_EQ(FrontWindow(), nullptr);
        RemoveEventHandler(handler);
    }
}
