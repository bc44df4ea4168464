// The lock a program keeps beside a document it has open for writing, with
// real files and real processes: held against other processes and shared
// within one, taken over when its holder is gone from this computer, kept
// for another computer, and refused in words when something stands in its
// place.
#include "Platform/DocumentLock.h"

#include "Platform/ErrorMessages.h"
#include "Support/LockHolder.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using VantPlatform::DocumentInUse;
using VantPlatform::DocumentLock;
using VantPlatform::DocumentLockUnavailable;

namespace {

namespace fs = std::filesystem;

std::string ThisComputer() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string Record(const std::string& computer, pid_t process) {
    return "Merrow document lock\ncomputer=" + computer + "\nprocess=" + std::to_string(process) +
           "\nuser=sam\nprogram=Merrow\n";
}

using DocumentLockTest = ScratchFolder;

} // namespace

TEST_F(DocumentLockTest, IsHeldAgainstOtherProcessesAndSharedWithinOne) {
    const fs::path document = Write("Plan.mwd", "plan");
    const fs::path lockFile = PathOf(".Plan.mwd.lock");
    EXPECT_EQ(DocumentLock::LockFileOf(document), lockFile);
    {
        LockHolder other(document);
        ASSERT_TRUE(other.Holds());
        try {
            DocumentLock::Acquire(document);
            FAIL() << "taken while another process holds it";
        } catch (const DocumentInUse& error) {
            EXPECT_EQ(error.GetHolder().mProcess, other.GetPID());
            EXPECT_TRUE(error.GetHolder().mOnThisComputer);
            EXPECT_EQ(error.GetHolder().mProgram, program_invocation_short_name);
            const std::string words = Vantrell::DescribeErrorCause(error).to_utf8();
            EXPECT_NE(words.find("on this computer (process " + std::to_string(other.GetPID())),
                      std::string::npos)
                << words;
        }
        // A program that ends well takes its lock file with it.
        other.LetGo();
        EXPECT_FALSE(fs::exists(lockFile));
    }
    // Through a link in another folder, the document is the same one, and
    // a second hold in this process is the first.
    fs::create_directory(PathOf("elsewhere"));
    fs::create_symlink(document, PathOf("elsewhere/Link.mwd"));
    const std::shared_ptr<DocumentLock> held = DocumentLock::Acquire(document);
    EXPECT_EQ(DocumentLock::Acquire(PathOf("elsewhere/Link.mwd")), held);
    EXPECT_EQ(DocumentLock::HeldHere(document), held);
    EXPECT_NE(Read(lockFile).find("\nprocess=" + std::to_string(::getpid()) + "\n"),
              std::string::npos);
    LockHolder refused(document);
    EXPECT_FALSE(refused.Holds());
    EXPECT_EQ(Listing(), ".Plan.mwd.lock Plan.mwd elsewhere");
    EXPECT_EQ(DocumentLock::HeldHere(PathOf("Other.mwd")), nullptr);
}

