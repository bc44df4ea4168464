/*
 * Makes outlines for tests out of a stream of choices, sound ones first and then damaged, and
 * writes them as document files. An outline is a plain description: links between tasks are
 * positions counted from 1, and odd names, identities and extreme numbers are noted beside the
 * records. Writing first stores each record under a plain identity through a Context, and the
 * later steps find records by it, so the odd identities are given after the names and numbers. The
 * SQLite document gets its oddities by SQL once its context is closed, the desktop one in memory
 * before it is saved. The order of the draws is part of the result: another order turns the same
 * seed or bytes into another outline.
 */
#include "planner/support/GeneratedOutlines.h"

#include "Engine/CompletionRecord.h"
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/Hours.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace TestSupport {

// The bound must be at least 1: with 0 the subtraction wraps and the draw covers the whole 32-bit
// range. The standard leaves the distribution's method open, so a seed can give another outline
// with another standard library.
std::uint32_t SeededOutlineChoices::Below(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(mEngine);
}

// Each draw uses up one byte, whatever the bound, and gives 0 once the bytes are spent. With bound
// 9 the byte 200 gives 2. A bound above 256 would have values no byte reaches, and a bound of 0
// would divide by zero.
std::uint32_t ByteOutlineChoices::Below(std::uint32_t bound) {
    const std::uint32_t byte = mRead < mSize ? mData[mRead++] : 0;
    return byte % bound;
}

namespace {

// The words follow "named" in Describe. The plain name and the count share the last return, so the
// switch names every enumerator and needs no default.
const char* DescribeName(GeneratedOutline::OddName odd) {
    using OddName = GeneratedOutline::OddName;
    switch (odd) {
    case OddName::kNul:
        return "with NUL";
    case OddName::kControls:
        return "with control characters";
    case OddName::kNotUTF8:
        return "with bytes that are not UTF-8";
    case OddName::kLong:
        return "15,000 characters longer";
    case OddName::kMegabyte:
        return "a megabyte longer";
    case OddName::kEmpty:
        return "with no name";
    case OddName::kPlain:
    case OddName::kCount:
        break;
    }
    return "plainly";
}

// The table is indexed by the enumerator's value, so its rows stand in the order of Field. Some
// names occur more than once, which is no trouble in Describe, as the letter of the record's kind
// follows them.
const char* FieldName(GeneratedOutline::Field field) {
    static const char* const kNames[] = {"importance",
                                         "desired credits",
                                         "credit increment",
                                         "credits",
                                         "previous credits",
                                         "priority",
                                         "radius",
                                         "start",
                                         "duration",
                                         "scheduled time",
                                         "last done",
                                         "previous done",
                                         "lead time",
                                         "period",
                                         "credits' time",
                                         "previous credits' time",
                                         "hue",
                                         "hue is the person's",
                                         "done",
                                         "staged",
                                         "bullet",
                                         "due flag",
                                         "schedule type",
                                         "priority's time",
                                         "priority's order",
                                         "modification stamp",
                                         "creation stamp",
                                         "deletion stamp",
                                         "structural stamp",
                                         "latitude",
                                         "longitude",
                                         "modification stamp",
                                         "creation stamp",
                                         "deletion stamp",
                                         "specific time",
                                         "repeat kind",
                                         "repeat's last time",
                                         "repeat frequency",
                                         "repeat's days",
                                         "repeat's week start",
                                         "repeat occurrence",
                                         "previous repeat kind",
                                         "modification stamp",
                                         "creation stamp",
                                         "deletion stamp",
                                         "exception",
                                         "completion time",
                                         "completion stamp",
                                         "rebalance weight",
                                         "credit half-life",
                                         "purge horizon",
                                         "default event start",
                                         "default event length",
                                         "modification stamp"};
    // This catches a field added without a name, but not two rows exchanged. ColumnOf has a table
    // in the same order that must change along with this one.
    static_assert(std::size(kNames) == static_cast<std::size_t>(GeneratedOutline::Field::kCount));
    return kNames[static_cast<std::size_t>(field)];
}

// Indexed like FieldName's table. "notes" stands there three times, for a task, an event and a
// place, and Describe tells them apart by the record's letter.
const char* GivenName(GeneratedOutline::Given given) {
    static const char* const kNames[] = {
        "schedule",  "notes",     "importance",     "effort",      "done",
        "staged",    "last done", "any open place", "repeat rule", "repeat's last day",
        "exception", "length",    "the whole day",  "notes",       "notes",
        "hours",     "location",  "included place", "no name"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(GeneratedOutline::Given::kCount));
    return kNames[static_cast<std::size_t>(given)];
}

// An ID that no generated task has, and one that no generated place has.
constexpr WishID kMissingID = 0x7FFF0001;
constexpr PlaceID kMissingPlaceID = 0x7FFF0002;
// Place i and event i are written under these plus i plus one, unless their
// identity is odd.
constexpr std::uint64_t kPlainPlaceIDs = 7000;
// The first place is thus 7001 and the first event 9001. Every later step computes the same sums
// to find a record again.
constexpr std::uint64_t kPlainEventIDs = 9000;

// A link is a task's position counted from 1, and 0 is no link at all, which is shown as 0. "none"
// stands for a link that names a task the outline does not have.
std::string LinkText(int link) {
    return link == GeneratedOutline::kMissing ? "none" : std::to_string(link);
}

// Begins with a comma, as it is appended to a record's line, and is empty for a plain identity.
// The twin's index counts from 0 and the text from 1: twin 2 of kind T reads ", the ID of T3".
std::string IdentityText(const GeneratedOutline::OddIdentity& odd, const char* kind) {
    using Identity = GeneratedOutline::Identity;
    switch (odd.mIdentity) {
    case Identity::kPlain:
        return {};
    case Identity::kZero:
        return ", ID 0";
    case Identity::kOne:
        return ", ID 1";
    case Identity::kAllBits:
        return ", ID -1";
    case Identity::kLargest:
        return ", the largest ID";
    case Identity::kTwin:
        return std::string(", the ID of ") + kind + std::to_string(odd.mTwin + 1);
    }
    return {};
}

} // namespace

// Besides Describe, FoundOutlines uses these words as the names of some of its outlines, so
// changing them renames those.
const char* DescribeForeign(GeneratedOutline::Foreign foreign) {
    using Foreign = GeneratedOutline::Foreign;
    switch (foreign) {
    case Foreign::kCostlyIndex:
        return "an index on the tasks over a costly expression";
    case Foreign::kCostlyCondition:
        return "an index on the tasks with a costly condition";
    case Foreign::kCostlyCheck:
        return "a costly check of the tasks' table";
    case Foreign::kCostlyColumn:
        return "a costly computed column of the tasks";
    case Foreign::kCostlyTrigger:
        return "a costly trigger on the tasks";
    case Foreign::kCostlyView:
        return "a costly view of the tasks";
    case Foreign::kCostlyPlaceIndex:
        return "an index on the places over a costly expression";
    case Foreign::kCostlyEventIndex:
        return "an index on the events over a costly expression";
    case Foreign::kCostlyOwnTable:
        return "an index over a costly expression on a table of another program";
    case Foreign::kOddIndex:
        return "an index on the tasks with an odd name and odd columns";
    case Foreign::kFailingIndex:
        return "an index on the tasks whose expression fails on every task";
    case Foreign::kTooDeep:
        return "an index whose expression is nested too deep to read";
    case Foreign::kCount:
        break;
    }
    return "?";
}

double GeneratedOutline::ExtremeNumber(Extreme extreme) {
    switch (extreme) {
    case Extreme::kZero:
        return 0.0;
    case Extreme::kLargest32:
        return 2147483647.0;
    case Extreme::kSmallest32:
        return -2147483648.0;
    case Extreme::kPast32:
        return 2147483648.0;
    case Extreme::kBelow32:
        return -2147483649.0;
    case Extreme::kLargest64:
        // No double holds 9223372036854775807: the literal rounds to 9223372036854775808, the same
        // number that kPast64 gives. Code that must tell the two apart looks at the enumerator, as
        // Literal does.
        return 9223372036854775807.0;
    case Extreme::kSmallest64:
        return -9223372036854775808.0;
    case Extreme::kInfinity:
        return std::numeric_limits<double>::infinity();
    case Extreme::kMinusInfinity:
        return -std::numeric_limits<double>::infinity();
    case Extreme::kNotANumber:
        return std::numeric_limits<double>::quiet_NaN();
    case Extreme::kHuge:
        return 1e308;
    case Extreme::kMinusZero:
        // Equal to 0.0 in every comparison; the sign bit alone tells them apart.
        return -0.0;
    case Extreme::kSmallestSubnormal:
        return std::numeric_limits<double>::denorm_min();
    case Extreme::kLargestSubnormal:
        // The double next below the smallest normal one, which is by definition the largest
        // subnormal.
        return std::nextafter(std::numeric_limits<double>::min(), 0.0);
    case Extreme::kMinusHuge:
        return -1e308;
    case Extreme::kPast64:
        return 9223372036854775808.0;
    case Extreme::kCount:
        break;
    }
    return 0.0;
}

// Whatever is not listed counts as a task's field. A new field of another kind has to be added
// here, or its record is drawn among the tasks and looked up as one.
GeneratedOutline::Kind GeneratedOutline::KindOf(Field field) {
    switch (field) {
    case Field::kRadius:
    case Field::kLatitude:
    case Field::kLongitude:
    case Field::kPlaceModificationStamp:
    case Field::kPlaceCreationStamp:
    case Field::kPlaceDeletionStamp:
        return Kind::kPlace;
    case Field::kEventStart:
    case Field::kEventDuration:
    case Field::kSpecificTime:
    case Field::kRepeatType:
    case Field::kRepeatLastTime:
    case Field::kRepeatFrequency:
    case Field::kRepeatDaysOfWeek:
    case Field::kRepeatStartOfWeek:
    case Field::kRepeatOccurrence:
    case Field::kPreviousRepeatType:
    case Field::kEventModificationStamp:
    case Field::kEventCreationStamp:
    case Field::kEventDeletionStamp:
    case Field::kEventException:
        return Kind::kEvent;
    case Field::kCompletionTime:
    case Field::kCompletionStamp:
        return Kind::kCompletion;
    case Field::kRebalanceWeight:
    case Field::kCreditHalfLife:
    case Field::kPurgeHorizon:
    case Field::kDefaultStartTime:
    case Field::kDefaultDuration:
    case Field::kDocumentStamp:
        return Kind::kDocument;
    default:
        return Kind::kTask;
    }
}

// Rests on the order of Given: the tasks' values come first, the events' begin at kRepeat and the
// places' at kPlaceNotes. An enumerator put in the wrong stretch would be given to a record of
// another kind.
GeneratedOutline::Kind GeneratedOutline::KindOf(Given given) {
    if (given < Given::kRepeat) {
        return Kind::kTask;
    }
    return given < Given::kPlaceNotes ? Kind::kEvent : Kind::kPlace;
}

// Gives the name as it is read back, in UTF-16 units. Copying the plain name character by
// character is right for ASCII only, which the callers' "T" or "P" and a number are. All the odd
// names but the empty one keep the plain name as their beginning.
MacFramework::String GeneratedOutline::OddNamed(const std::string& plain, OddName odd) {
    std::u16string units(plain.begin(), plain.end());
    switch (odd) {
    case OddName::kPlain:
    case OddName::kCount:
        break;
    case OddName::kNul:
        units += std::u16string(u"\0nul\0", 5);
        // The length is given because the literal would otherwise end at its first NUL and add
        // nothing.
        break;
    case OddName::kControls:
        // The first four are below the blank and are dropped where a desktop document is read; the
        // delete character and the tab stay.
        units += u"\x01\x08\x1B\x1F\x7F\t";
        break;
    case OddName::kNotUTF8:
        // NotUTF8Bytes as opening reads them: each byte that starts no
        // well-formed sequence as U+FFFD.
        units += u"\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD\u00E9";
        break;
    case OddName::kLong:
        // Three units in each of 5,000 rounds make 15,000. The last of the three takes two bytes
        // in UTF-8, so the name grows by 20,000 bytes there.
        for (int i = 0; i < 5000; ++i) {
            units += u"ab\u00E9";
        }
        break;
    case OddName::kMegabyte:
        // 1,048,576 units, one byte each in UTF-8.
        units += std::u16string(1 << 20, u'm');
        break;
    case OddName::kEmpty:
        units.clear();
        break;
    }
    return MacFramework::String(std::basic_string<UniChar>(units.begin(), units.end()));
}

// The bytes behind the kNotUTF8 name of OddNamed; the two must change together. FF gives one
// U+FFFD, C3 before the bracket another, ED A0 80 one for each of its three bytes, and C3 A9 is a
// whole character.
std::string GeneratedOutline::NotUTF8Bytes(const std::string& plain) {
    // A byte no sequence starts with, a lead byte without its follower, a
    // surrogate encoded in UTF-8, then a well-formed character.
    return plain + "\xFF\xC3(\xED\xA0\x80\xC3\xA9";
}

// Indexes count from 0 and names from 1, so task 0 is T1.
MacFramework::String GeneratedOutline::TaskName(std::size_t task) const {
    return OddNamed("T" + std::to_string(task + 1), mTasks[task].mName);
}

// The list of place names may be shorter than the number of places, or empty; a place beyond its
// end has its plain name.
MacFramework::String GeneratedOutline::PlaceName(std::size_t place) const {
    return OddNamed("P" + std::to_string(place + 1),
                    place < mPlaceNames.size() ? mPlaceNames[place] : OddName::kPlain);
}

// An event's start takes one of three values, picked by the enumerator's number modulo 3, so the
// order of Extreme matters here. Both writers, Describe and StartOf call this, which keeps the
// file and what is expected of it the same.
std::int32_t GeneratedOutline::ExtremeStart(Extreme extreme) {
    switch (static_cast<int>(extreme) % 3) {
    case 0:
        return 0;
    case 1:
        return std::numeric_limits<std::int32_t>::max();
    default:
        return std::numeric_limits<std::int32_t>::min();
    }
}

// Goes through the whole list and lets the last match win, as the writers store the values in the
// same order, one over the other.
std::int32_t GeneratedOutline::StartOf(std::size_t event) const {
    std::int32_t start = mEvents[event].Start();
    for (const ExtremeValue& extreme : mExtremes) {
        if (extreme.mField == Field::kEventStart &&
            static_cast<std::size_t>(extreme.mRecord) == event) {
            start = ExtremeStart(extreme.mValue);
        }
    }
    return start;
}

// Works out what the field will read as, without a file: true as written first, false where the
// whole day was given, then changed by each extreme number in turn. The two documents convert
// numbers differently, hence the parameter.
bool GeneratedOutline::HasSpecificTime(std::size_t event, bool desktop) const {
    bool specific = std::none_of(mGiven.begin(), mGiven.end(), [&](const GivenValue& given) {
        return given.mGiven == Given::kAllDay && static_cast<std::size_t>(given.mRecord) == event;
    });
    for (const ExtremeValue& extreme : mExtremes) {
        if (extreme.mField != Field::kSpecificTime ||
            static_cast<std::size_t>(extreme.mRecord) != event) {
            continue;
        }
        const double value = ExtremeNumber(extreme.mValue);
        // The same conversion as Saturated32: 1e308 is cut to 2147483647 and counts as true, while
        // the smallest subnormal loses its fraction and counts as false, as does a value that is
        // not a number.
        if (desktop) {
            specific =
                !std::isnan(value) &&
                static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0)) != 0;
            continue;
        }
        if (std::isnan(value)) {
            continue; // not written: the field keeps its plain value
        }
        // An integral value the 64-bit integers hold is stored as one; any
        // other is read as the nearest of them, and the field as its low
        // 32 bits.
        std::int64_t whole = 0;
        // The ends of the range are settled before the cast, since casting a double outside the
        // 64-bit range is undefined. The largest value as a double is already one past that range.
        if (extreme.mValue == Extreme::kSmallest64 || value <= -9223372036854775808.0) {
            whole = std::numeric_limits<std::int64_t>::min();
        } else if (extreme.mValue == Extreme::kLargest64 || value >= 9223372036854775807.0) {
            whole = std::numeric_limits<std::int64_t>::max();
        } else {
            whole = static_cast<std::int64_t>(value);
        }
        // The largest 64-bit integer has all its low 32 bits set and gives true. The smallest has
        // none of them set and gives false, although it is not zero.
        specific = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)) != 0;
    }
    return specific;
}

