// File > Import held to opening the document with its repairs made, field by
// field: every task, place and event the exchange file carries comes in with
// the values opening brings, or the import says in words what it left out
// or changed. The generated outlines (see GeneratedOutlines.h) go in as
// SQLite and desktop documents, into an empty document, the person's small
// one and person's documents of 10,000 and 100,000 tasks.
#include "planner/Mac/Sources/OutlineLinkDoors.h"

#include "Mac/Sources/OpenedDataSet.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ForkedRuns.h"
#include "Support/ScratchFolder.h"
#include "Support/SweepSize.h"
#include "planner/support/AlertHooks.h"
#include "planner/support/DoorResults.h"
#include "planner/support/GeneratedOutlines.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using TestSupport::NameText;

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string PlaceText(Context& context, PlaceID id) {
    if (id == kPlaceAnywhere) {
        return "anywhere";
    }
    if (id == kPlaceAnyOpen) {
        return "any open place";
    }
    const Place place = context.FindPlace(id);
    return place ? "\"" + NameText(place->GetName()) + "\"" : "no place " + std::to_string(id);
}

// An event as the exchange file carries it: an event of the whole day by
// its day, its length, its repeat rule (each field its kind of rule reads,
// as the occurrences read it: a frequency of 0 as 1, no weekday as the
// start's, a week of the month out of range as the nearest; the last day by
// its date) and the days cut out of the series, its notes.
std::string EventFields(const AppointmentRecord& event) {
    const Time start =
        event.IsSpecificTime() ? event.GetStartTime() : event.GetStartTime().DateOnly();
    std::string text = std::to_string(start.GetValue()) + (event.IsSpecificTime() ? "" : " day") +
                       " for " + std::to_string(event.GetDuration().GetValue());
    const AppointmentRepeatType repeat = event.GetRepeatType();
    if (repeat != kRepeatNone) {
        text += " repeats " + std::to_string(repeat) + " every " +
                std::to_string(std::max<int>(event.GetRepeatFrequency(), 1));
        const int days = event.GetRepeatDaysOfWeek() & 0x7F;
        if (repeat == kRepeatWeekly || repeat == kRepeatMonthlyByWeek) {
            text +=
                " days " + std::to_string(days != 0 ? days : 1 << event.GetStartTime().DayOfWeek());
        }
        if (repeat == kRepeatWeekly) {
            const int weekStart = event.GetRepeatStartOfWeek();
            text += " weeks from " + std::to_string(weekStart > 6 ? 0 : weekStart);
        }
        if (repeat == kRepeatMonthlyByWeek) {
            text += " week of month " +
                    std::to_string(std::clamp<int>(event.GetRepeatOccurrence(), -1, 4));
        }
        // Never, the last time, is no end: the calendar's days end first.
        if (event.GetRepeatLastTime().IsSet() && !event.GetRepeatLastTime().IsNever()) {
            text += " until " + std::to_string(event.GetRepeatLastTime().DateOnly().GetValue());
        }
    }
    for (const Time day : event.GetExceptions()) {
        text += " not " + std::to_string(day.GetValue());
    }
    if (!event.GetNotes().empty()) {
        text += " notes " + NameText(event.GetNotes());
    }
    return text;
}

// A task as the exchange file carries it, apart from its place and events.
std::string TaskFields(const WishRecord& task) {
    std::string text =
        "done " + std::to_string(task.IsDone()) + " in order " + std::to_string(task.IsStaged()) +
        " importance " + Number(task.GetImportance()) + " effort " +
        Number(task.GetCreditIncrement()) + " schedule " + std::to_string(task.GetScheduleType());
    if (task.GetScheduleType() != kScheduleNone) {
        text += " lead " + std::to_string(task.GetLeadTime().GetValue());
    }
    if (task.GetScheduleType() == kScheduleRoutinely) {
        text += " period " + std::to_string(task.GetPeriod().GetValue());
    }
    if (task.GetScheduleType() == kScheduleByDueDate) {
        text += " due " + std::to_string(task.GetScheduledTime().GetValue());
    }
    if (task.GetLastDone().IsSet()) {
        text += " last done " + std::to_string(task.GetLastDone().GetValue());
    }
    if (!task.GetNotes().empty()) {
        text += " notes " + NameText(task.GetNotes());
    }
    return text;
}

