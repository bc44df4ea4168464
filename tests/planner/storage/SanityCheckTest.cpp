// The consistency check of a data set: each phase on a small outline damaged
// through the raw stores, declined repairs, a checker that cancels, the
// appointments against their tasks, and random damage that always ends in a
// sound outline holding every task.
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ScriptedChecker.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopWishDatabase.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

using TestSupport::DescribeOutline;
using TestSupport::LinkProblems;
using TestSupport::OutlineFixture;
using TestSupport::ScriptedChecker;

namespace {
constexpr Time kNow{221000000};
// The tests count on no outline using this ID. It serves as a missing place too, and kNoSuchWish +
// 1 gives a second dead link.
constexpr WishID kNoSuchWish = 424242;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Members are built in declaration order, so the clock is set before the context exists, and the
// context before the outline laid out in it. Each name in the outline text carries its level: A1
// B2 C3 D2 E1 puts B and D under A, C under B, and leaves E at the top.
struct Document {
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    OutlineFixture mOutline{mContext, "A1 B2 C3 D2 E1"};

    WishRecord& operator[](const char* name) const { return *mOutline[name]; }
    WishID Id(const char* name) const { return mOutline[name]->GetWishID(); }
};

// problems holds the reported messages in order, joined with "; ", and is empty when nothing is to
// be reported. outline is the names and levels after the repairs, not always those at the start.
struct PhaseCase {
    const char* name;
    std::function<void(Document&)> damage;
    const char* problems;
    const char* outline;
};
} // namespace