// Asks StartOf, so a start replaced by an extreme counts, not the plain one of the event's day.
bool GeneratedOutline::StartsAtNoInstant(std::size_t event) const {
    const std::int32_t start = StartOf(event);
    return start == 0 || start == std::numeric_limits<std::int32_t>::max();
}

// Looks at what was drawn, not at what is written: a task with plain ID 1 that drew identity 1
// counts as odd here, though its written identity does not differ.
bool GeneratedOutline::HasOddIdentities() const {
    const auto odd = [](const OddIdentity& identity) {
        return identity.mIdentity != Identity::kPlain;
    };
    return std::any_of(mTasks.begin(), mTasks.end(),
                       [&](const Task& task) { return odd(task.mIdentity); }) ||
           std::any_of(mPlaceIdentities.begin(), mPlaceIdentities.end(), odd) ||
           std::any_of(mEvents.begin(), mEvents.end(),
                       [&](const Event& event) { return odd(event.mIdentity); });
}

// Tells the outline in words for the message of a failed test. Tasks, places and events are
// numbered from 1, as in their names, and places and names are listed only where they are odd.
std::string GeneratedOutline::Describe() const {
    std::string text = std::to_string(mTasks.size()) + " tasks, first " + LinkText(mFirst) +
                       ", last " + LinkText(mLast) + "\n";
    for (std::size_t i = 0; i < mTasks.size(); ++i) {
        const Task& t = mTasks[i];
        text += "  T" + std::to_string(i + 1) + " (ID " + std::to_string(t.mID) + "): next " +
                LinkText(t.mNext) + ", prev " + LinkText(t.mPrev) + ", parent " +
                LinkText(t.mParent) + ", next section " + LinkText(t.mNextSection) + ", level " +
                std::to_string(t.mLevel) + ", place " +
                (t.mPlaceMissing ? std::string("none") : std::to_string(t.mPlace)) +
                IdentityText(t.mIdentity, "T") + "\n";
    }
    for (std::size_t i = 0; i < mPlaceIdentities.size(); ++i) {
        if (mPlaceIdentities[i].mIdentity != Identity::kPlain) {
            text += "  P" + std::to_string(i + 1) + IdentityText(mPlaceIdentities[i], "P") + "\n";
        }
    }
    for (std::size_t i = 0; i < mEvents.size(); ++i) {
        text += "  E" + std::to_string(i + 1) + ": event of T" +
                std::to_string(mEvents[i].mTask + 1) + " on day " +
                std::to_string(mEvents[i].mDay) + IdentityText(mEvents[i].mIdentity, "E") + "\n";
    }
    for (const Foreign foreign : mForeign) {
        text += std::string("  ") + DescribeForeign(foreign) + "\n";
    }
    for (std::size_t i = 0; i < mTasks.size(); ++i) {
        if (mTasks[i].mName != OddName::kPlain) {
            text +=
                "  T" + std::to_string(i + 1) + " named " + DescribeName(mTasks[i].mName) + "\n";
        }
    }
    for (std::size_t i = 0; i < mPlaceNames.size(); ++i) {
        if (mPlaceNames[i] != OddName::kPlain) {
            text += "  P" + std::to_string(i + 1) + " named " + DescribeName(mPlaceNames[i]) + "\n";
        }
    }
    for (const int task : mCompletions) {
        text += "  a completion of T" + std::to_string(task + 1) + "\n";
    }
    for (const GivenValue& given : mGiven) {
        // Indexed by the kind's value, so the letters stand in the order of Kind. Three are
        // enough, as a given value belongs to a task, an event or a place.
        const char* const kRecords[] = {"T", "P", "E"};
        text += std::string("  ") + GivenName(given.mGiven) + " of " +
                kRecords[static_cast<std::size_t>(KindOf(given.mGiven))] +
                std::to_string(given.mRecord + 1) + ", " + std::to_string(given.mValue) + "\n";
    }
    for (const ExtremeValue& extreme : mExtremes) {
        const char* const kRecords[] = {"T", "P", "E", "C", ""};
        text += std::string("  ") + FieldName(extreme.mField) + " of " +
                kRecords[static_cast<std::size_t>(KindOf(extreme.mField))] +
                (KindOf(extreme.mField) == Kind::kDocument ? std::string("the document")
                                                           : std::to_string(extreme.mRecord + 1)) +
                " = ";
        // The start shown is the one that is written, which may differ from the number the
        // enumerator stands for.
        if (extreme.mField == Field::kEventStart) {
            text += std::to_string(ExtremeStart(extreme.mValue)) + "\n";
        } else {
            char number[40];
            // Seventeen significant digits tell any two doubles apart, so the neighbours among the
            // extremes can be told from the text.
            std::snprintf(number, sizeof number, "%.17g", ExtremeNumber(extreme.mValue));
            text += std::string(number) + "\n";
        }
    }
    return text;
}

// Builds the links a whole outline has from the levels alone. Links are positions from 1, not IDs,
// and 0 is none. For levels 1, 2, 2, 1, 2 the third task gets parent 1 and next section 4, and the
// second gets next section 3.
GeneratedOutline SoundOutline(const std::vector<short>& levels) {
    GeneratedOutline outline;
    const int count = static_cast<int>(levels.size());
    auto& tasks = outline.mTasks;
    tasks.resize(levels.size());
    for (int i = 0; i < count; ++i) {
        GeneratedOutline::Task& task = tasks[i];
        task.mID = i + 1;
        task.mLevel = levels[static_cast<std::size_t>(i)];
        // The index counts from 0 and the link from 1, so the task after index i is i + 2, and the
        // one before it is plain i, which is 0 for the first task.
        task.mNext = i + 1 < count ? i + 2 : 0;
        task.mPrev = i;
        // The parent is the nearest task before that is exactly one level higher. At level 1 the
        // loop does not start and the task keeps no parent.
        for (int j = i - 1; j >= 0 && task.mLevel > 1; --j) {
            if (tasks[j].mLevel == task.mLevel - 1) {
                task.mParent = j + 1;
                break;
            }
        }
        // The next section is the first later task that is not below this one, so everything
        // between the two is under this task. If none comes, the link stays as it was made.
        for (int j = i + 1; j < count; ++j) {
            if (levels[static_cast<std::size_t>(j)] <= task.mLevel) {
                task.mNextSection = j + 1;
                break;
            }
        }
    }
    outline.mFirst = count > 0 ? 1 : 0;
    outline.mLast = count;
    return outline;
}

