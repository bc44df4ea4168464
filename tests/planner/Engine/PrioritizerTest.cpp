// The priority computation: section factors, the ramp and due flags, staged
// projects, done routine tasks, the report order, and the To Do ordering
// and stored list built from it.
#include "Engine/Prioritizer.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/PriorityList.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using TestSupport::OutlineFixture;

namespace {

// Times count in minutes: kNow + 720 is 22:00 on the same day.
const Time kNow = Date(2026, 3, 2, 10, 0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Writes down every report in order.
class RecordingClient : public Prioritizer::Client {
public:
    // A parent report brings no numbers and a hidden one no window, so the overrides below fill in
    // zeros and empty Times. Look at the kind before comparing those fields.
    struct Report {
        char kind; // 'P' parent, 'H' hidden, '=' a priority
        double priority;
        Time start;
        Time end;
    };

    void SetWishIsParent(Wish wish) override { Add(wish, {'P', 0.0, Time(), Time()}); }
    void SetWishIsHidden(Wish wish, double priority) override {
        Add(wish, {'H', priority, Time(), Time()});
    }
    void SetWishPriority(Wish wish, double priority, Time start, Time end) override {
        Add(wish, {'=', priority, start, end});
    }

    // "name:kind" for each report, in report order.
    std::string Order() const {
        std::string text;
        // The map sorts by name, so the order of the reports survives only in mOrder.
        for (const std::string& name : mOrder) {
            text += (text.empty() ? "" : " ") + name + ":" + mReports.at(name).kind;
        }
        return text;
    }

    std::vector<std::string> mOrder;
    std::map<std::string, Report> mReports;

private:
    void Add(const Wish& wish, Report report) {
        const std::string name = wish->GetName().to_utf8();
        // Reports are keyed by name, so a second report would overwrite the first; the check makes
        // that visible. The names within one outline must differ for the same reason.
        EXPECT_EQ(mReports.count(name), 0u) << name << " reported twice";
        mOrder.push_back(name);
        mReports[name] = report;
    }
};

// A run answers in two places. Priorities and windows go to the client that Run returns, while due
// flags, done states and calendar times are stored in the tasks, so the tests read those from the
// outline afterwards.
class PrioritizerTest : public ::testing::Test {
protected:
    FixedClock mClock{kNow};
    DesktopContext mContext{false};

    // Each call uses a fresh client, since a second report for a name counts as a failure, but the
    // tasks in mContext keep what earlier runs stored. The moment comes from the argument, so a
    // test can step through time without moving mClock. The reset flag decides whether a done
    // routine task that comes due again loses its done state.
    RecordingClient Run(Time now, bool reset = true) {
        RecordingClient client;
        ProgressMonitor monitor;
        Prioritizer(mContext, client).UpdatePrioritiesNow(monitor, now, reset);
        return client;
    }

    // Sets S, the scheduled time, and T, the lead time, in the sense the comments below use. The
    // tests expect the priority to climb from 0 at S - 2T to its full value at S - T, and the due
    // flag to become 1 at S - 2T, 2 at S - T and 3 at S. The reported window runs from S - T to S.
    static void Schedule(const Wish& wish, ScheduleType type, Time scheduled, Minutes lead) {
        wish->StoreScheduleType(type);
        wish->StoreScheduledTime(scheduled);
        wish->StoreLeadTime(lead);
    }
};

TEST_F(PrioritizerTest, HandComputedPrioritiesOfASmallDocument) {
    OutlineFixture outline(mContext, "S1 R2 Z2 Y2 N2 U2 T1 Q2 K3");
    // Desired 1 and 3, earned 3 and 1: factors 1 + 0.5 x (0.25 - 0.75) and
    // 1 + 0.5 x (0.75 - 0.25).
    outline["S"]->SetDesiredCredits(1.0);
    outline["T"]->SetDesiredCredits(3.0);
    outline["S"]->SetWishCredits(Credits(3.0, kNow));
    outline["T"]->SetWishCredits(Credits(1.0, kNow));
    // The ramp began at kNow - 240 and ends at kNow + 240, so it stands at 240 / 480 = 0.5. Times
    // the section factor 0.75 that gives 0.375.
    Schedule(outline["R"], kScheduleRoutinely, kNow + 720, 480); // half way up the ramp
    Schedule(outline["Z"], kScheduleByDueDate, kNow + 60, 0);    // lead 0, before S
    Schedule(outline["Y"], kScheduleByDueDate, kNow, 0);         // lead 0, at S
    Schedule(outline["N"], kScheduleByDueDate, kNow + 10, -10);  // negative lead
    outline["U"]->StoreImportance(2.0);
    Schedule(outline["Q"], kScheduleByDueDate, kNow + 100, 480); // past S - T
    // K has no schedule of its own and takes over the window and due flag of its parent Q. Its
    // priority is 0.5 x 1.25 = 0.625.
    outline["K"]->StoreImportance(0.5);
    // A leftover flag: the 0 expected for N below shows that a run clears old flags too.
    outline["N"]->StoreDueFlag(DueFlag(3));

    const RecordingClient client = Run(kNow);
    // Children are reported before their parent. The digits in the outline are levels, so K comes
    // before Q, and Q before T.
    EXPECT_EQ(client.Order(), "R:= Z:H Y:= N:= U:= S:P K:= Q:P T:P");

    struct Row {
        const char* name;
        double priority;
        Time start;
        Time end;
        int due;
    };
    const Row rows[] = {
        {"S", 0.75, Time(), Time(), 0},          {"R", 0.375, kNow + 240, kNow + 720, 1},
        {"Z", 0.0, kNow + 60, kNow + 60, 0},     {"Y", 0.75, kNow, kNow, 3},
        {"N", 0.75, Time(), Time(), 0},          {"U", 1.5, Time(), Time(), 0},
        {"T", 1.25, Time(), Time(), 0},          {"Q", 1.25, kNow - 380, kNow + 100, 2},
        {"K", 0.625, kNow - 380, kNow + 100, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outline[row.name]->GetDueFlag(), row.due);
        const RecordingClient::Report& report = client.mReports.at(row.name);
        // Parent reports hold zeros, so their priority and window are not compared. The numbers in
        // the rows for S and T are the section factors that the rows of their tasks build on.
        if (report.kind == '=') {
            EXPECT_NEAR(report.priority, row.priority, 1e-9);
            EXPECT_EQ(report.start, row.start);
            EXPECT_EQ(report.end, row.end);
        }
    }
}

// With nothing earned, the earned share counts as 0: A gets 1 + 0.5 x 0.25 = 1.125 and B gets 1 +
// 0.5 x 0.75 = 1.375.
TEST_F(PrioritizerTest, WithoutEarnedCreditsTheFactorsFollowTheDesiredShares) {
    OutlineFixture outline(mContext, "A1 B1");
    outline["A"]->SetDesiredCredits(1.0);
    outline["B"]->SetDesiredCredits(3.0);
    const RecordingClient client = Run(kNow);
    EXPECT_NEAR(client.mReports.at("A").priority, 1.125, 1e-12);
    EXPECT_NEAR(client.mReports.at("B").priority, 1.375, 1e-12);
}

TEST_F(PrioritizerTest, TheRampAndTheDueFlags) {
    // Weight 0 takes the credit balance out and leaves a factor of 1, so the expected priorities
    // are the bare ramp values.
    mContext.SetRebalanceWeight(0.0, 1);
    OutlineFixture outline(mContext, "A1 Z1");
    const Time s = kNow;
    Schedule(outline["A"], kScheduleByDueDate, s, 480);
    Schedule(outline["Z"], kScheduleByDueDate, s, 0);
    struct Row {
        Minutes before;
        double priority;
        int due;
        double priorityLeadZero;
        int dueLeadZero;
    };
    // With T = 480 the ramp runs from 960 to 480 minutes before S: at 720 it stands at (960 - 720)
    // / 480 = 0.5. The neighbours 961 and 960, 481 and 480, 1 and 0 test both sides of each limit,
    // and the limit itself belongs to the later stage. With T = 0 the limits all fall on S, so Z
    // jumps straight from priority 0 and flag 0 to priority 1 and flag 3.
    const Row rows[] = {
        {1000, 0.0, 0, 0.0, 0}, {961, 0.0, 0, 0.0, 0},         {960, 0.0, 1, 0.0, 0},
        {720, 0.5, 1, 0.0, 0},  {481, 479.0 / 480, 1, 0.0, 0}, {480, 1.0, 2, 0.0, 0},
        {1, 1.0, 2, 0.0, 0},    {0, 1.0, 3, 1.0, 3},           {-500, 1.0, 3, 1.0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.before.GetValue());
        const RecordingClient client = Run(s - row.before);
        EXPECT_NEAR(client.mReports.at("A").priority, row.priority, 1e-12);
        EXPECT_EQ(outline["A"]->GetDueFlag(), row.due);
        EXPECT_NEAR(client.mReports.at("Z").priority, row.priorityLeadZero, 1e-12);
        EXPECT_EQ(outline["Z"]->GetDueFlag(), row.dueLeadZero);
    }
}

TEST_F(PrioritizerTest, SpansNearTheEndOfTimeDoNotWrap) {
    mContext.SetRebalanceWeight(0.0, 1);
    OutlineFixture outline(mContext, "A1");
    // S - 2T lies below the 32-bit range.
    Schedule(outline["A"], kScheduleByDueDate, Time(-0x7FFFFF00), 0x7FFFFF00);
    // Now is 10 minutes before S and so between S - T and S, which means flag 2 and full priority.
    // S - T is -0xFFFFFE00; in 32 bits it would wrap to 512, far later than now, and the lead time
    // would seem not to have begun.
    const RecordingClient client = Run(Time(-0x7FFFFF00 - 10));
    EXPECT_EQ(outline["A"]->GetDueFlag(), 2);
    EXPECT_NEAR(client.mReports.at("A").priority, 1.0, 1e-12);
}

TEST_F(PrioritizerTest, ADoneRoutineTaskComesDueAgain) {
    mContext.SetRebalanceWeight(0.0, 1);
    struct Row {
        const char* name;
        Minutes after; // from 20 hours before it is due
        bool reset;
        char kind;
        double priority;
        bool doneAfter;
    };
    // S is kNow + 1200 and T is 480, so the task comes due again at S - 2T = kNow + 240. The ramp
    // is still 0 there, hence hidden; at kNow + 480 it is (960 - 720) / 480 = 0.5. The reset flag
    // affects just the stored done state: a kept row reports the same kind and priority as its
    // reset twin.
    const Row rows[] = {
        {"not yet due", 0, true, 'H', 0.0, true},
        {"exactly at S - 2T, reset", 240, true, 'H', 0.0, false},
        {"exactly at S - 2T, kept", 240, false, 'H', 0.0, true},
        {"12 hours before, reset", 480, true, '=', 0.5, false},
        {"12 hours before, kept", 480, false, '=', 0.5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A reset changes the stored task, so each row gets its own context and does not start
        // from what the row before left behind.
        DesktopContext context(false);
        context.SetRebalanceWeight(0.0, 1);
        OutlineFixture outline(context, "A1");
        const Wish a = outline["A"];
        Schedule(a, kScheduleRoutinely, kNow + 1200, 480);
        a->StoreIsDone(true);
        RecordingClient client;
        ProgressMonitor monitor;
        Prioritizer(context, client).UpdatePrioritiesNow(monitor, kNow + row.after, row.reset);
        EXPECT_EQ(client.mReports.at("A").kind, row.kind);
        if (row.kind == '=') {
            EXPECT_NEAR(client.mReports.at("A").priority, row.priority, 1e-12);
        }
        EXPECT_EQ(a->IsDone(), row.doneAfter);
    }
}

// Under a staged parent the first child that is not done is active. Later children wait, and so do
// their subtasks: X under C is hidden with priority 0. Once B is done the turn passes to C, and
// its open task X gets the priority. C is reported as a parent in both runs.
TEST_F(PrioritizerTest, StagedProjectsActivateOneChildAtATime) {
    mContext.SetRebalanceWeight(0.0, 1);
    OutlineFixture outline(mContext, "P1 A2 B2 C2 X3");
    outline["P"]->StoreIsStaged(true);
    outline["A"]->StoreIsDone(true);
    RecordingClient client = Run(kNow);
    EXPECT_EQ(client.Order(), "A:H B:= X:H C:P P:P");
    EXPECT_NEAR(client.mReports.at("B").priority, 1.0, 1e-12);
    EXPECT_EQ(client.mReports.at("X").priority, 0.0);

    outline["B"]->StoreIsDone(true);
    client = Run(kNow);
    EXPECT_EQ(client.Order(), "A:H B:H X:= C:P P:P");
}

// B is A's only child and done, so A gets a priority of its own. E does too, because its only
// child F is deleted, while C still has D open and stays a parent. G lies below the deleted F, so
// the walk does not reach it and its flag 2 stays as it was.
TEST_F(PrioritizerTest, ParentsDeletedSectionsAndCompletelyDoneChildren) {
    OutlineFixture outline(mContext, "A1 B2 C1 D2 E1 F2 G3");
    outline["B"]->StoreIsDone(true); // C's children all done: A is prioritised
    outline["F"]->StoreRecordExistence(kRecordDeleted);
    outline["G"]->StoreDueFlag(DueFlag(2));
    const RecordingClient client = Run(kNow);
    EXPECT_EQ(client.Order(), "B:H A:= D:= C:P E:=");
    EXPECT_EQ(outline["G"]->GetDueFlag(), 2);
}

// The outline is walked as its links stand, also where a next-section link
// leads out of its top-level section: the walk of a section that does not
// arrive at the next head gives way to one walk of the whole outline.
TEST_F(PrioritizerTest, LinksThatLeaveTheirSectionAreFollowedAsTheyStand) {
    struct Row {
        const char* name;
        const char* deleted;
        const char* jumpsTo;
        const char* order;
    };
    // In the second row B leads to D, so the head C is skipped and D counts as a child of A. In
    // the third B leads to F, which drops C, D and E. In the last the deleted head C leads to F,
    // which then follows B under A: a level 2 task belongs to the last level 1 task the walk has
    // passed.
    const Row rows[] = {
        {"consistent", "", "", "B:= A:P D:= C:P F:= E:P"},
        {"into the next section", "B", "D", "D:= A:P F:= E:P"},
        {"past the next head", "B", "F", "F:= A:P"},
        {"a head past the next head", "C", "F", "B:= F:= A:P"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 B2 C1 D2 E1 F2");
        // An empty name leaves the links as the fixture made them. The redirected section is
        // deleted as well, so that the walk leaves it by its next-section link.
        if (*row.deleted != 0) {
            outline[row.deleted]->StoreRecordExistence(kRecordDeleted);
            outline[row.deleted]->StoreNextSectionID(outline[row.jumpsTo]->GetWishID());
        }
        RecordingClient client;
        ProgressMonitor monitor;
        Prioritizer(context, client).UpdatePrioritiesNow(monitor, kNow, true);
        EXPECT_EQ(client.Order(), row.order);
    }
}

// Each walked calendar task's next due time comes from its own existing
// appointments, the earliest winning; a task in a section that does not
// exist is not walked and keeps its time.
TEST_F(PrioritizerTest, CalendarTasksTakeTheirNextOccurrence) {
    OutlineFixture outline(mContext, "A1 B2 C2 X1 Y2 D1 E1");
    outline["X"]->StoreRecordExistence(kRecordDeleted);
    // Returns the appointment so that the caller can delete it, as happens to D's first one. A
    // second call for a task adds another appointment and stores the same type and last-done time
    // again.
    const auto at = [&](const char* name, Minutes offset) {
        const Wish wish = outline[name];
        wish->StoreScheduleType(kScheduleByCalendar);
        wish->StoreLastDone(kNow - 60);
        return mContext.CreateAppointment(wish->GetWishID(), kNow + offset, true, 0);
    };
    at("B", 30);
    at("C", 90);
    at("C", 50);
    at("Y", 20);
    at("D", 10)->Delete();
    at("D", 70);
    outline["E"]->StoreScheduleType(kScheduleByCalendar);
    const Time stale = kNow + 999;
    // A common old value tells a recomputed time from an untouched one. Y keeps it because its
    // parent X is deleted, whereas E is walked but has no appointment and ends with an empty Time.
    for (const char* name : {"B", "C", "Y", "D", "E"}) {
        outline[name]->StoreScheduledTime(stale);
    }
    Run(kNow);
    const struct {
        const char* name;
        Time scheduled;
    } rows[] = {{"B", kNow + 30}, {"C", kNow + 50}, {"Y", stale}, {"D", kNow + 70}, {"E", Time()}};
    for (const auto& row : rows) {
        EXPECT_EQ(outline[row.name]->GetScheduledTime(), row.scheduled) << row.name;
    }
}

// The To Do ordering.

using Key = PrioritizerBase::PriorityPair;

// A higher priority sorts first, then an earlier window start, and a task without a window follows
// those with one. NaN goes after the numbers, and NaNs tie whatever their windows. Bare
// comparisons of doubles would not do: NaN would tie with both 1.0 and 2.0 although those two
// differ, and the standard sorts have undefined behaviour under such an order.
TEST(PrioritizeOrder, TiesAndWindowsAndNotANumber) {
    PrioritizerBase::Prioritize less;
    const std::vector<Key> keys = {
        {2.0, Time(500)}, {2.0, Time(300)}, {2.0, Time()},  {3.0, Time()},    {kNaN, Time(1)},
        {kNaN, Time()},   {1.0, Time(-5)},  {1.0, Time(5)}, {2.0, Time(300)}, {-1.0, Time()},
    };
    // A strict weak order: irreflexive, asymmetric, transitive, and
    // incomparability is transitive.
    for (const Key& a : keys) {
        EXPECT_FALSE(less(a, a));
        for (const Key& b : keys) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a));
            }
            for (const Key& c : keys) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c));
                }
                const bool ab = !less(a, b) && !less(b, a);
                const bool bc = !less(b, c) && !less(c, b);
                const bool ac = !less(a, c) && !less(c, a);
                if (ab && bc) {
                    EXPECT_TRUE(ac);
                }
            }
        }
    }
    EXPECT_TRUE(less({2.0, Time(300)}, {2.0, Time(500)}));
    EXPECT_TRUE(less({2.0, Time(500)}, {2.0, Time()}));
    EXPECT_TRUE(less({1.0, Time(-5)}, {1.0, Time(5)}));
    EXPECT_TRUE(less({-1.0, Time()}, {kNaN, Time()}));
    EXPECT_FALSE(less({kNaN, Time()}, {kNaN, Time(1)}));
}

