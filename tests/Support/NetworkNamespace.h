// Running programs from a test, and running one of the test executable's own
// tests again inside a network namespace of its own (unshare -rn), where
// only the loopback interface exists and the test may change its addresses,
// or inside a mount namespace of its own (unshare -rm), where it may mount
// small file systems.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Runs the program (its output thrown away when quiet); its exit status, or
// -1 when it could not start or did not exit.
inline int RunProgram(const std::vector<std::string>& arguments, bool quiet = true) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Whether unshare can make a network namespace here and ip works in it (user
// namespaces may be barred in containers).
inline bool CanMakeNetworkNamespace() {
    return RunProgram({"unshare", "-rn", "ip", "-4", "addr", "show"}) == 0;
}

// Whether unshare can make a mount namespace here in which a tmpfs can be
// mounted (user namespaces may be barred in containers).
inline bool CanMountInNamespace() {
    return RunProgram(
               {"unshare", "-rm", "mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", "/tmp"}) == 0;
}

// Runs the disabled test of this executable (its full name) under unshare
// with the option given; its exit status.
inline int RunTestUnshared(const std::string& option, const std::string& test) {
    char self[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return -1;
    }
    return RunProgram(
        {"unshare", option, self, "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"},
        false);
}

// Runs the disabled test inside a new network namespace; its exit status.
inline int RunTestInNetworkNamespace(const std::string& test) {
    return RunTestUnshared("-rn", test);
}

// Runs the disabled test inside a new mount namespace, where it may mount
// file systems of its own (as root of a user namespace of its own) that
// no other process sees; its exit status.
inline int RunTestInMountNamespace(const std::string& test) {
    return RunTestUnshared("-rm", test);
}
