// Outlines of random links, odd identities and definitions of another
// program through every way a document file comes in: each door ends, and
// brings every task, place and event the file holds, as opening it with its
// repairs made does, or refuses it in words as that opening does. A failing
// case names its seed, which GenerateOutline turns into the same outline
// again.
#include "planner/Mac/Sources/OutlineLinkDoors.h"

#include "Mac/Sources/OpenedDataSet.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/EventsLeftOut.h"
#include "Engine/SanityChecker.h"
#include "STL/AppointmentRecord.h"
#include "Support/ForkedRuns.h"
#include "Support/ScratchFolder.h"
#include "Support/SweepSize.h"
#include "Support/TestData.h"
#include "planner/support/GeneratedOutlines.h"
#include "storage/DesktopContext.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class OutlineLinkDoorsTest : public ScratchFolder {
protected:
    static void TearDownTestSuite() { TestSupport::EndDoorsPort(); }

    void SetUp() override {
        // In memory where the system has room for it: every door writes
        // and syncs SQLite files, thousands of times.
        char pattern[] = "/dev/shm/merrow-doors-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            mFolder = pattern;
        } else {
            ScratchFolder::SetUp();
        }
        mTemporary.emplace("TMPDIR", mFolder.c_str());
        std::filesystem::create_directories(PathOf("data"));
        mData.emplace("XDG_DATA_HOME", PathOf("data").c_str());
    }
    void TearDown() override {
        mData.reset();
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // The seeds from 1 to `cases` through the doors, every fifth through the
    // phone's port too (each case there starts curl three times a door);
    // the first few that differ are reported.
    void Sweep(std::uint64_t cases) {
        int failures = 0;
        for (std::uint64_t seed = 1; seed <= cases && failures < 5; ++seed) {
            TestSupport::SeededOutlineChoices choices(seed);
            const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
            const std::string differences = TestSupport::DoorsThatDiffer(
                outline, mFolder, "seed " + std::to_string(seed), seed % 5 == 0);
            if (!differences.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ": " << outline.Describe() << differences;
            }
        }
    }

    std::optional<ScopedEnvironment> mTemporary;
    std::optional<ScopedEnvironment> mData;
};

// Files the generator found, and a deep one: through every door each ends
// and brings every task, shown in the outline.
TEST_F(OutlineLinkDoorsTest, FoundFilesComeInWholeAtEveryDoor) {
    for (const TestSupport::NamedOutline& found : TestSupport::FoundOutlines()) {
        SCOPED_TRACE(found.mName);
        EXPECT_EQ(TestSupport::DoorsThatDiffer(found.mOutline, mFolder, found.mName), "");
    }
}