// A place as the exchange file carries it: its notes, hours, location (with
// its radius, where it has one) and the places it includes. A location
// that is not a finite latitude and longitude is no place on earth, and a
// radius that is not finite none either: the import takes the place
// without such a location, and with the usual radius for such a radius.
std::string PlaceFields(Context& context, const PlaceRecord& place) {
    std::string text = "notes " + NameText(place.GetNotes()) + " hours";
    for (const auto byte : place.GetHours().GetBytes()) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    if (place.HasLocation() && std::isfinite(place.GetLatitude()) &&
        std::isfinite(place.GetLongitude())) {
        text += " at " + Number(place.GetLatitude()) + ", " + Number(place.GetLongitude()) +
                " within " +
                Number(std::isfinite(place.GetRadius()) ? place.GetRadius()
                                                        : PlaceRecord::kDefaultRadius);
    }
    // Included places that are there: an identity no place has, which the
    // check's repair leaves, includes nothing, and the place itself, which
    // every place includes, nothing more.
    std::vector<std::string> included;
    for (const PlaceID id : place.GetIncludedPlaces()) {
        if (const Place other = context.FindPlace(id);
            other && id != place.GetPlaceID() && other->GetRecordExistence() == kRecordExists) {
            included.push_back(PlaceText(context, id));
        }
    }
    return text + " includes [" + TestSupport::Joined(included) + "]";
}

struct CarriedTask {
    std::string mFields;
    std::string mPlace;
    std::vector<std::string> mEvents;
};

// What a data set holds of what an exchange file carries: each task under
// its ancestors' names and its own (the order of siblings left aside: the
// check's repair orders those that shared an identity by the new ones it
// draws), each place under its name.
struct Carried {
    std::map<std::string, CarriedTask> mTasks;
    std::map<std::string, std::string> mPlaces;
    // The tasks whose events opening left out and named.
    std::vector<std::string> mEventsLeftOut;
};

// Under a key of its own: the second of a name is "#2".
template <typename Value>
void Add(std::map<std::string, Value>& map, const std::string& key, Value value) {
    std::string unique = key;
    for (int n = 2; map.contains(unique); ++n) {
        unique = key + " #" + std::to_string(n);
    }
    map.emplace(unique, std::move(value));
}

// The sections of the heads, and the places (all, or those named).
Carried CarriedBy(Context& context, const std::vector<Wish>& heads,
                  const std::set<PlaceID>* places) {
    Carried carried;
    for (const Wish& head : heads) {
        const int base = head->GetLevel();
        const WishID end = head->GetNextSectionID();
        std::vector<std::string> path;
        std::uint32_t steps = 0;
        for (Wish task = head; task && task->GetWishID() != end && steps <= context.CountWishes();
             task = task->Next(), ++steps) {
            if (task->GetGoverningExistence() != kRecordExists) {
                continue;
            }
            path.resize(static_cast<std::size_t>(std::max(task->GetLevel() - base, 0)));
            std::string key;
            for (const std::string& name : path) {
                key += name + "/";
            }
            const std::string name = NameText(task->GetName());
            CarriedTask fields{TaskFields(*task), PlaceText(context, task->GetPlaceID()), {}};
            for (auto e = context.AppointmentsForWish(task->GetWishID()); e->IsValid(); e->Next()) {
                if (e->GetAppointment()->GetExistence() == kRecordExists) {
                    fields.mEvents.push_back(EventFields(*e->GetAppointment()));
                }
            }
            std::sort(fields.mEvents.begin(), fields.mEvents.end());
            Add(carried.mTasks, key + name, std::move(fields));
            path.push_back(name);
        }
    }
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        const Place place(all->GetPlace());
        if (place->GetRecordExistence() == kRecordExists &&
            (places == nullptr || places->contains(place->GetPlaceID()))) {
            Add(carried.mPlaces, NameText(place->GetName()), PlaceFields(context, *place));
        }
    }
    return carried;
}

std::vector<Wish> TopLevelTasks(Context& context) {
    std::vector<Wish> heads;
    std::uint32_t steps = 0;
    for (Wish task = context.FindFirstWish(); task && steps <= context.CountWishes();
         task = task->NextSection(), ++steps) {
        heads.push_back(task);
    }
    return heads;
}

