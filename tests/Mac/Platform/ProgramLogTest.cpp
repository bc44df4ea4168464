// The program's log file beside standard error, the words that point a
// person to it, and the test hold that only "1" turns on.
#include "Platform/ProgramLog.h"

#include "Platform/DocumentLock.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProgramLog : public ScratchFolder {
protected:
    void TearDown() override {
        VantPlatform::StopProgramLog();
        ScratchFolder::TearDown();
    }
};

// The permission bits of the path, without following a link.
unsigned Mode(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & 0777u) : 0u;
}

} // namespace

// What goes to standard error reaches the terminal and the file alike; the
// file and its folder come with the first line, for the user alone.
TEST_F(ProgramLog, StandardErrorGoesToTheTerminalAndTheFile) {
    const fs::path log = PathOf("state/Merrow/Merrow.log");
    VantPlatform::StartProgramLog(log);
    EXPECT_FALSE(fs::exists(log.parent_path())) << "made when first needed";
    testing::internal::CaptureStderr();
    std::fprintf(stderr, "Merrow: one line\n");
    std::fputs("Merrow: and a second\n", stderr);
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal, "Merrow: one line\nMerrow: and a second\n");
    const std::string kept = Read(log);
    EXPECT_NE(kept.find("Merrow: one line\nMerrow: and a second\n"), std::string::npos) << kept;
    EXPECT_EQ(Mode(log.parent_path()), 0700u);
    EXPECT_EQ(Mode(log), 0600u);
    EXPECT_EQ(VantPlatform::ProgramLogFile(), log);
    VantPlatform::StopProgramLog();
    EXPECT_TRUE(VantPlatform::ProgramLogFile().empty());
    std::fprintf(stderr, "Merrow: after the end\n");
    EXPECT_EQ(Read(log).find("after the end"), std::string::npos);
}

// A link planted at the log's place is not written through, and a log past
// a megabyte is moved aside for a new one.
TEST_F(ProgramLog, NeitherALinkNorALongLogIsWrittenInto) {
    fs::create_directories(PathOf("linked"));
    const fs::path target = Write("target", "");
    fs::create_symlink(target, PathOf("linked/Merrow.log"));
    VantPlatform::StartProgramLog(PathOf("linked/Merrow.log"));
    EXPECT_TRUE(VantPlatform::ProgramLogFile().empty());
    testing::internal::CaptureStderr();
    std::fprintf(stderr, "Merrow: not through the link\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not through"), std::string::npos);
    EXPECT_EQ(Read(target), "");
    VantPlatform::StopProgramLog();

    fs::create_directories(PathOf("long"));
    const std::string old(1024 * 1024 + 1, 'x');
    Write("long/Merrow.log", old);
    VantPlatform::StartProgramLog(PathOf("long/Merrow.log"));
    testing::internal::CaptureStderr();
    std::fprintf(stderr, "Merrow: a new log\n");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(PathOf("long/Merrow.log.old")), old);
    EXPECT_NE(Read(PathOf("long/Merrow.log")).find("a new log"), std::string::npos);
    EXPECT_LT(fs::file_size(PathOf("long/Merrow.log")), 1024u);
}

