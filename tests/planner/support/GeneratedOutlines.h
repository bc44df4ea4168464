// Outlines of a few tasks with links drawn at random, as a damaged or hostile
// file may hold them: a sound outline (at times one long chain of parents)
// whose next, previous, parent and next-section links, levels and first and
// last tasks are then broken, pointed at the task itself, at another task
// (rings through the first task and beside it) or at no task. Places and
// events come with the tasks. The same outline can be written as a SQLite
// document and as a desktop document, so that every way a file comes in can
// be given the same links. Then the records' identities may be odd (0, 1, all
// bits set, the largest, another record's), a task may name a place that is
// not there, a level may lie far out of range, the SQLite document may
// hold definitions of another program, costly or odd, and numeric fields of
// every kind of record may hold extreme values (0, the 32- and 64-bit
// bounds, infinities, not a number, 1e308, minus zero, subnormal numbers),
// and the names of tasks and places may hold NUL and other control
// characters, bytes that are not UTF-8, or long texts (now and then a
// megabyte).
#pragma once

#include "Platform/String.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace TestSupport {

// Where the generator's choices come from.
class OutlineChoices {
public:
    virtual ~OutlineChoices() = default;
    // A number from 0 to bound - 1; bound is at least 1.
    virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

// Choices from a seed: the same seed makes the same outline.
class SeededOutlineChoices : public OutlineChoices {
public:
    explicit SeededOutlineChoices(std::uint64_t seed)
        : mEngine(seed) {}
    std::uint32_t Below(std::uint32_t bound) override;

private:
    std::mt19937_64 mEngine;
};

// Choices read from bytes, as a fuzzer gives them; 0 once they run out.
class ByteOutlineChoices : public OutlineChoices {
public:
    ByteOutlineChoices(const std::uint8_t* data, std::size_t size)
        : mData(data)
        , mSize(size) {}
    std::uint32_t Below(std::uint32_t bound) override;

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mRead = 0;
};

struct GeneratedOutline {
    // A link as generated: a task's position plus one, 0 for no link, or
    // kMissing for an ID that no task has.
    static constexpr int kMissing = -1;

    // The identity a record is written with: its plain one (tasks 1 to the
    // number of tasks, places from 7001, events from 9001, each unique), 0,
    // 1, all bits set (-1 as SQLite stores it), the largest positive value,
    // or the identity of another record of its kind (mTwin, a position).
    enum class Identity : std::uint8_t { kPlain, kZero, kOne, kAllBits, kLargest, kTwin };
    struct OddIdentity {
        Identity mIdentity = Identity::kPlain;
        int mTwin = 0;
    };

    // A definition of another program that the SQLite document holds, most
    // of them costly to evaluate (an expression over a string of 900,000,000
    // characters): an index on such an expression, one with such a
    // condition, a check of the tasks' table, a computed column, a trigger,
    // a view, such an index on the places, on the events and on a table of
    // its own; an index with an odd name and odd columns; an index whose
    // expression fails on every task; an expression nested too deep for
    // SQLite to read.
    enum class Foreign : std::uint8_t {
        kCostlyIndex,
        kCostlyCondition,
        kCostlyCheck,
        kCostlyColumn,
        kCostlyTrigger,
        kCostlyView,
        kCostlyPlaceIndex,
        kCostlyEventIndex,
        kCostlyOwnTable,
        kOddIndex,
        kFailingIndex,
        kTooDeep,
        kCount
    };