namespace {

GeneratedOutline::OddIdentity DrawIdentity(OutlineChoices& choices, int at, int count) {
    GeneratedOutline::OddIdentity odd;
    // Drawing from 1 to 5 leaves out the enumerator with value 0.
    odd.mIdentity = static_cast<GeneratedOutline::Identity>(1 + choices.Below(5));
    // Drawn for every identity, twin or not, so that each call uses the same number of choices.
    odd.mTwin = static_cast<int>(choices.Below(static_cast<std::uint32_t>(count)));
    // A record cannot be its own twin, so the next one is taken, going round at the end: the last
    // of three gets the first. With a single record the next one is itself again, and identity 0
    // takes the twin's place.
    if (odd.mIdentity == GeneratedOutline::Identity::kTwin && odd.mTwin == at) {
        odd.mTwin = (at + 1) % count;
        if (odd.mTwin == at) {
            odd.mIdentity = GeneratedOutline::Identity::kZero;
        }
    }
    return odd;
}

// Drawn after everything else, each only when its choice is not 0, so that
// choices that run out (a short fuzz input) add nothing: odd identities,
// places that are not there, levels far out of range and definitions of
// another program.
void AddOddities(OutlineChoices& choices, GeneratedOutline& outline) {
    auto& tasks = outline.mTasks;
    const int count = static_cast<int>(tasks.size());
    // At most three oddities. Two can hit the same record, and the later one then replaces the
    // earlier where both set the same thing.
    for (std::uint32_t oddities = choices.Below(4); oddities > 0; --oddities) {
        switch (choices.Below(6)) {
        case 0: {
            const int at = static_cast<int>(choices.Below(static_cast<std::uint32_t>(count)));
            tasks[static_cast<std::size_t>(at)].mIdentity = DrawIdentity(choices, at, count);
            break;
        }
        case 1: {
            if (outline.mPlaces == 0) {
                outline.mPlaces = 1;
            }
            // Gives every place an entry, so that the drawn index is within the list.
            outline.mPlaceIdentities.resize(outline.mPlaces);
            const int places = static_cast<int>(outline.mPlaces);
            const int at = static_cast<int>(choices.Below(static_cast<std::uint32_t>(places)));
            outline.mPlaceIdentities[static_cast<std::size_t>(at)] =
                DrawIdentity(choices, at, places);
            // The place is used: a task is there.
            tasks[choices.Below(static_cast<std::uint32_t>(count))].mPlace = at + 1;
            break;
        }
        case 2: {
            // An odd identity needs an event to carry it, so one is made where the outline has
            // none, of a drawn task and on one of 30 days.
            if (outline.mEvents.empty()) {
                outline.mEvents.push_back(
                    {static_cast<int>(choices.Below(static_cast<std::uint32_t>(count))),
                     static_cast<int>(choices.Below(30)),
                     {}});
            }
            const int events = static_cast<int>(outline.mEvents.size());
            const int at = static_cast<int>(choices.Below(static_cast<std::uint32_t>(events)));
            outline.mEvents[static_cast<std::size_t>(at)].mIdentity =
                DrawIdentity(choices, at, events);
            break;
        }
        case 3:
            tasks[choices.Below(static_cast<std::uint32_t>(count))].mPlaceMissing = true;
            break;
        case 4: {
            // Both ends of the 16-bit type, values just out of range at the top, and 9, one below
            // the deepest level the outline shows.
            constexpr short kLevels[] = {-1, -32768, 32767, 0, 100, 9};
            tasks[choices.Below(static_cast<std::uint32_t>(count))].mLevel =
                kLevels[choices.Below(static_cast<std::uint32_t>(std::size(kLevels)))];
            break;
        }
        default: {
            const auto foreign = static_cast<GeneratedOutline::Foreign>(
                choices.Below(static_cast<std::uint32_t>(GeneratedOutline::Foreign::kCount)));
            // Each definition is taken once, since most are created under a fixed name and
            // creating that name again would fail.
            if (std::find(outline.mForeign.begin(), outline.mForeign.end(), foreign) ==
                outline.mForeign.end()) {
                outline.mForeign.push_back(foreign);
            }
            break;
        }
        }
    }
    // The list must not be longer than the number of places, because MakeIdentities copies it over
    // a list of exactly that length.
    if (!outline.mPlaceIdentities.empty()) {
        outline.mPlaceIdentities.resize(outline.mPlaces);
    }
}

// Drawn last, each only when its choice is not 0, so that the outlines the
// choices made before stay as they were: numeric fields at their extremes.
void AddExtremes(OutlineChoices& choices, GeneratedOutline& outline) {
    using Field = GeneratedOutline::Field;
    const auto count = static_cast<std::uint32_t>(outline.mTasks.size());
    for (std::uint32_t extremes = choices.Below(4); extremes > 0; --extremes) {
        GeneratedOutline::ExtremeValue extreme;
        // The two draws here are bounded by constants of their own and not by the counts of the
        // enumerations, so fields and extremes added at the end leave these draws as they were.
        extreme.mField = static_cast<Field>(choices.Below(GeneratedOutline::kFirstFields));
        extreme.mValue =
            static_cast<GeneratedOutline::Extreme>(choices.Below(GeneratedOutline::kFirstExtremes));
        std::uint32_t records = count;
        // The radius, the start and the duration are the fields here that belong to no task. Any
        // other kind of field within this range would need a branch too, as its record would be
        // drawn among the tasks.
        if (extreme.mField == Field::kRadius) {
            if (outline.mPlaces == 0) {
                outline.mPlaces = 1;
                if (!outline.mPlaceIdentities.empty()) {
                    outline.mPlaceIdentities.resize(1);
                }
            }
            records = static_cast<std::uint32_t>(outline.mPlaces);
        } else if (extreme.mField == Field::kEventStart ||
                   extreme.mField == Field::kEventDuration) {
            if (outline.mEvents.empty()) {
                outline.mEvents.push_back({static_cast<int>(choices.Below(count)), 0, {}});
            }
            records = static_cast<std::uint32_t>(outline.mEvents.size());
        }
        extreme.mRecord = static_cast<int>(choices.Below(records));
        outline.mExtremes.push_back(extreme);
    }
}

// How many records of the kind the outline has, one made where it has none
// (an event of a task drawn, a completion of a task drawn); 1 for the
// document.
std::uint32_t RecordsOf(GeneratedOutline::Kind kind, OutlineChoices& choices,
                        GeneratedOutline& outline) {
    using Kind = GeneratedOutline::Kind;
    const auto count = static_cast<std::uint32_t>(outline.mTasks.size());
    switch (kind) {
    case Kind::kTask:
        break;
    case Kind::kPlace:
        if (outline.mPlaces == 0) {
            // A list still empty may stay so, since it means that every place is plain. One in use
            // gets an entry for the new place.
            outline.mPlaces = 1;
            if (!outline.mPlaceIdentities.empty()) {
                outline.mPlaceIdentities.resize(1);
            }
            if (!outline.mPlaceNames.empty()) {
                outline.mPlaceNames.resize(1);
            }
        }
        return static_cast<std::uint32_t>(outline.mPlaces);
    case Kind::kEvent:
        // Choices are used up here only when an event has to be made, so how many a call takes
        // depends on the outline it is given.
        if (outline.mEvents.empty()) {
            outline.mEvents.push_back({static_cast<int>(choices.Below(count)), 0, {}});
        }
        return static_cast<std::uint32_t>(outline.mEvents.size());
    case Kind::kCompletion:
        if (outline.mCompletions.empty()) {
            outline.mCompletions.push_back(static_cast<int>(choices.Below(count)));
        }
        return static_cast<std::uint32_t>(outline.mCompletions.size());
    case Kind::kDocument:
        // Settings have no record number, so the draw over one record gives 0.
        return 1;
    }
    return count;
}

// Drawn after all the rest, each only when its choice is not 0, so that the
// outlines the draws before made stay as they were: odd names of tasks and
// places (now and then a megabyte long), completions, and numbers of any
// field at any extreme, a record made for a field of a kind the outline
// has none of.
void AddMore(OutlineChoices& choices, GeneratedOutline& outline) {
    using OddName = GeneratedOutline::OddName;
    const auto count = static_cast<std::uint32_t>(outline.mTasks.size());
    for (std::uint32_t names = choices.Below(3); names > 0; --names) {
        // The draw comes before the test for places, so it takes a choice whether or not the
        // outline has any.
        const bool place = choices.Below(4) == 0 && outline.mPlaces > 0;
        auto odd = static_cast<OddName>(1 + choices.Below(4));
        // One name in 64 on average, as each of these makes the file a megabyte larger.
        if (choices.Below(64) == 0) {
            odd = OddName::kMegabyte;
        }
        if (place) {
            outline.mPlaceNames.resize(outline.mPlaces);
            outline.mPlaceNames[choices.Below(static_cast<std::uint32_t>(outline.mPlaces))] = odd;
        } else {
            outline.mTasks[choices.Below(count)].mName = odd;
        }
    }
    for (std::uint32_t completions = choices.Below(3); completions > 0; --completions) {
        // The same task may be drawn twice and then has two completions.
        outline.mCompletions.push_back(static_cast<int>(choices.Below(count)));
    }
    for (std::uint32_t extremes = choices.Below(5); extremes > 0; --extremes) {
        GeneratedOutline::ExtremeValue extreme;
        extreme.mField = static_cast<GeneratedOutline::Field>(
            choices.Below(static_cast<std::uint32_t>(GeneratedOutline::Field::kCount)));
        extreme.mValue = static_cast<GeneratedOutline::Extreme>(
            choices.Below(static_cast<std::uint32_t>(GeneratedOutline::Extreme::kCount)));
        // RecordsOf runs before the draw it sets the bound for. A record it makes is therefore in
        // the outline, and within reach, when the index is drawn.
        extreme.mRecord = static_cast<int>(
            choices.Below(RecordsOf(GeneratedOutline::KindOf(extreme.mField), choices, outline)));
        outline.mExtremes.push_back(extreme);
    }
}

// Drawn after all the rest, each only when its choice is not 0, so that the
// outlines the draws before made stay as they were: values a person gives
// (schedules, notes, repeat rules, hours), a record made for a value of a
// kind the outline has none of.
void AddGiven(OutlineChoices& choices, GeneratedOutline& outline) {
    using Given = GeneratedOutline::Given;
    for (std::uint32_t values = choices.Below(8); values > 0; --values) {
        GeneratedOutline::GivenValue given;
        given.mGiven = static_cast<Given>(choices.Below(static_cast<std::uint32_t>(Given::kCount)));
        // Sixteen values for every kind of given value; WriteGiven reduces the number to what each
        // of them needs.
        given.mValue = static_cast<int>(choices.Below(16));
        given.mRecord = static_cast<int>(
            choices.Below(RecordsOf(GeneratedOutline::KindOf(given.mGiven), choices, outline)));
        // A missing name is kept with the other odd place names and not in the given list, so that
        // PlaceName and WriteNames treat it like them. It replaces an odd name the place drew
        // before.
        if (given.mGiven == Given::kEmptyName) {
            outline.mPlaceNames.resize(outline.mPlaces);
            outline.mPlaceNames[static_cast<std::size_t>(given.mRecord)] =
                GeneratedOutline::OddName::kEmpty;
            continue;
        }
        outline.mGiven.push_back(given);
    }
}

} // namespace

