// Writes a document of N tasks, each with one endless daily event, for
// trying the program by hand on a large calendar (not a benchmark):
//
//   build/release/benchmarks/MakeDailyEventsDocument 100000 /tmp/Daily.mwd
#include "SavedDocument.h"

#include <Carbon/GuiApplication.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s <number of events> <document.mwd>\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Carbon::EnsureGuiApplication();
    try {
        SaveDailyEventsDocument(std::filesystem::absolute(argv[2]), std::atoi(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.what());
        return 1;
    }
    return 0;
}
