// The whole application in the test's process, driven with real input on a
// desktop with a window manager (the test runs under
// tests/Support/with-window-manager): the menu bar shown, and a home of its
// own for each case, whose preferences and recent files start empty and of
// which nothing stays.
#pragma once

#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace RealInput {

// SetUp builds the home, points the environment at it and only then starts the application;
// TearDown undoes this in reverse. Google Test calls TearDown also after a skip or a failed
// assertion in SetUp, so each part of it checks what was really made.
class ApplicationRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        // A skip in the base returns only from the base's SetUp, so it has to be asked for here.
        if (IsSkipped()) {
            return;
        }
        const char* manager = std::getenv("MERROW_WINDOW_MANAGER");
        if (manager == nullptr || *manager == '\0') {
            GTEST_SKIP() << "needs a window manager: run under with-window-manager";
        }
        namespace fs = std::filesystem;
        std::string home = (fs::temp_directory_path() / "merrow-application-XXXXXX").string();
        // mkdtemp writes the folder's real name over the Xs in place. mHome is set only after it
        // succeeded, so an empty mHome tells TearDown there is nothing to remove.
        ASSERT_NE(::mkdtemp(home.data()), nullptr) << home;
        mHome = home;
        for (const char* folder : {"config", "data"}) {
            fs::create_directories(mHome / folder);
        }
        Remember("XDG_CONFIG_HOME", (mHome / "config").string());
        Remember("XDG_DATA_HOME", (mHome / "data").string());
        Carbon::ShowMenuBar(true);
        mApplication = std::make_unique<Vantrell::Merrow::Interface::MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
    }
    void TearDown() override {
        // Comes first, while the home and its files still exist.
        KeepFailedRun(mHome);
        if (mApplication) {
            // Closed without saving, so that no modified document asks a question that nobody
            // would answer.
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            mApplication.reset();
            Carbon::ShowMenuBar(false);
        }
        for (const auto& [name, value] : mEnvironment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        if (!mHome.empty()) {
            // With an error code, a removal that fails does not throw out of TearDown.
            std::error_code ignored;
            std::filesystem::remove_all(mHome, ignored);
        }
        RealInputFixture::TearDown();
    }

    std::unique_ptr<Vantrell::Merrow::Interface::MerrowApplication> mApplication;

private:
    void Remember(const std::string& name, const std::string& value) {
        // The old value is copied before setenv, which may invalidate the pointer. Remember each
        // name once: TearDown restores from first to last, so a second entry would bring back this
        // case's own value.
        const char* old = std::getenv(name.c_str());
        mEnvironment.emplace_back(name,
                                  old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // An empty optional means the variable was not set, and TearDown then unsets it instead of
    // leaving it empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> mEnvironment;
    std::filesystem::path mHome;
};

} // namespace RealInput
