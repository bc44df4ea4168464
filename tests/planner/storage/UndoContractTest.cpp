// The undo contract of every editing action: after any sequence of actions,
// undoing some of them and discarding them leaves the data set's slots
// byte-identical to before, and redoing them gives the bytes after Do. Runs
// random sequences on small generated documents under a fixed clock; a
// failure prints the shrunk script.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/CheckBoxAction.h"
#include "Engine/CompletionRecord.h"
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Hours.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PostponeAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ScriptedChecker.h"
#include "planner/support/TestAction.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using MacFramework::String;
using Bytes = std::vector<unsigned char>;
using Appointment = RefcountedReference<AppointmentRecord>;

// Both the fixed clock and the generated documents are based on this moment, so a seed's times do
// not depend on when the test runs.
const Time kNow = Date(2024, 5, 15, 10, 30);

// This is the yardstick of the contract. Two states count as equal when the vectors written here
// match in length and in every byte.
Bytes Snapshot(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return stream.GetData();
}

// Where two snapshots part, for the failure message.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
    // Stops at the first differing byte, or at the end of the shorter snapshot when one is a
    // prefix of the other.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    std::ostringstream text;
    text << " at byte " << i << " of " << a.size() << "/" << b.size() << ":";
    // Shows up to 48 bytes before the difference in a, but 8 in b, and 8 from it on in both. For i
    // = 100 that is a[52..107] and b[92..107]. The test on i keeps the unsigned subtraction from
    // wrapping near the start. The offsets above are decimal because std::hex, which stays in
    // force on the stream, is first set here.
    for (size_t k = i >= 48 ? i - 48 : 0; k < i + 8 && k < a.size(); ++k) {
        text << ' ' << std::hex << int(a[k]);
    }
    text << " /";
    for (size_t k = i >= 8 ? i - 8 : 0; k < i + 8 && k < b.size(); ++k) {
        text << ' ' << std::hex << int(b[k]);
    }
    return text.str();
}

// The written form of each record, by kind and ID, so that a failure can
// name the records that differ.
using RecordBytes = std::map<std::string, Bytes>;

Bytes Written(StorableObject& record) {
    VectorOutputStream stream;
    record.Write(stream);
    return stream.GetData();
}

// Used for failure messages, while pass or fail is decided on the whole snapshot. The word before
// the ID keeps a task, a place and an event with equal IDs from overwriting one another in the
// map.
RecordBytes SnapshotRecords(DesktopContext& context) {
    RecordBytes records;
    for (auto e = context.AllWishes(); e->IsValid(); e->Next()) {
        records["task " + std::to_string(e->GetWish()->GetWishID())] = Written(*e->GetWish());
    }
    for (auto e = context.AllPlaces(); e->IsValid(); e->Next()) {
        records["place " + std::to_string(e->GetPlace()->GetPlaceID())] = Written(*e->GetPlace());
    }
    for (auto e = context.AllAppointmentsAfter(0); e->IsValid(); e->Next()) {
        records["event " + std::to_string(e->GetAppointment()->GetAppointmentID())] =
            Written(*e->GetAppointment());
    }
    return records;
}

// The first pass finds records that are missing or differ, the second those that exist in actual
// alone. Offsets in the text count from the start of the record, not of the document. An empty
// result beside unequal snapshots means that the difference lies outside these records.
std::string DifferingRecords(const RecordBytes& expected, const RecordBytes& actual) {
    std::string text;
    for (const auto& [key, bytes] : expected) {
        auto found = actual.find(key);
        if (found == actual.end()) {
            text += " [" + key + " missing]";
        } else if (found->second != bytes) {
            text += " [" + key + " differs" + FirstDifference(bytes, found->second) + "]";
        }
    }
    for (const auto& [key, bytes] : actual) {
        if (expected.find(key) == expected.end()) {
            text += " [" + key + " added]";
        }
    }
    return text;
}

