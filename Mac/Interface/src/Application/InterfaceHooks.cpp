/*
 * Shows an alert directly when called on the main event loop's thread; from another thread it
 * stores the alert and posts a delegate that shows it later. On the direct path the type and both
 * texts are converted just before the alert opens.
 */
#include "Interface/Application/InterfaceHooks.h"

#include "Interface/Application/ApplicationBase.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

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
    // A null title or message becomes an empty String here.
    if (!text) {
        return MacFramework::String();
    }
    try {
        return MacFramework::String::UTF8(text);
    } catch (const ErrorCodeException&) {
        return MacFramework::String(text, kCFStringEncodingISOLatin1);
    }
}

} // namespace

void InterfaceHooks::DisplayAlert(const char* title, const char* message, AlertType type) {
    if (GetCurrentEventLoop() == GetMainEventLoop()) {
        MacFramework::StdAlert alert;
        alert.DisplayAlert(CarbonAlertType(type), AlertText(title), AlertText(message));
        return;
    }
    // Stored before posting, because the delegate carries no arguments: DisplaySavedAlert must
    // find the alert already there when it runs.
    SaveAlert(title, message, type);
    MacFramework::ApplicationBase::CallDelegateInMainThread(
        fastdelegate::FastDelegate0<void>(&DisplaySavedAlert));
}

} // namespace DebuggingHooks
