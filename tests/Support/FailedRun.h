// What a failed test on a screen leaves for a person to look into: a grab of
// the whole screen as it was at the failure, and a copy of the test's scratch
// folder (its home, documents, settings and logs), kept under the build
// folder and named on the test's output. A test that passed keeps nothing.
//
// The folder is $MERROW_FAILED_RUNS, else the one the test program was built
// with (MERROW_FAILED_RUNS_FOLDER); the grab is taken with the ScreenGrab
// program (MERROW_SCREEN_GRAB_PROGRAM) when the test runs on a display.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#ifdef MERROW_SCREEN_GRAB_PROGRAM
    const std::string grab =
        FailedRunDetail::Setting("MERROW_SCREEN_GRAB", MERROW_SCREEN_GRAB_PROGRAM);
#else
    const std::string grab = FailedRunDetail::Setting("MERROW_SCREEN_GRAB", "");
#endif
    if (!grab.empty() && std::getenv("DISPLAY") != nullptr) {
        const std::string command = "timeout 30 '" + grab + "' 0 '" +
                                    (folder / "screen.png").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "the screen of the failed run could not be grabbed\n");
        }
    }
    if (!scratch.empty()) {
        FailedRunDetail::CopyFolder(scratch, folder / "scratch");
    }
    std::fprintf(stderr, "the failed run's screen (screen.png) and scratch folder are kept in %s\n",
                 folder.c_str());
    return folder;
}

} // namespace TestSupport