TEST_F(DocumentLockTest, ALockWhoseHolderIsGoneFromThisComputerIsTakenOver) {
    const fs::path document = Write("Plan.mwd", "plan");
    const fs::path lockFile = PathOf(".Plan.mwd.lock");
    {
        LockHolder crashed(document);
        ASSERT_TRUE(crashed.Holds());
        crashed.Kill();
    }
    ASSERT_TRUE(fs::exists(lockFile));
    {
        const std::shared_ptr<DocumentLock> lock = DocumentLock::Acquire(document);
        EXPECT_NE(Read(lockFile).find("\nprocess=" + std::to_string(::getpid()) + "\n"),
                  std::string::npos);
    }
    // What stands at the lock's name that no live program holds: taken over
    // when it is a left over of this computer's, kept when another
    // computer's program may run still.
    struct Case {
        const char* name;
        std::string contents;
        bool takenOver;
    };
    const std::vector<Case> cases = {
        {"a process gone", Record(ThisComputer(), 999999), true},
        {"a live process that holds nothing (its number used again)", Record(ThisComputer(), 1),
         true},
        {"not a record of ours", "my notes\n", true},
        {"empty", "", true},
        {"another computer's", Record("far.example.org", 1234), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(".Plan.mwd.lock", c.contents);
        std::optional<std::string> holder;
        try {
            DocumentLock::Acquire(document);
        } catch (const DocumentInUse& error) {
            holder = Vantrell::DescribeErrorCause(error).to_utf8();
        }
        EXPECT_EQ(!holder.has_value(), c.takenOver);
        if (holder) {
            EXPECT_NE(holder->find("on the computer \u201Cfar.example.org\u201D"),
                      std::string::npos)
                << *holder;
            EXPECT_NE(holder->find("remove the file \u201C.Plan.mwd.lock\u201D"), std::string::npos)
                << *holder;
            EXPECT_EQ(Read(lockFile), c.contents);
        } else {
            EXPECT_FALSE(fs::exists(lockFile)) << "left behind";
        }
        fs::remove(lockFile);
    }
}

// Programs that find a left-over lock at the same moment: one takes it
// over, the others find it held.
TEST_F(DocumentLockTest, OneOfManyProgramsTakesOverALeftOverLock) {
    const fs::path document = Write("Plan.mwd", "plan");
    for (int round = 0; round < 5; ++round) {
        Write(".Plan.mwd.lock", Record(ThisComputer(), 999999));
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<std::unique_ptr<LockHolder>> holders;
        for (int i = 0; i < 6; ++i) {
            holders.push_back(std::make_unique<LockHolder>(document, start));
        }
        // All of them at once.
        ::close(start[1]);
        ::close(start[0]);
        int holding = 0;
        for (const auto& holder : holders) {
            holding += holder->Holds();
        }
        EXPECT_EQ(holding, 1) << "round " << round;
        holders.clear();
    }
}

TEST_F(DocumentLockTest, WhatStandsInTheLocksPlaceIsSaidInWords) {
    const fs::path document = Write("Plan.mwd", "plan");
    const fs::path lockFile = PathOf(".Plan.mwd.lock");
    using Reason = DocumentLockUnavailable::Reason;
    struct Case {
        const char* name;
        std::function<void()> make;
        Reason reason;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(lockFile); }, Reason::kFolder,
         "a folder named \u201C.Plan.mwd.lock\u201D stands beside it"},
        {"a link to nothing", [&] { fs::create_symlink(PathOf("gone"), lockFile); }, Reason::kLink,
         "a symbolic link named \u201C.Plan.mwd.lock\u201D stands beside it"},
        {"a link to a file", [&] { fs::create_symlink(Write("notes", "mine"), lockFile); },
         Reason::kLink, "a symbolic link named"},
        {"a named pipe", [&] { ::mkfifo(lockFile.c_str(), 0600); }, Reason::kNotAFile,
         "something that is not a file"},
        {"a socket",
         [&] {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, lockFile.c_str(), sizeof address.sun_path - 1);
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                       0);
             ::close(socket);
         },
         Reason::kNotAFile, "something that is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        try {
            DocumentLock::Acquire(document);
            ADD_FAILURE() << "taken";
        } catch (const DocumentLockUnavailable& error) {
            EXPECT_EQ(error.GetReason(), c.reason);
            const std::string words = Vantrell::DescribeErrorCause(error).to_utf8();
            EXPECT_NE(words.find(c.words), std::string::npos) << words;
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(lockFile))) << "removed";
        fs::remove(lockFile);
    }
    EXPECT_EQ(Read(PathOf("notes")), "mine");
    if (::geteuid() != 0) {
        fs::permissions(mFolder, fs::perms::owner_read | fs::perms::owner_exec);
        try {
            DocumentLock::Acquire(document);
            ADD_FAILURE() << "taken in a folder that takes no file";
        } catch (const DocumentLockUnavailable& error) {
            EXPECT_EQ(error.GetReason(), Reason::kNoPermission);
        }
        fs::permissions(mFolder, fs::perms::owner_all);
    }
    EXPECT_EQ(Listing(), "Plan.mwd notes");
}

TEST_F(DocumentLockTest, LetsGoOnlyOfItsOwnFile) {
    const fs::path document = Write("Plan.mwd", "plan");
    const fs::path lockFile = PathOf(".Plan.mwd.lock");
    // A program ending at once takes its lock files away first.
    std::shared_ptr<DocumentLock> lock = DocumentLock::Acquire(document);
    DocumentLock::RemoveAllForEnding();
    EXPECT_FALSE(fs::exists(lockFile));
    // A file put in its place meanwhile is someone else's: it stays.
    Write(".Plan.mwd.lock", Record("far.example.org", 1234));
    lock.reset();
    EXPECT_EQ(Read(lockFile), Record("far.example.org", 1234));
}

TEST_F(DocumentLockTest, EveryNameHasALockFileOfItsOwn) {
    // Names as long as a folder takes: two that differ only at the end.
    const std::string stem(240, 'p');
    const fs::path first = Write(stem + "-1.mwd", "first");
    const fs::path second = Write(stem + "-2.mwd", "second");
    const fs::path firstLock = DocumentLock::LockFileOf(first);
    EXPECT_LE(firstLock.filename().string().size(), 255u);
    EXPECT_NE(firstLock, DocumentLock::LockFileOf(second));
    const std::shared_ptr<DocumentLock> a = DocumentLock::Acquire(first);
    const std::shared_ptr<DocumentLock> b = DocumentLock::Acquire(second);
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::exists(firstLock));
}