// A small random document: an outline of up to eight levels with schedules,
// done tasks, places and appointments, stamped before the current stamp.
void Generate(DesktopContext& context, std::mt19937& random) {
    // Draws a number from 0 to n - 1. Each call advances the generator, so adding, dropping or
    // reordering a call changes the document that a seed stands for, and with it any replay line
    // noted earlier.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Place> places;
    for (int i = 0; i < 3; ++i) {
        places.push_back(context.CreatePlace(String::UTF8("P" + std::to_string(i)), 0));
        // P1 and P2 may include P0, and P0 includes nothing, so the generated inclusions have no
        // cycle. The first place draws no number here, because i > 0 is tested first.
        if (i > 0 && pick(2)) {
            places.back()->AddIncludedPlace(places[0]->GetPlaceID());
        }
    }
    Wish previous;
    int level = 1;
    // Gives 5 to 12 tasks.
    const int count = 5 + pick(8);
    for (int i = 0; i < count; ++i) {
        // The level moves by -1, 0 or +1 from the task before and stays within 1 to 8. At level 1
        // a draw of 0 gives 0, which is clamped back to 1. The first task has no predecessor and
        // starts at 1.
        level = previous ? std::clamp(level + pick(3) - 1, 1, 8) : 1;
        Wish w = context.CreateBlankWish(0);
        w->SetName(String::UTF8("T" + std::to_string(i)));
        if (level > 1) {
            w->PlaceAfter(previous, level);
        }
        // Reads the level back, so that the next task steps from the level this one really has
        // rather than from the one asked for.
        level = w->GetLevel();
        previous = w;
        w->SetWishImportance(pick(5) / 4.0);
        if (pick(2)) {
            w->SetWishPlaceID(places[pick(3)]->GetPlaceID());
        }
        // A draw of 0 reaches the default and leaves the schedule as CreateBlankWish made it.
        switch (pick(4)) {
        case 1:
            w->SetWishScheduleType(kScheduleRoutinely);
            // 1440 minutes are a day, so the period is one to three days. The last-done time
            // below, when set, lies zero to four days back.
            w->SetWishPeriod(Minutes(1440 * (1 + pick(3))));
            if (pick(2)) {
                w->SetWishLastDone(kNow - Minutes(1440 * pick(5)));
            }
            break;
        case 2: {
            w->SetWishScheduleType(kScheduleByCalendar);
            // The start lies between 100 hours before kNow and 99 hours after it, so documents
            // hold both past and coming appointments.
            Appointment a = context.CreateAppointment(
                w->GetWishID(), kNow + Minutes(60 * (pick(200) - 100)), pick(2) != 0, 0);
            if (pick(2)) {
                a->SetRepeatType(kRepeatWeekly);
            }
            break;
        }
        case 3:
            w->SetWishScheduleType(kScheduleByDueDate);
            w->SetWishScheduledTime(kNow + Minutes(60 * pick(100)));
            break;
        default:
            break;
        }
        // About one task in four is toggled, after its schedule has been set, so the toggle meets
        // routine, calendar and due-date tasks as well as plain ones.
        if (pick(4) == 0) {
            w->ToggleWishDone(context);
        }
    }
    // Scheduled times and section colours follow the rest, as in every saved
    // document.
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        w->UpdateScheduledTime();
    }
    context.RemapToplevelColors();
    // Has to stay last: the records made above keep the earlier stamp, and what the script's steps
    // change is then stamped later than the document it started from.
    context.IncrementCurrentModificationStamp();
}

// One step of a script: the family and four numbers from which its target
// and arguments are chosen in the document as it is then.
struct Step {
    // Selects the action in Prepare: 0 to 29 act on a task, 30 to 37 on a place, 38 to 48 on an
    // appointment.
    int mFamily;
    // Raw random numbers, which Prepare reduces by modulo. Any value therefore suits any document,
    // and a step still makes sense after others have been dropped from the script. mA picks the
    // target, mB mostly the time, mC and mD the other arguments.
    unsigned mA, mB, mC, mD;
};

// One more than the highest family that Prepare handles. The last family of each range (29, 37 and
// 48) is reached through a default label, so a new one needs its own case, room in its range and a
// matching count here; otherwise it is not drawn or lands in a default.
constexpr int kFamilies = 49;

// With existingOnly, tasks whose governing existence is not kRecordExists are left out, so that a
// step does not pick a deleted one as its target.
std::vector<Wish> AllTasks(Context& context, bool existingOnly) {
    std::vector<Wish> tasks;
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        if (!existingOnly || w->GetGoverningExistence() == kRecordExists) {
            tasks.push_back(w);
        }
    }
    return tasks;
}