// What the import said: the tasks each word named, and the places it took
// as one.
class Words : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String& task, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {
        mTasks.insert(NameText(task));
    }
    void PlacesJoined(const MacFramework::String& place) override {
        mPlaces.insert(NameText(place));
    }
    std::set<std::string> mTasks;
    std::set<std::string> mPlaces;
};

// The task's own name, the last part of its key.
std::string OwnName(const std::string& key) {
    std::string name = key.substr(key.rfind('/') + 1);
    return name.substr(0, name.find(" #"));
}

// The keys of either map, once each.
template <typename Value>
std::set<std::string> KeysOfEither(const std::map<std::string, Value>& one,
                                   const std::map<std::string, Value>& other) {
    std::set<std::string> keys;
    for (const auto* map : {&one, &other}) {
        for (const auto& entry : *map) {
            keys.insert(entry.first);
        }
    }
    return keys;
}

// Whether a word the import said excuses what it says it left out or
// changed, or everything that differs counts (the values it keeps).
enum class Excuse : std::uint8_t { kWords, kNothing };

// What the import brought other than opening brings, of what was not said:
// a line each, counted by kind in `kinds`.
std::vector<std::string> Unsaid(const Carried& opened, const Carried& imported, Words said,
                                Excuse excuse, std::map<std::string, int>& kinds) {
    if (excuse == Excuse::kNothing) {
        said = Words();
    }
    std::vector<std::string> lines;
    const auto unsaid = [&](const std::string& kind, const std::string& line) {
        ++kinds[kind];
        lines.push_back(kind + ": " + line);
    };
    for (const std::string& key : KeysOfEither(opened.mTasks, imported.mTasks)) {
        if (said.mTasks.contains(OwnName(key))) {
            continue;
        }
        const auto was = opened.mTasks.find(key);
        const auto is = imported.mTasks.find(key);
        if (is == imported.mTasks.end()) {
            unsaid("task left out", key);
            continue;
        }
        if (was == opened.mTasks.end()) {
            unsaid("task added", key);
            continue;
        }
        if (was->second.mFields != is->second.mFields) {
            unsaid("task changed",
                   key + ": " + was->second.mFields + " became " + is->second.mFields);
        }
        if (was->second.mPlace != is->second.mPlace) {
            unsaid("task's place changed",
                   key + ": " + was->second.mPlace + " became " + is->second.mPlace);
        }
        std::vector<std::string> gone, come;
        std::set_difference(was->second.mEvents.begin(), was->second.mEvents.end(),
                            is->second.mEvents.begin(), is->second.mEvents.end(),
                            std::back_inserter(gone));
        std::set_difference(is->second.mEvents.begin(), is->second.mEvents.end(),
                            was->second.mEvents.begin(), was->second.mEvents.end(),
                            std::back_inserter(come));
        for (std::size_t i = 0; i < std::max(gone.size(), come.size()); ++i) {
            if (i >= come.size()) {
                unsaid("event left out", key + ": " + gone[i]);
            } else if (i >= gone.size()) {
                unsaid("event added", key + ": " + come[i]);
            } else {
                unsaid("event changed", key + ": " + gone[i] + " became " + come[i]);
            }
        }
    }
    for (const std::string& task : opened.mEventsLeftOut) {
        if (!said.mTasks.contains(task)) {
            unsaid("event left out", task + ": opening left it out and said so");
        }
    }
    for (const std::string& name : KeysOfEither(opened.mPlaces, imported.mPlaces)) {
        if (said.mPlaces.contains(name.substr(0, name.find(" #")))) {
            continue;
        }
        const auto was = opened.mPlaces.find(name);
        const auto is = imported.mPlaces.find(name);
        if (is == imported.mPlaces.end()) {
            unsaid("place left out", "\"" + name + "\"");
        } else if (was == opened.mPlaces.end()) {
            unsaid("place added", "\"" + name + "\"");
        } else if (was->second != is->second) {
            unsaid("place changed", "\"" + name + "\": " + was->second + " became " + is->second);
        }
    }
    return lines;
}