// One row per phase (and per task field): the problems in the order the
// check reports them, the outline after the repairs, and a second check
// that finds nothing.
TEST(SanityCheck, EachPhaseReportsAndRepairs) {
    // In ParentLinkToNoTask, C loses its parent and rises from level 3 to level 1. It can't stay
    // between B and D, which are both in A, so it moves behind D: A1 B2 D2 C1 E1. In
    // ParentsOfEachOther only B's link is cut: B becomes a top-level task, C stays its child at
    // level 2, and both levels are reported.
    const PhaseCase cases[] = {
        {"Clean", [](Document&) {}, "", "A1 B2 C3 D2 E1"},
        {"FirstLinkToNoTask", [](Document& d) { d.mContext.SetFirstWishID(kNoSuchWish); },
         "Invalid first link; Tasks missing from next chain; Incorrect first link",
         "A1 B2 C3 D2 E1"},
        {"LastLinkToNoTask", [](Document& d) { d.mContext.SetLastWishID(kNoSuchWish); },
         "Invalid last link; Incorrect last link", "A1 B2 C3 D2 E1"},
        {"MarkedAsAnnotation", [](Document& d) { d["B"].StoreRecordExistence(kRecordAnnotation); },
         "Task marked as annotation", "A1 B2 C3 D2 E1"},
        {"NextLinkToNoTask", [](Document& d) { d["A"].StoreNextWishID(kNoSuchWish); },
         "Invalid next link; Tasks missing from next chain; Incorrect next link", "A1 B2 C3 D2 E1"},
        {"PreviousLinkToNoTask", [](Document& d) { d["C"].StorePrevWishID(kNoSuchWish); },
         "Invalid previous link; Incorrect prev link", "A1 B2 C3 D2 E1"},
        {"ParentLinkToNoTask", [](Document& d) { d["C"].StoreParentID(kNoSuchWish); },
         "Invalid parent link; Incorrect task level; Incorrect next link; Incorrect prev link; "
         "Incorrect next link; Incorrect prev link; Incorrect next link; Incorrect prev link; "
         "Incorrect next section link; Incorrect next section link; Incorrect next section link",
         "A1 B2 D2 C1 E1"},
        {"NextSectionLinkToNoTask", [](Document& d) { d["D"].StoreNextSectionID(kNoSuchWish); },
         "Invalid next section link; Incorrect next section link", "A1 B2 C3 D2 E1"},
        {"ParentsOfEachOther", [](Document& d) { d["B"].StoreParentID(d.Id("C")); },
         "Parent links are circular; Incorrect task level; Incorrect task level; "
         "Incorrect next link; Incorrect prev link; Incorrect next link; Incorrect prev link; "
         "Incorrect next link; Incorrect prev link; Incorrect next section link; "
         "Incorrect next section link; Incorrect next section link; Incorrect next section link",
         "A1 D2 B1 C2 E1"},
        {"OwnParent", [](Document& d) { d["C"].StoreParentID(d.Id("C")); },
         "Parent links are circular; Incorrect task level; Incorrect next link; "
         "Incorrect prev link; Incorrect next link; Incorrect prev link; Incorrect next link; "
         "Incorrect prev link; Incorrect next section link; Incorrect next section link; "
         "Incorrect next section link",
         "A1 B2 D2 C1 E1"},
        {"LevelOutOfRange", [](Document& d) { d["C"].StoreLevel(-32768); }, "Incorrect task level",
         "A1 B2 C3 D2 E1"},
        {"LevelTooDeepUnderATopLevelTask", [](Document& d) { d["D"].StoreLevel(3); },
         "Incorrect task level", "A1 B2 C3 D2 E1"},
        {"NextLinksCircle", [](Document& d) { d["E"].StoreNextWishID(d.Id("A")); },
         "Circular next links; Incorrect next link", "A1 B2 C3 D2 E1"},
        {"NextLinkToItself", [](Document& d) { d["C"].StoreNextWishID(d.Id("C")); },
         "Circular next links; Tasks missing from next chain; Incorrect next link",
         "A1 B2 C3 D2 E1"},
        {"NextChainSkipsARun", [](Document& d) { d["B"].StoreNextWishID(d.Id("E")); },
         "Tasks missing from next chain; Incorrect next link", "A1 B2 C3 D2 E1"},
        {"PreviousLinksCircle", [](Document& d) { d["A"].StorePrevWishID(d.Id("E")); },
         "Incorrect prev link", "A1 B2 C3 D2 E1"},
        {"NextAndPreviousDisagree", [](Document& d) { d["D"].StorePrevWishID(d.Id("A")); },
         "Incorrect prev link", "A1 B2 C3 D2 E1"},
        {"NextSectionBackwards", [](Document& d) { d["D"].StoreNextSectionID(d.Id("A")); },
         "Incorrect next section link", "A1 B2 C3 D2 E1"},
        {"DestroyedSectionInTheOutline",
         [](Document& d) { d["B"].StoreRecordExistence(kRecordDestroyed); },
         "Destroyed task still in index", "A1 D2 E1"},
        {"EmptyDataSetWithEnds",
         [](Document& d) {
             // B and C are not named: the empty outline expected below counts on A taking its
             // section along.
             for (const char* name : {"E", "D", "A"}) {
                 d.mOutline[name]->Destroy();
             }
             // With no task left, clearing both ends is the whole repair: no "Incorrect first
             // link" follows, as it does in FirstLinkToNoTask, where there is a task to point at.
             d.mContext.SetFirstWishID(kNoSuchWish);
             d.mContext.SetLastWishID(kNoSuchWish + 1);
         },
         "Invalid first link; Invalid last link", ""},
        {"ImportanceAboveOne", [](Document& d) { d["C"].StoreImportance(1.5); },
         "Task importance invalid.", "A1 B2 C3 D2 E1"},
        {"ImportanceBelowZero", [](Document& d) { d["C"].StoreImportance(-0.2); },
         "Task importance invalid.", "A1 B2 C3 D2 E1"},
        {"ImportanceNotANumber", [](Document& d) { d["C"].StoreImportance(kNaN); },
         "Task importance invalid.", "A1 B2 C3 D2 E1"},
        {"ImportanceMinusInfinity", [](Document& d) { d["C"].StoreImportance(-kInfinity); },
         "Task importance invalid.", "A1 B2 C3 D2 E1"},
        {"CreditsNotANumber", [](Document& d) { d["C"].StoreCredits(Credits(kNaN, kNow)); },
         "Negative credits", "A1 B2 C3 D2 E1"},
        {"PreviousCreditsInTheFuture",
         [](Document& d) { d["C"].StorePrevCredits(Credits(1.0, kNow + Minutes(27 * 60))); },
         "Credits in the future", "A1 B2 C3 D2 E1"},
        {"PlaceThatDoesNotExist", [](Document& d) { d["C"].StorePlaceID(kNoSuchWish); },
         "Task refers to non-existent place", "A1 B2 C3 D2 E1"},
        {"ScheduleTypeOutOfRange",
         [](Document& d) { d["C"].StoreScheduleType(static_cast<ScheduleType>(0xFFFF)); },
         "Task schedule type invalid.", "A1 B2 C3 D2 E1"},
        {"RebalanceWeightAboveOne", [](Document& d) { d.mContext.SetRebalanceWeight(1.5, 0); },
         "Rebalance weight is out of range.", "A1 B2 C3 D2 E1"},
        {"RebalanceWeightNotANumber", [](Document& d) { d.mContext.SetRebalanceWeight(kNaN, 0); },
         "Rebalance weight is out of range.", "A1 B2 C3 D2 E1"},
        {"RebalanceWeightAtTheBounds", [](Document& d) { d.mContext.SetRebalanceWeight(1.0, 0); },
         "", "A1 B2 C3 D2 E1"},
    };
    // A new Document for each row keeps one row's damage out of the next. The checker gets no
    // scripted answers and so accepts the repairs.
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        c.damage(d);
        ScriptedChecker checker;
        d.mContext.SanityCheck(checker);
        EXPECT_EQ(checker.ProblemText(), c.problems);
        EXPECT_EQ(DescribeOutline(d.mContext), c.outline);
        EXPECT_EQ(LinkProblems(d.mContext), "");
        // A repair that broke another rule, or did not last, would be reported to this second
        // checker.
        ScriptedChecker again;
        d.mContext.SanityCheck(again);
        EXPECT_EQ(again.ProblemText(), "");
        // A sound outline is seen free of cycles, so opening it needs no
        // second pass over the links.
        EXPECT_TRUE(again.OutlineLinksAcyclic());
    }
}