// Deleted places can remain as records in the data set, so the enumerator's result is filtered by
// existence before a step picks from it.
std::vector<Place> ExistingPlaces(Context& context) {
    std::vector<Place> places;
    for (auto e = context.AllPlaces(); e->IsValid(); e->Next()) {
        if (e->GetPlace()->GetRecordExistence() == kRecordExists) {
            places.push_back(e->GetPlace());
        }
    }
    return places;
}

// Goes by way of the existing tasks, so an appointment whose task is gone is not offered. One
// vector is handed to every call, which therefore has to append to it.
std::vector<Appointment> ExistingAppointments(Context& context) {
    std::vector<Appointment> result;
    for (const Wish& w : AllTasks(context, true)) {
        context.ExistingAppointmentsForWish(w->GetWishID(), result);
    }
    return result;
}

// What a step does: selects its target first, as the performers do, then
// makes the action. Empty when the step has nothing to act on.
struct Prepared {
    // Kept beyond the first selection: RunScript calls it again before undoing and redoing. It
    // holds the context by reference and must not outlive it.
    std::function<void()> mSelect;
    // Null when the step does not apply, in which case RunScript skips the step.
    std::unique_ptr<Action> mAction;
    std::string mText;
};

// The lists are built anew for each step, so the same numbers may pick another target once an
// earlier step has added or removed something. Selecting happens in here, before RunScript takes
// its snapshot, so whatever it changes belongs to the state before the action.
Prepared Prepare(DesktopContext& context, const Step& step) {
    Prepared p;
    const auto tasks = AllTasks(context, true);
    const auto places = ExistingPlaces(context);
    const auto appointments = ExistingAppointments(context);
    // Gives whole hours from 200 before kNow to 199 after it: 12000 minutes are 200 hours, so mB =
    // 0 yields -200 hours and mB = 250 yields +50.
    const Time when = kNow + Minutes(static_cast<int>(step.mB % 400) * 60 - 12000);
    // Shares mC with other arguments, so the two are tied. In family 24, for example, an odd hue
    // comes with a true flag.
    const bool flag = step.mC % 2 != 0;
    auto describe = [&](const std::string& what, const std::string& target) {
        p.mText = what + "(" + target + ")";
    };

    if (step.mFamily < 30) {
        if (tasks.empty()) {
            return p;
        }
        Wish w = tasks[step.mA % tasks.size()];
        const std::string name = w->GetName().to_utf8();
        // The task is captured by value because the local handle ends with Prepare, while the
        // lambda is called again during undo and redo.
        p.mSelect = [&context, w] { context.Select(w); };
        p.mSelect();
        switch (step.mFamily) {
        case 0:
            p.mAction = std::make_unique<CheckBoxAction>(context, w);
            break;
        case 1:
            p.mAction = std::make_unique<ReminderCheckBoxAction>(context, w);
            break;
        case 2:
            // Where an action has a test of its own applicability, it is made only if that test
            // passes. Otherwise mAction stays null and the step is skipped.
            if (PostponeAction::CanPostpone(w)) {
                p.mAction = std::make_unique<PostponeAction>(w, when, flag);
            }
            break;
        case 3:
            if (SkipAction::CanSkip(w)) {
                p.mAction = std::make_unique<SkipAction>(w);
            }
            break;
        case 4:
            if (CatchUpAction::CanCatchUp(w)) {
                p.mAction = std::make_unique<CatchUpAction>(w);
            }
            break;
        case 5:
            p.mAction = std::make_unique<NewWishAction>(context, w, String::UTF8("New"),
                                                        static_cast<int>(step.mC % 3) - 1);
            break;
        case 6:
            p.mAction = std::make_unique<DuplicateWishSectionAction>(context, w);
            break;
        case 7:
            p.mAction = std::make_unique<DeleteWishSectionAction>(context, w);
            break;
        case 8:
            p.mAction = std::make_unique<ArchiveWishSectionAction>(context, w);
            break;
        case 9:
            if (MoveTaskUpAction::CanDo(w)) {
                p.mAction = std::make_unique<MoveTaskUpAction>(w);
            }
            break;
        case 10:
            if (MoveTaskDownAction::CanDo(w)) {
                p.mAction = std::make_unique<MoveTaskDownAction>(w);
            }
            break;
        case 11:
            if (MoveTaskLeftAction::CanDo(w)) {
                p.mAction = std::make_unique<MoveTaskLeftAction>(w);
            }
            break;
        case 12:
            if (MoveTaskRightAction::CanDo(w)) {
                p.mAction = std::make_unique<MoveTaskRightAction>(w);
            }
            break;
        case 13:
            p.mAction = std::make_unique<SetWishNameAction>(w, String::UTF8("Renamed"));
            break;
        case 14:
            p.mAction = std::make_unique<SetWishNotesAction>(w, String::UTF8("notes"));
            break;
        case 15:
            p.mAction = std::make_unique<SetWishImportanceAction>(w, (step.mC % 5) / 4.0);
            break;
        case 16: {
            // The ID is 0 when the document has no places. When mD is a multiple of 3, the fixed
            // ID 1 is used instead of the picked place.
            const PlaceID place =
                places.empty() ? 0 : places[step.mC % places.size()]->GetPlaceID();
            p.mAction = std::make_unique<SetWishPlaceIDAction>(w, step.mD % 3 ? place : 1);
            break;
        }
        case 17:
            p.mAction = std::make_unique<SetWishPeriodAction>(
                w, Minutes(60 * (1 + static_cast<int>(step.mC % 48))));
            break;
        case 18:
            // Runs from 0 to 270 minutes in half hours, so a lead time of zero is covered too.
            p.mAction = std::make_unique<SetWishLeadTimeAction>(
                w, Minutes(30 * static_cast<int>(step.mC % 10)));
            break;
        case 19:
            p.mAction = std::make_unique<SetCreditIncrementAction>(w, step.mC % 4);
            break;
        case 20:
            p.mAction = std::make_unique<SetWishStagedAction>(w, flag);
            break;
        case 21:
            p.mAction = std::make_unique<SetWishScheduledTimeAction>(w, when);
            break;
        case 22:
            p.mAction = std::make_unique<SetWishScheduleTypeAction>(
                w, static_cast<ScheduleType>(step.mC % 4));
            break;
        case 23:
            p.mAction = std::make_unique<SetWishLastDoneAction>(w, when);
            break;
        case 24:
            p.mAction = std::make_unique<SetWishHueAction>(
                context, w, static_cast<std::uint16_t>(step.mC % 65536), flag);
            break;
        case 25:
            p.mAction = std::make_unique<SetDesiredCreditAction>(w, 0.5 + step.mC % 4);
            break;
        // Passes zero to five values, whatever the number of tasks, so the action also meets an
        // empty list. Like the next family it works on the context; the task is merely selected
        // and named in the text.
        case 26: {
            std::vector<double> values(step.mC % 6, 2.0);
            p.mAction = std::make_unique<SetDesiredCreditsAction>(context, values);
            break;
        }
        case 27:
            p.mAction = std::make_unique<ResetDesiredCreditsAction>(context);
            break;
        case 28:
            p.mAction = std::make_unique<CreateAppointmentAction>(context, w, when, flag);
            break;
        default: {
            VantPlatform::FileSystemAlias alias;
            p.mAction = std::make_unique<SetGraphicAliasAction>(w, alias);
            break;
        }
        }
        describe(std::to_string(step.mFamily), name);
        return p;
    }
    // Families 30 and 31 return before the list of places is looked at, so they work in a document
    // that has none left. The others need a place and replace the selection made here.
    if (step.mFamily < 38) {
        // A new place has no target: it is made with nothing selected.
        p.mSelect = [&context] { context.Deselect(); };
        p.mSelect();
        switch (step.mFamily) {
        case 30:
            p.mAction = std::make_unique<NewPlaceAction>(context);
            describe("NewPlace", "");
            return p;
        case 31:
            p.mAction = std::make_unique<NewPlaceAction>(context, String::UTF8("Named"));
            describe("NewPlaceNamed", "");
            return p;
        default:
            break;
        }
        if (places.empty()) {
            return p;
        }
        Place place = places[step.mA % places.size()];
        // May turn out to be the same place, above all when few are left. Families 33 and 37 test
        // for that.
        Place other = places[step.mC % places.size()];
        p.mSelect = [&context, place] { context.Select(place); };
        p.mSelect();
        switch (step.mFamily) {
        case 32:
            p.mAction = std::make_unique<DuplicatePlaceAction>(context, place);
            break;
        case 33:
            // Half of these steps first make the doomed place the one of the to-do list. This
            // happens before the snapshot in RunScript, so undoing the deletion has to lead back
            // to a state in which the list still names that place.
            if (step.mD % 2) {
                context.SetToDoListPlaceID(place->GetPlaceID());
            }
            // A place is not named as the other place in its own deletion: if both picks coincide,
            // kPlaceAnywhere is passed.
            p.mAction = std::make_unique<DeletePlaceAction>(
                context, place, other == place ? kPlaceAnywhere : other->GetPlaceID());
            break;
        case 34:
            p.mAction = std::make_unique<SetPlaceNameAction>(place, String::UTF8("X"));
            break;
        case 35:
            p.mAction = std::make_unique<SetPlaceNotesAction>(place, String::UTF8("n"));
            break;
        case 36: {
            Hours hours = place->GetHours();
            hours.SetRange(static_cast<int>(step.mB % 7), 6, 60, 600, flag);
            p.mAction = std::make_unique<SetPlaceHoursAction>(place, hours);
            break;
        }
        default:
            // A place is not asked to include itself. With a single place left, this family makes
            // no action.
            if (!(other == place)) {
                p.mAction = std::make_unique<SetIncludedPlaceAction>(place, other, flag);
            }
            break;
        }
        describe(std::to_string(step.mFamily), place->GetName().to_utf8());
        return p;
    }
    if (appointments.empty()) {
        return p;
    }
    Appointment a = appointments[step.mA % appointments.size()];
    // Looks for an occurrence from a week before kNow on. An appointment that has none there, such
    // as a single one long past, is handled by its start time, so the actions below get an
    // occurrence in either case.
    Time occurrence = a->NextOccurrence(kNow - Minutes(60 * 24 * 7), true);
    if (!occurrence.IsSet()) {
        occurrence = a->GetStartTime();
    }
    // Values 2 and 3 are drawn for repeating appointments only; a single one gets 0 or 1.
    const auto modification = static_cast<AppointmentModificationFlag>(
        a->GetRepeatType() == kRepeatNone ? step.mD % 2 : step.mD % 4);
    // The occurrence is captured as it is now. Undo and redo thus select the same one, even after
    // the action has moved the appointment's start.
    p.mSelect = [&context, a, occurrence] { context.Select(a, occurrence, false); };
    p.mSelect();
    switch (step.mFamily) {
    case 38:
        p.mAction = std::make_unique<SetAppointmentStartTimeAction>(context, a, occurrence, when,
                                                                    flag, modification);
        break;
    case 39:
        // Zero to 105 minutes in quarter hours, so a duration of zero is included.
        p.mAction = std::make_unique<SetAppointmentDurationAction>(
            context, a, occurrence, Minutes(15 * static_cast<int>(step.mC % 8)), modification);
        break;
    case 40:
        p.mAction = std::make_unique<SetAppointmentRepeatTypeAction>(context, a, occurrence,
                                                                     step.mC % 6, modification);
        break;
    case 41:
        p.mAction = std::make_unique<SetAppointmentFrequencyAction>(
            context, a, occurrence, static_cast<std::uint16_t>(1 + step.mC % 3), modification);
        break;
    case 42:
        p.mAction = std::make_unique<SetAppointmentDaysOfWeekAction>(
            context, a, occurrence, static_cast<std::uint8_t>(step.mC % 128), modification);
        break;
    case 43:
        p.mAction = std::make_unique<SetAppointmentRepeatOccurrenceAction>(
            context, a, occurrence, static_cast<std::int8_t>(step.mC % 5) - 1, modification);
        break;
    case 44:
        p.mAction = std::make_unique<DeleteAppointmentAction>(context, a, occurrence, modification);
        break;
    case 45:
        p.mAction = std::make_unique<SetAppointmentNotesAction>(context, a, String::UTF8("a"));
        break;
    case 46:
        // An odd mC passes an unset time. Otherwise the last time is 30 days after when, which
        // lies 520 to 919 hours after kNow and so is never in the past.
        p.mAction = std::make_unique<SetAppointmentRepeatLastTimeAction>(
            context, a, step.mC % 2 ? Time() : when + Minutes(1440 * 30));
        break;
    case 47:
        p.mAction = std::make_unique<SetAppointmentExceptionsAction>(
            a, std::vector<Time>{occurrence.DateOnly()});
        break;
    default: {
        // The last rule is refused, and must change nothing.
        static const char* const kRules[] = {"", "FREQ=DAILY;INTERVAL=2", "FREQ=WEEKLY;BYDAY=MO,WE",
                                             "FREQ=MONTHLY;UNTIL=20240901", "FREQ=HOURLY"};
        p.mAction = std::make_unique<SetAppointmentRecurrenceAction>(
            context, a, occurrence, String::UTF8(kRules[step.mC % 5]), modification);
        break;
    }
    }
    // The number after "flag" is the modification drawn above, not the local flag. The ID is cut
    // to its last three digits, which is enough for a message but need not be unique.
    describe(std::to_string(step.mFamily) + " flag " + std::to_string(modification),
             std::to_string(a->GetAppointmentID() % 1000));
    return p;
}