class PriorityListTest : public ::testing::Test {
protected:
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    // Built on mContext, so it must stay declared after it. All five tasks are on level 1, which
    // makes each a section of its own.
    OutlineFixture mOutline{mContext, "A1 B1 C1 D1 E1"};

    WishID Id(const char* name) { return mOutline[name].GetWishID(); }
    // Goes through the list's iterator, which passes over entries whose task no longer exists, so
    // the text can be shorter than the list of raw pairs.
    std::string Names(const PriorityList& list) {
        std::string text;
        for (auto it = list.PrioritiesBegin(), end = list.PrioritiesEnd(); !(it == end); ++it) {
            text += mContext.FindWish(it->second)->GetName().to_utf8();
        }
        return text;
    }
    static std::vector<unsigned char> Bytes(StorableObject& object) {
        VectorOutputStream out;
        object.Write(out);
        return out.GetData();
    }
    static void ReadInto(StorableObject& object, const std::vector<unsigned char>& bytes) {
        ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        object.Read(in);
    }
};

// D leads with 3.0. A and B share 2.0, but B is due now and has a window start, so it goes before
// A, which has none. C and E tie at the end and keep the order in which the run reported them.
TEST_F(PriorityListTest, BuiltFromTheComputationInToDoOrder) {
    mContext.SetRebalanceWeight(0.0, 1);
    mOutline["A"]->StoreImportance(2.0);
    mOutline["B"]->StoreImportance(2.0);
    mOutline["B"]->StoreScheduleType(kScheduleByDueDate);
    mOutline["B"]->StoreScheduledTime(kNow);
    mOutline["B"]->StoreLeadTime(0);
    mOutline["C"]->StoreImportance(kNaN); // from imported data
    mOutline["D"]->StoreImportance(3.0);
    mOutline["E"]->StoreImportance(kNaN);
    PrioritizerBase base(mContext);
    ProgressMonitor monitor;
    Prioritizer(mContext, base).UpdatePrioritiesNow(monitor, kNow, true);
    PriorityList list(mContext);
    base.StoreResults(list, kNow);
    EXPECT_EQ(list.GetTime(), kNow);
    EXPECT_EQ(Names(list), "DBACE");
}