// One long run cannot grow the log without bound: past a megabyte it is
// moved aside before the next line, and a new one begins; no line is lost.
// Where another process writing the same log (the reminder monitor) moved
// it aside first, this one follows it to the new file and leaves the one
// moved aside as it is.
TEST_F(ProgramLog, ALogThatGrowsLongWhileRunningIsMovedAside) {
    const fs::path log = PathOf("state/Merrow/Merrow.log");
    const fs::path old = PathOf("state/Merrow/Merrow.log.old");
    VantPlatform::StartProgramLog(log);
    // 32 lines of 32 KiB: a megabyte, past the limit with the first line.
    const std::string line = "Merrow: " + std::string(32 * 1024 - 9, 'a') + "\n";
    testing::internal::CaptureStderr();
    std::fputs("Merrow: the first line\n", stderr);
    for (int i = 0; i < 32; ++i) {
        std::fputs(line.c_str(), stderr);
    }
    EXPECT_FALSE(fs::exists(old)) << "not yet past a megabyte before the last line";
    std::fputs("Merrow: past the limit\n", stderr);
    testing::internal::GetCapturedStderr();
    const std::string movedAside = Read(old);
    EXPECT_NE(movedAside.find("Merrow: the first line\n"), std::string::npos);
    EXPECT_GT(movedAside.size(), 1024u * 1024u);
    EXPECT_EQ(movedAside.find("past the limit"), std::string::npos);
    const std::string current = Read(log);
    EXPECT_NE(current.find(", continued ----\nMerrow: past the limit\n"), std::string::npos)
        << current;
    EXPECT_LT(current.size(), 1024u);
    EXPECT_EQ(Mode(log), 0600u);

    // Another process moves the long log aside and begins a new one.
    {
        std::FILE* other = std::fopen(log.c_str(), "a");
        ASSERT_NE(other, nullptr);
        for (int i = 0; i < 33; ++i) {
            std::fputs(line.c_str(), other);
        }
        std::fclose(other);
    }
    fs::rename(log, old);
    Write("state/Merrow/Merrow.log", "Merrow Reminder Monitor: its new log\n");
    const std::string keptAside = Read(old);
    testing::internal::CaptureStderr();
    std::fputs("Merrow: after the other moved it\n", stderr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(old), keptAside);
    const std::string followed = Read(log);
    EXPECT_EQ(followed.find("Merrow Reminder Monitor: its new log\n"), 0u) << followed;
    EXPECT_NE(followed.find("Merrow: after the other moved it\n"), std::string::npos) << followed;
}

// A link put at the log's place while the program runs is not written
// through: the lines that follow go to a new file of the program's own, not
// to the file the link names and not into the one the link replaced.
TEST_F(ProgramLog, ALinkPutInTheLogsPlaceWhileRunningIsNotFollowed) {
    const fs::path log = PathOf("state/Merrow/Merrow.log");
    VantPlatform::StartProgramLog(log);
    testing::internal::CaptureStderr();
    std::fputs("Merrow: before the link\n", stderr);
    const fs::path target = Write("target", "");
    fs::create_symlink(target, PathOf("state/Merrow/planted"));
    fs::rename(PathOf("state/Merrow/planted"), log);
    std::fputs("Merrow: after the link\n", stderr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(target), "");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
    EXPECT_NE(Read(log).find("continued ----\nMerrow: after the link\n"), std::string::npos)
        << Read(log);
    EXPECT_EQ(Mode(log), 0600u);
}

// Where the log cannot be moved aside (a folder holds the ".old" name), its
// older lines are dropped, with a line that says so, rather than letting
// it grow without bound; the folder stays as it was.
TEST_F(ProgramLog, ALogThatCannotBeMovedAsideStillStaysSmall) {
    const fs::path log = PathOf("state/Merrow/Merrow.log");
    fs::create_directories(PathOf("state/Merrow/Merrow.log.old"));
    Write("state/Merrow/Merrow.log.old/kept", "a person's file");
    VantPlatform::StartProgramLog(log);
    const std::string line = "Merrow: " + std::string(32 * 1024 - 9, 'a') + "\n";
    testing::internal::CaptureStderr();
    for (int i = 0; i < 40; ++i) {
        std::fputs(line.c_str(), stderr);
    }
    std::fputs("Merrow: the last line\n", stderr);
    testing::internal::GetCapturedStderr();
    const std::string kept = Read(log);
    EXPECT_LT(kept.size(), 512u * 1024u);
    EXPECT_NE(kept.find("could not be kept aside in " + log.string() + ".old"), std::string::npos)
        << kept.substr(0, 300);
    EXPECT_NE(kept.find("Merrow: the last line\n"), std::string::npos);
    EXPECT_EQ(Read(PathOf("state/Merrow/Merrow.log.old/kept")), "a person's file");
}