// Returns nothing when the outlines agree, so a failure that lies elsewhere in the records is not
// padded with two equal outlines.
std::string DifferingOutline(const std::string& expected, Context& context) {
    const std::string actual = TestSupport::DescribeOutline(context);
    if (actual == expected) {
        return {};
    }
    return "\n  outline expected: " + expected + "\n  outline actual:   " + actual;
}

// Runs the script on a fresh document from the seed: performs every step,
// undoes the last `undo` of them, checks each state on the way, redoes them,
// undoes them again and discards them with a no-op. Returns the first
// broken promise, or empty.
std::string RunScript(unsigned seed, const std::vector<Step>& script, size_t undo) {
    // Declared before the context, so the clock is fixed before the first record is made and is
    // still in place when the context is destroyed.
    FixedClock clock(kNow);
    // The document has a generator of its own, apart from the one that draws the script. Dropping
    // a step therefore leaves the starting document unchanged, which shrinking and replaying rely
    // on.
    std::mt19937 random(seed);
    DesktopContext context(false);
    Generate(context, random);
    // Leaves room for an entry per step and for the closing no-op. With a smaller queue, the
    // oldest entries could be gone before the loops below undo them.
    context.GetActionQueue().SetMaximumQueueSize(static_cast<int32_t>(script.size()) + 2);

    // One entry of the undo queue with the state on either side of it. It may stand for several
    // steps if later ones were absorbed.
    struct Done {
        std::function<void()> mSelect;
        Bytes mBefore;
        Bytes mAfter;
        RecordBytes mRecordsBefore;
        RecordBytes mRecordsAfter;
        std::string mText;
        std::string mOutlineBefore;
        std::string mOutlineAfter;
    };
    // The outline must hold together after every step (a broken link would
    // send the next walk round in circles), and the consistency check,
    // declining every repair so that it changes nothing, must find nothing.
    auto broken = [&](const std::string& when) {
        const std::string problems = TestSupport::OutlineProblems(context);
        if (!problems.empty()) {
            return "outline broken after " + when + ":\n" + problems;
        }
        TestSupport::ScriptedChecker checker;
        checker.AnswerAll(false);
        context.SanityCheck(checker);
        if (!checker.Problems().empty()) {
            return "the check finds " + checker.ProblemText() + " after " + when;
        }
        // All returns of this lambda have to be std::string, since its return type is deduced; a
        // bare literal here would not compile.
        return std::string();
    };
    std::vector<Done> done;
    for (const Step& step : script) {
        Prepared p = Prepare(context, step);
        if (!p.mAction) {
            continue;
        }
        Done d;
        d.mSelect = p.mSelect;
        d.mText = p.mText;
        d.mBefore = Snapshot(context);
        d.mRecordsBefore = SnapshotRecords(context);
        d.mOutlineBefore = TestSupport::DescribeOutline(context);
        // Read before the action is performed; an unchanged number afterwards shows that no new
        // entry was made.
        const uint32_t serial = context.GetActionQueue().GetCurrentSerialNumber();
        try {
            context.Perform(String(), std::move(p.mAction));
        } catch (const ErrorCodeException&) {
            // A refusal is allowed but must leave no trace in the bytes. The step gets no entry in
            // done, so it is not undone later. Exceptions of other types are not caught here and
            // fail the test.
            if (Snapshot(context) != d.mBefore) {
                return "a refused " + d.mText + " changed the document";
            }
            continue;
        }
        d.mAfter = Snapshot(context);
        d.mRecordsAfter = SnapshotRecords(context);
        d.mOutlineAfter = TestSupport::DescribeOutline(context);
        if (std::string problems = broken("do " + d.mText); !problems.empty()) {
            return problems;
        }
        // An action the pending one absorbed makes no entry of its own: one
        // undo takes back both.
        if (!done.empty() && context.GetActionQueue().GetCurrentSerialNumber() == serial) {
            // Only the after side moves on. mBefore and mSelect stay those of the first action,
            // since a single undo has to lead from the latest state back to before the first.
            done.back().mAfter = std::move(d.mAfter);
            done.back().mRecordsAfter = std::move(d.mRecordsAfter);
            done.back().mOutlineAfter = std::move(d.mOutlineAfter);
            done.back().mText += " + " + d.mText;
            continue;
        }
        done.push_back(std::move(d));
    }
    // Skipped, refused and absorbed steps have no entry, so there may be fewer to undo than asked
    // for. With 5 entries and undo = 2, first is 3: entry 4 is undone, then entry 3. With no
    // entries, the three loops below do nothing.
    undo = std::min(undo, done.size());
    const size_t first = done.size() - undo;
    ActionQueue& queue = context.GetActionQueue();
    // The user undoes and redoes with the action's target selected.
    auto select = [&](size_t k) {
        if (done[k].mSelect) {
            done[k].mSelect();
        }
    };
    // The index is compared before it is lowered, so the loop also ends correctly at first = 0,
    // where an unsigned k must not go below zero. Bytes are not compared here, because records
    // created by undone actions are still present as deleted ones until they are discarded.
    for (size_t k = done.size(); k-- > first;) {
        select(k);
        queue.Undo();
        if (std::string problems = broken("undo " + done[k].mText); !problems.empty()) {
            return problems;
        }
    }
    for (size_t k = first; k < done.size(); ++k) {
        select(k);
        queue.Redo();
        if (std::string problems = broken("redo " + done[k].mText); !problems.empty()) {
            return problems;
        }
        // Records that later undone actions created stay, deleted, until
        // those are redone too: only the last redo gives the bytes after Do.
        if (k + 1 < done.size()) {
            continue;
        }
        const Bytes now = Snapshot(context);
        if (now != done[k].mAfter) {
            return "redo differs from do: " + done[k].mText + FirstDifference(done[k].mAfter, now) +
                   DifferingRecords(done[k].mRecordsAfter, SnapshotRecords(context)) +
                   DifferingOutline(done[k].mOutlineAfter, context);
        }
    }
    for (size_t k = done.size(); k-- > first;) {
        select(k);
        queue.Undo();
    }
    // Performing a new action discards the undone ones along with the records they left behind.
    // Without it, the comparison below would still find those records. The action itself does
    // nothing, so it adds no change of its own.
    context.Perform(String(), std::make_unique<TestSupport::TestAction>([] {}));
    const Bytes now = Snapshot(context);
    // One comparison covers all the undone entries, as the state before the earliest is where they
    // lead. With undo = 0 first equals done.size(), so the test on undo also keeps done[first]
    // within range.
    if (undo > 0 && now != done[first].mBefore) {
        return "undo and discard differ from before: " + done[first].mText +
               FirstDifference(done[first].mBefore, now) +
               DifferingRecords(done[first].mRecordsBefore, SnapshotRecords(context)) +
               DifferingOutline(done[first].mOutlineBefore, context);
    }
    return {};
}