// Draws a sound outline, then damages it and adds the oddities. Choices that are all 0 give the
// smallest result: two tasks, the second below the first, with the IDs 2 and 1, and no places,
// events or damage.
GeneratedOutline GenerateOutline(OutlineChoices& choices) {
    // Between 2 and 10 tasks. At least two are needed for a link to lead from one task to another.
    const int count = 2 + static_cast<int>(choices.Below(9));
    // A sound outline first: now and then one chain of parents as deep as
    // the tasks go, else each task at most one level below the one before.
    const bool chain = choices.Below(6) == 0;
    std::vector<short> levels;
    for (int i = 0; i < count; ++i) {
        // Starting from 0, the first task can only be at level 1. After a task at level 3 the next
        // is at 1 to 4, so no level is skipped on the way down.
        const short before = i == 0 ? short{0} : levels.back();
        levels.push_back(chain ? static_cast<short>(i + 1)
                               : static_cast<short>(1 + choices.Below(before + 1)));
    }
    GeneratedOutline outline = SoundOutline(levels);
    auto& tasks = outline.mTasks;
    // The IDs in an order of their own.
    for (int i = count - 1; i > 0; --i) {
        // A shuffle from the end, each ID exchanged with one at or before it. The links stay right
        // because they are positions, which become IDs only when the outline is written.
        std::swap(tasks[i].mID, tasks[choices.Below(static_cast<std::uint32_t>(i) + 1)].mID);
    }
    outline.mPlaces = choices.Below(3);
    for (GeneratedOutline::Task& task : tasks) {
        // 0 leaves the task without a place; otherwise it is the place's number from 1, so that
        // two places give the draws 0, 1 and 2.
        task.mPlace =
            static_cast<int>(choices.Below(static_cast<std::uint32_t>(outline.mPlaces) + 1));
    }
    for (std::uint32_t events = choices.Below(4); events > 0; --events) {
        // The values in the braces are evaluated from left to right, so the task is drawn before
        // the day. As arguments of a function they could be drawn in either order.
        outline.mEvents.push_back(
            {static_cast<int>(choices.Below(static_cast<std::uint32_t>(count))),
             static_cast<int>(choices.Below(30)),
             {}});
    }
    // Then the damage: each link broken, turned on its own task, on another
    // task or on no task at all.
    for (std::uint32_t damage = choices.Below(5); damage > 0; --damage) {
        const int at = static_cast<int>(choices.Below(static_cast<std::uint32_t>(count)));
        GeneratedOutline::Task& task = tasks[at];
        // Numbers 0 to 3 are the task's own links, 4 its level, and 5 and 6 the outline's first
        // and last task, for which the drawn task matters only as a target.
        const std::uint32_t kind = choices.Below(7);
        if (kind == 4) {
            // Levels 0 to 11, so both a level above the first and levels deeper than the outline
            // shows come up.
            task.mLevel = static_cast<short>(choices.Below(12));
            continue;
        }
        int target = 0;
        // No link, the drawn task itself, a task drawn anew (which may be the same one), or an
        // identity no task has.
        switch (choices.Below(4)) {
        case 0:
            break;
        case 1:
            target = at + 1;
            break;
        case 2:
            target = 1 + static_cast<int>(choices.Below(static_cast<std::uint32_t>(count)));
            break;
        default:
            target = GeneratedOutline::kMissing;
            break;
        }
        // Indexed by the kind of damage. The empty entry stands for the level, which has left the
        // loop's round already, so it is not followed.
        int* links[] = {&task.mNext, &task.mPrev,     &task.mParent, &task.mNextSection,
                        nullptr,     &outline.mFirst, &outline.mLast};
        *links[kind] = target;
    }
    // Each step draws after the ones before it. Putting a new step between them would change what
    // the later ones make of the same seed or bytes.
    AddOddities(choices, outline);
    AddExtremes(choices, outline);
    AddMore(choices, outline);
    AddGiven(choices, outline);
    return outline;
}

// A fixed list of outlines, each with a name, that need no choices. It is built on the first call
// and kept for the rest of the run, so callers may hold the reference.
const std::vector<NamedOutline>& FoundOutlines() {
    static const std::vector<NamedOutline> outlines = [] {
        std::vector<NamedOutline> found;
        {
            // Task 3 ends the chain, and task 5, which it leaves out, is
            // its own previous task: the walk back from task 4 to the start
            // of its run went round task 5 for ever.
            GeneratedOutline outline = SoundOutline({1, 1, 1, 1, 1});
            // The vector is indexed from 0 and links count from 1: mTasks[2] is task 3, and the 5
            // stored in mTasks[4] points that task at itself.
            outline.mTasks[2].mNext = 0;
            outline.mTasks[4].mPrev = 5;
            found.push_back(
                {"the chain stops early and a task left out is its own previous", outline});
        }
        {
            // Task 4, left out of the chain, leads back to task 5, whose
            // next link leads to task 1 and not to it: the declined check
            // copied the chain without task 4.
            GeneratedOutline outline = SoundOutline({1, 1, 1, 1, 1});
            outline.mTasks[2].mNext = 0;
            // Task 3 ends the chain and task 5 leads to task 1, so no next link leads to task 4
            // any more, while its own previous link still names task 5.
            outline.mTasks[3].mPrev = 5;
            outline.mTasks[3].mNext = 0;
            outline.mTasks[4].mNext = 1;
            found.push_back(
                {"a task left out leads back to a run that does not lead to it", outline});
        }
        {
            std::vector<short> levels;
            for (short level = 1; level <= 12; ++level) {
                levels.push_back(level);
            }
            // Sixteen tasks in all. The six at levels 9 to 12 lie below the deepest shown level,
            // 8, and the last two come back up to levels that are shown.
            levels.insert(levels.end(), {10, 9, 8, 1});
            found.push_back(
                {"tasks nested below the outline's deepest level", SoundOutline(levels)});
        }
        // A sound chain to the eighth level: merged under the first task,
        // which the person keeps at the eighth level, the chain went below
        // it, hidden.
        found.push_back({"a chain under a task the person keeps deepest",
                         SoundOutline({1, 2, 3, 4, 5, 6, 7, 8})});
        using Identity = GeneratedOutline::Identity;
        using Foreign = GeneratedOutline::Foreign;
        // Five tasks in two sections, two places, an event: the project's
        // plain document, under odd identities or with definitions of
        // another program.
        const auto plain = [] {
            GeneratedOutline outline = SoundOutline({1, 2, 2, 1, 2});
            outline.mPlaces = 2;
            // The entries are there from the start so that the outlines below can set a place's
            // identity by its index.
            outline.mPlaceIdentities.resize(2);
            // A task's place counts from 1, while the first number of the event below is a task's
            // index from 0: the event belongs to task 3, on day 3.
            outline.mTasks[1].mPlace = 1;
            outline.mTasks[3].mPlace = 2;
            outline.mEvents.push_back({2, 3, {}});
            return outline;
        };
        {
            // The merge of a place under identity 1, which names no place,
            // read through memory no place was at.
            GeneratedOutline outline = plain();
            outline.mPlaceIdentities[0].mIdentity = Identity::kOne;
            found.push_back({"a place under identity 1", outline});
        }
        {
            // A place under identity 0 ended the places' walk: every place
            // after it was lost too.
            GeneratedOutline outline = plain();
            outline.mPlaceIdentities[0].mIdentity = Identity::kZero;
            found.push_back({"a place under identity 0", outline});
        }
        {
            // The first task under identity 0: the outline's walk found no
            // task at all, and its event went with it.
            GeneratedOutline outline = plain();
            outline.mTasks[0].mIdentity.mIdentity = Identity::kZero;
            outline.mEvents.push_back({0, 5, {}});
            found.push_back({"the first task under identity 0", outline});
        }
        {
            // Two tasks under identity 0, the first with an event: the event
            // went with neither, without a word, at every door.
            GeneratedOutline outline = plain();
            outline.mTasks[0].mIdentity.mIdentity = Identity::kZero;
            outline.mTasks[1].mIdentity.mIdentity = Identity::kZero;
            outline.mEvents.push_back({0, 5, {}});
            found.push_back({"two tasks under identity 0, the first with an event", outline});
        }
        {
            GeneratedOutline outline = plain();
            outline.mEvents[0].mIdentity.mIdentity = Identity::kZero;
            found.push_back({"an event under identity 0", outline});
        }
        {
            // A task, a place and an event each under the identity of another
            // of its kind: the second was dropped with only the generic words.
            GeneratedOutline outline = plain();
            // A twin is named by its index from 0. Task 5 is written under task 3's ID, the second
            // place under 7001 and the second event under 9001. That event is task 5's, so it too
            // names the ID that tasks 3 and 5 share.
            outline.mTasks[4].mIdentity = {Identity::kTwin, 2};
            outline.mPlaceIdentities[1] = {Identity::kTwin, 0};
            outline.mEvents.push_back({4, 8, {Identity::kTwin, 0}});
            found.push_back({"a task, a place and an event stored twice", outline});
        }
        {
            // Every door built this index again by its own definition, for
            // hours and gigabytes.
            GeneratedOutline outline = plain();
            // None of these is among the kinds that RefusedForForeign names, so one file can hold
            // them together.
            outline.mForeign = {Foreign::kCostlyIndex,      Foreign::kCostlyCondition,
                                Foreign::kCostlyCheck,      Foreign::kCostlyPlaceIndex,
                                Foreign::kCostlyEventIndex, Foreign::kCostlyOwnTable,
                                Foreign::kOddIndex};
            found.push_back({"costly definitions of another program", outline});
        }
        using Field = GeneratedOutline::Field;
        using Extreme = GeneratedOutline::Extreme;
        {
            // The priorities became not a number, which no column holds:
            // every merge of the phone's copy failed.
            GeneratedOutline outline = plain();
            // The values are the field, the record's index from 0 and the extreme: the desired
            // credits of task 1 are infinite.
            outline.mExtremes = {{Field::kDesiredCredits, 0, Extreme::kInfinity}};
            found.push_back({"a top-level task wanting an infinite share", outline});
        }
        {
            GeneratedOutline outline = plain();
            // The importance that is not a number reaches the desktop document only, since Literal
            // has no text for it. The duration is stored whole in the SQLite document and as
            // -2147483648 in the desktop one.
            outline.mExtremes = {{Field::kDesiredCredits, 3, Extreme::kMinusInfinity},
                                 {Field::kDesiredCredits, 0, Extreme::kHuge},
                                 {Field::kCreditIncrement, 1, Extreme::kInfinity},
                                 {Field::kCredits, 0, Extreme::kInfinity},
                                 {Field::kPrevCredits, 3, Extreme::kLargest64},
                                 {Field::kImportance, 2, Extreme::kNotANumber},
                                 {Field::kPriority, 4, Extreme::kMinusInfinity},
                                 {Field::kRadius, 0, Extreme::kInfinity},
                                 {Field::kEventDuration, 0, Extreme::kSmallest64}};
            found.push_back({"numbers of every kind of record at their extremes", outline});
        }
        {
            // An event at 0 or at the largest time starts at no instant (no
            // time, never) and is left out; one at the smallest is kept.
            GeneratedOutline outline = plain();
            // With the event of the plain outline this makes three, of tasks 3, 1 and 4, and each
            // gets one of the three starts that ExtremeStart can give.
            outline.mEvents.push_back({0, 1, {}});
            outline.mEvents.push_back({3, 2, {}});
            outline.mExtremes = {{Field::kEventStart, 0, Extreme::kZero},
                                 {Field::kEventStart, 1, Extreme::kLargest32},
                                 {Field::kEventStart, 2, Extreme::kSmallest32}};
            found.push_back({"events at the first, the last and no time", outline});
        }
        {
            // File > Import cut the long name to 10,000 characters and left
            // out the control characters, without a word, where every
            // other door keeps them.
            GeneratedOutline outline = plain();
            using OddName = GeneratedOutline::OddName;
            outline.mTasks[0].mName = OddName::kNul;
            outline.mTasks[1].mName = OddName::kControls;
            outline.mTasks[2].mName = OddName::kNotUTF8;
            outline.mTasks[3].mName = OddName::kLong;
            outline.mPlaceNames = {OddName::kControls, OddName::kNul};
            found.push_back({"names with NUL, control characters, bytes not UTF-8, 15,000 more "
                             "characters",
                             outline});
        }
        {
            // File > Import refused the whole document for a place at
            // latitude minus infinity, and named the repeat kind -1 as
            // 4294967295.
            GeneratedOutline outline = plain();
            // The repeat kind differs between the documents: SQLite gets -2147483649, while the
            // desktop value is first cut to -2147483648 and then to its low 16 bits, which are 0.
            outline.mExtremes = {{Field::kLatitude, 0, Extreme::kMinusInfinity},
                                 {Field::kLongitude, 1, Extreme::kSmallestSubnormal},
                                 {Field::kRepeatType, 0, Extreme::kBelow32},
                                 {Field::kRadius, 1, Extreme::kMinusZero}};
            found.push_back(
                {"a place at latitude minus infinity, an unknown repeat kind", outline});
        }
        {
            // Two sections wanting 1e308 each: their sum overflowed, and every
            // merge failed on a column that holds no infinity.
            GeneratedOutline outline = plain();
            outline.mExtremes = {{Field::kDesiredCredits, 0, Extreme::kHuge},
                                 {Field::kDesiredCredits, 3, Extreme::kHuge}};
            found.push_back({"two sections wanting 1e308 each", outline});
        }
        {
            // File > Import took two places without a name for one, and the
            // tasks of the first for tasks anywhere, without a word.
            GeneratedOutline outline = plain();
            outline.mPlaceNames = {GeneratedOutline::OddName::kEmpty,
                                   GeneratedOutline::OddName::kEmpty};
            found.push_back({"two places without a name", outline});
        }
        // The kinds RefusedForForeign names, each in an outline of its own, so that what happens
        // to one file comes from one definition.
        for (const Foreign foreign :
             {Foreign::kCostlyColumn, Foreign::kCostlyTrigger, Foreign::kCostlyView,
              Foreign::kTooDeep, Foreign::kFailingIndex}) {
            GeneratedOutline outline = plain();
            outline.mForeign = {foreign};
            found.push_back({DescribeForeign(foreign), outline});
        }
        return found;
    }();
    return outlines;
}

