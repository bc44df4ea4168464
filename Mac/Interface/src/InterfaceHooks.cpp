#include "Interface/InterfaceHooks.h"

#include "Interface/ApplicationBase.h"
#include "Interface/StdAlert.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <memory>
#include <string>

namespace DebuggingHooks {
namespace {

short CarbonAlertType(AlertType type) {
    switch (type) {
    case kNoteAlert:
        return kAlertNoteAlert;
    case kCautionAlert:
        return kAlertCautionAlert;
    case kStopAlert:
        return kAlertStopAlert;
    default:
        return kAlertPlainAlert;
    }
}

// UTF-8 text; bytes that are not UTF-8 are read as ISO Latin 1 so that an
// alert is never lost to its text.
MacFramework::String AlertText(const char* text) {
    if (!text)
        return MacFramework::String();
    try {
        return MacFramework::String::UTF8(text);
    } catch (const ErrorCodeException&) {
        return MacFramework::String(text, kCFStringEncodingISOLatin1);
    }
}

// An alert on its way to the main thread. Each request has its own, so
// alerts from several threads are neither lost nor mixed; it deletes itself
// once shown.
class PendingAlert {
public:
    PendingAlert(const char* title, const char* message, AlertType type)
        : mTitle(title ? title : "")
        , mMessage(message ? message : "")
        , mType(type) {}

    void Display() {
        std::unique_ptr<PendingAlert> self(this);
        DebuggingHooks::DisplayAlert(mTitle.c_str(), mMessage.c_str(), mType);
    }

private:
    std::string mTitle;
    std::string mMessage;
    AlertType mType;
};

} // namespace

void InterfaceHooks::DisplayAlert(const char* title, const char* message, AlertType type) {
    if (GetCurrentEventLoop() == GetMainEventLoop()) {
        MacFramework::StdAlert alert;
        alert.DisplayAlert(CarbonAlertType(type), AlertText(title), AlertText(message));
        return;
    }
    auto pending = std::make_unique<PendingAlert>(title, message, type);
    MacFramework::ApplicationBase::CallDelegateInMainThread(
        fastdelegate::FastDelegate0<void>(pending.get(), &PendingAlert::Display));
    // Posted: the pending alert deletes itself once it has been shown.
    static_cast<void>(pending.release());
}

} // namespace DebuggingHooks