std::string Describe(const std::vector<Step>& script) {
    std::ostringstream text;
    for (const Step& s : script) {
        text << "  {" << s.mFamily << ", " << s.mA << ", " << s.mB << ", " << s.mC << ", " << s.mD
             << "}\n";
    }
    return text.str();
}

// MERROW_UNDO_SEED and MERROW_UNDO_SEQUENCES explore other sequences than
// the committed ones, when hunting for faults by hand.
unsigned long FromEnvironment(const char* name, unsigned long fallback) {
    // An unset or empty variable gives the fallback. Text that does not start with a number makes
    // std::stoul throw, which fails the test instead of quietly using the default.
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::stoul(text) : fallback;
}

// The line that MERROW_UNDO_REPLAY takes to run one failing script again.
std::string ReplayLine(unsigned seed, size_t undo, const std::vector<Step>& script) {
    // Writes the seed, the undo count and then five numbers per step, parted by spaces.
    // ReplayedScriptUndoesExactly reads them in this same order, so the two must change together.
    std::ostringstream text;
    text << seed << ' ' << undo;
    for (const Step& s : script) {
        text << ' ' << s.mFamily << ' ' << s.mA << ' ' << s.mB << ' ' << s.mC << ' ' << s.mD;
    }
    return text.str();
}