// What the field repairs set.
TEST(SanityCheck, FieldRepairsSetSoundValues) {
    Document d;
    // 0.25 is neither a bound of the importance range nor the 0.5 expected for the weight, so
    // finding it in A proves that it came from this default.
    d.mContext.SetDefaultImportance(0.25);
    d["A"].StoreImportance(kNaN);
    d["B"].StoreImportance(1.5);
    d["C"].StoreImportance(-kInfinity);
    d["D"].StoreCredits(Credits(kNaN, kNow));
    d["E"].StoreScheduleType(static_cast<ScheduleType>(0xFFFF));
    d.mContext.SetRebalanceWeight(kNaN, 0);
    ScriptedChecker checker;
    d.mContext.SanityCheck(checker);
    // NaN is neither above nor below a bound, so it can't be clamped and takes the default; 1.5
    // and minus infinity go to the nearer bound.
    EXPECT_EQ(d["A"].GetImportance(), 0.25);
    EXPECT_EQ(d["B"].GetImportance(), 1.0);
    EXPECT_EQ(d["C"].GetImportance(), 0.0);
    EXPECT_EQ(d["D"].GetCredits().GetAmount(), 0.0);
    EXPECT_EQ(d["E"].GetScheduleType(), kScheduleNone);
    EXPECT_EQ(d.mContext.GetRebalanceWeight(), 0.5);
}

// The importance action stores what the check would keep, so an edit never
// leaves a problem for the next check; its Update does the same.
TEST(SanityCheck, TheImportanceActionStoresWhatTheCheckKeeps) {
    // Values from 0 to 1 stay, bounds included; those outside go to the nearer bound, and NaN to
    // the default set below. The stored column holds no NaN, which EXPECT_EQ could not match.
    const struct {
        double given;
        double stored;
    } rows[] = {{-0.5, 0.0}, {0.0, 0.0},       {0.4, 0.4},  {1.0, 1.0},
                {1.5, 1.0},  {kInfinity, 1.0}, {kNaN, 0.25}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        Document d;
        d.mContext.SetDefaultImportance(0.25);
        Wish b(&d["B"]);
        d.mContext.Perform(std::make_unique<SetWishImportanceAction>(b, row.given));
        EXPECT_EQ(b->GetImportance(), row.stored);
        // This action is never performed: Update alone has to store the value in C. Its own 0.5 is
        // in no row's stored column, so a value left over from the constructor would be noticed.
        auto pending = std::make_unique<SetWishImportanceAction>(Wish(&d["C"]), 0.5);
        ASSERT_TRUE(pending->Update(Wish(&d["C"]), row.given));
        EXPECT_EQ(d["C"].GetImportance(), row.stored);
        ScriptedChecker checker;
        d.mContext.SanityCheck(checker);
        EXPECT_EQ(checker.ProblemText(), "");
    }
}