// A chain the merge places under the task the person keeps at the eighth
// level moves up to it, and the sync's note counts each task moved once:
// those the file itself held too deep (T9 to T12) and those the merge put
// there, some of them both.
TEST_F(OutlineLinkDoorsTest, AChainMergedBelowThePersonsDeepestTaskMovesUpAndIsCounted) {
    const struct {
        const char* mName;
        std::vector<short> mLevels;
        std::uint32_t mMovedUp;
    } cases[] = {
        {"a chain to the eighth level", {1, 2, 3, 4, 5, 6, 7, 8}, 7},
        {"a chain to the twelfth level", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const TestSupport::GeneratedOutline outline = TestSupport::SoundOutline(c.mLevels);
        TestSupport::WriteDoorFiles(outline, mFolder);
        std::uint32_t movedUp = 0;
        const std::string brought = TestSupport::WebDAVMergeIntoPersonsDocument(mFolder, movedUp);
        EXPECT_EQ(brought.find("hidden"), std::string::npos) << brought;
        EXPECT_TRUE(brought.starts_with("tasks [L1 L2 L3 L4 L5 L6 L7 L8 T1 ")) << brought;
        EXPECT_EQ(movedUp, c.mMovedUp);
    }
}

// An event that starts at no instant (no time, never) is left out by the
// check's repair and named by its task, for the note that follows the
// question, whether the file is opened or the phone's or a server's copy is
// merged; the one at the earliest time is kept.
TEST_F(OutlineLinkDoorsTest, EventsAtNoInstantAreLeftOutByName) {
    using Field = TestSupport::GeneratedOutline::Field;
    using Extreme = TestSupport::GeneratedOutline::Extreme;
    TestSupport::GeneratedOutline outline = TestSupport::SoundOutline({1, 2, 1});
    outline.mEvents = {{0, 1, {}}, {1, 2, {}}, {2, 3, {}}};
    outline.mExtremes = {{Field::kEventStart, 0, Extreme::kZero},
                         {Field::kEventStart, 1, Extreme::kLargest32},
                         {Field::kEventStart, 2, Extreme::kSmallest32}};
    TestSupport::WriteDoorFiles(outline, mFolder);
    const std::vector<std::string> named = {"T1", "T2"};
    {
        const std::filesystem::path copy = PathOf("opened.mwsql");
        std::filesystem::copy_file(PathOf("outline.mwsql"), copy);
        SQLiteContext source(copy.c_str(), false);
        DesktopContext document(false);
        SanityChecker repairing;
        Vantrell::Merrow::CopyOpenedDataSet(source, repairing, document);
        EXPECT_EQ(repairing.GetEventsLeftOut(), named);
        int kept = 0;
        for (auto all = document.AllAppointmentsByID(); all->IsValid(); all->Next()) {
            kept += all->GetAppointment()->GetExistence() == kRecordExists ? 1 : 0;
        }
        EXPECT_EQ(kept, 1);
    }
    const std::filesystem::path received = PathOf("received.mwsql");
    std::filesystem::copy_file(PathOf("outline.mwsql"), received);
    const Vantrell::Merrow::ReceivedFile file(Vantrell::Merrow::OpenReceivedDocument(received));
    EXPECT_EQ(file.GetEventsLeftOut(), named);
    // The note names each task in words.
    EXPECT_EQ(EventsLeftOutExplanation(named).to_utf8(),
              "2 events start at no time Merrow can show (they have no date, or start never), so "
              "they were left out. Their tasks: “T1”, “T2”.");
    EXPECT_EQ(EventsLeftOutExplanation({"T1"}).to_utf8(),
              "An event of the task “T1” starts at no time Merrow can show (it has no date, or "
              "starts never), so it was left out.");
}

// The fuzz target's seeds and kept findings, each the generator's choices.
TEST_F(OutlineLinkDoorsTest, TheFuzzCorpusComesInWhole) {
    std::size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(TestDataPath("OutlineLinksCorpus"))) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        TestSupport::ByteOutlineChoices choices(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
        const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
        EXPECT_EQ(TestSupport::DoorsThatDiffer(outline, mFolder, entry.path().filename().string()),
                  "")
            << outline.Describe();
        ++count;
    }
    EXPECT_GT(count, 0u);
}

// Seeds from 1 through every door (every fifth through the phone's port):
// the first 110 in every run (about a minute in a sanitized build on a busy
// core; each seed takes fifteen doors and odd names and numbers, a third
// more work than the 150 of thirteen doors this slice once took); the
// whole sweep (MERROW_WHOLE_SWEEPS=1) takes 3,000, or 1,000 in a sanitized
// build, several times slower.
TEST_F(OutlineLinkDoorsTest, SweepEveryDoor) {
#if defined(__SANITIZE_ADDRESS__)
    Sweep(TestSupport::SweepSize<std::uint64_t>(110, 1000));
#else
    Sweep(TestSupport::SweepSize<std::uint64_t>(110, 3000));
#endif
}

