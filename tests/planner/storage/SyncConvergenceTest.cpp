// The convergence property of synchronisation: data sets that met by a copy,
// edited at random through the editing actions and then synchronised pair
// by pair until quiet, hold the same records; one more sync of every pair
// then changes no record.
//
// The rounds sync the first data set with each of the others, as a
// document syncs with its phone, handheld and WebDAV copies. Three data
// sets syncing in a ring do not always settle: when two of them move two
// sections relative to each other (one after the other on one, the other
// after the one on the second), each sync hands on one of the two moves as
// a fresh change, and without knowing which move came first the ring keeps
// swapping them.
//
// Within a round no record's content is edited on two data sets (conflicts
// are tested apart); moves, deletions and check-offs may collide. The
// generator avoids the edits whose divergence is by design:
// - credits, which are copied but never compared: a deletion moves the
//   task's credits to its parent, so it counts as a content edit of the
//   parent;
// - a place's location and radius, which never make a conflict: not edited;
// - an appointment's task, which is never compared or copied after creation:
//   events are made for a task and their schedule and notes edited, but
//   never moved to another task;
// - an archived event goes to a partner that never knew it only when the
//   partner is the local side of the sync: a section is not archived in the
//   round an event is made for one of its tasks, on any data set;
// - the automatic colours of top-level sections, which every data set
//   recomputes on its own after a structural edit: the top-level sections
//   carry colours of their own, and moves and new tasks stay below the top
//   level.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/CheckBoxAction.h"
#include "Engine/FixedClock.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DumpDataSet;

namespace {

constexpr Time kNow{221000000};
constexpr int kRounds = 3;
constexpr int kMaxPasses = 4;

std::string Stamps(Context& context) {
    std::ostringstream out;
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish w = wishes->GetWish();
        out << w->GetWishID() << ':' << w->GetModificationStamp() << '/'
            << w->GetStructuralModificationStamp() << ' ';
    }
    for (auto places = context.AllPlaces(); places->IsValid(); places->Next()) {
        out << places->GetPlace()->GetPlaceID() << ':' << places->GetPlace()->GetModificationStamp()
            << ' ';
    }
    return out.str();
}

class Generator {
public:
    // The edits whose numbers are in `skipped` are drawn but not made, so
    // that the rest of the script stays as it was: this shrinks a failing
    // script.
    Generator(unsigned seed, std::vector<DesktopContext*> sets, std::set<int> skipped)
        : mRandom(seed)
        , mSets(std::move(sets))
        , mSkipped(std::move(skipped)) {}

    // One round of edits on every data set.
    void EditRound(int round) {
        mContentOwner.clear();
        mNewEventTasks.clear();
        mArchivedSections.clear();
        for (std::size_t s = 0; s < mSets.size(); ++s) {
            const int edits = Pick(1, 4);
            for (int e = 0; e < edits; ++e) {
                Edit(static_cast<int>(s), round);
            }
        }
    }

