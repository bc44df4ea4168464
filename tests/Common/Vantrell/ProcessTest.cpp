// Child processes on pipes, run against real programs (cat, env, printf,
// sh): arguments and environment exactly as given, exit statuses, end of
// file, inherited descriptors, dead readers and children nobody waits for.
#include "Vantrell/Process.h"
#include "Vantrell/Exception.h"
#include "Vantrell/Pipe.h"

#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadToEnd(int descriptor) {
    std::string text;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Reads up to and with the next line feed.
std::string ReadLine(int descriptor) {
    std::string line;
    char character = 0;
    while (::read(descriptor, &character, 1) == 1) {
        line += character;
        if (character == '\n') {
            break;
        }
    }
    return line;
}

// Starts the process with its standard output on a pipe and returns all it
// writes there; the process is waited for.
std::string OutputOf(Vantrell::Process& process) {
    Vantrell::Pipe output;
    process.SetOutput(output);
    EXPECT_GT(process.Execute(), 0);
    output.CloseInput();
    std::string text = ReadToEnd(output.GetReadEnd());
    process.Wait();
    return text;
}

// The descriptors a running process holds.
std::set<std::string> DescriptorsOf(int processID) {
    std::set<std::string> names;
    const std::filesystem::path folder = "/proc/" + std::to_string(processID) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Whether the child has ended, without collecting its status.
bool HasEnded(int processID) {
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(processID), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    return info.si_pid != 0;
}

class Processes : public ScratchFolder {};

} // namespace

TEST_F(Processes, PassArgumentsLiterallyWithoutAShell) {
    const std::vector<std::string> arguments{
        "two words", "'single'", "\"double\"", "$(touch injected)", "`touch injected`",
        "*",         "a;b|c&d",  "",           "back\\slash",       "line\nbreak"};
    Vantrell::Process printf("/usr/bin/printf");
    printf.AddArgument("[%s]\n");
    std::string expected;
    for (const std::string& argument : arguments) {
        printf.AddArgument(argument);
        expected += "[" + argument + "]\n";
    }
    printf.SetWorkingDirectory(mFolder);
    EXPECT_EQ(OutputOf(printf), expected);
    EXPECT_TRUE(printf.Succeeded());
    EXPECT_EQ(Listing(), ""); // nothing ran "touch" in the working folder

    Vantrell::Process pwd("/bin/pwd");
    pwd.SetWorkingDirectory(mFolder.c_str());
    EXPECT_EQ(OutputOf(pwd), mFolder.string() + "\n");
}

TEST(Process, GivesOnlyTheEnvironmentAdded) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        std::string expected;
    };
    const Case cases[] = {
        {"none: empty environment", {}, ""},
        {"null value passes nothing", {{"A", "1"}, {"B", nullptr}}, "A=1\n"},
        {"value kept whole", {{"X", "a b=c $HOME"}}, "X=a b=c $HOME\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Vantrell::Process env("/usr/bin/env");
        for (const auto& [name, value] : each.entries) {
            env.AddEnvironment(name, value);
        }
        EXPECT_EQ(OutputOf(env), each.expected);
    }
}

TEST(Process, ReportsHowTheChildEnded) {
    struct Case {
        const char* script;
        bool succeeded;
        int exitStatus; // -1: ended by SIGTERM
    };
    const Case cases[] = {
        {"exit 0", true, 0},
        {"exit 3", false, 3},
        {"kill -TERM $$", false, -1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.script);
        Vantrell::Process sh("/bin/sh");
        sh.AddArgument("-c");
        sh.AddArgument(each.script);
        ASSERT_GT(sh.Execute(), 0);
        EXPECT_FALSE(sh.Succeeded()); // nothing is known before Wait
        EXPECT_FALSE(sh.Failed());
        const int status = sh.Wait();
        EXPECT_EQ(sh.Wait(), status); // a second Wait answers the same
        EXPECT_EQ(sh.Succeeded(), each.succeeded);
        EXPECT_EQ(sh.Failed(), !each.succeeded);
        if (each.exitStatus == -1) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), each.exitStatus);
        }
    }
}

