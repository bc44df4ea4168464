/*
 * Routes assertion failures, alerts, formatting and aborts through whichever hooks object is
 * current. Constructing hooks puts them on top of a chain and destroying them restores the ones
 * below; the free functions load the current pointer once per call and forward to it. Alerts can
 * also wait in a mutex-guarded queue, filled by SaveAlert and emptied one per call by
 * DisplaySavedAlert.
 */
#include "Platform/DebuggingHooks.h"

#include "Platform/DebugBlock.h"
#include "Platform/DebugDestination.h"
#include "Platform/ErrorCodeException.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace DebuggingHooks {

// Constant-initialized, so it is ready before the constructor of gMacDebuggingHooks exchanges it.
std::atomic<Hooks*> gHooks{nullptr};
MacHooks gMacDebuggingHooks;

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
    // Writes the open blocks first, so that the failure line appears beneath its context.
    DebugBlock::WriteContext();
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAssertionMessages, text);
    static std::atomic<bool> sDisplayedAlert{false};
    // exchange returns the old value, so when several threads fail at once just one of them sees
    // false and shows the alert.
    if (!sDisplayedAlert.exchange(true)) {
        std::string message = std::string(text) +
                              "\n\nThis and any future assertion failures will be written to the "
                              "console.";
        DisplayAlert("Merrow Assertion Failure", message.c_str(), kCautionAlert);
    }
}

void MacHooks::DisplayAlert(const char* title, const char* message, AlertType) {
    // One call per alert, so that alerts from several threads keep their lines.
    std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
}

void MacHooks::Abort(const char*, std::int32_t, const char*, const char*, std::int32_t) {
    std::abort();
}

int vsnprintf(char* buffer, std::uint32_t size, const char* format, va_list arguments) {
    Hooks* hooks = gHooks.load();
    // With no hooks the result is 0 and the buffer is left untouched.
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

namespace {

std::mutex sSavedAlertsMutex;
std::deque<SavedAlert> sSavedAlerts;

} // namespace

void SaveAlert(const char* title, const char* message, AlertType type) {
    // The texts are copied before locking, which keeps the locked section down to the push.
    SavedAlert saved{title ? title : "", message ? message : "", type};
    std::lock_guard lock(sSavedAlertsMutex);
    sSavedAlerts.push_back(std::move(saved));
}

void DisplaySavedAlert() {
    // The alert is moved out so that the mutex is free before it is shown; threads can go on
    // saving alerts meanwhile, and a hook that calls SaveAlert does not deadlock.
    std::optional<SavedAlert> saved;
    {
        std::lock_guard lock(sSavedAlertsMutex);
        if (sSavedAlerts.empty()) {
            return;
        }
        saved = std::move(sSavedAlerts.front());
        sSavedAlerts.pop_front();
    }
    DisplayAlert(saved->mTitle.c_str(), saved->mMessage.c_str(), saved->mType);
}

void Abort(const char* file, std::int32_t line, const char* expression, const char* message,
           std::int32_t code) {
    if (Hooks* hooks = gHooks.load()) {
        hooks->Abort(file, line, expression, message, code);
    }
    // Reached when there are no hooks or when theirs returns: a [[noreturn]] function must not
    // come back to its caller.
    std::abort();
}

} // namespace DebuggingHooks