    const std::string& Script() const { return mScript; }
    // The number of edits drawn so far, made or skipped.
    int EditCount() const { return mEditCount; }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }

    std::vector<Wish> ExistingWishes(Context& context, int minimumLevel) {
        std::vector<Wish> wishes;
        for (Wish w = context.FindFirstExistingWish(); w; w = w->NextExisting()) {
            if (w->GetLevel() >= minimumLevel) {
                wishes.push_back(w);
            }
        }
        return wishes;
    }

    std::vector<Place> ExistingPlaces(Context& context) {
        std::vector<Place> places;
        for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
            if (all->GetPlace()->GetRecordExistence() == kRecordExists) {
                places.emplace_back(all->GetPlace());
            }
        }
        return places;
    }

    // Whether the data set may edit the record's content this round; if so
    // the record is the data set's for the round.
    bool Claim(int set, std::uint64_t id) {
        const auto [it, inserted] = mContentOwner.emplace(id, set);
        return inserted || it->second == set;
    }

    // Logs and performs one edit unless it is skipped.
    void Make(int set, const std::string& what, const Wish& wish, std::unique_ptr<Action> action) {
        const int number = mEditCount++;
        if (mSkipped.count(number) != 0) {
            return;
        }
        mScript += "#" + std::to_string(number) + " set " + std::to_string(set) + ": " + what +
                   " " + (wish ? wish->GetName().to_utf8() : std::string("-")) + "\n";
        mSets[std::size_t(set)]->Perform(std::move(action));
    }

    std::vector<Context::Appointment> ExistingAppointments(Context& context) {
        std::vector<Context::Appointment> appointments;
        for (auto all = context.AllAppointmentsByID(); all->IsValid(); all->Next()) {
            AppointmentRecord* a = all->GetAppointment();
            if (a->GetExistence() == kRecordExists) {
                appointments.emplace_back(a);
            }
        }
        return appointments;
    }

    // Whether a task of the section got a new event this round.
    bool HasNewEvent(Context& context, const Wish& section) {
        for (const Wish& w : ExistingWishes(context, 1)) {
            if ((w == section || w->IsInSection(section)) &&
                mNewEventTasks.count(w.GetWishID()) != 0) {
                return true;
            }
        }
        return false;
    }

    // Whether the task or one of its parents was archived this round.
    bool InArchivedSection(Wish wish) {
        for (; wish; wish = wish->Parent()) {
            if (mArchivedSections.count(wish.GetWishID()) != 0) {
                return true;
            }
        }
        return false;
    }

    // Appointment IDs share their space with task IDs: claims keep them apart.
    static std::uint64_t AppointmentKey(std::uint64_t id) { return id | (std::uint64_t(1) << 63); }

    // Whether every event of the task may be edited this round; if so they
    // are the data set's for the round.
    bool ClaimAppointments(int set, Context& context, const Wish& wish) {
        for (auto all = context.AppointmentsForWish(wish.GetWishID()); all->IsValid();
             all->Next()) {
            if (!Claim(set, AppointmentKey(all->GetAppointment()->GetAppointmentID()))) {
                return false;
            }
        }
        return true;
    }

    void Edit(int set, int round) {
        DesktopContext& context = *mSets[std::size_t(set)];
        const std::vector<Wish> all = ExistingWishes(context, 1);
        const std::vector<Wish> inner = ExistingWishes(context, 2);
        if (all.empty()) {
            return;
        }
        const Wish any = all[std::size_t(Pick(0, int(all.size()) - 1))];
        const Wish deep =
            inner.empty() ? Wish() : inner[std::size_t(Pick(0, int(inner.size()) - 1))];
        switch (Pick(0, 11)) {
        case 0:
            if (deep && Claim(set, deep.GetWishID())) {
                const std::string name = "T" + std::to_string(set) + "r" + std::to_string(round) +
                                         "n" + std::to_string(mCounter++);
                Make(set, "rename to " + name, deep,
                     std::make_unique<SetWishNameAction>(deep, String::UTF8(name.c_str())));
            }
            break;
        case 1:
            if (deep && Claim(set, deep.GetWishID())) {
                Make(set, "importance", deep,
                     std::make_unique<SetWishImportanceAction>(deep, double(Pick(0, 40)) / 8));
            }
            break;
        case 2:
            if (deep && Claim(set, deep.GetWishID())) {
                Make(set, "notes", deep,
                     std::make_unique<SetWishNotesAction>(
                         deep, String::UTF8(("note " + std::to_string(mCounter++)).c_str())));
            }
            break;
        case 3: {
            // A new task below the top level.
            const int offset = any->GetLevel() >= 2 ? Pick(0, 1) : 1;
            if (any->GetLevel() + offset > 8) {
                break;
            }
            const std::string name = "N" + std::to_string(set) + "r" + std::to_string(round) + "n" +
                                     std::to_string(mCounter++);
            Make(set, "new task " + name + " after", any,
                 std::make_unique<NewWishAction>(context, any, String::UTF8(name.c_str()), offset));
            break;
        }
        case 4:
        case 5: {
            // A move below the top level, never into its own section.
            if (!deep) {
                break;
            }
            Wish anchor = any;
            if (anchor->IsInSection(deep)) {
                break;
            }
            const int level = Pick(2, std::min(8, anchor->GetLevel() + 1));
            if (level < 2) {
                break;
            }
            anchor = anchor->CorrectDropPosition(deep, level);
            if (!anchor || anchor->IsInSection(deep) || anchor->GetLevel() + 1 < level) {
                break;
            }
            if (deep->LevelsInSection() + level - 1 > 8) {
                break;
            }
            Make(set, "move after " + anchor->GetName().to_utf8() + " at " + std::to_string(level),
                 deep, std::make_unique<MoveTaskAction>(context, deep, anchor, level));
            break;
        }
        case 6: {
            // Deleting or archiving moves the credits to the parent.
            const Wish parent = deep ? deep->Parent() : Wish();
            if (!deep || (parent && !Claim(set, parent.GetWishID())) ||
                !ClaimAppointments(set, context, deep)) {
                break;
            }
            if (Pick(0, 1) == 0) {
                Make(set, "delete", deep, std::make_unique<DeleteWishSectionAction>(context, deep));
            } else if (!HasNewEvent(context, deep)) {
                mArchivedSections.insert(deep.GetWishID());
                Make(set, "archive", deep,
                     std::make_unique<ArchiveWishSectionAction>(context, deep));
            }
            break;
        }
        case 7:
            if (deep && Claim(set, deep.GetWishID())) {
                Make(set, "check box", deep, std::make_unique<CheckBoxAction>(context, deep));
            }
            break;
        case 8: {
            const std::vector<Place> places = ExistingPlaces(context);
            if (places.empty() || Pick(0, 2) == 0) {
                const std::string name =
                    "P" + std::to_string(set) + "-" + std::to_string(mCounter++);
                Make(set, "new place " + name, Wish(),
                     std::make_unique<NewPlaceAction>(context, String::UTF8(name.c_str())));
                break;
            }
            const Place place = places[std::size_t(Pick(0, int(places.size()) - 1))];
            if (!Claim(set, place->GetPlaceID())) {
                break;
            }
            if (Pick(0, 1) == 0) {
                const std::string name =
                    "P" + std::to_string(set) + "-" + std::to_string(mCounter++);
                Make(set, "rename place to " + name, Wish(),
                     std::make_unique<SetPlaceNameAction>(place, String::UTF8(name.c_str())));
            } else {
                Make(set, "delete place " + place->GetName().to_utf8(), Wish(),
                     std::make_unique<DeletePlaceAction>(context, place, kPlaceAnywhere));
            }
            break;
        }
        case 9: {
            // A new event for a task, on one of the next days.
            if (deep && !InArchivedSection(deep) && Claim(set, deep.GetWishID())) {
                const Time start(kNow.GetValue() + Pick(1, 20) * 1440 + Pick(0, 23) * 60);
                const bool specificTime = Pick(0, 1) == 0;
                mNewEventTasks.insert(deep.GetWishID());
                Make(set, specificTime ? "new event" : "new all-day event", deep,
                     std::make_unique<CreateAppointmentAction>(context, deep, start, specificTime));
            }
            break;
        }
        case 10: {
            // An edit of a whole event: start, duration, notes or deletion.
            const std::vector<Context::Appointment> events = ExistingAppointments(context);
            if (events.empty()) {
                break;
            }
            const Context::Appointment event = events[std::size_t(Pick(0, int(events.size()) - 1))];
            if (!Claim(set, AppointmentKey(event->GetAppointmentID()))) {
                break;
            }
            const Wish task = event->GetWish();
            const Time start = event->GetStartTime();
            switch (Pick(0, 3)) {
            case 0:
                Make(set, "event start", task,
                     std::make_unique<SetAppointmentStartTimeAction>(
                         context, event, start, Time(start.GetValue() + Pick(-3, 3) * 30), true,
                         kModifyAllOccurrences));
                break;
            case 1:
                Make(set, "event duration", task,
                     std::make_unique<SetAppointmentDurationAction>(
                         context, event, start, Minutes(Pick(1, 8) * 15), kModifyAllOccurrences));
                break;
            case 2:
                Make(set, "event notes", task,
                     std::make_unique<SetAppointmentNotesAction>(
                         context, event,
                         String::UTF8(("event note " + std::to_string(mCounter++)).c_str())));
                break;
            default:
                Make(set, "delete event", task,
                     std::make_unique<DeleteAppointmentAction>(context, event, start,
                                                               kModifyAllOccurrences));
                break;
            }
            break;
        }
        default: {
            const std::vector<Place> places = ExistingPlaces(context);
            if (deep && !places.empty() && Claim(set, deep.GetWishID())) {
                const Place place = places[std::size_t(Pick(0, int(places.size()) - 1))];
                Make(set, "place " + place->GetName().to_utf8(), deep,
                     std::make_unique<SetWishPlaceIDAction>(deep, place->GetPlaceID()));
            }
            break;
        }
        }
    }

    std::mt19937 mRandom;
    std::vector<DesktopContext*> mSets;
    std::set<int> mSkipped;
    std::set<WishID> mNewEventTasks;
    std::set<WishID> mArchivedSections;
    std::map<std::uint64_t, int> mContentOwner;
    std::string mScript;
    int mCounter = 0;
    int mEditCount = 0;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The edit script, the lines in which each data set differs from the
