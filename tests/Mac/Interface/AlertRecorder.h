// Stands in for the person in front of the screen: records every standard
// alert that is run, and runs the delegates posted to the main thread.
#pragma once

#include "Interface/Application/ApplicationBase.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Dialogs.h>

#include <mutex>
#include <string>
#include <vector>

struct RecordedAlert {
    AlertType type;
    std::string message;
    std::string explanation;
};

class AlertRecorder {
public:
    AlertRecorder() { SetStandardAlertResponder(&Respond, this); }
    ~AlertRecorder() { SetStandardAlertResponder(nullptr, nullptr); }
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    std::vector<RecordedAlert> Alerts() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mAlerts;
    }

private:
    static DialogItemIndex Respond(void* context, AlertType type, CFStringRef message,
                                   CFStringRef explanation) {
        auto* recorder = static_cast<AlertRecorder*>(context);
        std::lock_guard<std::mutex> lock(recorder->mMutex);
        recorder->mAlerts.push_back(
            {type, MacFramework::String::Retain(message).to_utf8(),
             explanation ? MacFramework::String::Retain(explanation).to_utf8() : std::string()});
        return kAlertStdAlertOKButton;
    }

    std::mutex mMutex;
    std::vector<RecordedAlert> mAlerts;
};

// Takes every delegate event waiting in the main queue and runs it, as the
// application's event loop would; returns how many ran.
inline int RunPostedDelegates() {
    const EventTypeSpec delegateEvent = {MacFramework::ApplicationBase::kDelegateEventClass,
                                         MacFramework::ApplicationBase::kDelegateEventKind};
    int count = 0;
    EventRef event = nullptr;
    while (ReceiveNextEvent(1, &delegateEvent, kEventDurationNoWait, true, &event) == noErr) {
        MacFramework::ApplicationBase::CallDelegate(event);
        ReleaseEvent(event);
        ++count;
    }
    return count;
}