namespace {

using Identity = GeneratedOutline::Identity;
using OddIdentity = GeneratedOutline::OddIdentity;

// The identities records are written with, of one kind: each record's plain
// identity and the one the file gives it.
struct Identities {
    // The two lists run side by side: entry i of both belongs to record i, and both have an entry
    // for every record of the kind.
    std::vector<std::uint64_t> mPlain;
    std::vector<std::uint64_t> mWritten;

    // The written identity of the record whose plain one it is; any other
    // value (0, an identity no record has) as it is.
    std::uint64_t Of(std::uint64_t plain) const {
        // Links to no task (0, or the missing ID) are not in the list and pass unchanged, so a
        // broken link stays as broken as it was drawn.
        const auto found = std::find(mPlain.begin(), mPlain.end(), plain);
        return found == mPlain.end() ? plain
                                     : mWritten[static_cast<std::size_t>(found - mPlain.begin())];
    }
    bool Changed() const { return mPlain != mWritten; }
    bool Twice() const {
        // A set drops repeated values, so a smaller size means a shared identity. That covers more
        // than twins: two records that both drew 0 share one as well.
        return std::set<std::uint64_t>(mWritten.begin(), mWritten.end()).size() != mWritten.size();
    }
};

// A twin gets its plain identity for now, since its real one depends on another record and is
// settled by MakeIdentities in a second pass.
std::uint64_t OddValue(const OddIdentity& odd, std::uint64_t plain) {
    switch (odd.mIdentity) {
    case Identity::kZero:
        return 0;
    case Identity::kOne:
        return 1;
    case Identity::kAllBits:
        // Stored in a signed column this is -1.
        return ~std::uint64_t{0};
    case Identity::kLargest:
        return 0x7FFFFFFFFFFFFFFF;
    case Identity::kPlain:
    case Identity::kTwin:
        break;
    }
    return plain;
}

// A twin takes the identity the other record is written with, unless that
// one is a twin too: then its plain one.
Identities MakeIdentities(const std::vector<OddIdentity>& odd,
                          const std::vector<std::uint64_t>& plain) {
    // All fixed values are settled first, so that a twin can copy from a record later in the list:
    // if task 1 is the twin of task 2 and that one has ID 0, both get 0. Two records that are
    // twins of each other exchange their plain identities, so 1 and 2 become 2 and 1 and nothing
    // is shared.
    Identities identities{plain, plain};
    for (std::size_t i = 0; i < odd.size(); ++i) {
        identities.mWritten[i] = OddValue(odd[i], plain[i]);
    }
    for (std::size_t i = 0; i < odd.size(); ++i) {
        if (odd[i].mIdentity == Identity::kTwin) {
            const auto twin = static_cast<std::size_t>(odd[i].mTwin);
            identities.mWritten[i] =
                odd[twin].mIdentity == Identity::kTwin ? plain[twin] : identities.mWritten[twin];
        }
    }
    return identities;
}

// Kept apart by kind because a number means something only within its kind: an event's task is
// looked up in mTasks, a task's place in mPlaces.
struct AllIdentities {
    Identities mTasks;
    Identities mPlaces;
    Identities mEvents;
};

// Collects the odd and plain identities of each kind, reusing the same two vectors, which are
// emptied or filled anew before the next kind.
AllIdentities MakeIdentities(const GeneratedOutline& outline) {
    AllIdentities all;
    std::vector<OddIdentity> odd;
    std::vector<std::uint64_t> plain;
    for (const GeneratedOutline::Task& task : outline.mTasks) {
        odd.push_back(task.mIdentity);
        plain.push_back(static_cast<std::uint64_t>(task.mID));
    }
    all.mTasks = MakeIdentities(odd, plain);
    odd.assign(outline.mPlaces, {});
    // Places without an entry of their own stay plain. The copy relies on the list not being
    // longer than the number of places.
    std::copy(outline.mPlaceIdentities.begin(), outline.mPlaceIdentities.end(), odd.begin());
    plain.clear();
    for (std::size_t i = 0; i < outline.mPlaces; ++i) {
        plain.push_back(kPlainPlaceIDs + i + 1);
    }
    all.mPlaces = MakeIdentities(odd, plain);
    odd.clear();
    plain.clear();
    for (std::size_t i = 0; i < outline.mEvents.size(); ++i) {
        odd.push_back(outline.mEvents[i].mIdentity);
        plain.push_back(kPlainEventIDs + i + 1);
    }
    all.mEvents = MakeIdentities(odd, plain);
    return all;
}

// Writes every record under its plain identity.
void Write(const GeneratedOutline& outline, Context& context) {
    // Coloured once at the end, not once per new task.
    Context::ToplevelColorBatch colors(context);
    // Places come first because tasks name them, and tasks before the events, completions and
    // links that name those. The identities the context returns are kept by index for that
    // purpose.
    std::vector<PlaceID> places;
    for (std::size_t i = 0; i < outline.mPlaces; ++i) {
        places.push_back(context
                             .CreatePlace(MacFramework::String::UTF8("P" + std::to_string(i + 1)),
                                          kPlainPlaceIDs + i + 1)
                             ->GetPlaceID());
    }
    std::vector<Wish> tasks;
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        Wish task = context.CreateBlankWish(static_cast<WishID>(outline.mTasks[i].mID));
        task->SetName(MacFramework::String::UTF8("T" + std::to_string(i + 1)));
        if (outline.mTasks[i].mPlaceMissing) {
            // Wins over a place drawn for the task: the record names a place that no data set
            // written here has.
            task->SetWishPlaceID(kMissingPlaceID);
        } else if (outline.mTasks[i].mPlace != 0) {
            task->SetWishPlaceID(places[static_cast<std::size_t>(outline.mTasks[i].mPlace - 1)]);
        }
        tasks.push_back(task);
    }
    for (std::size_t i = 0; i < outline.mEvents.size(); ++i) {
        const GeneratedOutline::Event& event = outline.mEvents[i];
        // Every event begins at its plain start and with a time of day. Extreme starts and events
        // of a whole day are stored over this later.
        context.CreateAppointment(tasks[static_cast<std::size_t>(event.mTask)]->GetWishID(),
                                  Time(event.Start()), true, kPlainEventIDs + i + 1);
    }
    // Created in the order of the list, because WriteExtremes finds completion i of the SQLite
    // document again as row i + 1.
    for (const int task : outline.mCompletions) {
        context.CreateCompletion(1, tasks[static_cast<std::size_t>(task)]->GetWishID());
    }
    // Turns a link of the outline into an ID: the missing mark into an ID no task has, 0 into 0,
    // and any other number, counted from 1, into the ID of the task at that position.
    const auto id = [&tasks](int link) -> WishID {
        return link == GeneratedOutline::kMissing ? kMissingID
               : link == 0                        ? 0
                           : tasks[static_cast<std::size_t>(link - 1)]->GetWishID();
    };
    // A second loop, since a link may lead to a task further on, which the first loop had not yet
    // created.
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        const GeneratedOutline::Task& links = outline.mTasks[i];
        tasks[i]->SetNextWish(id(links.mNext));
        tasks[i]->SetPrevWish(id(links.mPrev));
        tasks[i]->SetParentID(id(links.mParent));
        tasks[i]->SetNextSectionID(id(links.mNextSection));
        tasks[i]->SetWishLevel(links.mLevel);
    }
    context.SetFirstWishID(id(outline.mFirst));
    context.SetLastWishID(id(outline.mLast));
}

// Declared ahead because the writers of extremes for the SQLite document, further up than its
// body, call it.
void Run(sqlite3* database, const std::string& sql);