// first, and the first data set's dump.
// The outline's broken links and levels. Bullets are left out: they are
// each data set's own and are not synchronised.
std::string LinkProblems(Context& context) {
    std::string problems;
    for (const std::string& line : Lines(TestSupport::OutlineProblems(context))) {
        if (line.find(": bullet ") == std::string::npos) {
            problems += line + "\n";
        }
    }
    return problems;
}

std::string Report(const std::string& script, const std::vector<DesktopContext*>& sets) {
    std::string report = "edit script:\n" + script;
    const std::vector<std::string> first = Lines(DumpDataSet(*sets[0]));
    for (std::size_t s = 1; s < sets.size(); ++s) {
        const std::vector<std::string> other = Lines(DumpDataSet(*sets[s]));
        for (std::size_t i = 0; i < std::max(first.size(), other.size()); ++i) {
            const std::string a = i < first.size() ? first[i] : "";
            const std::string b = i < other.size() ? other[i] : "";
            if (a != b) {
                report += "set 0: " + a + "\nset " + std::to_string(s) + ": " + b + "\n";
            }
        }
    }
    return report + "--- set 0\n" + DumpDataSet(*sets[0]);
}

bool AllEqual(const std::vector<DesktopContext*>& sets) {
    const std::string first = DumpDataSet(*sets[0]);
    for (std::size_t s = 1; s < sets.size(); ++s) {
        if (DumpDataSet(*sets[s]) != first) {
            return false;
        }
    }
    return true;
}