// The generator's figures per door, for a person to read: each door of each
// seed runs in a process of its own, so that a crash or a hang is counted
// rather than ending the count; a door that brought a task the outline
// shows nowhere counts as hiding tasks. MERROW_DOOR_FIGURES names the number of
// seeds (from 1, or from MERROW_DOOR_FIGURES_FIRST), MERROW_DOOR_FIGURES_JOBS
// how many doors run at once (3) and MERROW_DOOR_FIGURES_BOUND the seconds
// after which a door counts as hung (30). MERROW_DOOR_FIGURES_RESULTS names a
// file that takes every door's result, a line each; given such a file of
// another build (an earlier tree's) in MERROW_DOOR_FIGURES_BEFORE, the
// figures count the files each door refuses (or fails on) that it took
// there.
// The disagreements of a figures run's details, as the doors are held to
// now: MERROW_DOOR_FIGURES_REPLAY names the output of a run with
// MERROW_DOOR_FIGURES_DETAILS set (an earlier build's, say); each seed it
// lists is generated again and its doors' results, as the run printed them,
// are compared afresh. Crashes and hangs are counted as the run counted
// them.
TEST_F(OutlineLinkDoorsTest, DISABLED_FiguresReplayed) {
    const char* replayed = std::getenv("MERROW_DOOR_FIGURES_REPLAY");
    ASSERT_NE(replayed, nullptr);
    std::ifstream in(replayed);
    const std::vector<std::string>& names = TestSupport::DoorNames();
    std::map<long, std::vector<std::string>> results;
    long seed = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("seed ")) {
            seed = std::atol(line.c_str() + 5);
            results[seed].assign(names.size(), "");
            continue;
        }
        for (std::size_t door = 0; seed != 0 && door < names.size(); ++door) {
            if (line.starts_with("  " + names[door] + ": ")) {
                results[seed][door] = line.substr(names[door].size() + 4);
            }
        }
    }
    std::vector<long> disagreements(names.size());
    for (const auto& [listed, doorResults] : results) {
        TestSupport::SeededOutlineChoices choices(static_cast<std::uint64_t>(listed));
        const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
        const std::string lines = TestSupport::Disagreements(outline, doorResults);
        for (std::size_t door = 0; door < names.size(); ++door) {
            if (!doorResults[door].starts_with("(") &&
                lines.find("\n" + names[door] + " brought ") != std::string::npos) {
                ++disagreements[door];
            }
        }
    }
    for (std::size_t door = 0; door < names.size(); ++door) {
        std::printf("%-32s %14ld\n", names[door].c_str(), disagreements[door]);
    }
}

