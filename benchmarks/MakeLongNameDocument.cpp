// Writes a SQLite document of three tasks whose middle one has a name of N
// characters, for trying the program by hand on a long name and for sending
// to the phone sync server as a phone's copy (not a benchmark):
//
//   build/release/benchmarks/MakeLongNameDocument 300000 /tmp/Long.mwsql [shape]
//
// The shape is one of word (no space, the default), words, marks (letters
// with combining marks), rtl (right-to-left letters) and pairs (characters
// outside the basic plane).
#include "SavedDocument.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s <characters> <document.mwsql> [shape]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path = std::filesystem::absolute(argv[2]);
    try {
        SaveLongNameDocument(path, std::size_t(std::atol(argv[1])), argc > 3 ? argv[3] : "word");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.what());
        return 1;
    }
    return 0;
}