// The stored order is the one a stable sort by Prioritize gives, over keys
// that tie, differ only in sign of zero, lack windows or are not numbers.
TEST_F(PriorityListTest, StoredInTheOrderOfAStableSortByPrioritize) {
    const std::vector<Key> kinds = {
        {2.0, Time(500)},
        {2.0, Time(300)},
        {2.0, Time()},
        {3.0, Time()},
        {kNaN, Time(1)},
        {kNaN, Time()},
        {-kNaN, Time(-7)},
        {1.0, Time(-5)},
        {1.0, Time(5)},
        {0.0, Time(2)},
        {-0.0, Time(1)},
        {-1.0, Time()},
        {1e-300, Time()},
        {std::numeric_limits<double>::infinity(), Time(9)},
        {-std::numeric_limits<double>::infinity(), Time()},
        {2.0, Time(std::numeric_limits<std::int32_t>::min())},
        {2.0, Time(std::numeric_limits<std::int32_t>::max())},
    };
    std::vector<Key> keys;
    std::vector<Wish> wishes;
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        // The fixed seed gives the same keys on each run. With 200 draws from 17 kinds, at least
        // one kind must occur 12 times or more, so there are ties to keep in order.
        keys.push_back(kinds[random() % kinds.size()]);
        wishes.push_back(mContext.CreateBlankWish(0));
    }
    PrioritizerBase base(mContext);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Hands the keys in through the client interface without running the computation, so the
        // list is built from exactly these values.
        base.SetWishPriority(wishes[i], keys[i].mPriority, keys[i].mWindowStart, Time());
    }
    PriorityList list(mContext);
    base.StoreResults(list, kNow);

    // Positions are sorted, not keys: two equal keys look the same, but the task IDs at their
    // positions differ, so a swap within a tie shows up.
    std::vector<std::size_t> expected(keys.size());
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
        return PrioritizerBase::Prioritize()(keys[a], keys[b]);
    });
    // Stops the test on a wrong size, because the loop indexes the stored pairs up to the expected
    // count.
    ASSERT_EQ(list.GetPairs().size(), keys.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.GetPairs()[i].second, wishes[expected[i]].GetWishID()) << "row " << i;
    }
}

