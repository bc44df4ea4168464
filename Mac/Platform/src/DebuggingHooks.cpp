#include "Platform/DebuggingHooks.h"

#include "Platform/ApplicationBase.h"
#include "Platform/DebugBlock.h"
#include "Platform/DebugDestination.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/StdAlert.h"
#include "Platform/String.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace DebuggingHooks {

std::atomic<Hooks*> gHooks{nullptr};
MacHooks gMacDebuggingHooks;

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
    if (!text) {
        return MacFramework::String();
    }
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

Hooks::Hooks()
    : mPreviousHooks(gHooks.exchange(this)) {}

Hooks::~Hooks() {
    gHooks.store(mPreviousHooks);
}

int MacHooks::vsnprintf(char* buffer, std::uint32_t size, const char* format, va_list arguments) {
    return std::vsnprintf(buffer, size, format, arguments);
}

void MacHooks::AssertionFailed(const char* file, std::int32_t line) {
    char text[256];
    std::snprintf(text, sizeof text, "Assertion failure, %s, line %ld", FilenameOnly(file),
                  static_cast<long>(line));
    DebugBlock::WriteContext();
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAssertionMessages, text);
    static std::atomic<bool> sDisplayedAlert{false};
    if (!sDisplayedAlert.exchange(true)) {
        std::string message = std::string(text) +
                              "\n\nThis and any future assertion failures will be written to the "
                              "console.";
        DisplayAlert("Merrow Assertion Failure", message.c_str(), kCautionAlert);
    }
}

void MacHooks::DisplayAlert(const char* title, const char* message, AlertType type) {
    if (GetCurrentEventLoop() == GetMainEventLoop()) {
        MacFramework::StdAlert alert;
        alert.DisplayAlert(CarbonAlertType(type), AlertText(title), AlertText(message));
        return;
    }
    auto pending = std::make_unique<PendingAlert>(title, message, type);
    MacFramework::ApplicationBase::CallDelegateInMainThread(
        fastdelegate::FastDelegate0<void>(pending.get(), &PendingAlert::Display));
    static_cast<void>(pending.release()); // Display takes it back and deletes it
}

void MacHooks::Abort(const char*, std::int32_t, const char*, const char*, std::int32_t) {
    std::abort();
}

int vsnprintf(char* buffer, std::uint32_t size, const char* format, va_list arguments) {
    Hooks* hooks = gHooks.load();
    return hooks ? hooks->vsnprintf(buffer, size, format, arguments) : 0;
}

void AssertionFailed(const char* file, std::int32_t line) {
    if (Hooks* hooks = gHooks.load()) {
        hooks->AssertionFailed(file, line);
    }
}

void DisplayAlert(const char* title, const char* message, AlertType type) {
    if (Hooks* hooks = gHooks.load()) {
        hooks->DisplayAlert(title, message, type);
    }
}

void Abort(const char* file, std::int32_t line, const char* expression, const char* message,
           std::int32_t code) {
    if (Hooks* hooks = gHooks.load()) {
        hooks->Abort(file, line, expression, message, code);
    }
    std::abort();
}

} // namespace DebuggingHooks
