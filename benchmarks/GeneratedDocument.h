// A generated document shared by the benchmarks: tasks in 50 sections, with
// places (some closed, each including the one before), routine, calendar and
// due-date tasks, drawn from a fixed seed so every run builds the same one.
#pragma once

#include "Engine/Place.h"
#include "Engine/Time.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace benchmark {
class State;
}

class Context;
class DesktopContext;
class PriorityList;

// The moment the documents are generated for and their lists computed at.
extern const Time kGeneratedDocumentNow;

// Fills an empty data set with about `tasks` tasks and returns its places.
// The result is a document the check at open accepts without a repair, so
// that what an open times is the normal path.
std::vector<Place> GenerateDocument(DesktopContext& context, int tasks);

// Throws std::logic_error naming the first problem when the consistency
// check would repair anything in the data set.
void RequireNoRepairs(Context& context);

// Damages a generated document the way the check at open repairs: three
// tasks in four get an importance above 1 and every twelfth task below a
// section's head a level too deep, so that opening it times the repairs.
void DamageGeneratedDocument(DesktopContext& context);

// Computes the priorities at kGeneratedDocumentNow and stores them in list.
void ComputeToDoList(DesktopContext& context, PriorityList& list);

// A temporary folder for the benchmarks' saved documents, made at first use
// and removed at exit.
const std::filesystem::path& BenchmarkScratchFolder();

// An exchange file in the scratch folder (made at first use) of `events`
// tasks, each with one endless daily event on a day of 2025; with zoned,
// each start names a zone whose clocks change at the same instants as
// Berlin's, so that each series is held on Berlin's clock and compared in
// full.
std::filesystem::path DailyEventsFile(int events, bool zoned);

// What an exchange file whose events are written in xCal begins with, up to
// and with the outline's opening tag and a line's end.
inline constexpr const char* kXCalExchangeFileHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
    "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>\n";

// An empty data set for a benchmark to insert into, by the benchmark's
// argument: 0 the desktop's, 1 a SQLite one, in a new file at sqliteFile
// (any file there is removed first) or, without one, in memory.
// Defined in TargetContext.cpp, which only the programs that call it link.
std::unique_ptr<Context> MakeTargetContext(std::int64_t kind,
                                           const std::filesystem::path& sqliteFile = {});
// Times reading the exchange file into a new empty data set of that kind
// (MakeTargetContext, its SQLite file at target) on each iteration; only the
// import is timed, with the generated documents' fixed clock. Defined in
// TargetContext.cpp.
void TimeExchangeImport(benchmark::State& state, const std::filesystem::path& file,
                        std::int64_t kind, const std::filesystem::path& target);
