// The Merrow program as a person meets it. Its options and a missing file
// are checked without a display; under xvfb-run with xdotool the program is
// started on a document in scratch folders, a second start hands its file to
// the first, and Ctrl-Q ends it.
#include "Mac/Sources/MerrowDocument.h"
#include "Support/ScratchFolder.h"

#include <Carbon/GuiApplication.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A started program whose standard output and error go to files.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const fs::path& output,
            const fs::path& errors)
        : mErrors(errors) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (mPid > 0 && !mStatus) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return mPid > 0; }
    // The exit status once the program ended within the time; nothing when
    // it still runs then (or was ended by a signal).
    std::optional<int> WaitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!mStatus) {
            int status = 0;
            const pid_t done = ::waitpid(mPid, &status, WNOHANG);
            if (done == mPid) {
                mStatus = status;
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!WIFEXITED(*mStatus)) {
            return std::nullopt;
        }
        return WEXITSTATUS(*mStatus);
    }
    std::string Errors() const {
        std::ifstream in(mErrors, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    pid_t mPid = -1;
    std::optional<int> mStatus;
    fs::path mErrors;
};

std::string Merrow() {
    return MERROW_PROGRAM;
}

// Runs a command and gives its standard output; empty on failure.
std::string Capture(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

class MerrowProgramTest : public ScratchFolder {
protected:
    // Runs the program without a display; its exit status, output and
    // errors.
    struct Run {
        std::optional<int> status;
        std::string output;
        std::string errors;
    };
    Run RunWithoutDisplay(const std::vector<std::string>& arguments) {
        const std::optional<std::string> display = Unset("DISPLAY");
        const std::optional<std::string> platform = Unset("QT_QPA_PLATFORM");
        std::vector<std::string> command{Merrow()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Run run;
        {
            Program program(command, PathOf("out"), PathOf("err"));
            EXPECT_TRUE(program.Started());
            run.status = program.WaitForExit(std::chrono::seconds(20));
        }
        run.output = Read(PathOf("out"));
        run.errors = Read(PathOf("err"));
        Restore("DISPLAY", display);
        Restore("QT_QPA_PLATFORM", platform);
        return run;
    }

private:
    static std::optional<std::string> Unset(const char* name) {
        const char* value = std::getenv(name);
        std::optional<std::string> old;
        if (value != nullptr) {
            old = value;
        }
        ::unsetenv(name);
        return old;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        }
    }
};

TEST_F(MerrowProgramTest, OptionsAnswerWithoutADisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* output;
        const char* errors;
    };
    for (const Case& c : {
             Case{"help", {"--help"}, 0, "Usage: Merrow", ""},
             Case{"version", {"--version"}, 0, "Merrow 4.0.0\n", ""},
             Case{"unknown option",
                  {"--frobnicate", "Plans.mwd"},
                  2,
                  "",
                  "unknown option --frobnicate\nUsage: Merrow"},
         }) {
        SCOPED_TRACE(c.name);
        const Run run = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    }
}

TEST_F(MerrowProgramTest, AMissingFileIsNamedWithItsReason) {
    const Run run = RunWithoutDisplay({PathOf("Gone.mwd").string()});
    EXPECT_NE(run.errors.find(PathOf("Gone.mwd").string() + ": no such file, not opened"),
              std::string::npos)
        << run.errors;
}

// The program on the virtual screen this test runs under, in folders of
// its own.
class MerrowGuiTest : public ScratchFolder {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || Capture("command -v xdotool").empty()) {
            GTEST_SKIP() << "needs xvfb-run and xdotool";
        }
        ScratchFolder::SetUp();
        for (const char* folder : {"config", "data", "runtime", "tmp"}) {
            fs::create_directories(PathOf(folder));
        }
        fs::permissions(PathOf("runtime"), fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", PathOf("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", PathOf("runtime").c_str(), 1);
        ::setenv("TMPDIR", PathOf("tmp").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    // A document of the sample data saved under the name.
    fs::path SaveSample(const std::string& name) {
        Carbon::EnsureGuiApplication();
        const fs::path path = Write(name, "");
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        auto* document = new MerrowDocument(true);
        document->SaveAs(ref, false);
        document->Close();
        return path;
    }

    // The X window whose title contains the text, waited for (bounded).
    static std::string WaitForWindow(const std::string& title) {
        for (int attempt = 0; attempt < 400; ++attempt) {
            const std::string found =
                Capture("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
            if (!found.empty()) {
                return found.substr(0, found.find('\n'));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
};

TEST_F(MerrowGuiTest, ASecondStartHandsItsFileToTheFirstAndCtrlQEndsIt) {
    const fs::path plans = SaveSample("Plans.mwd");
    const fs::path other = SaveSample("Other.mwd");
    Program first({Merrow(), plans.string()}, PathOf("first.out"), PathOf("first.err"));
    ASSERT_TRUE(first.Started());
    const std::string window = WaitForWindow("Plans.mwd");
    ASSERT_FALSE(window.empty()) << first.Errors();

    {
        Program second({Merrow(), other.string()}, PathOf("second.out"), PathOf("second.err"));
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
    }
    EXPECT_FALSE(WaitForWindow("Other.mwd").empty()) << first.Errors();

    ASSERT_EQ(std::system(("xdotool key --window " + window + " ctrl+q").c_str()), 0);
    EXPECT_EQ(first.WaitForExit(std::chrono::seconds(10)), 0) << first.Errors();
}

} // namespace