    // A numeric field given an extreme value: every numeric field of a task,
    // a place, an event and a completion but the identities, links, levels
    // and existence the outline's own damage draws, and the document's
    // settings. The SQLite document cannot hold a value that is not a
    // number, so there that field keeps its plain value; the desktop
    // document holds an integer field's value saturated to 32 bits and cut
    // to the field's width. An event's start takes the 32-bit extremes only
    // (0, the largest, the smallest), the values a start can hold. The
    // fields from kScheduledTime on are drawn by a later draw than the
    // first nine, so that the outlines the first draw made stay as they
    // were; the completions' fields and the settings are the SQLite
    // document's only.
    enum class Field : std::uint8_t {
        kImportance,
        kDesiredCredits,
        kCreditIncrement,
        kCredits,
        kPrevCredits,
        kPriority,
        kRadius,
        kEventStart,
        kEventDuration,
        kScheduledTime,
        kLastDone,
        kPrevDone,
        kLeadTime,
        kPeriod,
        kCreditsTime,
        kPrevCreditsTime,
        kHue,
        kHueIsUserDefined,
        kIsDone,
        kIsStaged,
        kBulletType,
        kDueFlag,
        kScheduleType,
        kPriorityTime,
        kPriorityOrder,
        kModificationStamp,
        kCreationStamp,
        kDeletionStamp,
        kStructuralStamp,
        kLatitude,
        kLongitude,
        kPlaceModificationStamp,
        kPlaceCreationStamp,
        kPlaceDeletionStamp,
        kSpecificTime,
        kRepeatType,
        kRepeatLastTime,
        kRepeatFrequency,
        kRepeatDaysOfWeek,
        kRepeatStartOfWeek,
        kRepeatOccurrence,
        kPreviousRepeatType,
        kEventModificationStamp,
        kEventCreationStamp,
        kEventDeletionStamp,
        kEventException,
        kCompletionTime,
        kCompletionStamp,
        kRebalanceWeight,
        kCreditHalfLife,
        kPurgeHorizon,
        kDefaultStartTime,
        kDefaultDuration,
        kDocumentStamp,
        kCount
    };
    // The fields and the values the first draw takes from.
    static constexpr std::uint32_t kFirstFields = 9;
    static constexpr std::uint32_t kFirstExtremes = 11;
    enum class Extreme : std::uint8_t {
        kZero,
        kLargest32,
        kSmallest32,
        kPast32,
        kBelow32,
        kLargest64,
        kSmallest64,
        kInfinity,
        kMinusInfinity,
        kNotANumber,
        kHuge,
        kMinusZero,
        kSmallestSubnormal,
        kLargestSubnormal,
        kMinusHuge,
        kPast64,
        kCount
    };
    // What kind of record a field belongs to.
    enum class Kind : std::uint8_t { kTask, kPlace, kEvent, kCompletion, kDocument };
    static Kind KindOf(Field field);

    // A name that is not plain: after the plain one ("T3"), NUL, other
    // control characters, bytes that are not UTF-8 (U+FFFD where the
    // desktop document holds them, as opening the SQLite document reads
    // them), 15,000 more characters, or a megabyte of them; or no name at
    // all (a place's only, drawn as a value a person gives).
    enum class OddName : std::uint8_t {
        kPlain,
        kNul,
        kControls,
        kNotUTF8,
        kLong,
        kMegabyte,
        kEmpty,
        kCount
    };
    // A value a person gives a record, as the program writes it: a task's
    // schedule (mValue picks routinely, by calendar or by due date, and its
    // lead time, period and due date), notes, importance, effort, done,
    // subtasks in order, last done, "any open place"; an event's repeat rule
    // (mValue picks the kind and how often; a weekly or monthly rule on the
    // start's own weekday and week), its last day, an exception, its length,
    // the whole day, notes; a place's notes, hours, location, the other
    // place it includes, no name. Drawn after everything else, so that the
    // outlines drawn before stay as they were, and given before the
    // extremes, which may then replace a value.
    enum class Given : std::uint8_t {
        kSchedule,
        kTaskNotes,
        kImportance,
        kEffort,
        kDone,
        kStaged,
        kLastDone,
        kAnyOpenPlace,
        kRepeat,
        kRepeatEnd,
        kException,
        kDuration,
        kAllDay,
        kEventNotes,
        kPlaceNotes,
        kHours,
        kLocation,
        kIncludes,
        kEmptyName,
        kCount
    };
    static Kind KindOf(Given given);
    struct GivenValue {
        Given mGiven = Given::kSchedule;
        // A position in mTasks, in the places or in mEvents, by the value.
        int mRecord = 0;
        int mValue = 0;
    };
    struct ExtremeValue {
        Field mField = Field::kImportance;
        // A position in mTasks, in the places or in mEvents, by the field.
        int mRecord = 0;
        Extreme mValue = Extreme::kZero;
    };