TEST(UndoContract, ReplayedScriptUndoesExactly) {
    const char* line = std::getenv("MERROW_UNDO_REPLAY");
    if (line == nullptr || *line == '\0') {
        GTEST_SKIP() << "MERROW_UNDO_REPLAY names no script";
    }
    // The random test sets the same zone, so a line it printed is replayed under the same local
    // time rules.
    ScopedTimeZone zone("Europe/Berlin");
    std::istringstream text(line);
    unsigned seed = 0;
    size_t undo = 0;
    text >> seed >> undo;
    std::vector<Step> script;
    // Stops at the first step that cannot be read in full, so an incomplete group at the end of
    // the line is dropped.
    for (Step s{}; text >> s.mFamily >> s.mA >> s.mB >> s.mC >> s.mD;) {
        script.push_back(s);
    }
    EXPECT_EQ(RunScript(seed, script, undo), "");
}

TEST(UndoContract, RandomSequencesUndoExactly) {
    ScopedTimeZone zone("Europe/Berlin");
    std::mt19937 random(static_cast<unsigned>(FromEnvironment("MERROW_UNDO_SEED", 19)));
    auto next = [&] { return static_cast<unsigned>(random()); };
    const unsigned long sequences = FromEnvironment("MERROW_UNDO_SEQUENCES", 1000);
    for (unsigned long sequence = 0; sequence < sequences; ++sequence) {
        // Every sequence gets its own seed for the document, so a failing one can be run again
        // without those before it.
        const unsigned seed = next();
        // Makes 2 to 8 steps. The undo count drawn below runs from 1 to the length of the script.
        std::vector<Step> script(2 + random() % 7);
        for (Step& s : script) {
            // The elements of a braced list are evaluated from left to right, so the draws land in
            // the fields in a fixed order. Arguments of an ordinary function call would not
            // promise that.
            s = {static_cast<int>(next() % kFamilies), next(), next(), next(), next()};
        }
        const size_t undo = 1 + random() % script.size();
        std::string failure = RunScript(seed, script, undo);
        if (failure.empty()) {
            continue;
        }
        // Shrink: drop steps while the script still fails.
        for (size_t i = script.size(); i-- > 0;) {
            // A single pass from the last step to the first: removing step i leaves the indices
            // below it valid. A shorter script is kept if it fails in any way, even with another
            // message than the first. The undo count stays as drawn, and RunScript lowers it when
            // too few entries remain.
            auto shorter = script;
            shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
            std::string again = RunScript(seed, shorter, undo);
            if (!again.empty()) {
                script = std::move(shorter);
                failure = again;
            }
        }
        // Ends the test at the first failing sequence and prints the shrunk script both in
        // readable form and as a replay line.
        FAIL() << "seed " << seed << ", undo " << undo << ": " << failure << "\nscript:\n"
               << Describe(script) << "MERROW_UNDO_REPLAY='" << ReplayLine(seed, undo, script)
               << "'";
    }
}

} // namespace
