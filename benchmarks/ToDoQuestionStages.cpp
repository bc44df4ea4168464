// Prints the time of each stage of the "what should I do next" question
// over generated documents: open, To Do list, first 25 rows, teardown, with
// the page faults of each, the heap the open data set holds per task and
// the peak resident size. With --save, the document is also saved (to a
// scratch file) before the teardown, as the Save command saves it.
// The document is generated and saved in a child process, so that neither
// figure counts the generator's memory. The first run of each size is a
// fresh process's first open, which is what a person meets; the later runs
// open the same file again in a warm process.
//
//   build/release/benchmarks/ToDoQuestionStages [tasks...] [--runs N] [--rows] [--save]
//
// To time the whole question as one process from outside (with
// /usr/bin/time, say), save a document once and then open that file:
//
//   build/release/benchmarks/ToDoQuestionStages --write 100000 plan.mwd
//   build/release/benchmarks/ToDoQuestionStages --file plan.mwd --rows
#include "GeneratedDocument.h"
#include "ToDoQuestion.h"

#include "Engine/FixedClock.h"
#include "Engine/RecordSlabs.h"
#include "Engine/SlabPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Clocks {
    double mWall = 0;
    double mCPU = 0;
    // Minor page faults so far: first touches of fresh memory.
    long mFaults = 0;
};

Clocks Now() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {std::chrono::duration<double, std::milli>(wall).count(),
            static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6,
            usage.ru_minflt};
}

// The file for the task count, written by a child process.
std::filesystem::path GenerateInChild(int tasks) {
    const std::filesystem::path file =
        BenchmarkScratchFolder() / ("stages-" + std::to_string(tasks) + ".mwd");
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        int status = 0;
        try {
            FixedClock clock(kGeneratedDocumentNow);
            WriteGeneratedDocument(tasks, file);
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "generating %d tasks failed\n", tasks);
        std::exit(1);
    }
    return file;
}

void Report(const char* stage, const Clocks& from, const Clocks& to) {
    std::printf("  %-10s %9.1f ms wall %9.1f ms cpu %8ld page faults\n", stage,
                to.mWall - from.mWall, to.mCPU - from.mCPU, to.mFaults - from.mFaults);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int runs = 1;
    bool printRows = false;
    bool save = false;
    std::filesystem::path given;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--rows") == 0) {
            printRows = true;
        } else if (std::strcmp(argv[i], "--save") == 0) {
            save = true;
        } else if (std::strcmp(argv[i], "--write") == 0 && i + 2 < argc) {
            const int tasks = std::atoi(argv[i + 1]);
            FixedClock clock(kGeneratedDocumentNow);
            WriteGeneratedDocument(tasks, argv[i + 2]);
            return 0;
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
            given = argv[++i];
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (!given.empty()) {
        sizes.assign(1, 0);
    } else if (sizes.empty()) {
        sizes.push_back(100000);
    }
    // Large blocks (an index's table) come from mmap, which uordblks
    // leaves out; the record slabs come from their own pool.
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd +
               SlabPool::Get().CountSlabsInUse() * RecordSlabs::kSlabBytes;
    };
    for (int tasks : sizes) {
        const std::filesystem::path file = given.empty() ? GenerateInChild(tasks) : given;
        std::printf("%s (%ju bytes of file)\n",
                    given.empty() ? (std::to_string(tasks) + " tasks").c_str() : file.c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
        FixedClock clock(kGeneratedDocumentNow);
        std::vector<double> opens;
        for (int run = 0; run < runs; ++run) {
            const std::size_t heapBefore = heapInUse();
            ToDoQuestion question;
            const Clocks start = Now();
            question.Open(file);
            const Clocks opened = Now();
            const std::size_t heapOpen = heapInUse();
            const std::uint32_t held = question.CountTasks();
            question.ComputeToDoList();
            const Clocks computed = Now();
            const std::vector<std::string> rows = question.FirstRows();
            const Clocks listed = Now();
            if (save) {
                question.Save(BenchmarkScratchFolder() / "saved.mwd");
            }
            const Clocks saved = Now();
            question.TearDown();
            const Clocks done = Now();
            std::printf(" run %d\n", run + 1);
            Report("open", start, opened);
            opens.push_back(opened.mCPU - start.mCPU);
            Report("to do", opened, computed);
            Report("first 25", computed, listed);
            if (save) {
                Report("save", listed, saved);
            }
            Report("teardown", saved, done);
            Report("whole", start, done);
            std::printf("  heap of the open data set: %.0f bytes per task\n",
                        static_cast<double>(heapOpen - heapBefore) /
                            std::max<std::uint32_t>(held, 1));
            if (printRows) {
                for (const std::string& row : rows) {
                    std::printf("    %s\n", row.c_str());
                }
            }
        }
        if (opens.size() > 1) {
            // The first open against the later ones in the same process.
            std::vector<double> later(opens.begin() + 1, opens.end());
            std::sort(later.begin(), later.end());
            const double warm = later[later.size() / 2];
            std::printf(" first open %.1f ms cpu, later opens %.1f ms (median): %.2f times\n",
                        opens.front(), warm, opens.front() / warm);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
