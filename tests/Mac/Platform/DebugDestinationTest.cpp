// Log destinations: which types reach which masks, block lines and their
// indentation, concurrent writers, log files and the standard-error format.
#include "Platform/DebugDestination.h"
#include "Platform/LogFileDestination.h"
#include "Platform/StdErrDestination.h"
#include "Platform/StringDestination.h"
#include "Support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace Vantrell::Debugging;
namespace fs = std::filesystem;

namespace {
// Writes messages through the static DebugDestination::Write and compares what arrives at
// destinations that keep it in a string, a file or standard error. A destination joins a shared
// list when it is constructed and leaves it when destroyed, so the scopes in these tests decide
// who receives a line. Block lines take another path: DebugBlock::WriteContext writes the open
// blocks of the thread, and each written block adds a closing line when its scope ends. As the
// list is shared by all threads, two of the tests write from several threads at once.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The process id in the name keeps test programs running at the same time apart. Anything left
// under the same name is removed first, so the folder starts empty.
fs::path FreshFolder(const std::string& name) {
    fs::path folder =
        fs::temp_directory_path() / ("merrow-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}
} // namespace

TEST(DebugDestination, MessageTypesReachTheDestinationsWhoseMaskSharesABit) {
    struct Row {
        DebugMessageTypes type;
        bool mask0, mask2, mask203, mask255;
    };
    // A type arrives where type and mask have a bit in common. Mask 203 is 128 + 64 + 8 + 2 + 1
    // and so lacks 4, 16 and 32, which is how a type can miss it and still reach 255, as the
    // HotSync row expects.
    const Row rows[] = {
        {kAssertionMessages, false, false, true, true},
        {kConduitMessages, false, true, true, true},
        {kConduitErrorMessages, false, false, true, true},
        {kHotSyncErrorMessages, false, false, false, true},
        {kAllMessages, false, true, true, true},
    };
    {
        StringDestination none(0), two(2), monitor(203), all(255);
        // The destination made last stands at the head of the list.
        EXPECT_EQ(DebugDestination::GetFirstDebugDestination(), &all);
        for (const Row& row : rows) {
            SCOPED_TRACE(static_cast<int>(row.type));
            // The texts grow from row to row, so each row compares with a copy taken just before
            // its own write.
            std::string before[] = {none.GetText(), two.GetText(), monitor.GetText(),
                                    all.GetText()};
            DebugDestination::Write(row.type, "m");
            EXPECT_EQ(none.GetText() != before[0], row.mask0);
            EXPECT_EQ(two.GetText() != before[1], row.mask2);
            EXPECT_EQ(monitor.GetText() != before[2], row.mask203);
            EXPECT_EQ(all.GetText() != before[3], row.mask255);
        }
    }
    EXPECT_EQ(DebugDestination::GetFirstDebugDestination(), nullptr);
}

TEST(DebugDestination, WrittenContextIndentsLaterLinesAndClosesItsBlocks) {
    // Three masks see the same run: none, one type that is not written here, and all types.
    StringDestination silent(0), conduit(kConduitMessages), all(kAllMessages);
    {
        DebugBlock a('test', "A");
        DebugBlock::Print("traced text is never written");
        // Block a is open but its context has not been written, so this line gets no indentation.
        DebugDestination::Write(kAssertionMessages, "outside the context");
        DebugBlock b('test', "B");
        DebugBlock c('test', "C");
        DebugBlock::WriteContext();
        DebugDestination::Write(kAssertionMessages, "failed");
        DebugBlock::WriteContext(); // nothing left to write
        EXPECT_TRUE(all.IsBlockWritten(3));
    }
    // Each written block indents by two spaces. The lines for A, B and C stand at 0, 2 and 4 and
    // carry no title, "failed" stands at 6, and the closing braces come back at 4, 2 and 0 as the
    // scopes end from c to a.
    EXPECT_EQ(all.GetText(), "outside the context\n"
                             "\n"
                             "  \n"
                             "    \n"
                             "      failed\n"
                             "    }\n"
                             "  }\n"
                             "}\n");
    // Block lines reach every listed destination whatever its mask.
    EXPECT_EQ(conduit.GetText(), "\n  \n    \n    }\n  }\n}\n");
    // With a mask of zero not even the block lines arrive, while conduit got all six of them
    // without sharing a type with "failed".
    EXPECT_EQ(silent.GetText(), "");
    EXPECT_EQ(all.GetIndent(), 0);
    EXPECT_FALSE(all.IsBlockWritten(1));
}

TEST(DebugDestination, BlocksOpenedBeforeTheDestinationWriteNoCloseLine) {
    DebugBlock before('test', "before");
    // Made after the block above, so that block is already open when the destination joins the
    // list.
    StringDestination all(kAllMessages);
    {
        DebugBlock inner('test', "inner");
        DebugBlock::WriteContext();
    }
    // One opening and one closing line, both from inner. It stands at indentation 0 although it is
    // the second block of the chain, because the destination does not count the block that was
    // there before it.
    EXPECT_EQ(all.GetText(), "\n}\n");
}

// exit() destroys the thread's objects before the statics; a static whose
// destructor opens a block (as a setting detaching its channel does when
// the display goes and the toolkit calls exit) must not reach the thread's
// destroyed data.
TEST(DebugDestinationDeathTest, BlocksOpenedByStaticsAtExitAreSafe) {
    // The body runs in a child process, since std::exit ends it. The destination is allocated and
    // not deleted, so it still exists when late is destroyed, and exit does not unwind the stack,
    // so early is still open then. A crash in the destructor would end the child by a signal
    // instead of code 0.
    EXPECT_EXIT(
        {
            static StringDestination* const destination = new StringDestination(kAllMessages);
            DebugBlock early('test', "early");
            static struct Late {
                ~Late() {
                    DebugBlock late('test', "late");
                    DebugBlock::WriteContext();
                }
            } late;
            std::exit(destination != nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DebugDestination, LinesFromManyThreadsAreAllPresentAndWhole) {
    StringDestination all(kAllMessages);
    constexpr int kThreads = 8, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop changes t while the worker
        // runs.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // No context is written here, so the block adds neither lines nor indentation to
                // the text that is counted below.
                DebugBlock block('test', "worker");
                DebugDestination::Write(kAssertionMessages, "thread " + std::to_string(t) +
                                                                " line " + std::to_string(i) + " " +
                                                                std::string(40, 'x'));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Threads interleave in any order, so the lines are compared as a set. Each text is unique by
    // its thread and line number.
    std::set<std::string> lines;
    for (const std::string& line : Lines(all.GetText())) {
        lines.insert(line);
    }
    // 8 threads with 500 lines make 4000 different lines. A lost line lowers the number, and a
    // line broken in two changes the set.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; i += 97) {
            EXPECT_TRUE(lines.count("thread " + std::to_string(t) + " line " + std::to_string(i) +
                                    " " + std::string(40, 'x')));
        }
    }
}

// A destination made or ended while other threads write (a capture of a
// server's log, a conduit's log at the end of a sync) is written to only
// while it is whole: not before its constructor has ended, nor once its
// destructor has begun (a write then calls a pure function, or one the
// sanitizers see after its end).
TEST(DebugDestination, ADestinationEndsSafelyWhileOtherThreadsWrite) {
    // Atomic because the writers read it while this thread sets it.
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&stop] {
            while (!stop) {
                DebugDestination::Write(kAllMessages, std::string(200, 'x'));
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // On the heap, where the sanitizer sees a write after its end.
        auto capture = std::make_unique<StringDestination>(kAllMessages);
        DebugDestination::Write(kAllMessages, "mine");
        // Searched for rather than compared whole, since lines of the writers may stand before and
        // after it.
        EXPECT_NE(capture->GetText().find("mine\n"), std::string::npos);
    }
    // Has to be set before the joins, as the writers loop until they see it.
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(DebugDestination::GetFirstDebugDestination(), nullptr);
}

TEST(LogFileDestination, AppendsPlainLinesToTheFile) {
    fs::path folder = FreshFolder("log");
    fs::path path = folder / "merrow.log";
    // The temporary stream closes at the end of this statement, so the 8 bytes of "earlier" and
    // its newline are in the file before its size is read.
    std::ofstream(path) << "earlier\n";
    {
        LogFileDestination log(kAllMessages, path);
        EXPECT_EQ(fs::file_size(path), 8u); // untouched before the first line
        DebugDestination::Write(kConduitMessages, "first");
        DebugDestination::Write(kConduitMessages, "second");
        EXPECT_TRUE(log.IsOpen());
    }
    // Read after the scope has ended, when the log destination is gone and its lines must be in
    // the file.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "earlier\nfirst\nsecond\n");
    fs::remove_all(folder);
}

TEST(LogFileDestination, AFileThatCannotBeOpenedIsTriedOnceAndNeverAgain) {
    fs::path folder = FreshFolder("missing");
    fs::path missing = folder / "not-yet" / "merrow.log";
    {
        LogFileDestination log(kAllMessages, missing);
        DebugDestination::Write(kConduitMessages, "dropped");
        // With the folder in place a second attempt to open the file could succeed, so the file's
        // absence at the end shows that none was made.
        fs::create_directories(missing.parent_path());
        DebugDestination::Write(kConduitMessages, "dropped too");
        EXPECT_FALSE(log.IsOpen());
    }
    EXPECT_FALSE(fs::exists(missing));
    fs::remove_all(folder);
}

TEST(StdErrDestination, LineFormats) {
    // The expected stamp is in UTC, so the result must not depend on the time zone of the
    // computer.
    ScopedTimeZone utc("UTC");
    StdErrDestination err(0, "Merrow");
    const std::time_t when = 1267722309; // 2010-03-04 17:05:09 UTC
    // The second argument decides the form: 0x1049 gives a line with time and program name, 0x1050
    // gives the bare text.
    EXPECT_EQ(err.FormatLine("hello", 0x1049, when), "2010-03-04 17:05:09 Merrow: hello\n");
    EXPECT_EQ(err.FormatLine("hello", 0x1050, when), "hello\n");

    StdErrDestination listed(kAllMessages, "Merrow");
    testing::internal::CaptureStderr();
    DebugDestination::Write(kAssertionMessages, "to standard error");
    // Written through the list, the line comes out in the bare form.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to standard error\n");
}