    struct Task {
        // The task's ID, from 1 to the number of tasks: their order
        // decides which task a rebuilt chain takes first.
        int mID = 0;
        int mNext = 0;
        int mPrev = 0;
        int mParent = 0;
        int mNextSection = 0;
        short mLevel = 1;
        // A position in mPlaces plus one; 0 for anywhere.
        int mPlace = 0;
        // Names a place no record has, in place of mPlace.
        bool mPlaceMissing = false;
        OddIdentity mIdentity;
        OddName mName = OddName::kPlain;
    };
    struct Event {
        int mTask = 0; // a position in mTasks
        int mDay = 0;
        OddIdentity mIdentity;
        // The start, in the minutes of Time: the day's, at midnight.
        std::int32_t Start() const { return 221000000 + mDay * 1440; }
    };

    // The value an extreme stands for, as a double, and as the 32-bit start
    // of an event (0, the largest or the smallest).
    static double ExtremeNumber(Extreme extreme);
    static std::int32_t ExtremeStart(Extreme extreme);

    // Task i is named "T<i + 1>", place i "P<i + 1>", unless their name is
    // odd.
    std::vector<Task> mTasks;
    int mFirst = 0;
    int mLast = 0;
    std::size_t mPlaces = 0;
    // The places' identities, where any is odd (as many as mPlaces).
    std::vector<OddIdentity> mPlaceIdentities;
    // The places' names, where any is odd (as many as mPlaces).
    std::vector<OddName> mPlaceNames;
    std::vector<Event> mEvents;
    // The tasks (positions in mTasks) completed once each, in order.
    std::vector<int> mCompletions;
    std::vector<Foreign> mForeign;
    std::vector<ExtremeValue> mExtremes;
    std::vector<GivenValue> mGiven;

    // The event's start as written: its day's, or an extreme one.
    std::int32_t StartOf(std::size_t event) const;
    // Whether the event starts at 0 (no time) or at the largest time
    // (never): instants no event can start at, which the check's repair
    // leaves out.
    bool StartsAtNoInstant(std::size_t event) const;

    // Whether the event keeps its time of day as the document reads its
    // specific-time field: unless it is given the whole day and no extreme
    // after, or an extreme that reads as 0 is given it
    // (in the SQLite document as SQLite turns the literal into the 32-bit
    // integer the field is read as; in the desktop document saturated).
    bool HasSpecificTime(std::size_t event, bool desktop) const;

    // Whether any record's identity is odd.
    bool HasOddIdentities() const;
    // The name of task or place i as opening the SQLite document reads it,
    // and as the desktop document is written with it (opening that leaves
    // out its control characters).
    MacFramework::String TaskName(std::size_t task) const;
    MacFramework::String PlaceName(std::size_t place) const;
    static MacFramework::String OddNamed(const std::string& plain, OddName odd);
    // The bytes the SQLite document holds for a name that is not UTF-8.
    static std::string NotUTF8Bytes(const std::string& plain);
    // Whether two tasks are written under one identity: what names it (an
    // event's task, a link) then names either.
    bool TasksShareIdentities() const;
    // Whether the SQLite document holds a definition for which it is
    // refused in words: a computed column, a trigger, a view, a definition
    // SQLite cannot read (nested too deep, or with a function a schema may
    // not use).
    bool RefusedForForeign() const;

    // The links in a line per task, for a failure's message.
    std::string Describe() const;
};

GeneratedOutline GenerateOutline(OutlineChoices& choices);

// A sound outline of tasks at the levels (each at most one below the one
// before), linked as the outline holds them, their IDs in outline order;
// no places, no events.
GeneratedOutline SoundOutline(const std::vector<short>& levels);

// Outlines the generator found holding or losing tasks at some way in, one
// nested deeper than the outline's levels, and records under odd identities
// and definitions of another program that once crashed, froze or emptied a
// door, each under a name.
struct NamedOutline {
    const char* mName;
    GeneratedOutline mOutline;
};
const std::vector<NamedOutline>& FoundOutlines();

// What a definition of another program is, in a few words.
const char* DescribeForeign(GeneratedOutline::Foreign foreign);

// Writes the outline as a SQLite document (.mwsql) or a desktop document
// (.mwd), by the path's extension, each link and identity as generated; the
// definitions of another program go into the SQLite document only.
void WriteGeneratedOutline(const GeneratedOutline& outline, const std::filesystem::path& path);

} // namespace TestSupport