// Opening the document with its repairs made: what it carries, or nothing
// where opening refuses it.
std::optional<Carried> Opened(const std::filesystem::path& file) {
    const TestSupport::SilentHooks hooks;
    DesktopContext document(false);
    SanityChecker repairing;
    try {
        if (file.extension() == ".mwsql") {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            source.GetDatabase().Execute("PRAGMA synchronous = OFF");
            Vantrell::Merrow::CopyOpenedDataSet(source, repairing, document);
        } else {
            document.LoadMWDFile(file);
            Vantrell::Merrow::CheckOpenedDataSet(document, repairing);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Carried carried = CarriedBy(document, TopLevelTasks(document), nullptr);
    for (const std::string& task : repairing.GetEventsLeftOut()) {
        carried.mEventsLeftOut.push_back(NameText(MacFramework::String::UTF8(task)));
    }
    return carried;
}

// The person's records, as the exchange file would carry them: the same
// before and after an import into the document.
std::string PersonsRecords(Context& context) {
    const Carried carried = CarriedBy(context, TopLevelTasks(context), nullptr);
    std::string text;
    for (const auto& [key, task] : carried.mTasks) {
        text += key + ": " + task.mFields + " " + task.mPlace + " [";
        for (const std::string& event : task.mEvents) {
            text += event + ";";
        }
        text += "]\n";
    }
    for (const auto& [name, fields] : carried.mPlaces) {
        text += name + ": " + fields + "\n";
    }
    return text;
}

// The import of the file into the document (empty, or the person's read
// from `into`), and what it said; the differences from `opened` not said,
// or "refused" and why; a change of the person's own records is a
// difference too.
std::vector<std::string> ImportDiffers(const std::filesystem::path& file,
                                       const std::filesystem::path& into, const Carried& opened,
                                       Excuse excuse, std::map<std::string, int>& kinds) {
    const TestSupport::SilentHooks hooks;
    DesktopContext document(false);
    std::string before;
    if (!into.empty()) {
        document.LoadMWDFile(into);
        // Inserted after a section in the middle of the person's outline.
        const std::vector<Wish> heads = TopLevelTasks(document);
        document.Select(heads[heads.size() / 2]);
        before = PersonsRecords(document);
    }
    Words said;
    auto owned = std::make_unique<InsertExchangeFileAction>(document, file, said);
    InsertExchangeFileAction& action = *owned;
    try {
        document.Perform(std::move(owned));
    } catch (const std::exception& error) {
        ++kinds["refused"];
        return {std::string("refused: ") + error.what()};
    }
    std::set<PlaceID> inserted;
    for (const Place& place : action.GetInsertedPlaces()) {
        inserted.insert(place->GetPlaceID());
    }
    const Carried imported = CarriedBy(document, action.GetInsertedWishes(), &inserted);
    std::map<std::string, int> unsaid;
    std::vector<std::string> lines = Unsaid(opened, imported, said, excuse, unsaid);
    if (excuse == Excuse::kWords) {
        // What the words excused, by kind: "said: " and the kind.
        std::map<std::string, int> all;
        Unsaid(opened, imported, said, Excuse::kNothing, all);
        for (const auto& [kind, count] : all) {
            const auto left = unsaid.find(kind);
            const int excused = count - (left == unsaid.end() ? 0 : left->second);
            if (excused > 0) {
                kinds["said: " + kind] += excused;
            }
        }
    }
    for (const auto& [kind, count] : unsaid) {
        kinds[kind] += count;
    }
    if (!into.empty()) {
        // The person's own records stay as they were.
        for (const Wish& task : action.GetInsertedWishes()) {
            task->DeleteSection(true);
        }
        for (const Place& place : action.GetInsertedPlaces()) {
            place->Delete(kPlaceAnywhere);
        }
        if (PersonsRecords(document) != before) {
            ++kinds["the person's records changed"];
            lines.emplace_back("the person's records changed");
        }
    }
    return lines;
}

// A person's document of many tasks: sections of eight levels, places, an
// event on every tenth task, under names no generated record has.
void WriteLargePersonsDocument(const std::filesystem::path& path, int tasks) {
    DesktopContext document(false);
    {
        Context::ToplevelColorBatch colors(document);
        std::vector<PlaceID> places;
        for (int i = 0; i < 20; ++i) {
            places.push_back(
                document.CreatePlace(MacFramework::String::UTF8("Shop " + std::to_string(i)), 0)
                    ->GetPlaceID());
        }
        Wish last;
        for (int i = 0; i < tasks; ++i) {
            const int level = 1 + i % 8;
            Wish task = document.CreateWish(MacFramework::String::UTF8("Q" + std::to_string(i)),
                                            last, last && level > 1 ? 1 : 0);
            if (i % 3 == 0) {
                task->SetWishPlaceID(places[static_cast<std::size_t>(i) % places.size()]);
            }
            if (i % 10 == 0) {
                document.CreateAppointment(task->GetWishID(), Time(221000000 + 1440 * (i % 400)),
                                           true, 0);
            }
            last = task;
        }
    }
    document.WriteMWDFile(path);
}

// The doors of File > Import held to opening: from the SQLite document and
// from the desktop one into an empty document, and from the SQLite document
// into the person's document the other doors share and into person's
// documents of 10,000 and 100,000 tasks.
struct ImportDoor {
    const char* mName;
    const char* mFile;
    // The tasks of the person's document it goes into: none (an empty
    // document), the shared small one (0) or that many.
    std::optional<int> mPersonsTasks;
};
const ImportDoor kImportDoors[] = {
    {"File > Import", "outline.mwsql", std::nullopt},
    {"a desktop document, File > Import", "outline.mwd", std::nullopt},
    {"File > Import, person's document", "outline.mwsql", 0},
    {"File > Import, person's document of 10,000 tasks", "outline.mwsql", 10000},
    {"File > Import, person's document of 100,000 tasks", "outline.mwsql", 100000},
};
constexpr std::size_t kLargeDoors = 3;

// The person's document of that many tasks, written once per process into
// a folder of its own.
std::filesystem::path LargePersonsDocument(int tasks) {
    static std::map<int, std::filesystem::path> written;
    std::filesystem::path& path = written[tasks];
    if (path.empty()) {
        char pattern[] = "/tmp/merrow-large-person-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        path = std::filesystem::path(pattern) / ("person-" + std::to_string(tasks) + ".mwd");
        WriteLargePersonsDocument(path, tasks);
    }
    return path;
}

void RemoveLargePersonsDocuments() {
    for (const int tasks : {10000, 100000}) {
        const std::filesystem::path folder = LargePersonsDocument(tasks).parent_path();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// The door on the files TestSupport::WriteDoorFiles wrote into the folder:
// what it brought or changed without a word, a line each; nothing where
// opening the file refuses it (the other doors' sweep holds the import to
// that refusal).
std::vector<std::string> DoorDiffers(const ImportDoor& door, const std::filesystem::path& folder,
                                     Excuse excuse, std::map<std::string, int>& kinds) {
    const std::filesystem::path file = folder / door.mFile;
    const std::optional<Carried> opened = Opened(file);
    if (!opened) {
        return {};
    }
    std::filesystem::path into;
    if (door.mPersonsTasks) {
        into = *door.mPersonsTasks == 0 ? folder / "person.mwd"
                                        : LargePersonsDocument(*door.mPersonsTasks);
    }
    return ImportDiffers(file, into, *opened, excuse, kinds);
}

class ImportFieldsDoorsTest : public ScratchFolder {
protected:
    static void TearDownTestSuite() { RemoveLargePersonsDocuments(); }

    // The doors' differences, each line after its door's name.
    std::string Differences(const TestSupport::GeneratedOutline& outline,
                            const std::vector<std::size_t>& doors, Excuse excuse = Excuse::kWords) {
        TestSupport::WriteDoorFiles(outline, mFolder);
        std::map<std::string, int> kinds;
        std::string text;
        for (const std::size_t door : doors) {
            for (const std::string& line :
                 DoorDiffers(kImportDoors[door], mFolder, excuse, kinds)) {
                text += std::string(kImportDoors[door].mName) + ": " + line + "\n";
            }
        }
        return text;
    }

    // The seeds from `first`, through the doors; the first few cases that
    // differ are reported.
    void Sweep(std::uint64_t first, std::uint64_t cases, const std::vector<std::size_t>& doors) {
        int failures = 0;
        for (std::uint64_t seed = first; seed < first + cases && failures < 5; ++seed) {
            TestSupport::SeededOutlineChoices choices(seed);
            const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
            const std::string differences = Differences(outline, doors);
            if (!differences.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ": " << outline.Describe() << differences;
            }
        }
    }
};

// Values the import changed or left out without a word where opening the
// document keeps them, each in a small outline of its own: every one comes
// in as opening brings it, through the small doors, without a word.
TEST_F(ImportFieldsDoorsTest, ValuesOpeningKeepsComeInAsTheyAre) {
    using Given = TestSupport::GeneratedOutline::Given;
    using Field = TestSupport::GeneratedOutline::Field;
    using Extreme = TestSupport::GeneratedOutline::Extreme;
    using OddName = TestSupport::GeneratedOutline::OddName;
    const auto outline = [](std::vector<short> levels) {
        TestSupport::GeneratedOutline made = TestSupport::SoundOutline(levels);
        made.mEvents.push_back({0, 3, {}});
        return made;
    };
    struct Case {
        const char* mName;
        TestSupport::GeneratedOutline mOutline;
    };
    std::vector<Case> cases;
    {
        TestSupport::GeneratedOutline made = outline({1});
        made.mExtremes = {{Field::kEventDuration, 0, Extreme::kLargest32}};
        cases.push_back({"an event lasting 2^31 - 1 minutes", made});
    }
    {
        TestSupport::GeneratedOutline made = outline({1, 2, 2});
        made.mGiven = {{Given::kAnyOpenPlace, 0, 0}, {Given::kAnyOpenPlace, 2, 0}};
        cases.push_back({"tasks at any open place, one under a task there", made});
    }
    {
        TestSupport::GeneratedOutline made = outline({1, 2});
        made.mPlaces = 2;
        made.mPlaceNames = {OddName::kEmpty, OddName::kPlain};
        made.mTasks[1].mPlace = 1;
        made.mGiven = {{Given::kIncludes, 1, 0}, {Given::kPlaceNotes, 0, 0}};
        cases.push_back({"a place without a name, a task there and a place including it", made});
    }
    {
        std::vector<short> levels;
        for (short level = 1; level <= 10; ++level) {
            levels.push_back(level);
        }
        TestSupport::GeneratedOutline made = outline(levels);
        made.mPlaces = 1;
        made.mTasks[8].mPlace = 1;
        made.mTasks[9].mPlace = 1;
        made.mGiven = {{Given::kEffort, 8, 3}, {Given::kEffort, 9, 3}};
        cases.push_back({"tasks below the eighth level with the place and effort of the task "
                         "above them",
                         made});
    }
    {
        TestSupport::GeneratedOutline made = outline({1, 2});
        made.mPlaces = 1;
        made.mGiven = {{Given::kImportance, 0, 2},
                       {Given::kEffort, 1, 2},
                       {Given::kImportance, 1, 3},
                       {Given::kLocation, 0, 1}};
        made.mExtremes = {{Field::kLongitude, 0, Extreme::kSmallestSubnormal}};
        cases.push_back({"numbers to their last digit, a subnormal one among them", made});
    }
    {
        TestSupport::GeneratedOutline made = outline({1});
        made.mGiven = {{Given::kEventNotes, 0, 0}, {Given::kSchedule, 0, 1}};
        cases.push_back(
            {"an event with notes, of a task by calendar without a last-done time", made});
    }
    {
        TestSupport::GeneratedOutline made = outline({1});
        made.mGiven = {{Given::kRepeat, 0, 6},    {Given::kRepeatEnd, 0, 2},
                       {Given::kException, 0, 6}, {Given::kDuration, 0, 3},
                       {Given::kTaskNotes, 0, 1}, {Given::kSchedule, 0, 2}};
        cases.push_back({"a weekly series with an end and an exception, a task by due date", made});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Differences(c.mOutline, {0, 1, 2}, Excuse::kNothing), "")
            << c.mOutline.Describe();
    }
}

// What the import cannot bring as opening does, it says: an event at no
// instant (opening leaves it out and says so), a series repeating until
// 2^31 (in the SQLite document a day before 1601: it never occurs), one
// whose start is not a day its rule gives (the rule moves it), a
// last-done time before 1601, places that share
// a name, which the file names each by its name.
TEST_F(ImportFieldsDoorsTest, WhatTheImportCannotKeepItSays) {
    using Given = TestSupport::GeneratedOutline::Given;
    using Field = TestSupport::GeneratedOutline::Field;
    using Extreme = TestSupport::GeneratedOutline::Extreme;
    using OddName = TestSupport::GeneratedOutline::OddName;
    struct Case {
        const char* mName;
        TestSupport::GeneratedOutline mOutline;
    };
    std::vector<Case> cases;
    {
        TestSupport::GeneratedOutline made = TestSupport::SoundOutline({1, 2});
        made.mEvents = {{1, 1, {}}, {1, 2, {}}};
        made.mExtremes = {{Field::kEventStart, 0, Extreme::kZero}};
        cases.push_back({"an event at no instant", made});
    }
    {
        TestSupport::GeneratedOutline made = TestSupport::SoundOutline({1});
        made.mEvents = {{0, 3, {}}};
        made.mGiven = {{Given::kRepeat, 0, 0}};
        made.mExtremes = {{Field::kRepeatLastTime, 0, Extreme::kPast32}};
        cases.push_back({"an event repeating daily until 2^31", made});
    }
    {
        // On the first Sunday of its month, the series of the last week's.
        TestSupport::GeneratedOutline made = TestSupport::SoundOutline({1});
        made.mEvents = {{0, 3, {}}};
        made.mGiven = {{Given::kRepeat, 0, 2}};
        made.mExtremes = {{Field::kRepeatOccurrence, 0, Extreme::kLargest32}};
        cases.push_back({"a monthly series starting outside its week of the month", made});
    }
    {
        TestSupport::GeneratedOutline made = TestSupport::SoundOutline({1, 2});
        made.mExtremes = {{Field::kLastDone, 1, Extreme::kSmallest32}};
        cases.push_back({"a last-done time before 1601", made});
    }
    {
        TestSupport::GeneratedOutline made = TestSupport::SoundOutline({1, 1});
        made.mPlaces = 2;
        made.mPlaceNames = {OddName::kEmpty, OddName::kEmpty};
        made.mTasks[0].mPlace = 1;
        made.mTasks[1].mPlace = 2;
        cases.push_back({"two places without a name", made});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_NE(Differences(c.mOutline, {0, 1}, Excuse::kNothing), "");
        EXPECT_EQ(Differences(c.mOutline, {0, 1, 2}), "") << c.mOutline.Describe();
    }
}

// Seeds from 1 through the small doors: 40 in every run, 1,000 in the
// whole sweep (MERROW_WHOLE_SWEEPS=1), 3,000 in a build without the
// sanitizers.
TEST_F(ImportFieldsDoorsTest, SweepIntoEmptyAndSmallDocuments) {
#if defined(__SANITIZE_ADDRESS__)
    Sweep(1, TestSupport::SweepSize<std::uint64_t>(40, 1000), {0, 1, 2});
#else
    Sweep(1, TestSupport::SweepSize<std::uint64_t>(40, 3000), {0, 1, 2});
#endif
}

// Seeds from 4 into person's documents of 10,000 and 100,000 tasks: two and
// one in every run; 100 and 20 in the whole sweep. Seed 4 is the first whose
// outline holds values an import can get wrong (tasks at any open place, an
// importance of 1e-9).
TEST_F(ImportFieldsDoorsTest, SweepIntoLargeDocuments) {
    Sweep(4, TestSupport::SweepSize<std::uint64_t>(2, 100), {kLargeDoors});
    Sweep(4, TestSupport::SweepSize<std::uint64_t>(1, 20), {kLargeDoors + 1});
}

// The figures per door, for a person to read: each door of each seed runs in
// a process of its own, so that a crash or a hang is counted rather than
// ending the count; what a door brought other than opening, without a word,
// counts as silently different, and by kind; the files whose differences
// the import said in words (or that it refused in words) count as said, and
// what the words covered by kind ("said: "). MERROW_IMPORT_FIGURES names the
// number of seeds (from MERROW_IMPORT_FIGURES_FIRST, 1), of which every
// MERROW_IMPORT_FIGURES_10000th (10) and MERROW_IMPORT_FIGURES_100000th (100)
// go into the large documents too; MERROW_IMPORT_FIGURES_JOBS how many doors
// run at once (3), MERROW_IMPORT_FIGURES_BOUND the seconds after which a door
// counts as hung (120). MERROW_IMPORT_FIGURES_DETAILS prints each
// difference.
TEST_F(ImportFieldsDoorsTest, DISABLED_FiguresPerDoor) {
    const auto number = TestSupport::EnvironmentNumber;
    const long seeds = number("MERROW_IMPORT_FIGURES", 100);
    const long first = number("MERROW_IMPORT_FIGURES_FIRST", 1);
    const long everyLarge = number("MERROW_IMPORT_FIGURES_10000TH", 10);
    const long everyLargest = number("MERROW_IMPORT_FIGURES_100000TH", 100);
    const long jobs = number("MERROW_IMPORT_FIGURES_JOBS", 3);
    const auto bound = std::chrono::seconds(number("MERROW_IMPORT_FIGURES_BOUND", 120));
    const bool details = std::getenv("MERROW_IMPORT_FIGURES_DETAILS") != nullptr;
    // Written before the doors fork, which read them.
    LargePersonsDocument(10000);
    LargePersonsDocument(100000);

    constexpr std::size_t kDoors = std::size(kImportDoors);
    // The doors of each seed still running; its folder goes with the last.
    std::map<long, int> outstanding;
    std::vector<long> files(kDoors), crashes(kDoors), hangs(kDoors), silent(kDoors), said(kDoors);
    std::vector<std::map<std::string, int>> kinds(kDoors);
    std::vector<std::string> examples(kDoors);
    TestSupport::ForkedRuns runs(jobs, bound, [&](const TestSupport::ForkedRuns::Ended& run) {
        const std::size_t door = run.slot;
        ++files[door];
        bool counted = true;
        if (run.hung) {
            ++hangs[door];
        } else if (!run.whole) {
            ++crashes[door];
        } else {
            // The kinds, a line each before the differences; those the
            // import said in words begin with "said: ".
            bool unsaid = false;
            bool spoken = false;
            std::size_t at = 0;
            while (at < run.output.size() && run.output.compare(at, 5, "kind ") == 0) {
                const std::size_t end = run.output.find('\n', at);
                const std::string line = run.output.substr(at + 5, end - at - 5);
                const std::size_t tab = line.rfind('\t');
                const std::string kind = line.substr(0, tab);
                kinds[door][kind] += std::atoi(line.c_str() + tab + 1);
                (kind.starts_with("said: ") ? spoken : unsaid) = true;
                at = end + 1;
            }
            said[door] += spoken ? 1 : 0;
            silent[door] += unsaid ? 1 : 0;
            counted = unsaid;
            if (details && unsaid) {
                std::printf("seed %ld, %s:\n%s", run.key, kImportDoors[door].mName,
                            run.output.substr(at).c_str());
            }
        }
        if (counted && std::count(examples[door].begin(), examples[door].end(), ' ') < 8) {
            examples[door] += " " + std::to_string(run.key);
        }
        if (--outstanding[run.key] == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(PathOf(std::to_string(run.key)), ignored);
            outstanding.erase(run.key);
        }
    });
    for (long seed = first; seed < first + seeds; ++seed) {
        TestSupport::SeededOutlineChoices choices(static_cast<std::uint64_t>(seed));
        const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
        const std::filesystem::path folder = PathOf(std::to_string(seed));
        std::filesystem::create_directories(folder);
        TestSupport::WriteDoorFiles(outline, folder);
        for (std::size_t door = 0; door < kDoors; ++door) {
            if ((door == kLargeDoors && (seed - first) % everyLarge != 0) ||
                (door == kLargeDoors + 1 && (seed - first) % everyLargest != 0)) {
                continue;
            }
            ++outstanding[seed];
            ASSERT_TRUE(runs.Start(seed, door, [&folder, door] {
                std::map<std::string, int> found;
                const std::vector<std::string> lines =
                    DoorDiffers(kImportDoors[door], folder, Excuse::kWords, found);
                std::string result;
                for (const auto& [kind, count] : found) {
                    // A refusal is said in words too.
                    result += "kind " + (kind == "refused" ? "said: " + kind : kind) + "\t" +
                              std::to_string(count) + "\n";
                }
                for (const std::string& line : lines) {
                    if (!line.starts_with("refused: ")) {
                        result += "  " + line + "\n";
                    }
                }
                return result;
            }));
        }
    }
    runs.Wait();
    std::printf("%-52s %6s %8s %6s %19s %14s  seeds\n", "door", "files", "crashes", "hangs",
                "silently different", "said in words");
    for (std::size_t door = 0; door < kDoors; ++door) {
        std::printf("%-52s %6ld %8ld %6ld %19ld %14ld %s\n", kImportDoors[door].mName, files[door],
                    crashes[door], hangs[door], silent[door], said[door], examples[door].c_str());
        for (const auto& [kind, count] : kinds[door]) {
            std::printf("    %s: %d\n", kind.c_str(), count);
        }
    }
}

} // namespace