// Returns an empty text when the seed converges, else the report. `edits`
// receives the number of edits drawn.
std::string RunSeed(unsigned seed, std::size_t count, const std::set<int>& skipped, int& edits) {
    FixedClock clock(kNow);
    std::vector<std::unique_ptr<DesktopContext>> owned;
    std::vector<DesktopContext*> sets;
    for (std::size_t s = 0; s < count; ++s) {
        owned.push_back(std::make_unique<DesktopContext>(false));
        sets.push_back(owned.back().get());
    }
    DesktopContext& first = *sets[0];
    TestSupport::OutlineFixture outline(first, "Home1 Paint2 Walls3 Doors3 Garden2 Work1 Report2 "
                                               "Slides3 Mail2 Errands1 Bank2 Shop2");
    for (Wish w = first.FindFirstWish(); w; w = w->NextSection()) {
        w->SetHue(static_cast<std::uint16_t>(w.GetWishID() & 0xFFFF));
        w->SetHueIsUserDefined(true);
    }
    first.CreatePlace(String::UTF8("Office"), 0);
    first.CreatePlace(String::UTF8("Town"), 0);
    for (std::size_t s = 1; s < count; ++s) {
        sets[s]->CopyFrom(first);
    }
    // The copies meet each other once, so that every pair has met.
    for (std::size_t a = 1; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            sets[a]->SyncWith(*sets[b]);
        }
    }

    Generator generator(seed, sets, skipped);
    const auto drawn = [&] { edits = generator.EditCount(); };
    for (int round = 0; round < kRounds; ++round) {
        clock.Advance(60);
        generator.EditRound(round);
        for (DesktopContext* set : sets) {
            const std::string problems = LinkProblems(*set);
            if (!problems.empty()) {
                drawn();
                return "broken outline after edits:\n" + problems +
                       Report(generator.Script(), sets);
            }
        }
        clock.Advance(1);
        bool quiet = false;
        for (int pass = 0; pass < kMaxPasses && !quiet; ++pass) {
            for (std::size_t b = 1; b < count; ++b) {
                sets[0]->SyncWith(*sets[b]);
            }
            quiet = AllEqual(sets);
        }
        if (!quiet) {
            drawn();
            return "no convergence in round " + std::to_string(round) + "\n" +
                   Report(generator.Script(), sets);
        }
        for (DesktopContext* set : sets) {
            const std::string problems = LinkProblems(*set);
            if (!problems.empty()) {
                drawn();
                return "broken outline after sync:\n" + problems + Report(generator.Script(), sets);
            }
        }
        std::string before;
        for (DesktopContext* set : sets) {
            before += Stamps(*set) + "|";
        }
        for (std::size_t a = 0; a < count; ++a) {
            for (std::size_t b = a + 1; b < count; ++b) {
                sets[a]->SyncWith(*sets[b]);
            }
        }
        std::string after;
        for (DesktopContext* set : sets) {
            after += Stamps(*set) + "|";
        }
        if (after != before) {
            drawn();
            return "a quiet resync moved stamps in round " + std::to_string(round) + "\n" +
                   Report(generator.Script(), sets);
        }
    }
    drawn();
    return std::string();
}

// Runs the seed; when it fails, leaves out one edit after another while
// the run still fails, and reports the failure of the smallest script.
std::string Check(unsigned seed, std::size_t count) {
    std::set<int> skipped;
    int edits = 0;
    std::string failure = RunSeed(seed, count, skipped, edits);
    if (failure.empty()) {
        return failure;
    }
    for (int edit = 0; edit < edits; ++edit) {
        skipped.insert(edit);
        int ignored = 0;
        std::string smaller = RunSeed(seed, count, skipped, ignored);
        if (smaller.empty()) {
            skipped.erase(edit);
        } else {
            failure = std::move(smaller);
        }
    }
    return "shrunk from " + std::to_string(edits) + " edits\n" + failure;
}

} // namespace

TEST(SyncConvergence, TwoDataSets) {
    for (unsigned seed = 1; seed <= 500; ++seed) {
        const std::string failure = Check(seed, 2);
        ASSERT_EQ(failure, "") << "seed " << seed;
    }
}

TEST(SyncConvergence, ThreeDataSets) {
    for (unsigned seed = 1; seed <= 500; ++seed) {
        const std::string failure = Check(seed, 3);
        ASSERT_EQ(failure, "") << "seed " << seed;
    }
}