// A task at a deleted place moves to the place it was deleted in favour of,
// or to no place when that one is gone too.
TEST(SanityCheck, TasksLeaveDeletedPlaces) {
    Document d;
    Place office = d.mContext.CreatePlace(MacFramework::String::UTF8("Office"), 0);
    Place home = d.mContext.CreatePlace(MacFramework::String::UTF8("Home"), 0);
    Place gym = d.mContext.CreatePlace(MacFramework::String::UTF8("Gym"), 0);
    d["B"].StorePlaceID(office->GetPlaceID());
    d["C"].StorePlaceID(gym->GetPlaceID());
    office->StoreSubstitutePlace(home->GetPlaceID());
    office->StoreExistence(kRecordDeleted);
    // Office is itself deleted and names Home as its substitute. The check looks one step ahead
    // only: B goes from Office to Home, but C goes from Gym to no place, not by way of Office to
    // Home.
    gym->StoreSubstitutePlace(office->GetPlaceID());
    gym->StoreExistence(kRecordArchived);
    ScriptedChecker checker;
    d.mContext.SanityCheck(checker);
    EXPECT_EQ(checker.ProblemText(), "Task refers to deleted or archived place; "
                                     "Task refers to deleted or archived place");
    EXPECT_EQ(d["B"].GetPlaceID(), home->GetPlaceID());
    EXPECT_EQ(d["C"].GetPlaceID(), kPlaceAnywhere);
}

// A task ticked on the clock of one zone and checked on that of a zone to
// the west (or of a computer a few minutes behind) finds its credits
// stamped ahead of the clock: no damage, and the tick stays as it was.
TEST(SanityCheck, ATickMadeEastOfTheCheckIsNoDamage) {
    // The widest: from UTC+14 to UTC-11 and UTC-12.
    for (const auto& [from, to] :
         {std::pair{"Asia/Kathmandu", "Asia/Kolkata"}, std::pair{"Asia/Tokyo", "Pacific/Honolulu"},
          std::pair{"Pacific/Kiritimati", "Pacific/Pago_Pago"},
          std::pair{"Pacific/Kiritimati", "Etc/GMT+12"}}) {
        // The stamps lie ahead of the clock by 15 minutes, 19, 25 and 26 hours in turn (Etc/GMT+12
        // means UTC-12). All must pass, while the 27 hours of PreviousCreditsInTheFuture count as
        // damage.
        SCOPED_TRACE(std::string(from) + " to " + to);
        // Held in an optional so that it can be ended in the middle of the test, before the second
        // zone begins. There is no FixedClock here: the test runs on the real clock.
        std::optional<ScopedTimeZone> zone(std::in_place, from);
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 B1");
        outline["A"]->ToggleWishDone(context);
        outline["A"]->ToggleWishDone(context);
        outline["A"]->ToggleWishDone(context);
        const Credits credits = outline["A"]->GetCredits();
        const Credits previous = outline["A"]->GetPrevCredits();
        zone.reset();
        const ScopedTimeZone west(to);
        // Guards the test's own setup: if the second zone did not turn the clock back, no stamp
        // would be ahead and the check would pass for no reason.
        ASSERT_GT(credits.GetStamp(), Time::Now());
        ScriptedChecker checker;
        context.SanityCheck(checker);
        EXPECT_EQ(checker.ProblemText(), "");
        EXPECT_EQ(outline["A"]->GetCredits(), credits);
        EXPECT_EQ(outline["A"]->GetPrevCredits(), previous);
    }
}

