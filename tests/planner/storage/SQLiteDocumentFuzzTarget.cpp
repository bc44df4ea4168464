// A SQLite document from outside must be opened or refused within bounded
// memory, never loop, and lose no record to a damaged index: it is read as
// the program reads one (opened, checked and copied into a desktop data
// set), its outline walked both ways, and its tasks, places and events
// counted against the rows of their tables read past every index. A
// failure aborts, so libFuzzer and the corpus replay both see it.
#include "planner/storage/SQLiteDocumentFuzzTarget.h"

#include "Engine/PlaceEnumerator.h"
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

// The records of a table that the data set holds, counted by a scan of the
// table itself, which no damaged index can shorten.
std::uint32_t RowsOf(SQLiteContext& context, const char* sql) {
    Vantrell::SQLite::Statement count(context.GetDatabase(), sql);
    Require(count.Step(), "a count gives no row");
    return static_cast<std::uint32_t>(sqlite3_column_int64(count.GetHandle(), 0));
}

std::uint32_t CountPlaces(Context& context) {
    std::uint32_t places = 0;
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        ++places;
    }
    return places;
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
        const std::uint32_t tasks =
            RowsOf(source, "SELECT count(*) FROM wishes NOT INDEXED WHERE contextID = 0");
        Require(source.CountWishes() == tasks, "an index hides tasks");
        Require(document.CountWishes() == tasks, "the copy lost tasks");
        Require(CountPlaces(document) ==
                    RowsOf(source, "SELECT count(*) FROM places NOT INDEXED WHERE contextID = 0"),
                "the copy lost places");
        Require(
            document.CountAllAppointments() ==
                RowsOf(source, "SELECT count(*) FROM appointments NOT INDEXED WHERE contextID = 0"),
            "the copy lost events");
    } catch (const StorableObject::DataFormatError&) {
    } catch (const Vantrell::SQLite::Exception&) {
    } catch (const ErrorCodeException&) {
    }
}