// Gives the records the values a person gave them, each record by its plain
// identity, in the SQLite document and the desktop one alike.
void WriteGiven(const GeneratedOutline& outline, Context& context) {
    using Given = GeneratedOutline::Given;
    constexpr std::int32_t kMidnight = 221000000;
    for (const GeneratedOutline::GivenValue& given : outline.mGiven) {
        const int value = given.mValue;
        const auto record = static_cast<std::size_t>(given.mRecord);
        // Looked up only when a case asks: the index belongs to one kind of record, and the
        // lookups for the other kinds would find a wrong record or go past the list.
        const auto task = [&] {
            return context.FindWish(static_cast<WishID>(outline.mTasks[record].mID));
        };
        const auto place = [&] { return context.FindPlace(kPlainPlaceIDs + record + 1); };
        const auto event = [&] { return context.FindAppointment(kPlainEventIDs + record + 1); };
        switch (given.mGiven) {
        case Given::kSchedule: {
            // Values 0, 1 and 2 give the types numbered 1, 2 and 3, and then it starts again. The
            // lead time, 1 to 16 hours, is stored for each type, the period and the due time only
            // for the type that uses them.
            const auto type = static_cast<ScheduleType>(1 + value % 3);
            task()->StoreScheduleType(type);
            task()->StoreLeadTime(Minutes(60 * (1 + value)));
            if (type == kScheduleRoutinely) {
                task()->StorePeriod(Minutes(1440 * (1 + value % 7)));
            } else if (type == kScheduleByDueDate) {
                // One day later for each step of the value, plus 540 minutes: value 2 adds 2880
                // and 540.
                task()->StoreScheduledTime(Time(kMidnight + 1440 * value + 540));
            }
            break;
        }
        case Given::kTaskNotes:
            // Odd values give a note with a line break, quotes, an ampersand and angle brackets,
            // which text formats have to escape to bring back unchanged.
            task()->StoreNotes(MacFramework::String::UTF8(
                value % 2 == 0 ? "a note" : "two\nlines, \"quoted\" & <marked>"));
            break;
        case Given::kImportance: {
            // A third has no exact binary form and 1e-9 is lost when written with few decimals, so
            // both show whether a number survives being written as text.
            constexpr double kImportances[] = {0.0, 0.25, 1.0 / 3.0, 1e-9};
            task()->StoreImportance(kImportances[value % 4]);
            break;
        }
        case Given::kEffort: {
            constexpr double kEfforts[] = {0.5, 2.0, 1.0 / 3.0, 12.75};
            task()->StoreCreditIncrement(kEfforts[value % 4]);
            break;
        }
        case Given::kDone:
            task()->StoreIsDone(true);
            break;
        case Given::kStaged:
            task()->StoreIsStaged(true);
            break;
        case Given::kLastDone:
            task()->StoreLastDone(Time(kMidnight + 1440 * value + 600));
            break;
        case Given::kAnyOpenPlace:
            // Replaces whatever place the task was written with, the missing one included.
            task()->StorePlaceID(kPlaceAnyOpen);
            break;
        case Given::kRepeat: {
            // On the start's own weekday, and in its own week of the month.
            const auto type = static_cast<AppointmentRepeatType>(1 + value % 5);
            const Time start = event()->GetStartTime();
            const Date date(start);
            const int weekday = start.DayOfWeek();
            event()->StoreRepeatType(type);
            // Value 0 to 15 gives a frequency of 1 to 4, while the type goes through its five
            // kinds in between.
            event()->StoreRepeatFrequency(static_cast<std::uint16_t>(1 + value / 5));
            event()->StoreRepeatStartOfWeek(static_cast<std::uint8_t>(value % 7));
            if (type == kRepeatWeekly) {
                // The start's own weekday is set whatever the value, so the event's first day fits
                // its rule. With weekday 3 and value 5 the bits are 8 | 5 = 13, the days 0, 2 and
                // 3.
                event()->StoreRepeatDaysOfWeek(
                    static_cast<std::uint8_t>((1 << weekday) | (value & 0x7F)));
            } else if (type == kRepeatMonthlyByWeek) {
                event()->StoreRepeatDaysOfWeek(static_cast<std::uint8_t>(1 << weekday));
                // In the last seven days of the month the occurrence is -1, the last such weekday;
                // before that it counts from 0. In a month of 31 days the 10th gives 1 and the
                // 25th gives -1.
                event()->StoreRepeatOccurrence(
                    date.mDay > Date::DaysInMonth(date.mYear, date.mMonth) - 7
                        ? std::int8_t{-1}
                        : static_cast<std::int8_t>((date.mDay - 1) / 7));
            }
            break;
        }
        case Given::kRepeatEnd:
            // Counted from the start's date, not its time: 7 days later for value 0 and 457 for
            // value 15, so the end does not lie before the first event.
            event()->StoreRepeatLastTime(Time(event()->GetStartTime().DateOnly().GetValue() +
                                              1440 * (7 + 30 * value) + 540));
            break;
        case Given::kException:
            // A day from 1 to 16 days after the start's date, so the first event itself is not the
            // one left out. Whether the rule has an event on that day is not looked at.
            event()->StoreAdditionalException(
                Time(event()->GetStartTime().DateOnly().GetValue() + 1440 * (1 + value)));
            break;
        case Given::kDuration: {
            // Besides short events, one of exactly a day and one of two days and 15 minutes.
            constexpr std::int32_t kLengths[] = {30, 90, 1440, 2895, 45};
            event()->StoreDuration(Minutes(kLengths[value % 5]));
            break;
        }
        case Given::kAllDay:
            event()->StoreSpecificTime(false);
            break;
        case Given::kEventNotes:
            event()->StoreNotes(MacFramework::String::UTF8("an event's note"));
            break;
        case Given::kPlaceNotes:
            place()->StoreNotes(MacFramework::String::UTF8("a place's note"));
            break;
        case Given::kHours: {
            // Open from 9 to 17 on weekdays, or never.
            Hours hours;
            hours.SetAlwaysClosed();
            if (value % 2 == 0) {
                // Slots are half hours: 18 is 9:00 and 34 is 17:00. The hours were closed
                // throughout just before, so that nothing outside these slots is open.
                hours.SetSlots(1, 5, 18, 34, true);
            }
            place()->StoreHours(hours);
            break;
        }
        case Given::kLocation:
            // The steps are fractions of powers of two, which doubles hold exactly: value 8 gives
            // 51.625 and -1, with a radius of 108.
            place()->StoreLocation(51.5 + value / 64.0, -0.125 * value);
            place()->StoreRadius(100.0 + value);
            break;
        case Given::kIncludes: {
            // Picks a place by going on from this one and round at the end. With two places,
            // record 0 and value 3 come back to place 0, and then nothing is included, as a place
            // is not to include itself.
            const std::size_t other =
                (record + 1 + static_cast<std::size_t>(value)) % outline.mPlaces;
            if (other != record) {
                place()->StoreAdditionalIncludedPlace(kPlainPlaceIDs + other + 1);
            }
            break;
        }
        // The empty name travels with the odd names and is written by WriteNames.
        case Given::kEmptyName:
        case Given::kCount:
            break;
        }
    }
}

// A 32-bit value for the extreme, as the desktop document's field holds it:
// saturated, and 0 for a value that is not a number.
std::int32_t Saturated32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Cut to the range before the cast, because casting a double the type cannot hold is
    // undefined. Not a number is handled before, since clamp would pass it on. Fractions are
    // dropped, so the subnormals become 0.
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Gives the desktop data set's fields their extreme values, each record by
// its plain identity; an integer field takes the value saturated to 32 bits
// and cut to its width. The completions' fields and the settings are the
// SQLite document's only.
void WriteExtremes(const GeneratedOutline& outline, Context& context) {
    using Field = GeneratedOutline::Field;
    for (const GeneratedOutline::ExtremeValue& extreme : outline.mExtremes) {
        const double value = GeneratedOutline::ExtremeNumber(extreme.mValue);
        const std::int32_t whole = Saturated32(value);
        // A negative value turns into a large stamp: -2147483648 is stored as 2147483648.
        const auto stamp = static_cast<std::uint32_t>(whole);
        const auto record = static_cast<std::size_t>(extreme.mRecord);
        const auto task = [&] {
            return context.FindWish(static_cast<WishID>(outline.mTasks[record].mID));
        };
        const auto place = [&] { return context.FindPlace(kPlainPlaceIDs + record + 1); };
        const auto event = [&] { return context.FindAppointment(kPlainEventIDs + record + 1); };
        switch (extreme.mField) {
        case Field::kImportance:
            task()->StoreImportance(value);
            break;
        case Field::kDesiredCredits:
            task()->StoreDesiredCredits(value);
            break;
        case Field::kCreditIncrement:
            task()->StoreCreditIncrement(value);
            break;
        case Field::kCredits:
            // An amount and its time are stored as one, so changing either means reading the other
            // back and storing it again. The priority, its time and its order below work the same
            // way.
            task()->StoreCredits(Credits(value, task()->GetCredits().GetStamp()));
            break;
        case Field::kPrevCredits:
            task()->StorePrevCredits(Credits(value, task()->GetPrevCredits().GetStamp()));
            break;
        case Field::kPriority:
            task()->StorePriority(value, task()->GetPriorityTime(), task()->GetPriorityOrder());
            break;
        case Field::kRadius:
            place()->StoreRadius(value);
            break;
        case Field::kEventStart:
            // Takes its value from ExtremeStart and not from the number, so that StartOf foretells
            // it rightly.
            event()->StoreStartTime(Time(GeneratedOutline::ExtremeStart(extreme.mValue)));
            break;
        case Field::kEventDuration:
            event()->StoreDuration(Minutes(whole));
            break;
        case Field::kScheduledTime:
            task()->StoreScheduledTime(Time(whole));
            break;
        case Field::kLastDone:
            task()->StoreLastDone(Time(whole));
            break;
        case Field::kPrevDone:
            task()->StorePrevDone(Time(whole));
            break;
        case Field::kLeadTime:
            task()->StoreLeadTime(Minutes(whole));
            break;
        case Field::kPeriod:
            task()->StorePeriod(Minutes(whole));
            break;
        case Field::kCreditsTime:
            task()->StoreCredits(Credits(task()->GetCredits().GetAmount(), Time(whole)));
            break;
        case Field::kPrevCreditsTime:
            task()->StorePrevCredits(Credits(task()->GetPrevCredits().GetAmount(), Time(whole)));
            break;
        case Field::kHue:
            // Keeps the low 16 bits: 2147483647 becomes 65535 and -2147483648 becomes 0.
            task()->StoreHue(static_cast<std::uint16_t>(whole));
            break;
        case Field::kHueIsUserDefined:
            task()->StoreHueIsUserDefined(whole != 0);
            break;
        case Field::kIsDone:
            task()->StoreIsDone(whole != 0);
            break;
        case Field::kIsStaged:
            task()->StoreIsStaged(whole != 0);
            break;
        case Field::kBulletType:
            // Cut to a signed 16-bit value first, so that 2147483647 becomes -1, a type with no
            // enumerator behind it as a test of odd files needs.
            task()->StoreBulletType(static_cast<BulletType>(static_cast<std::int16_t>(whole)));
            break;
        case Field::kDueFlag:
            task()->StoreDueFlag(static_cast<DueFlag>(static_cast<std::int16_t>(whole)));
            break;
        case Field::kScheduleType:
            task()->StoreScheduleType(static_cast<ScheduleType>(static_cast<std::uint16_t>(whole)));
            break;
        case Field::kPriorityTime:
            task()->StorePriority(task()->GetPriority(), Time(whole), task()->GetPriorityOrder());
            break;
        case Field::kPriorityOrder:
            task()->StorePriority(task()->GetPriority(), task()->GetPriorityTime(), whole);
            break;
        case Field::kModificationStamp:
            task()->StoreModificationStamp(stamp);
            break;
        case Field::kCreationStamp:
            task()->StoreCreationStamp(stamp);
            break;
        case Field::kDeletionStamp:
            task()->StoreDeletionStamp(stamp);
            break;
        case Field::kStructuralStamp:
            task()->StoreStructuralModificationStamp(stamp);
            break;
        case Field::kLatitude:
            // Both coordinates are stored in one call, so the other one is read back first. For a
            // place without a location that is whatever the record answers.
            place()->StoreLocation(value, place()->GetLongitude());
            break;
        case Field::kLongitude:
            place()->StoreLocation(place()->GetLatitude(), value);
            break;
        case Field::kPlaceModificationStamp:
            place()->StoreModificationStamp(stamp);
            break;
        case Field::kPlaceCreationStamp:
            place()->StoreCreationStamp(stamp);
            break;
        case Field::kPlaceDeletionStamp:
            place()->StoreDeletionStamp(stamp);
            break;
        case Field::kSpecificTime:
            event()->StoreSpecificTime(whole != 0);
            break;
        case Field::kRepeatType:
            event()->StoreRepeatType(
                static_cast<AppointmentRecord::RepeatType>(static_cast<std::uint16_t>(whole)));
            break;
        case Field::kRepeatLastTime:
            event()->StoreRepeatLastTime(Time(whole));
            break;
        case Field::kRepeatFrequency:
            event()->StoreRepeatFrequency(static_cast<std::uint16_t>(whole));
            break;
        case Field::kRepeatDaysOfWeek:
            event()->StoreRepeatDaysOfWeek(static_cast<std::uint8_t>(whole));
            break;
        case Field::kRepeatStartOfWeek:
            event()->StoreRepeatStartOfWeek(static_cast<std::uint8_t>(whole));
            break;
        case Field::kRepeatOccurrence:
            // Eight bits with a sign: 2147483647 becomes -1.
            event()->StoreRepeatOccurrence(static_cast<std::int8_t>(whole));
            break;
        case Field::kPreviousRepeatType:
            event()->StorePreviousRepeatType(
                static_cast<AppointmentRecord::RepeatType>(static_cast<std::uint16_t>(whole)));
            break;
        case Field::kEventModificationStamp:
            event()->StoreModificationStamp(stamp);
            break;
        case Field::kEventCreationStamp:
            event()->StoreCreationStamp(stamp);
            break;
        case Field::kEventDeletionStamp:
            event()->StoreDeletionStamp(stamp);
            break;
        case Field::kEventException:
            // Adds to the event's exceptions, where the other cases replace a value.
            event()->StoreAdditionalException(Time(whole));
            break;
        case Field::kCompletionTime:
        case Field::kCompletionStamp:
        case Field::kRebalanceWeight:
        case Field::kCreditHalfLife:
        case Field::kPurgeHorizon:
        case Field::kDefaultStartTime:
        case Field::kDefaultDuration:
        case Field::kDocumentStamp:
        case Field::kCount:
            break;
        }
    }
}