// A declined task problem ends the check at the next guarded phase; the
// phases before it still run, and the data keeps the declined problem.
TEST(SanityCheck, DeclinedRepairsSkipTheGuardedPhases) {
    {
        SCOPED_TRACE("declined invalid parent: nothing after the links");
        Document d;
        d["C"].StoreParentID(kNoSuchWish);
        // E's wrong level is bait: the level phase lies behind the guard, so the 4 is neither
        // reported nor repaired.
        d["E"].StoreLevel(4);
        ScriptedChecker checker;
        checker.Answer("Invalid parent link", false);
        d.mContext.SanityCheck(checker);
        EXPECT_EQ(checker.ProblemText(), "Invalid parent link");
        EXPECT_EQ(checker.Stages(),
                  (std::vector<std::string>{"Checking for invalid links",
                                            "Checking for task existence and event validity."}));
        EXPECT_EQ(d["C"].GetParentID(), kNoSuchWish);
        EXPECT_EQ(d["E"].GetLevel(), 4);
    }
    {
        SCOPED_TRACE("declined without saying so: the parent walk finds the missing parent");
        Document d;
        d["C"].StoreParentID(kNoSuchWish);
        ScriptedChecker checker;
        // The check is no longer told that something was left unrepaired, so it goes on with C's
        // dead parent link in place. The parent walk then clears the link to 0, and C, now at the
        // top, has to go from level 3 to level 1: hence the level problem.
        checker.TrackUnrepaired(false);
        checker.Answer("Invalid parent link", false);
        d.mContext.SanityCheck(checker);
        ASSERT_GE(checker.Problems().size(), 3u);
        EXPECT_EQ(checker.Problems()[1], "Missing parent");
        EXPECT_EQ(checker.Problems()[2], "Incorrect task level");
        EXPECT_EQ(d["C"].GetParentID(), 0u);
        EXPECT_EQ(LinkProblems(d.mContext), "");
    }
    {
        SCOPED_TRACE("declined circular parents: reported at the other task too");
        Document d;
        // B and C are now each other's parents. In the table above one repair breaks the loop for
        // both; declined, it is still there when the second task is looked at.
        d["B"].StoreParentID(d.Id("C"));
        ScriptedChecker checker;
        checker.Answer("Parent links are circular", false);
        d.mContext.SanityCheck(checker);
        EXPECT_EQ(checker.ProblemText(), "Parent links are circular; Parent links are circular");
        // One stage more than after the declined parent link: the parent walk ran too, but nothing
        // after it.
        EXPECT_EQ(checker.Stages().size(), 3u);
        EXPECT_EQ(d["B"].GetParentID(), d.Id("C"));
    }
    {
        SCOPED_TRACE("declined level: the chain is built, the outline is not rewritten");
        Document d;
        // C's level is wrong, and below A's next link jumps over B. The jump is noticed when the
        // chain is gathered, but rewriting links is behind the guard, so no "Incorrect next link"
        // follows.
        d["C"].StoreLevel(1);
        d["A"].StoreNextWishID(d.Id("C"));
        ScriptedChecker checker;
        checker.Answer("Incorrect task level", false);
        d.mContext.SanityCheck(checker);
        EXPECT_EQ(checker.ProblemText(), "Incorrect task level; Tasks missing from next chain");
        EXPECT_EQ(d["A"].GetNextWishID(), d.Id("C"));
    }
    {
        SCOPED_TRACE("unrepaired from the start: the outline is not checked");
        Document d;
        d["C"].StoreLevel(7);
        ScriptedChecker checker;
        // The checker already counts as having something unrepaired, so the guard ends the check
        // before its first stage is announced.
        checker.StartUnrepaired();
        d.mContext.SanityCheckWishes(checker);
        EXPECT_EQ(checker.ProblemText(), "");
        EXPECT_TRUE(checker.Stages().empty());
        EXPECT_EQ(d["C"].GetLevel(), 7);
    }
}