// Two programs that open a long log at the same moment (Merrow and the
// reminder monitor at a session's start) move it aside once between them:
// the older lines are kept aside whole and both programs' lines are in the
// new log.
TEST_F(ProgramLog, TwoProgramsOpeningALongLogKeepItsOlderLines) {
    const std::string older(1024 * 1024 + 1, 'o');
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const fs::path folder = PathOf("round-" + std::to_string(round));
        fs::create_directories(folder);
        const fs::path log = folder / "Merrow.log";
        Write(log.lexically_relative(mFolder).string(), older);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int child = 0; child < 2; ++child) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                // Waits for the parent's end of the pipe to close.
                char start = 0;
                while (::read(go[0], &start, 1) > 0) {
                }
                // The terminal's copy of the lines is not wanted here.
                ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
                VantPlatform::StartProgramLog(log);
                std::fprintf(stderr, "Merrow: program %d\n", child);
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]); // both children start at once
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        EXPECT_EQ(Read(folder / "Merrow.log.old"), older);
        const std::string current = Read(log);
        EXPECT_NE(current.find("Merrow: program 0\n"), std::string::npos) << current;
        EXPECT_NE(current.find("Merrow: program 1\n"), std::string::npos) << current;
    }
}

TEST_F(ProgramLog, ItsPlaceFollowsTheStateFolderOfTheUser) {
    struct Row {
        const char* name;
        const char* state; // null: unset
        const char* expected;
    };
    for (const Row& row : {
             Row{"unset", nullptr, "/home/ann/.local/state/Merrow/Merrow.log"},
             Row{"absolute", "/var/state", "/var/state/Merrow/Merrow.log"},
             Row{"relative, ignored", "state", "/home/ann/.local/state/Merrow/Merrow.log"},
             Row{"empty, ignored", "", "/home/ann/.local/state/Merrow/Merrow.log"},
         }) {
        SCOPED_TRACE(row.name);
        ScopedEnvironment home("HOME", "/home/ann");
        ScopedEnvironment state("XDG_STATE_HOME", row.state);
        EXPECT_EQ(VantPlatform::DefaultProgramLogPath(), fs::path(row.expected));
    }
}

// Every sentence that sends a person to the details names a place to read
// them: the log file, which is there to open, or without one the terminal.
TEST_F(ProgramLog, WordsThatPointToTheDetailsNameAPlaceThatIsThere) {
    const ErrorCodeException unexpected(ErrorCodeException::kUnknown, -12345, "File.cpp", 1);
    const VantPlatform::DocumentLockUnavailable lock(
        "/tmp/Plans.mwd", "/tmp/.Plans.mwd.lock",
        VantPlatform::DocumentLockUnavailable::Reason::kFailed, 5);
    const auto sentences = [&] {
        return std::vector<std::string>{
            Vantrell::WhereTheDetailsAre().to_utf8(),
            Vantrell::CreateErrorMessage(MacFramework::String::UTF8("open the document"),
                                         unexpected)
                .to_utf8(),
            Vantrell::DescribeErrorCause(lock).to_utf8(),
        };
    };
    for (const std::string& sentence : sentences()) {
        EXPECT_NE(sentence.find("the terminal Merrow was started from"), std::string::npos)
            << sentence;
    }
    const fs::path log = PathOf("state/Merrow/Merrow.log");
    VantPlatform::StartProgramLog(log);
    for (const std::string& sentence : sentences()) {
        EXPECT_NE(sentence.find("Merrow\u2019s log, " + log.string()), std::string::npos)
            << sentence;
        EXPECT_TRUE(fs::is_regular_file(log)) << sentence;
    }
}

// The hold of a test acts on "1" alone: any other value, "0" among them,
// passes at once without a word.
TEST(EndRequest, TheHoldOfATestActsOnOneAlone) {
    for (const char* value : {"0", "", "yes", "true", " 1", "10"}) {
        SCOPED_TRACE(value);
        ScopedEnvironment hold("MERROW_TEST_HOLD", value);
        testing::internal::CaptureStderr();
        VantPlatform::WaitHereForAnEndIfAsked("MERROW_TEST_HOLD", "the work");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // With "1" it says so and waits for an end, which is asked for already.
    ScopedEnvironment hold("MERROW_TEST_HOLD", "1");
    static bool ended = false;
    VantPlatform::SetEndRequestHandling([] { return true; }, [] { ended = true; });
    testing::internal::CaptureStderr();
    VantPlatform::WaitHereForAnEndIfAsked("MERROW_TEST_HOLD", "the work");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Merrow: MERROW_TEST_HOLD: the work waits for an end\n");
    EXPECT_FALSE(ended) << "the work's next safe point ends it, not the hold";
    VantPlatform::SetEndRequestHandling(nullptr, nullptr);
}