// The literal SQLite reads as the extreme; empty for a value that is not a
// number, which no column of the document holds.
std::string Literal(GeneratedOutline::Extreme extreme) {
    using Extreme = GeneratedOutline::Extreme;
    switch (extreme) {
    case Extreme::kZero:
        return "0";
    case Extreme::kLargest32:
        return "2147483647";
    case Extreme::kSmallest32:
        return "-2147483648";
    case Extreme::kPast32:
        return "2147483648";
    case Extreme::kBelow32:
        return "-2147483649";
    case Extreme::kLargest64:
        return "9223372036854775807";
    case Extreme::kSmallest64:
        // Written as a subtraction so that each number in it is within the 64-bit range and the
        // result is an integer.
        return "(-9223372036854775807 - 1)";
    case Extreme::kInfinity:
        // Too large for a double, which SQLite reads as infinity; it has no literal for infinity
        // itself.
        return "1e999";
    case Extreme::kMinusInfinity:
        return "-1e999";
    case Extreme::kHuge:
        return "1e308";
    case Extreme::kMinusZero:
        return "-0.0";
    case Extreme::kSmallestSubnormal:
        return "4.9406564584124654e-324";
    case Extreme::kLargestSubnormal:
        return "2.2250738585072009e-308";
    case Extreme::kMinusHuge:
        return "-1e308";
    case Extreme::kPast64:
        // The decimal point makes this a real number, unlike kLargest64, although both are the
        // same double in ExtremeNumber.
        return "9223372036854775808.0";
    // The empty text tells WriteExtremes to leave the field alone.
    case Extreme::kNotANumber:
    case Extreme::kCount:
        break;
    }
    return {};
}

// The table and column of each field in the SQLite document.
struct Column {
    // For the document's settings mTable is "globals" and mColumn is not a column but the id of
    // the setting's row, which WriteExtremes puts in the WHERE clause.
    const char* mTable;
    const char* mColumn;
};
// Indexed by the field's value, so the rows follow the order of Field just as FieldName's do. The
// assertion notices a missing row, not one in the wrong place.
Column ColumnOf(GeneratedOutline::Field field) {
    static const Column kColumns[] = {
        {"wishes", "importance"},
        {"wishes", "desiredCredits"},
        {"wishes", "creditIncrement"},
        {"wishes", "credits"},
        {"wishes", "prevCredits"},
        {"wishes", "priority"},
        {"places", "radius"},
        {"appointments", "startTime"},
        {"appointments", "duration"},
        {"wishes", "scheduledTime"},
        {"wishes", "lastDone"},
        {"wishes", "prevDone"},
        {"wishes", "leadTime"},
        {"wishes", "period"},
        {"wishes", "creditsBaseTime"},
        {"wishes", "prevCreditsBaseTime"},
        {"wishes", "hue"},
        {"wishes", "hueIsUserDefined"},
        {"wishes", "isDone"},
        {"wishes", "isStaged"},
        {"wishes", "bulletType"},
        {"wishes", "dueFlag"},
        {"wishes", "scheduleType"},
        {"wishes", "priorityTime"},
        {"wishes", "priorityOrder"},
        {"wishes", "modificationStamp"},
        {"wishes", "creationStamp"},
        {"wishes", "deletionStamp"},
        {"wishes", "structuralModificationStamp"},
        {"places", "latitude"},
        {"places", "longitude"},
        {"places", "modificationStamp"},
        {"places", "creationStamp"},
        {"places", "deletionStamp"},
        {"appointments", "specificTime"},
        {"appointments", "repeatType"},
        {"appointments", "repeatLastTime"},
        {"appointments", "repeatFrequency"},
        {"appointments", "repeatDaysOfWeek"},
        {"appointments", "repeatStartOfWeek"},
        {"appointments", "repeatOccurrence"},
        {"appointments", "previousRepeatType"},
        {"appointments", "modificationStamp"},
        {"appointments", "creationStamp"},
        {"appointments", "deletionStamp"},
        {"appointmentExceptions", "exception"},
        {"completions", "completionTime"},
        {"completions", "modStamp"},
        {"globals", "3"},
        {"globals", "4"},
        {"globals", "5"},
        {"globals", "6"},
        {"globals", "7"},
        {"globals", "10"},
    };
    static_assert(std::size(kColumns) == static_cast<std::size_t>(GeneratedOutline::Field::kCount));
    return kColumns[static_cast<std::size_t>(field)];
}

// The same in the SQLite document, each value as SQLite reads its literal;
// a value that is not a number, which the columns cannot hold, is left out.
// Each record is found by its plain identity (a task by its plain name, a
// completion by its row), before the odd ones are given.
void WriteExtremes(const GeneratedOutline& outline, sqlite3* database) {
    using Field = GeneratedOutline::Field;
    using Kind = GeneratedOutline::Kind;
    for (const GeneratedOutline::ExtremeValue& extreme : outline.mExtremes) {
        std::string literal = Literal(extreme.mValue);
        if (extreme.mField == Field::kEventStart) {
            literal = std::to_string(GeneratedOutline::ExtremeStart(extreme.mValue));
        }
        // The field keeps the value it was written with, which is what HasSpecificTime expects for
        // the SQLite document.
        if (literal.empty()) {
            continue;
        }
        const Column column = ColumnOf(extreme.mField);
        const auto record = static_cast<std::uint64_t>(extreme.mRecord);
        const std::string event = std::to_string(kPlainEventIDs + record + 1);
        // Exceptions are rows of a table of their own, so one is inserted where the other fields
        // are updated.
        if (extreme.mField == Field::kEventException) {
            Run(database, "INSERT INTO appointmentExceptions (parentAppointmentID, "
                          "parentContextID, exception) VALUES (" +
                              event + ", 0, " + literal + ")");
            continue;
        }
        std::string where;
        switch (GeneratedOutline::KindOf(extreme.mField)) {
        // Found by the plain name, so this has to run before WriteNames changes it.
        case Kind::kTask:
            where = "name = 'T" + std::to_string(record + 1) + "'";
            break;
        case Kind::kPlace:
            where = "placeID = " + std::to_string(kPlainPlaceIDs + record + 1);
            break;
        case Kind::kEvent:
            where = "appointmentID = " + event;
            break;
        // Completions went into a new file one after the other, so the first of the list is row 1.
        case Kind::kCompletion:
            where = "rowid = " + std::to_string(record + 1);
            break;
        // A setting is a row with a value, so the statement differs in form from the records' and
        // the shared one below is passed over.
        case Kind::kDocument:
            Run(database, std::string("UPDATE globals SET value = ") + literal +
                              " WHERE id = " + column.mColumn);
            continue;
        }
        Run(database, std::string("UPDATE ") + column.mTable + " SET " + column.mColumn + " = " +
                          literal + " WHERE " + where);
    }
}

// Gives the SQLite document's tasks and places their odd names, each by its
// plain identity, as bytes: NUL and all, or bytes that are not UTF-8.
void WriteNames(const GeneratedOutline& outline, sqlite3* database) {
    // The statement takes the name as a bound value with its length, because a NUL would end a
    // name put into the SQL text. A failed ASSERT leaves only this lambda, so the other names are
    // still written.
    const auto name = [&](const char* sql, std::uint64_t id, const std::string& bytes) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_text(statement, 1, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, static_cast<sqlite3_int64>(id));
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(database);
        sqlite3_finalize(statement);
    };
    const auto bytes = [](GeneratedOutline::OddName odd, const std::string& plain,
                          const MacFramework::String& read) {
        // Bytes that are not UTF-8 have to be given as they are: the name as read already has
        // U+FFFD in their place and would be well formed. The other names are the UTF-8 of what is
        // read.
        return odd == GeneratedOutline::OddName::kNotUTF8 ? GeneratedOutline::NotUTF8Bytes(plain)
                                                          : read.to_utf8();
    };
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        if (outline.mTasks[i].mName != GeneratedOutline::OddName::kPlain) {
            name("UPDATE wishes SET name = ? WHERE wishID = ?",
                 static_cast<std::uint64_t>(outline.mTasks[i].mID),
                 bytes(outline.mTasks[i].mName, "T" + std::to_string(i + 1), outline.TaskName(i)));
        }
    }
    for (std::size_t i = 0; i < outline.mPlaceNames.size(); ++i) {
        if (outline.mPlaceNames[i] != GeneratedOutline::OddName::kPlain) {
            name("UPDATE places SET name = ? WHERE placeID = ?", kPlainPlaceIDs + i + 1,
                 bytes(outline.mPlaceNames[i], "P" + std::to_string(i + 1), outline.PlaceName(i)));
        }
    }
}

// The same in the desktop data set, each record by its plain identity.
void WriteNames(const GeneratedOutline& outline, Context& context) {
    // A String holds units and not bytes, so the name that is not UTF-8 goes in with its U+FFFD
    // already there.
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        if (outline.mTasks[i].mName != GeneratedOutline::OddName::kPlain) {
            context.FindWish(static_cast<WishID>(outline.mTasks[i].mID))
                ->StoreName(outline.TaskName(i));
        }
    }
    for (std::size_t i = 0; i < outline.mPlaceNames.size(); ++i) {
        if (outline.mPlaceNames[i] != GeneratedOutline::OddName::kPlain) {
            context.FindPlace(kPlainPlaceIDs + i + 1)->StoreName(outline.PlaceName(i));
        }
    }
}

// The desktop data set's records take the identities the file gives them,
// and every link follows; its indexes keep the plain ones, which the file
// does not hold.
void GiveIdentities(const AllIdentities& identities, Context& context) {
    // Links are turned once, while they still hold plain identities. Going over a link twice could
    // take a written identity for the plain one of another record.
    for (const std::uint64_t plain : identities.mTasks.mPlain) {
        const Wish task = context.FindWish(plain);
        const auto of = [&](WishID link) { return identities.mTasks.Of(link); };
        task->StoreNextWishID(of(task->GetNextWishID()));
        task->StorePrevWishID(of(task->GetPrevWishID()));
        task->StoreParentID(of(task->GetParentID()));
        task->StoreNextSectionID(of(task->GetNextSectionID()));
        task->StorePlaceID(identities.mPlaces.Of(task->GetPlaceID()));
    }
    for (std::size_t i = 0; i < identities.mTasks.mPlain.size(); ++i) {
        context.FindWish(identities.mTasks.mPlain[i])->StoreWishID(identities.mTasks.mWritten[i]);
    }
    for (std::size_t i = 0; i < identities.mPlaces.mPlain.size(); ++i) {
        context.FindPlace(identities.mPlaces.mPlain[i])
            ->StorePlaceID(identities.mPlaces.mWritten[i]);
    }
    // An event has two identities to change, its own and its task's, and the latter is looked up
    // among the tasks.
    for (std::size_t i = 0; i < identities.mEvents.mPlain.size(); ++i) {
        const Context::Appointment event = context.FindAppointment(identities.mEvents.mPlain[i]);
        event->StoreWishID(identities.mTasks.Of(event->GetWishID()));
        event->StoreAppointmentID(identities.mEvents.mWritten[i]);
    }
    // The first and last task are links too. Where one is missing or none it is not in the list
    // and stays.
    context.SetFirstWishID(identities.mTasks.Of(context.GetFirstWishID()));
    context.SetLastWishID(identities.mTasks.Of(context.GetLastWishID()));
}