// A checker that throws ends the check; the repairs made so far stay.
TEST(SanityCheck, AThrowingCheckerKeepsTheRepairsMadeSoFar) {
    Document d;
    d.mContext.SetFirstWishID(kNoSuchWish);
    d["C"].StoreLevel(9);
    d["D"].StoreLevel(9);
    ScriptedChecker checker;
    // The second report of this problem throws. It is logged first, so it counts in the text
    // below, but the repair it asked for is not made.
    checker.ThrowAt("Incorrect task level", 2);
    EXPECT_THROW(d.mContext.SanityCheck(checker), ScriptedChecker::Stop);
    EXPECT_EQ(checker.ProblemText(),
              "Invalid first link; Incorrect task level; Incorrect task level");
    // Cleared by the first repair; the later phase that would point it at A again is never
    // reached.
    EXPECT_EQ(d.mContext.GetFirstWishID(), 0u);
    // The tasks are checked in ID order: one of the two was repaired.
    EXPECT_NE(d["C"].GetLevel() == 3, d["D"].GetLevel() == 2);
}

// Each appointment against its task; a destroyed appointment does not stop
// the walk.
TEST(SanityCheck, AppointmentsFollowTheirTasks) {
    Document d;
    // C is in B's section and is deleted with it, so below C stands for a deleted task and E for
    // an archived one.
    d.mOutline["B"]->DeleteSection(false);
    d.mOutline["E"]->ArchiveSection(false);
    // The caller chooses the ID, which fixes the event's place in the walk. The task ID may be one
    // that no task has.
    auto create = [&](WishID wish, AppointmentID id) {
        return d.mContext.CreateAppointment(wish, kNow + Minutes(60), true, id);
    };
    // IDs in the order the check walks them.
    Context::Appointment orphan = create(kNoSuchWish, 10);
    Context::Appointment negative = create(d.Id("A"), 11);
    // A is in order, so the duration is this event's only problem.
    negative->StoreDuration(-5);
    Context::Appointment inDeleted = create(d.Id("C"), 12);
    Context::Appointment inArchived = create(d.Id("E"), 13);
    // An annotation whose task is deleted as well gives one report, not two: the repair leaves the
    // event deleted like its task, so nothing more is found.
    Context::Appointment marked = create(d.Id("C"), 14);
    marked->StoreExistence(kRecordAnnotation);
    // Another event without a task, last in line: it is reported only if the walk goes on after 10
    // has been destroyed.
    Context::Appointment kept = create(kNoSuchWish, 15);

    ScriptedChecker checker;
    d.mContext.SanityCheckAppointments(checker);
    // The appointment database checks every record first, then the data set
    // checks each against its task.
    EXPECT_EQ(checker.ProblemText(),
              "Event has negative duration; Nonexistent task; Event exists but task is deleted; "
              "Event exists but task is archived; Event marked as annotation; Nonexistent task");
    EXPECT_FALSE(d.mContext.FindAppointment(10));
    EXPECT_EQ(negative->GetDuration(), 0);
    EXPECT_EQ(inDeleted->GetExistence(), kRecordDeleted);
    EXPECT_EQ(inArchived->GetExistence(), kRecordArchived);
    EXPECT_EQ(marked->GetExistence(), kRecordDeleted);
    EXPECT_FALSE(d.mContext.FindAppointment(15));

    ScriptedChecker declining;
    // The only problem left in the data set, so the single message expected also shows that the
    // earlier repairs held.
    Context::Appointment orphan2 = create(kNoSuchWish, 16);
    declining.Answer("Nonexistent task", false);
    d.mContext.SanityCheckAppointments(declining);
    EXPECT_EQ(declining.ProblemText(), "Nonexistent task");
    EXPECT_TRUE(d.mContext.FindAppointment(16));
}

