// A SQLite document from outside must be opened or refused within bounded
// memory, never loop: it is read as the program reads one (opened, checked
// and copied into a desktop data set) and its outline walked both ways. A
// failure aborts, so libFuzzer and the corpus replay both see it.
#include "planner/storage/SQLiteDocumentFuzzTarget.h"

#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "storage/DesktopContext.h"
#include "storage/PrivateTemporaryFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "SQLite document fuzz: %s\n", what);
        std::abort();
    }
}

// The outline from either end, each walk no longer than the tasks.
void WalkOutline(Context& context) {
    const std::uint32_t count = context.CountWishes();
    std::uint32_t steps = 0;
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        Require(++steps <= count, "the outline goes round forward");
    }
    steps = 0;
    for (Wish w = context.FindLastWish(); w; w = w->Prev()) {
        Require(++steps <= count, "the outline goes round backward");
    }
}

} // namespace

void ExerciseSQLiteDocument(const std::uint8_t* data, std::size_t size) {
    // SQLite's own memory, whatever the file claims to hold; the process's
    // limit comes back afterwards.
    struct HeapLimit {
        const sqlite3_int64 previous = sqlite3_hard_heap_limit64(-1);
        HeapLimit() { sqlite3_hard_heap_limit64(sqlite3_int64{64} << 20); }
        ~HeapLimit() { sqlite3_hard_heap_limit64(previous); }
    } limit;
    Vantrell::Merrow::PrivateTemporaryFile file("fuzzed");
    Require(file.Write(data, size) && file.Close(), "cannot write the input");
    try {
        const Vantrell::Merrow::SQLiteDocumentCopy copy(file.GetPath());
        SQLiteContext source(copy.GetPath().c_str(), false);
        WalkOutline(source);
        SanityChecker checker;
        source.SanityCheck(checker);
        WalkOutline(source);
        DesktopContext document(false);
        document.CopyFrom(source);
        WalkOutline(document);
        Require(document.CountWishes() == source.CountWishes(), "the copy lost tasks");
    } catch (const StorableObject::DataFormatError&) {
    } catch (const Vantrell::SQLite::Exception&) {
    } catch (const ErrorCodeException&) {
    }
}
