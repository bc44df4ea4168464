// What a failed test on a screen leaves for a person to look into: a grab of
// the whole screen as it was at the failure, and a copy of the test's scratch
// folder (its home, documents, settings and logs), kept under the build
// folder and named on the test's output. A test that passed keeps nothing.
//
// The folder is $MERROW_FAILED_RUNS, else the one the test program was built
// with (MERROW_FAILED_RUNS_FOLDER); the grab is taken with the ScreenGrab
// program (MERROW_SCREEN_GRAB_PROGRAM) when the test runs on a display, as the
// case reports its first failure: the programs it drives still show then,
// while by the time it keeps the run they may have ended with the case.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace TestSupport {

namespace FailedRunDetail {

inline std::string Setting(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
        return value;
    }
    return builtIn;
}

// Copies what can be copied: folders, files and links; sockets and pipes
// that a program left behind are passed over.
inline void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(to, error);
    for (auto entry = fs::recursive_directory_iterator(
             from, fs::directory_options::skip_permission_denied, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const fs::path target = to / fs::relative(entry->path(), from, error);
        std::error_code ignored;
        if (entry->is_symlink(ignored)) {
            fs::copy_symlink(entry->path(), target, ignored);
        } else if (entry->is_directory(ignored)) {
            fs::create_directories(target, ignored);
        } else if (entry->is_regular_file(ignored)) {
            fs::copy_file(entry->path(), target, fs::copy_options::overwrite_existing, ignored);
        }
    }
}

inline std::string GrabProgram() {
#ifdef MERROW_SCREEN_GRAB_PROGRAM
    return Setting("MERROW_SCREEN_GRAB", MERROW_SCREEN_GRAB_PROGRAM);
#else
    return Setting("MERROW_SCREEN_GRAB", "");
#endif
}

// Writes what the whole screen shows as a PNG file; false when there is no
// display or grab program, or the grab failed.
inline bool GrabScreen(const std::filesystem::path& png) {
    const std::string grab = GrabProgram();
    if (grab.empty() || std::getenv("DISPLAY") == nullptr) {
        return false;
    }
    const std::string command =
        "timeout 30 '" + grab + "' 0 '" + png.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The screen as the current case's first failure found it, until the run is
// kept; empty when none was grabbed.
inline std::filesystem::path& ScreenAtFailure() {
    static std::filesystem::path grabbed;
    return grabbed;
}

inline void ForgetScreenAtFailure() {
    std::error_code ignored;
    if (!ScreenAtFailure().empty()) {
        std::filesystem::remove(ScreenAtFailure(), ignored);
        ScreenAtFailure().clear();
    }
}

// Grabs the screen as a case reports its first failure (from any thread).
class GrabAtFirstFailure : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        std::lock_guard lock(mMutex);
        ForgetScreenAtFailure();
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) {
            return;
        }
        std::lock_guard lock(mMutex);
        if (!ScreenAtFailure().empty() || std::getenv("DISPLAY") == nullptr ||
            GrabProgram().empty()) {
            return;
        }
        const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                          ("merrow-failed-screen-" + std::to_string(::getpid()) +
                                           "-" + std::to_string(++mGrabs) + ".png");
        if (GrabScreen(png)) {
            ScreenAtFailure() = png;
        }
    }

private:
    std::mutex mMutex;
    int mGrabs = 0;
};

// Every test program that keeps its failed runs grabs the screen at a case's
// first failure.
inline const bool kGrabsAtFirstFailure = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GrabAtFirstFailure);
    return true;
}();

// Keeps the screen as the first failure found it in the folder (screen.png),
// else as it is now; false when there is none to keep.
inline bool KeepScreen(const std::filesystem::path& folder) {
    const std::filesystem::path kept = folder / "screen.png";
    std::error_code error;
    if (!ScreenAtFailure().empty()) {
        std::filesystem::copy_file(ScreenAtFailure(), kept,
                                   std::filesystem::copy_options::overwrite_existing, error);
        ForgetScreenAtFailure();
        if (!error) {
            return true;
        }
    }
    return GrabScreen(kept);
}

} // namespace FailedRunDetail

// Keeps the screen and a copy of the scratch folder (none when empty) when
// the current test has failed; returns where, or an empty path.
inline std::filesystem::path KeepFailedRun(const std::filesystem::path& scratch = {}) {
    namespace fs = std::filesystem;
    if (!::testing::Test::HasFailure()) {
        return {};
    }
#ifdef MERROW_FAILED_RUNS_FOLDER
    const std::string root =
        FailedRunDetail::Setting("MERROW_FAILED_RUNS", MERROW_FAILED_RUNS_FOLDER);
#else
    const std::string root = FailedRunDetail::Setting("MERROW_FAILED_RUNS", "");
#endif
    if (root.empty()) {
        return {};
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : std::string("test");
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const fs::path folder = fs::path(root) / (name + "-" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "could not keep the failed run in %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return {};
    }
    if (!FailedRunDetail::GrabProgram().empty() && std::getenv("DISPLAY") != nullptr &&
        !FailedRunDetail::KeepScreen(folder)) {
        std::fprintf(stderr, "the screen of the failed run could not be grabbed\n");
    }
    if (!scratch.empty()) {
        FailedRunDetail::CopyFolder(scratch, folder / "scratch");
    }
    std::fprintf(stderr, "the failed run's screen (screen.png) and scratch folder are kept in %s\n",
                 folder.c_str());
    return folder;
}

} // namespace TestSupport