// Runs one or more statements parted by semicolons and stops at the first that fails. The failure
// is reported with its SQL and the test goes on. The message belongs to the caller and is freed
// here; freeing none is allowed.
void Run(sqlite3* database, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
}

// SQLite's integers are signed, so an identity with all bits set must be written as -1. As
// 18446744073709551615 it would be read as a real number.
std::string Signed(std::uint64_t id) {
    return std::to_string(static_cast<std::int64_t>(id));
}

// Gives every column that holds an identity of the kind the written one: in
// two steps, through values no record has, so that no identity given is
// taken for a plain one. A kind whose records share an identity loses its
// key index, as another program would have dropped it to store them.
struct IdentityColumn {
    // One column that holds identities of a kind. mRows limits the update to some rows, and its
    // default, 1, is true for every row.
    std::string mTable;
    std::string mColumn;
    std::string mRows = "1";
};

void GiveIdentities(sqlite3* database, const Identities& identities, const char* keyIndex,
                    const std::vector<IdentityColumn>& columns) {
    // An outline whose identities of this kind are plain needs no update at all.
    if (!identities.Changed()) {
        return;
    }
    if (identities.Twice()) {
        Run(database, std::string("DROP INDEX ") + keyIndex);
    }
    // Record i passes through this number plus i, which is neither a plain identity nor one of the
    // odd ones.
    constexpr std::uint64_t kPassing = 0x3000000000000000;
    // With plain 1 and 2 to be written as 2 and 1, a single step would turn 1 into 2 and then both
    // into 1. Here both first move to passing values of their own, and the second round gives the
    // written ones.
    for (const bool second : {false, true}) {
        for (std::size_t i = 0; i < identities.mPlain.size(); ++i) {
            if (identities.mPlain[i] == identities.mWritten[i]) {
                continue;
            }
            const std::uint64_t from = second ? kPassing + i : identities.mPlain[i];
            const std::uint64_t to = second ? identities.mWritten[i] : kPassing + i;
            for (const IdentityColumn& column : columns) {
                // Runs for each column, so the links to a record move together with its own
                // identity and go on naming it.
                Run(database, "UPDATE " + column.mTable + " SET " + column.mColumn + " = " +
                                  Signed(to) + " WHERE " + column.mColumn + " = " + Signed(from) +
                                  " AND " + column.mRows);
            }
        }
    }
}

// Each definition is made cheap, then its stored text is made costly (the
// number of characters the expression asks for raised to 900,000,000), so
// that writing the file costs nothing.
void AddForeign(sqlite3* database, GeneratedOutline::Foreign foreign) {
    using Foreign = GeneratedOutline::Foreign;
    switch (foreign) {
    case Foreign::kCostlyIndex:
        // The printf repeats a character as often as the number before the name says, once for
        // now. The last step of WriteOddities looks for just this text, so the spelling has to
        // stay the same in every costly definition.
        Run(database, "CREATE INDEX costlyKeys ON wishes (length(printf('%.*c', 1, name)))");
        break;
    case Foreign::kCostlyCondition:
        Run(database, "CREATE INDEX costlyCondition ON wishes (name) WHERE "
                      "length(printf('%.*c', 1, name)) > 0");
        break;
    case Foreign::kCostlyCheck:
        // The check is put into the table's stored definition: the closing bracket is cut off, the
        // check appended and the bracket set again. Quotes are doubled because the text stands
        // within an SQL string.
        Run(database, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = substr(sql, "
                      "1, length(sql) - 1) || ', CHECK (length(printf(''%.*c'', 1, name)) > 0))' "
                      "WHERE type = 'table' AND name = 'wishes'; PRAGMA writable_schema = OFF");
        break;
    case Foreign::kCostlyColumn:
        Run(database, "ALTER TABLE wishes ADD COLUMN costly AS (length(printf('%.*c', 1, name)))");
        break;
    case Foreign::kCostlyTrigger:
        Run(database, "CREATE TRIGGER costlyTrigger AFTER UPDATE ON wishes BEGIN SELECT "
                      "length(printf('%.*c', 1, new.name)); END");
        break;
    case Foreign::kCostlyView:
        Run(database, "CREATE VIEW costlyView AS SELECT length(printf('%.*c', 1, name)) AS n "
                      "FROM wishes");
        break;
    case Foreign::kCostlyPlaceIndex:
        Run(database, "CREATE INDEX costlyPlaces ON places (length(printf('%.*c', 1, name)))");
        break;
    case Foreign::kCostlyEventIndex:
        Run(database,
            "CREATE INDEX costlyEvents ON appointments (length(printf('%.*c', 1, notes)))");
        break;
    case Foreign::kCostlyOwnTable:
        // A table that is not the project's, with two rows for the index to cover.
        Run(database, "CREATE TABLE mine (a); INSERT INTO mine VALUES ('x'), ('y'); "
                      "CREATE INDEX costlyMine ON mine (length(printf('%.*c', 1, a)))");
        break;
    case Foreign::kOddIndex:
        // The doubled quotes are SQL's way to put a quote into a name, which here holds blanks and
        // quotes. The columns add a descending order and a collation.
        Run(database, "CREATE INDEX \"odd \"\"index\"\" name\" ON wishes (contextID DESC, name "
                      "COLLATE NOCASE, level)");
        break;
    case Foreign::kFailingIndex:
        // Made over an expression that holds, then given one that fails:
        // no task's name is JSON.
        Run(database, "CREATE INDEX failing ON wishes (json_quote(name)); PRAGMA writable_schema "
                      "= ON; UPDATE sqlite_master SET sql = replace(sql, 'json_quote(', "
                      "'json(') WHERE name = 'failing'; PRAGMA writable_schema = OFF");
        break;
    case Foreign::kTooDeep: {
        std::string deep = "level";
        // 1,100 nested calls are more than the 1,000 levels SQLite allows an expression by
        // default.
        for (int i = 0; i < 1100; ++i) {
            deep = "abs(" + deep + ")";
        }
        // Created with a shallow expression, since SQLite would refuse to parse the deep one; the
        // stored text is replaced afterwards and is first parsed when the file is opened again.
        Run(database, "CREATE INDEX deep ON wishes (abs(level)); PRAGMA writable_schema = ON; "
                      "UPDATE sqlite_master SET sql = 'CREATE INDEX deep ON wishes (" +
                          deep + ")' WHERE name = 'deep'; PRAGMA writable_schema = OFF");
        break;
    }
    case Foreign::kCount:
        break;
    }
}

// Changes the closed SQLite document through a connection of its own. Numbers and names come
// first, then the identities of tasks, places and events, then the definitions of another program,
// all in one transaction.
void WriteOddities(const GeneratedOutline& outline, const AllIdentities& identities,
                   const std::filesystem::path& path) {
    const auto oddName = [](GeneratedOutline::OddName name) {
        return name != GeneratedOutline::OddName::kPlain;
    };
    // With nothing odd to write, the file stays just as the context left it. Each kind of oddity
    // has to be asked for here, or an outline with that kind alone would be written without it.
    if (!identities.mTasks.Changed() && !identities.mPlaces.Changed() &&
        !identities.mEvents.Changed() && outline.mForeign.empty() && outline.mExtremes.empty() &&
        std::none_of(outline.mTasks.begin(), outline.mTasks.end(),
                     [&](const GeneratedOutline::Task& task) { return oddName(task.mName); }) &&
        std::none_of(outline.mPlaceNames.begin(), outline.mPlaceNames.end(), oddName)) {
        return;
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    Run(database, "BEGIN");
    // By the plain identities and names, before the odd ones are given.
    WriteExtremes(outline, database);
    WriteNames(outline, database);
    // The list has to name each column that holds a task's identity. One left out would keep the
    // plain value and lead to no task, or to another one.
    GiveIdentities(database, identities.mTasks, "wishIDs",
                   {{"wishes", "wishID"},
                    {"wishes", "nextID"},
                    {"wishes", "prevID"},
                    {"wishes", "parentID"},
                    {"wishes", "nextSectionID"},
                    {"appointments", "wishID"},
                    {"completions", "wishID"},
                    // The first and last tasks of the outline.
                    {"globals", "value", "id IN (8, 9)"}});
    // A place is also named by its substitute, by both sides of an inclusion and by the tasks done
    // there.
    GiveIdentities(database, identities.mPlaces, "placeIDs",
                   {{"places", "placeID"},
                    {"places", "substitutePlace"},
                    {"includedPlaces", "parentPlaceID"},
                    {"includedPlaces", "includedPlaceID"},
                    {"wishes", "placeID"}});
    GiveIdentities(
        database, identities.mEvents, "appointmentIDs",
        {{"appointments", "appointmentID"}, {"appointmentExceptions", "parentAppointmentID"}});
    // Made after the updates, so that none of them has to keep up these indexes or set off the
    // trigger.
    for (const GeneratedOutline::Foreign foreign : outline.mForeign) {
        AddForeign(database, foreign);
    }
    // A single replacement reaches every costly definition by the text they share and leaves the
    // others alone. It is the last change before the commit, so no update here runs with the large
    // number.
    Run(database, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                  "'''%.*c'', 1,', '''%.*c'', 900000000,'); PRAGMA writable_schema = OFF");
    Run(database, "COMMIT");
    sqlite3_close(database);
}

} // namespace

// One definition of these kinds is enough, whatever else the outline has. A kind added to Foreign
// counts as not refused until it is named here.
bool GeneratedOutline::RefusedForForeign() const {
    return std::any_of(mForeign.begin(), mForeign.end(), [](Foreign foreign) {
        return foreign == Foreign::kCostlyColumn || foreign == Foreign::kCostlyTrigger ||
               foreign == Foreign::kCostlyView || foreign == Foreign::kTooDeep ||
               foreign == Foreign::kFailingIndex;
    });
}

// Goes by the identities as written, not by how they were drawn: two tasks with ID 0 share one,
// and so does a task that drew 1 with the one whose plain ID is 1. Two tasks that are twins of
// each other do not.
bool GeneratedOutline::TasksShareIdentities() const {
    return MakeIdentities(*this).mTasks.Twice();
}

// Writes the outline as an SQLite document where the name ends in .mwsql and as a desktop document
// otherwise. The definitions of another program have a place in the first only.
void WriteGeneratedOutline(const GeneratedOutline& outline, const std::filesystem::path& path) {
    // A file left from an earlier outline would keep its records and mix them with these. Removing
    // one that is not there is no error.
    std::filesystem::remove(path);
    const AllIdentities identities = MakeIdentities(outline);
    if (path.extension() == ".mwsql") {
        {
            // The block ends before WriteOddities begins, so the context has closed the file when
            // the second connection opens it.
            SQLiteContext file(path.c_str(), false);
            // The file is made for a test, so waiting for the disk is given up; after a crash it
            // would simply be written again.
            file.GetDatabase().Execute("PRAGMA synchronous = OFF");
            Vantrell::SQLite::Transaction transaction(file.GetDatabase());
            Write(outline, file);
            WriteGiven(outline, file);
            // Without this the transaction would end undone, and WriteOddities would find no
            // records to change.
            transaction.Commit();
        }
        WriteOddities(outline, identities, path);
        return;
    }
    // Everything happens in memory and the file is saved once at the end. The identities come last
    // because the steps before look records up by their plain ones.
    DesktopContext document(false);
    Write(outline, document);
    WriteGiven(outline, document);
    WriteExtremes(outline, document);
    WriteNames(outline, document);
    GiveIdentities(identities, document);
    document.WriteMWDFile(path);
}

} // namespace TestSupport
