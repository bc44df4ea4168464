// The SQLite document beside the desktop document of the same generated
// data, run as the benchmarks run them: the file opened, its To Do list
// brought up to date and the names of its first rows read, the data set
// then closed untimed. The two alternate, a desktop open and a SQLite open
// in each pair, so that a machine whose speed drifts moves both alike; each
// kind's median CPU time is printed, with the median of the pairs' ratios.
//
//   build/release/benchmarks/DocumentKindPairs [tasks...] [--pairs N]
//
// The two files of a size written to a folder, and one open of a given
// SQLite file, for a profiler:
//
//   build/release/benchmarks/DocumentKindPairs --write 10000 folder
//   build/release/benchmarks/DocumentKindPairs --sqlite folder/kinds-10000.mwsql
#include "GeneratedDocument.h"
#include "ToDoQuestion.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

double CPUMilliseconds() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The desktop question; returns its CPU time.
double TimeDesktop(const std::filesystem::path& file, std::size_t& rows) {
    ToDoQuestion question;
    const double start = CPUMilliseconds();
    question.Open(file);
    question.ComputeToDoList();
    rows = question.FirstRows().size();
    const double end = CPUMilliseconds();
    question.TearDown();
    return end - start;
}

// The same question of a SQLite document: the list is computed and stored
// in the file, then read back in its order.
std::vector<std::string> AskSQLite(SQLiteContext& context) {
    context.UpdateToDoList();
    std::vector<WishID> listed;
    context.RetrieveToDoList(listed);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < listed.size() && rows.size() < ToDoQuestion::kRows; ++i) {
        if (const Wish wish = context.FindWish(listed[i])) {
            rows.push_back(wish->GetName().to_utf8());
        }
    }
    return rows;
}

double TimeSQLite(const std::filesystem::path& file, std::size_t& rows) {
    const double start = CPUMilliseconds();
    auto context = std::make_unique<SQLiteContext>(file.c_str(), false);
    rows = AskSQLite(*context).size();
    const double end = CPUMilliseconds();
    context.reset();
    return end - start;
}

// The generated document of the size as both kinds of file in the folder.
void WriteBoth(int tasks, const std::filesystem::path& folder, std::filesystem::path& desktop,
               std::filesystem::path& sqlite) {
    const std::string stem = "kinds-" + std::to_string(tasks);
    desktop = folder / (stem + ".mwd");
    sqlite = folder / (stem + ".mwsql");
    DesktopContext generated(false);
    GenerateDocument(generated, tasks);
    generated.WriteMWDFile(desktop);
    std::filesystem::remove(sqlite);
    SQLiteContext target(sqlite.c_str(), false);
    target.CopyFrom(generated);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int pairs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
            pairs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--write") == 0 && i + 2 < argc) {
            FixedClock clock(kGeneratedDocumentNow);
            std::filesystem::path desktop;
            std::filesystem::path sqlite;
            WriteBoth(std::atoi(argv[i + 1]), argv[i + 2], desktop, sqlite);
            return 0;
        } else if (std::strcmp(argv[i], "--sqlite") == 0 && i + 1 < argc) {
            FixedClock clock(kGeneratedDocumentNow);
            SQLiteContext context(argv[i + 1], false);
            for (const std::string& row : AskSQLite(context)) {
                std::printf("%s\n", row.c_str());
            }
            return 0;
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 100000};
    }
    FixedClock clock(kGeneratedDocumentNow);
    for (int tasks : sizes) {
        std::filesystem::path desktop;
        std::filesystem::path sqlite;
        WriteBoth(tasks, BenchmarkScratchFolder(), desktop, sqlite);
        std::vector<double> desktopTimes;
        std::vector<double> sqliteTimes;
        std::vector<double> ratios;
        std::size_t desktopRows = 0;
        std::size_t sqliteRows = 0;
        // One untimed pair first: the first open of each kind in a process
        // also pays for what the process sets up once.
        TimeDesktop(desktop, desktopRows);
        TimeSQLite(sqlite, sqliteRows);
        for (int pair = 0; pair < pairs; ++pair) {
            desktopTimes.push_back(TimeDesktop(desktop, desktopRows));
            sqliteTimes.push_back(TimeSQLite(sqlite, sqliteRows));
            ratios.push_back(sqliteTimes.back() / desktopTimes.back());
        }
        std::printf("%d tasks, %d pairs: desktop %.2f ms, SQLite %.2f ms (CPU medians); "
                    "SQLite / desktop %.2f (median of the pairs, %.2f to %.2f); rows %zu / %zu\n",
                    tasks, pairs, Median(desktopTimes), Median(sqliteTimes), Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), desktopRows, sqliteRows);
        std::fflush(stdout);
    }
    return 0;
}
