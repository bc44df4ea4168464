// The library's debugging hooks, which have no windows to show alerts in,
// and hooks that replace each other. The alerts of the application's hooks
// are tested with the interface framework.
#include "Platform/DebuggingHooks.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FastDelegate.h"
#include "Platform/String.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {
class CountingHooks : public DebuggingHooks::Hooks {
public:
    int vsnprintf(char*, std::uint32_t, const char*, va_list) override { return -1; }
    void AssertionFailed(const char*, std::int32_t) override { ++mAssertions; }
    void DisplayAlert(const char*, const char*, DebuggingHooks::AlertType) override {}
    void Abort(const char*, std::int32_t, const char*, const char*, std::int32_t) override {}
    int mAssertions = 0;
};
} // namespace

TEST(DebuggingHooks, HooksNestInTheOrderTheyAreMade) {
    DebuggingHooks::Hooks* library = DebuggingHooks::gHooks.load();
    {
        CountingHooks host;
        EXPECT_EQ(DebuggingHooks::gHooks.load(), &host);
        EXPECT_EQ(host.GetPreviousHooks(), library);
        DebuggingHooks::AssertionFailed("f.cpp", 1);
        EXPECT_EQ(host.mAssertions, 1);
        char buffer[8];
        va_list none{};
        EXPECT_EQ(host.vsnprintf(buffer, sizeof buffer, "", none), -1);
    }
    EXPECT_EQ(DebuggingHooks::gHooks.load(), library);
}

TEST(DebuggingHooks, WithoutWindowsAlertsGoToStandardError) {
    ASSERT_EQ(DebuggingHooks::gHooks.load(), &DebuggingHooks::gMacDebuggingHooks);
    testing::internal::CaptureStderr();
    DebuggingHooks::DisplayAlert("Merrow", "iPhone sync server exited with error code 5",
                                 DebuggingHooks::kStopAlert);
    DebuggingHooks::DisplayAlert(nullptr, nullptr, DebuggingHooks::kNoteAlert);
    Vantrell::DisplayErrorAlert(MacFramework::String::UTF8("save the document"),
                                std::runtime_error("no space left"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Merrow: iPhone sync server exited with error code 5\n"
              ": \n"
              "Merrow: could not save the document: no space left\n"
              "Merrow error: Merrow was unable to save the document because an error "
              "occurred.\r\rThe error message was: no space left\n");
}

// Alerts saved for the main thread: each hand-off shows the oldest one, so
// two requests before the first is shown are both shown, in order; a
// hand-off with nothing saved shows nothing.
TEST(DebuggingHooks, SavedAlertsAreShownOnceEachInTheOrderSaved) {
    struct Recording : CountingHooks {
        void DisplayAlert(const char* title, const char* message,
                          DebuggingHooks::AlertType type) override {
            shown.push_back(std::string(title) + "|" + message + "|" + std::to_string(type));
        }
        std::vector<std::string> shown;
    } hooks;
    DebuggingHooks::SaveAlert("Merrow", "first", DebuggingHooks::kStopAlert);
    DebuggingHooks::SaveAlert(nullptr, "second", DebuggingHooks::kNoteAlert);
    const fastdelegate::FastDelegate0<void> handOff(&DebuggingHooks::DisplaySavedAlert);
    handOff();
    handOff();
    handOff();
    EXPECT_EQ(hooks.shown, (std::vector<std::string>{"Merrow|first|3", "|second|1"}));
}