// Random damage to links, parents, levels and task fields, first checked by
// a checker that declines at random without saying so (the check must still
// end), then by one that repairs: the outline is sound, holds every task, and
// a second check finds nothing.
TEST(SanityCheck, RandomDamageEndsInASoundOutline) {
    // The seed is fixed and the draws use %, not the library's distributions, whose results differ
    // between implementations, so the same damage comes up again. The generator runs on from one
    // document to the next: one more draw changes all that follow.
    std::mt19937 random(19);
    constexpr int kDocuments = 1000;
    constexpr int kDamagePerDocument = 10;
    const char* const kNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    const char* const kMessages[] = {"Invalid next link",           "Missing parent",
                                     "Parent links are circular",   "Incorrect task level",
                                     "Incorrect prev link",         "Incorrect next link",
                                     "Incorrect next section link", "Task importance invalid."};
    for (int document = 0; document < kDocuments; ++document) {
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 B2 C3 D3 E2 F1 G2 H1 I2 J3");
        std::vector<Wish> wishes;
        std::set<WishID> ids;
        for (const char* name : kNames) {
            wishes.push_back(outline[name]);
            // Noted before the damage, as what the outline has to hold at the end.
            ids.insert(outline[name]->GetWishID());
        }
        // The return type is spelled out because the lambda would otherwise return by value, and
        // the damage would not reach the data set's record.
        auto pick = [&]() -> WishRecord& { return *wishes[random() % wishes.size()]; };
        // One draw in four gives no link, one a missing task, and two a task of the outline,
        // possibly the very one being damaged, which makes a link to itself.
        auto link = [&]() -> WishID {
            switch (random() % 4) {
            case 0:
                return 0;
            case 1:
                return kNoSuchWish;
            default:
                return pick().GetWishID();
            }
        };
        std::string script;
        for (int n = 0; n < kDamagePerDocument; ++n) {
            const int kind = static_cast<int>(random() % 12);
            script += std::to_string(kind) + " ";
            switch (kind) {
            case 0:
                pick().StoreNextWishID(link());
                break;
            case 1:
                pick().StorePrevWishID(link());
                break;
            case 2:
                pick().StoreParentID(link());
                break;
            case 3:
                pick().StoreNextSectionID(link());
                break;
            case 4:
                // The 2 may happen to be the task's right level, as it is for B, E, G and I, so a
                // draw need not do damage.
                pick().StoreLevel(
                    static_cast<short>(std::array<int, 5>{-32768, 0, 2, 9, 32767}[random() % 5]));
                break;
            case 5:
                context.SetFirstWishID(link());
                break;
            case 6:
                context.SetLastWishID(link());
                break;
            case 7:
                pick().StoreImportance(
                    std::array<double, 4>{kNaN, -kInfinity, 2.0, -1.0}[random() % 4]);
                break;
            case 8:
                pick().StoreCredits(Credits(random() % 2 ? kNaN : -3.0, kNow));
                break;
            case 9:
                pick().StorePlaceID(kNoSuchWish);
                break;
            case 10:
                pick().StoreScheduleType(static_cast<ScheduleType>(0xFFFF));
                break;
            default:
                pick().StoreRecordExistence(kRecordAnnotation);
                break;
            }
        }
        // Placed after the damage because the script is complete only now; it covers all three
        // checks of the document.
        SCOPED_TRACE("document " + std::to_string(document) + ", damage " + script);

        ScriptedChecker declining;
        // Untold of declined repairs, the check is not stopped by its guards, so later phases run
        // over links that may still be broken or circular.
        declining.TrackUnrepaired(false);
        // In one document out of three the answer is yes except to the message picked below; in
        // the others it is no throughout.
        declining.AnswerAll(random() % 3 == 0);
        declining.Answer(kMessages[random() % std::size(kMessages)], false);
        context.SanityCheck(declining);
        // Whatever was declined, an outline the check calls free of cycles
        // is one: opening trusts it in place of its own pass.
        if (declining.OutlineLinksAcyclic()) {
            // Tested in one direction only: when the check does not vouch for the outline, nothing
            // is asked of it.
            ASSERT_NO_THROW(context.GetWishDB().CheckOutlineLinks());
        }

        ScriptedChecker repairing;
        context.SanityCheck(repairing);
        // An ASSERT ahead of the walk below, because along circular next links that loop would not
        // end.
        ASSERT_EQ(LinkProblems(context), "");
        std::set<WishID> found;
        for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
            found.insert(w->GetWishID());
        }
        ASSERT_EQ(found, ids);
        ScriptedChecker again;
        context.SanityCheck(again);
        ASSERT_EQ(again.ProblemText(), "");
        ASSERT_TRUE(again.OutlineLinksAcyclic());
    }
}
