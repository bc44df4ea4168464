// Running a tool as root, with a script standing in for pkexec: its exit
// statuses, the arguments it is given, and the tools refused before it runs.
#include "Vantrell/Authorization.h"

#include "Support/ScratchFolder.h"

#include <Security/PrivilegeHelper.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Root owns the folder and every folder above it, and none is writable by
// its group or others.
bool OnlyRootWrites(const fs::path& folder) {
    for (fs::path each = folder;; each = each.parent_path()) {
        struct stat info {};
        if (::stat(each.c_str(), &info) != 0 || info.st_uid != 0 || (info.st_mode & 022) != 0) {
            return false;
        }
        if (each == each.root_path()) {
            return true;
        }
    }
}

class PrivilegedTools : public ScratchFolder {
protected:
    void TearDown() override {
        SystemSecurity::SetPrivilegeHelperPath(nullptr);
        ScratchFolder::TearDown();
    }

    // A stand-in for pkexec that records its arguments in "<itself>.args",
    // then runs the script's last line.
    void UseHelper(const std::string& lastLine) {
        mHelper =
            Write("pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + lastLine + "\n");
        fs::permissions(mHelper, fs::perms::owner_all);
        SystemSecurity::SetPrivilegeHelperPath(mHelper.c_str());
    }
    bool HelperRan() const { return fs::exists(mHelper.string() + ".args"); }
    std::string HelperArguments() const { return Read(mHelper.string() + ".args"); }

    fs::path mHelper;
};

} // namespace

TEST_F(PrivilegedTools, MapTheHelpersStatus) {
    struct Case {
        const char* helper;
        const char* tool;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"exec \"$@\"", "/bin/true", 0},
        {"exec \"$@\"", "/bin/false", -60031}, // the tool failed
        {"exit 126", "/bin/true", -60006},     // the user dismissed the dialog
        {"exit 127", "/bin/true", -60005},     // not authorized
        {"kill -TERM $$", "/bin/true", -60031},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.helper) + " " + each.tool);
        UseHelper(each.helper);
        const char* const noArguments[] = {nullptr};
        EXPECT_EQ(Vantrell::Authorization().ExecuteWithPrivileges(each.tool, noArguments),
                  each.expected);
    }

    SystemSecurity::SetPrivilegeHelperPath("/nonexistent/pkexec");
    const char* const noArguments[] = {nullptr};
    EXPECT_EQ(Vantrell::Authorization().ExecuteWithPrivileges("/bin/true", noArguments), -60031);
}

TEST_F(PrivilegedTools, GiveTheHelperTheAbsoluteToolAndTheArgumentsAsTheyAre) {
    UseHelper("exit 0");
    const char* const arguments[] = {"/path/with blanks/Merrow conduit.plugin", "$(reboot)",
                                     "'quoted'", nullptr};
    ASSERT_EQ(Vantrell::Authorization().ExecuteWithPrivileges("/bin/../bin/true", arguments), 0);
    EXPECT_EQ(HelperArguments(), fs::canonical("/bin/true").string() +
                                     "\n/path/with blanks/Merrow conduit.plugin\n$(reboot)\n"
                                     "'quoted'\n");
}

TEST_F(PrivilegedTools, RefuseAToolAnyoneButRootCouldChange) {
    UseHelper("exec \"$@\"");
    // The tools live in a folder that only root can change when the test
    // runs as root (the build tree), so each case differs from a trusted
    // tool by one thing only.
    char pattern[256];
    const fs::path base = fs::read_symlink("/proc/self/exe").parent_path() / "tools-XXXXXX";
    ASSERT_LT(base.string().size(), sizeof pattern);
    base.string().copy(pattern, sizeof pattern);
    pattern[base.string().size()] = '\0';
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const auto makeTool = [](const fs::path& path, fs::perms perms) {
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        fs::permissions(path, perms);
        return path;
    };
    const fs::perms safe = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    const fs::path trusted = makeTool(folder / "trusted.sh", safe);
    const fs::path writable = makeTool(folder / "writable.sh", safe | fs::perms::others_write);
    fs::create_directory(folder / "open");
    fs::permissions(folder / "open", fs::perms::all);
    const fs::path inOpenFolder = makeTool(folder / "open" / "tool.sh", safe);
    const fs::path foreign = makeTool(folder / "foreign.sh", safe);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    fs::create_symlink(writable, folder / "link.sh");

    const char* const noArguments[] = {nullptr};
    // Where the build tree lies where others may write, no tool there can be
    // trusted, and only the refusals are checked.
    if (asRoot && OnlyRootWrites(folder)) {
        EXPECT_EQ(Vantrell::Authorization().ExecuteWithPrivileges(trusted.c_str(), noArguments), 0);
        fs::remove(mHelper.string() + ".args");
    }
    for (const fs::path& tool : {writable, inOpenFolder, foreign, folder / "link.sh",
                                 folder / "missing.sh", fs::path("relative.sh")}) {
        SCOPED_TRACE(tool.string());
        EXPECT_EQ(Vantrell::Authorization().ExecuteWithPrivileges(tool.c_str(), noArguments),
                  -60031);
        EXPECT_FALSE(HelperRan());
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