TEST_F(OutlineLinkDoorsTest, DISABLED_FiguresPerDoor) {
    const auto number = TestSupport::EnvironmentNumber;
    const long seeds = number("MERROW_DOOR_FIGURES", 100);
    const long first = number("MERROW_DOOR_FIGURES_FIRST", 1);
    const long jobs = number("MERROW_DOOR_FIGURES_JOBS", 3);
    const auto bound = std::chrono::seconds(number("MERROW_DOOR_FIGURES_BOUND", 30));
    const std::size_t doors = TestSupport::DoorNames().size();

    std::map<long, std::vector<std::string>> results;
    std::map<long, TestSupport::GeneratedOutline> outlines;
    TestSupport::ForkedRuns runs(jobs, bound, [&](const TestSupport::ForkedRuns::Ended& run) {
        std::string result = run.output;
        if (run.hung) {
            result = "(hung)";
        } else if (run.signal != 0) {
            result = "(crashed, signal " + std::to_string(run.signal) + ")";
        } else if (result.empty()) {
            result = "(no result)";
        }
        results[run.key][run.slot] = result;
    });
    for (long seed = first; seed < first + seeds; ++seed) {
        TestSupport::SeededOutlineChoices choices(static_cast<std::uint64_t>(seed));
        outlines[seed] = TestSupport::GenerateOutline(choices);
        const std::filesystem::path folder = PathOf(std::to_string(seed));
        std::filesystem::create_directories(folder);
        TestSupport::WriteDoorFiles(outlines[seed], folder);
        results[seed].assign(doors, "");
        for (std::size_t door = 0; door < doors; ++door) {
            ASSERT_TRUE(runs.Start(seed, door, [&folder, door] {
#if !defined(__SANITIZE_ADDRESS__)
                // A sanitized build reserves far more address space for its
                // shadow memory than the bound: it runs without one.
                const rlimit memory{5L << 29, 5L << 29};
                ::setrlimit(RLIMIT_AS, &memory);
#endif
                const std::filesystem::path own = folder / std::to_string(door);
                std::filesystem::create_directories(own);
                for (const char* name : {"outline.mwsql", "outline.mwd", "person.mwd"}) {
                    std::filesystem::copy_file(folder / name, own / name);
                }
                return TestSupport::RunDoor(door, own);
            }));
        }
    }
    runs.Wait();
    // "seed<TAB>door<TAB>result", the result on one line.
    const auto oneLine = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    if (const char* path = std::getenv("MERROW_DOOR_FIGURES_RESULTS")) {
        std::ofstream out(path);
        for (const auto& [seed, doorResults] : results) {
            for (std::size_t door = 0; door < doors; ++door) {
                out << seed << '\t' << TestSupport::DoorNames()[door] << '\t'
                    << oneLine(doorResults[door]) << '\n';
            }
        }
    }
    std::map<std::pair<long, std::string>, std::string> before;
    if (const char* path = std::getenv("MERROW_DOOR_FIGURES_BEFORE")) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const std::size_t first = line.find('\t');
            const std::size_t second = line.find('\t', first + 1);
            if (first != std::string::npos && second != std::string::npos) {
                before[{std::atol(line.c_str()), line.substr(first + 1, second - first - 1)}] =
                    line.substr(second + 1);
            }
        }
    }
    std::vector<long> crashes(doors), hangs(doors), disagreements(doors), hidden(doors),
        refusedNow(doors);
    std::vector<std::string> examples(doors), refusedExamples(doors);
    for (const auto& [seed, doorResults] : results) {
        const std::string lines = TestSupport::Disagreements(outlines[seed], doorResults);
        for (std::size_t door = 0; door < doors; ++door) {
            const std::string& result = doorResults[door];
            // Tasks the door brought where the outline shows none of them.
            if (result.find(" hidden [") != std::string::npos) {
                ++hidden[door];
            }
            const std::string name = TestSupport::DoorNames()[door];
            // Taken by the earlier tree, refused (or worse) here.
            const auto earlier = before.find({seed, name});
            if (earlier != before.end() && earlier->second.starts_with("tasks [") &&
                !result.starts_with("tasks [")) {
                ++refusedNow[door];
                if (std::count(refusedExamples[door].begin(), refusedExamples[door].end(), ' ') <
                    8) {
                    refusedExamples[door] += " " + std::to_string(seed);
                }
            }
            std::string* counted = nullptr;
            if (result.starts_with("(crashed")) {
                ++crashes[door];
            } else if (result == "(hung)") {
                ++hangs[door];
            } else if (lines.find("\n" + name + " brought ") != std::string::npos) {
                ++disagreements[door];
            } else {
                continue;
            }
            counted = &examples[door];
            if (std::count(counted->begin(), counted->end(), ' ') < 8) {
                *counted += " " + std::to_string(seed);
            }
        }
    }
    const bool compared = !before.empty();
    std::printf("%-44s %6s %8s %6s %14s %6s %s seeds\n", "door", "files", "crashes", "hangs",
                "disagreements", "hidden", compared ? "refused, taken before" : "");
    for (std::size_t door = 0; door < doors; ++door) {
        std::printf("%-44s %6ld %8ld %6ld %14ld %6ld ", TestSupport::DoorNames()[door].c_str(),
                    seeds, crashes[door], hangs[door], disagreements[door], hidden[door]);
        if (compared) {
            std::printf("%21ld ", refusedNow[door]);
        }
        std::printf("%s%s%s\n", examples[door].c_str(),
                    refusedExamples[door].empty() ? "" : "; refused, taken before:",
                    refusedExamples[door].c_str());
    }
    if (std::getenv("MERROW_DOOR_FIGURES_DETAILS") != nullptr) {
        for (const auto& [seed, doorResults] : results) {
            const std::string lines = TestSupport::Disagreements(outlines[seed], doorResults);
            bool bad = !lines.empty();
            for (const std::string& result : doorResults) {
                bad = bad || result.starts_with("(");
            }
            if (bad) {
                std::printf("seed %ld: %s", seed, outlines[seed].Describe().c_str());
                for (std::size_t door = 0; door < doors; ++door) {
                    std::printf("  %s: %s\n", TestSupport::DoorNames()[door].c_str(),
                                doorResults[door].c_str());
                }
            }
        }
    }
}

} // namespace
