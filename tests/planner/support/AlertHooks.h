// Debugging hooks for tests that run the program's code without a person:
// alerts kept for the test to read, or sent nowhere. Each takes effect while
// it lives, on every thread.
#pragma once

#include "Platform/DebuggingHooks.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

// Alerts go nowhere.
class SilentHooks : public DebuggingHooks::Hooks {
public:
    int vsnprintf(char* buffer, std::uint32_t size, const char* format,
                  va_list arguments) override {
        return std::vsnprintf(buffer, size, format, arguments);
    }
    void AssertionFailed(const char*, std::int32_t) override {}
    void DisplayAlert(const char*, const char*, DebuggingHooks::AlertType) override {}
    void Abort(const char*, std::int32_t, const char*, const char*, std::int32_t) override {
        std::abort();
    }
};

// The messages of the alerts shown, from any thread.
class CapturedAlerts : public SilentHooks {
public:
    void DisplayAlert(const char*, const char* message, DebuggingHooks::AlertType) override {
        const std::lock_guard lock(mMutex);
        mMessages.emplace_back(message);
    }
    std::vector<std::string> Messages() {
        const std::lock_guard lock(mMutex);
        return mMessages;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mMessages;
};

} // namespace TestSupport
