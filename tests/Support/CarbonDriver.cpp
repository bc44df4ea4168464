// The headless driver of the toolbox core.
#include "CarbonDriver.h"

#include <cstdio>

CarbonDriver::CarbonDriver(EventTime start)
    : mClock(start)
    , mPreviousPresenter(Carbon::GetAlertPresenter()) {
    Carbon::SetEventClock(&mClock);
    Carbon::SetAlertPresenter(this);
}

CarbonDriver::~CarbonDriver() {
    FlushEventQueue(GetMainEventQueue());
    Carbon::SetAlertPresenter(mPreviousPresenter);
    Carbon::SetEventClock(nullptr);
}

void CarbonDriver::Pump() {
    RunCurrentEventLoop(kEventDurationNoWait);
}

void CarbonDriver::AdvanceClock(EventTime seconds) {
    EventTime target = mClock.Now() + seconds;
    for (;;) {
        EventTime next = Carbon::GetNextEventLoopTimerFireTime();
        if (next == kEventDurationForever || next > target) {
            break;
        }
        if (next > mClock.Now()) {
            mClock.Set(next);
        }
        Pump();
        if (Carbon::GetNextEventLoopTimerFireTime() == next) {
            break; // nothing moved the timer on: avoid spinning
        }
    }
    mClock.Set(target);
    Pump();
}

OSStatus CarbonDriver::PostAndRun(EventRef event, EventTargetRef target) {
    OSStatus status = SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef,
                                        sizeof(target), &target);
    if (status == noErr) {
        status = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    }
    Pump();
    return status;
}

bool CarbonDriver::ChooseMenuCommand(MenuCommand command) {
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item) != noErr) {
        return false;
    }
    return ChooseMenuItem(menu, item);
}

bool CarbonDriver::ChooseMenuItem(MenuRef menu, MenuItemIndex item) {
    bool chosen = Carbon::ChooseMenuItem(menu, item);
    Pump();
    return chosen;
}

void CarbonDriver::AnswerNextAlert(DialogItemIndex button) {
    mAnswers.push_back(button);
}

bool CarbonDriver::PresentAlert(DialogRef alert) {
    DialogItemIndex answer = Carbon::GetAlertFallbackButton(alert);
    if (!mAnswers.empty()) {
        answer = mAnswers.front();
        mAnswers.pop_front();
    }
    if (!Carbon::AlertHasButton(alert, answer)) {
        std::fprintf(stderr, "CarbonDriver: the alert has no button %d\n", answer);
        answer = Carbon::GetAlertFallbackButton(alert);
    }
    mShown.push_back({Carbon::GetAlertDescription(alert), answer});
    HICommand command{};
    command.attributes = kHICommandFromControl;
    command.commandID = answer == kAlertStdAlertCancelButton  ? kHICommandCancel
                        : answer == kAlertStdAlertOtherButton ? kHICommandOther
                                                              : kHICommandOK;
    EventRef press = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
                kEventAttributeUserEvent, &press);
    SetEventParameter(press, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    EventTargetRef target = Carbon::GetAlertEventTarget(alert);
    SetEventParameter(press, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    PostEventToQueue(GetMainEventQueue(), press, kEventPriorityStandard);
    ReleaseEvent(press);
    return true;
}