TEST_F(PriorityListTest, DeletedTasksAreSkippedAndNeverSaved) {
    PriorityList list(mContext);
    for (const char* name : {"A", "B", "C", "D"}) {
        list.AddPriorityPair(1.0, Id(name));
    }
    mOutline["A"]->StoreRecordExistence(kRecordDeleted);
    mOutline["C"]->StoreRecordExistence(kRecordArchived);
    EXPECT_EQ(Names(list), "BD");

    // Back from the second pair stops on the first, which is not valid.
    PriorityList::PriorityIterator it = list.PrioritiesBegin();
    EXPECT_EQ(it.GetPosition(), 1u);
    --it;
    EXPECT_EQ(it.GetPosition(), 0u);
    EXPECT_FALSE(it.IsValid());

    // Writing leaves out the deleted A and the archived C, so the copy holds B and D alone, in
    // their old order.
    const std::vector<unsigned char> bytes = Bytes(list);
    PriorityList read(mContext);
    ReadInto(read, bytes);
    EXPECT_EQ(read.GetPairs(),
              (std::vector<PriorityList::PriorityPair>{{1.0, Id("B")}, {1.0, Id("D")}}));
    EXPECT_EQ(read.GetTime(), Time());
}

TEST_F(PriorityListTest, ReadingTakesWholeEntriesAndReplacesTheList) {
    PriorityList list(mContext);
    list.AddPriorityPair(0.5, Id("A"));
    list.AddPriorityPair(0.25, Id("B"));
    std::vector<unsigned char> bytes = Bytes(list);
    // Slot length 32 becomes 40: 8 bytes of a third entry.
    ASSERT_EQ(bytes[7], 32);
    // An entry takes 16 bytes, so 40 bytes hold two entries and half of a third. The patch relies
    // on the layout: an 8-byte header with the low byte of the length at index 7, then 32 bytes of
    // entries, after which the filler goes in.
    bytes[7] = 40;
    bytes.insert(bytes.begin() + 8 + 32, 8, 0xEE);

    PriorityList read(mContext);
    // This entry must be gone after reading, which tells replacing from appending.
    read.AddPriorityPair(9.0, Id("E"));
    ReadInto(read, bytes);
    EXPECT_EQ(read.GetPairs(),
              (std::vector<PriorityList::PriorityPair>{{0.5, Id("A")}, {0.25, Id("B")}}));
}

TEST_F(PriorityListTest, AnIteratorOutlivingAReplacedListReadsNothingOutside) {
    PriorityList list(mContext);
    for (const char* name : {"A", "B", "C", "D"}) {
        list.AddPriorityPair(1.0, Id(name));
    }
    PriorityList::PriorityIterator it = list.PrioritiesBegin();
    ++it;
    ++it;
    ++it;
    // The iterator stands at position 3 when the list shrinks to one entry, so it has to be judged
    // against the list as it is now. Reading through it gives a pair with ID 0, a step forward
    // stays at the end, and a step back lands on position 0, the new last entry, and not on 2.
    std::vector<PriorityList::PriorityPair> shorter = {{2.0, Id("E")}};
    list.SetPriorities(shorter.begin(), shorter.end(), kNow);
    EXPECT_TRUE(it.IsAtEnd());
    EXPECT_FALSE(it.IsValid());
    EXPECT_TRUE(it == list.PrioritiesEnd());
    EXPECT_EQ(it->second, 0u);
    ++it;
    EXPECT_TRUE(it == list.PrioritiesEnd());
    --it;
    EXPECT_EQ(it.GetPosition(), 0u);
    EXPECT_EQ(it->second, Id("E"));
}

} // namespace