TEST(Process, ChildHoldsOnlyItsStandardDescriptorsAndSeesEndOfFileWhenTheParentCloses) {
    // A bridge-like child: requests in, replies out, the parent keeping only
    // its own ends.
    Vantrell::Pipe requests;
    Vantrell::Pipe replies;
    Vantrell::Process bridge("/bin/cat");
    bridge.SetInput(requests);
    bridge.SetOutput(replies);
    const int bridgeID = bridge.Execute();
    ASSERT_GT(bridgeID, 0);
    requests.CloseOutput();
    replies.CloseInput();

    // Once it has echoed a line it is past its start-up and reading.
    ASSERT_EQ(::write(requests.GetWriteEnd(), "ping\n", 5), 5);
    ASSERT_EQ(ReadLine(replies.GetReadEnd()), "ping\n");
    EXPECT_FALSE(HasEnded(bridgeID)); // still reading: no end of file yet

    // A later child, started while those ends and a descriptor opened
    // without close-on-exec are open, holds none of them.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 3);
    Vantrell::Pipe laterInput;
    Vantrell::Pipe laterOutput;
    Vantrell::Process later("/bin/cat");
    later.SetInput(laterInput);
    later.SetOutput(laterOutput);
    ASSERT_GT(later.Execute(), 0);
    laterInput.CloseOutput();
    laterOutput.CloseInput();
    ::close(stray);
    ASSERT_EQ(::write(laterInput.GetWriteEnd(), "pong\n", 5), 5);
    ASSERT_EQ(ReadLine(laterOutput.GetReadEnd()), "pong\n");
    EXPECT_EQ(DescriptorsOf(later.GetProcessID()), (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(DescriptorsOf(bridgeID), (std::set<std::string>{"0", "1", "2"}));

    requests.CloseInput();
    EXPECT_EQ(ReadToEnd(replies.GetReadEnd()), "");
    bridge.Wait();
    EXPECT_TRUE(bridge.Succeeded());

    laterInput.Close();
    later.Wait();
    EXPECT_TRUE(later.Succeeded());
}

// With standard descriptors closed in the parent, its new pipes take those
// numbers: the child must still get each end where it was asked for, with
// the pipes made in either order.
TEST_F(Processes, ChildGetsItsPipesWhenTheParentsStandardDescriptorsAreClosed) {
    const struct {
        const char* name;
        std::vector<int> closed;
        bool outputFirst;
    } rows[] = {
        {"input closed", {0}, false},
        {"input closed, output pipe made first", {0}, true},
        {"input and output closed", {0, 1}, false},
        {"input and output closed, output pipe made first", {0, 1}, true},
        {"all three closed", {0, 1, 2}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> saved;
        for (int descriptor : row.closed) {
            saved.push_back(::fcntl(descriptor, F_DUPFD_CLOEXEC, 10));
            ASSERT_GE(saved.back(), 10);
            ::close(descriptor);
        }
        std::optional<Vantrell::Pipe> input;
        std::optional<Vantrell::Pipe> output;
        if (row.outputFirst) {
            output.emplace();
            input.emplace();
        } else {
            input.emplace();
            output.emplace();
        }
        Vantrell::Process child("/bin/cat");
        child.SetInput(*input);
        child.SetOutput(*output);
        const int started = child.Execute();
        input->CloseOutput();
        output->CloseInput();
        bool written = false;
        std::string echoed;
        if (started > 0) {
            written = ::write(input->GetWriteEnd(), "echo\n", 5) == 5;
            input->CloseInput();
            echoed = ReadToEnd(output->GetReadEnd());
            child.Wait();
        }
        // The parent's own descriptors come back, in the places the pipes
        // held, before anything is checked or printed.
        input.reset();
        output.reset();
        for (std::size_t i = 0; i < row.closed.size(); ++i) {
            ::dup2(saved[i], row.closed[i]);
            ::close(saved[i]);
        }
        ASSERT_GT(started, 0);
        EXPECT_TRUE(written);
        EXPECT_EQ(echoed, "echo\n");
        EXPECT_TRUE(child.Succeeded());
    }

    // An output file opened while input is closed takes descriptor 0, the
    // very descriptor the child's input goes to.
    const int savedInput = ::fcntl(0, F_DUPFD_CLOEXEC, 10);
    ASSERT_GE(savedInput, 10);
    ::close(0);
    const int file = ::open(PathOf("out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::optional<Vantrell::Pipe> input;
    input.emplace();
    Vantrell::Process child("/bin/cat");
    child.SetInput(*input);
    child.SetOutput(file);
    const int started = child.Execute();
    input->CloseOutput();
    ::close(file);
    if (started > 0) {
        [[maybe_unused]] const ssize_t written = ::write(input->GetWriteEnd(), "to the file\n", 12);
        input.reset();
        child.Wait();
    }
    input.reset();
    ::dup2(savedInput, 0);
    ::close(savedInput);
    EXPECT_EQ(file, 0);
    ASSERT_GT(started, 0);
    EXPECT_TRUE(child.Succeeded());
    EXPECT_EQ(Read(PathOf("out.txt")), "to the file\n");
}

TEST(Process, ThatCannotStartAnswersMinusOneAndSaysWhy) {
    struct Case {
        const char* name;
        const char* program;
        int input;
        int output;
        const char* folder;
        std::string message;
    };
    const int closed = 999;
    ASSERT_EQ(::fcntl(closed, F_GETFD), -1);
    const Case cases[] = {
        {"no program", "/nonexistent/program", -1, -1, nullptr,
         "Unable to run /nonexistent/program: No such file or directory\n"},
        {"bad input", "/bin/cat", closed, -1, nullptr,
         "Unable to dup input pipe 999 to 0: Bad file descriptor\n"},
        {"bad output", "/bin/cat", -1, closed, nullptr,
         "Unable to dup output pipe: Bad file descriptor\n"},
        {"no working folder", "/bin/pwd", -1, -1, "/nonexistent/folder",
         "Unable to change to working directory /nonexistent/folder: No such file or "
         "directory\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Vantrell::Process process(each.program);
        process.SetInput(each.input).SetOutput(each.output);
        process.SetWorkingDirectory(each.folder);
        testing::internal::CaptureStderr();
        EXPECT_EQ(process.Execute(), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), each.message);
        EXPECT_EQ(process.GetProcessID(), -1);
        // Waiting now must not wait for some other child of the process.
        try {
            process.Wait();
            ADD_FAILURE() << "Wait after a failed start returned";
        } catch (const Vantrell::Exception& exception) {
            EXPECT_EQ(exception.GetError(), ECHILD);
        }
    }
}

TEST(Process, WaitBeforeExecuteThrowsWithItsPlace) {
    Vantrell::Process process("/bin/true");
    try {
        process.Wait();
        FAIL() << "Wait before Execute returned";
    } catch (const Vantrell::Exception& exception) {
        const std::string expected = "error " + std::to_string(ECHILD) + ", file " +
                                     exception.GetFile() + ", line " +
                                     std::to_string(exception.GetLine());
        EXPECT_EQ(exception.what(), expected);
        EXPECT_NE(std::string(exception.GetFile()).find("Process"), std::string::npos);
    }
}

TEST(Pipe, WriteToADeadReaderFailsWithEPIPE) {
    Vantrell::Pipe pipe;
    // Programs started by other means (a desktop opener) inherit neither end.
    EXPECT_NE(::fcntl(pipe.GetReadEnd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(pipe.GetWriteEnd(), F_GETFD) & FD_CLOEXEC, 0);
    Vantrell::Process reader("/bin/true");
    reader.SetInput(pipe);
    ASSERT_GT(reader.Execute(), 0);
    reader.Wait();
    pipe.CloseOutput();
    EXPECT_EQ(pipe.GetReadEnd(), -1);
    // This process goes on; the write reports the broken pipe.
    errno = 0;
    EXPECT_EQ(::write(pipe.GetWriteEnd(), "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    pipe.Close();
    EXPECT_EQ(pipe.GetWriteEnd(), -1);
}

TEST(Process, ChildNobodyWaitsForLeavesNoZombie) {
    Vantrell::Pipe input;
    int child = 0;
    {
        Vantrell::Process cat("/bin/cat");
        cat.SetInput(input);
        child = cat.Execute();
        ASSERT_GT(child, 0);
    }              // destroyed while the child runs
    input.Close(); // now it ends
    const std::filesystem::path entry = "/proc/" + std::to_string(child);
    for (int tries = 0; tries < 1000 && std::filesystem::exists(entry); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(entry)) << "child " << child << " is still a zombie";
}
