// Checking tasks off, the credits a section carries to its parent, and the
// scheduled time of routine and due-date tasks.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

using TestSupport::OutlineFixture;
using TestSupport::WishRecorder;

namespace {
// Puts tasks through being done, deleted and rescheduled under a clock that starts at kTen, so
// expected times and credits are offsets from one known instant. In the fixture tests, setters
// prepare tasks of a small outline, engine calls act on them, and assertions read the task, its
// parent or the recorder. Take() hands over the notes gathered so far and starts afresh, so tests
// that check notes call it first to drop those of their setup. The section table builds its own
// context and outline for each row.
const Time kTen = Date(2026, 3, 2, 10, 0);

// Member order matters: the outline is built inside the context, and the recorder comes last so
// that it does not hear the outline being made.
class CompletionTest : public ::testing::Test {
protected:
    FixedClock mClock{kTen};
    DesktopContext mContext{false};
    // A letter names a task and the digit gives its level: A holds B and D, B holds C, C holds G,
    // and E is a second top-level task.
    OutlineFixture mOutline{mContext, "A1 B2 C3 G4 D2 E1"};
    WishRecorder mRecorder{mContext.GetWishUIChannel()};

    Wish W(const char* name) { return mOutline[name]; }
    Minutes HalfLife() { return mContext.GetCreditHalfLife(); }
};
} // namespace

TEST_F(CompletionTest, CheckingOffARoutineTask) {
    const Wish e = W("E");
    e->SetWishScheduleType(kScheduleRoutinely);
    e->SetWishLastDone(Time(200000000));
    mRecorder.Take();
    e->ToggleWishDone(mContext);
    EXPECT_TRUE(e->IsDone());
    EXPECT_EQ(e->GetLastDone(), kTen);
    // The next time counts from the new last-done time: 1440 minutes, one day, after kTen.
    EXPECT_EQ(e->GetScheduledTime(), kTen + 1440);
    // E had no credits, so the sum is 0 plus its increment of 1.0, stamped with the current time.
    EXPECT_EQ(e->GetCredits(), Credits(1.0, kTen));
    EXPECT_EQ(e->GetPrevCredits(), Credits());
    EXPECT_EQ(e->GetPrevDone(), Time(200000000));
    // The whole text is compared, so an extra note or a changed order fails too.
    EXPECT_EQ(mRecorder.Take(), "Done LastDone Credits Schedule");
}

TEST_F(CompletionTest, CheckOffAddsTheIncrementToDecayedCreditsAndUncheckRestores) {
    const Wish e = W("E");
    // One half-life before now, so the 1.0 earned then is worth 0.5 at kTen, and checking off
    // makes it 0.5 + 1.0 = 1.5.
    const Time earned = kTen - HalfLife();
    e->SetWishCredits(Credits(1.0, earned));
    e->SetWishLastDone(earned);
    e->ToggleWishDone(mContext);
    EXPECT_NEAR(e->GetCredits().GetAmount(), 1.5, 1e-7);
    EXPECT_EQ(e->GetCredits().GetStamp(), kTen);
    EXPECT_EQ(e->GetPrevCredits(), Credits(1.0, earned));

    // With the clock moved on, unchecking must bring back the saved amount and stamp as they were,
    // not a value decayed to the new time.
    mClock.Advance(60);
    mRecorder.Take();
    e->ToggleWishDone(mContext);
    EXPECT_FALSE(e->IsDone());
    EXPECT_EQ(e->GetCredits(), Credits(1.0, earned));
    EXPECT_EQ(e->GetLastDone(), earned);
    // Restoring does not clear the saved pair: current and previous values are now equal.
    EXPECT_EQ(e->GetPrevCredits(), Credits(1.0, earned));
    EXPECT_EQ(e->GetPrevDone(), earned);
    EXPECT_EQ(mRecorder.Take(), "Done LastDone Credits Schedule");
}

TEST_F(CompletionTest, UncheckingRestoresTheRoutineSchedule) {
    const Wish e = W("E");
    e->SetWishScheduleType(kScheduleRoutinely);
    e->SetWishLastDone(kTen - 3000);
    // The old time is kTen - 3000 + 1440 = kTen - 1560, while checking off moves it to kTen +
    // 1440, so the two differ.
    const Time scheduled = e->GetScheduledTime();
    e->ToggleWishDone(mContext);
    EXPECT_NE(e->GetScheduledTime(), scheduled);
    e->ToggleWishDone(mContext);
    EXPECT_EQ(e->GetScheduledTime(), scheduled);
}

TEST_F(CompletionTest, DueAndCalendarTasksAreDoneWhenDue) {
    const Wish e = W("E");
    e->SetWishScheduleType(kScheduleByDueDate);
    e->SetWishScheduledTime(kTen + 5000);
    e->ToggleWishDone(mContext);
    // A due-date task counts as done at its due time, here in the future, not at the clock's time.
    EXPECT_EQ(e->GetLastDone(), kTen + 5000);

    const Wish d = W("D");
    d->SetWishScheduleType(kScheduleByDueDate);
    // Without a due time there is nothing to take over, so the clock's time is used.
    d->SetWishScheduledTime(Time());
    d->ToggleWishDone(mContext);
    EXPECT_EQ(d->GetLastDone(), kTen);

    // A calendar task with no further occurrence is scheduled at 0.
    const Wish c = W("C");
    c->SetWishScheduleType(kScheduleByCalendar);
    c->ToggleWishDone(mContext);
    EXPECT_EQ(c->GetScheduledTime(), Time());
    EXPECT_TRUE(c->IsCompletelyDone());
}

TEST_F(CompletionTest, SectionCreditsGoToTheParentAndComeBackDownToZero) {
    // Equal stamps keep decay out of the sums, which is why exact amounts can be expected.
    W("A")->SetWishCredits(Credits(0.5, kTen));
    W("B")->SetWishCredits(Credits(2.0, kTen));
    W("C")->SetWishCredits(Credits(1.0, kTen));
    W("G")->SetWishCredits(Credits(5.0, kTen));
    // Passing false deletes without moving credits, so G's 5.0 reaches neither A now nor the
    // transfer below.
    W("G")->DeleteSection(false);

    W("B")->TransferCreditsToParent(HalfLife());
    // B's section is worth 2.0 + 1.0 = 3.0, which joins A's own 0.5. B keeps its 2.0, so the
    // transfer copies credits upwards.
    EXPECT_DOUBLE_EQ(W("A")->GetCredits().GetAmount(), 3.5);
    // The previous credits receive the 3.0 as well. Unchecking restores them, so otherwise a later
    // uncheck of A would lose what its subsection had passed up.
    EXPECT_DOUBLE_EQ(W("A")->GetPrevCredits().GetAmount(), 3.0);
    EXPECT_DOUBLE_EQ(W("B")->GetCredits().GetAmount(), 2.0);

    W("A")->SetWishCredits(Credits(2.0, kTen));
    // Taking 3.0 from the 2.0 A now has would give -1.0; the amount stops at zero.
    W("B")->RemoveCreditsFromParent(HalfLife());
    EXPECT_DOUBLE_EQ(W("A")->GetCredits().GetAmount(), 0.0);
    EXPECT_DOUBLE_EQ(W("A")->GetPrevCredits().GetAmount(), 0.0);
}

TEST_F(CompletionTest, DeletingWithTransferCarriesCreditsAndUndeletingTakesThemBack) {
    W("B")->SetWishCredits(Credits(2.0, kTen));
    mRecorder.Take();
    W("B")->DeleteSection(true);
    EXPECT_DOUBLE_EQ(W("A")->GetCredits().GetAmount(), 2.0);
    // One pair of notes covers the section: C and G under B get none of their own, and A's new
    // credits add none.
    EXPECT_EQ(mRecorder.Take(), "Changing(B,0,1) Changed(B,0,1)");
    W("B")->Undelete(true);
    EXPECT_DOUBLE_EQ(W("A")->GetCredits().GetAmount(), 0.0);
    EXPECT_EQ(mRecorder.Take(), "Changing(B,1,0) Changed(B,1,0)");
}

// What a section carries to its parent is its own tasks' credits: those
// that exist, none of a deleted subsection, none of what follows the
// section, deleted or not, up to the outline's end. Each task holds a power
// of two, so the sum names the tasks counted.
TEST(SectionCreditsTest, ASectionCarriesOnlyItsOwnExistingTasks) {
    struct Case {
        const char* name;
        const char* outline;
        std::vector<const char*> deleted;
        const char* section;
        const char* counted;
    };
    const Case cases[] = {
        {"its whole section", "A1 B2 C3 G4 D2 E1", {}, "B", "B C G"},
        {"a deleted subsection left out", "A1 B2 C3 G4 H3 D2 E1", {"C"}, "B", "B H"},
        {"deleted sections after it", "A1 B2 C3 D2 F3 H2 J2 E1", {"D", "H"}, "B", "B C"},
        {"many deleted sections after it", "A1 B2 C2 D2 F2 H2", {"F", "D", "C"}, "B", "B"},
        {"at the outline's end", "A1 B2 C3 D3", {}, "B", "B C D"},
        {"a deepest task", "A1 B2 C3 G4 D2", {}, "C", "C G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedClock clock{kTen};
        DesktopContext context{false};
        OutlineFixture outline{context, c.outline};
        // Values go out in the order of the letters, not of the outline. In the first row A=1,
        // B=2, C=4, D=8, E=16 and G=32, so "B C G" expects 38.
        std::map<std::string, double> credits;
        double power = 1;
        for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "J"}) {
            if (std::string_view(c.outline).find(name) != std::string_view::npos) {
                credits[name] = power;
                outline[name]->SetWishCredits(Credits(power, kTen));
                power *= 2;
            }
        }
        for (const char* name : c.deleted) {
            outline[name]->DeleteSection(false);
        }
        const Wish parent = outline[c.section]->Parent();
        // The parent holds its own power of two, so only the difference is compared.
        const double before = parent->GetCredits().GetAmount();
        outline[c.section]->TransferCreditsToParent(context.GetCreditHalfLife());
        double expected = 0;
        for (const char* name = c.counted; *name != '\0'; ++name) {
            if (*name != ' ') {
                // A counted letter must occur in the row's outline, as the map yields 0 for one it
                // does not hold.
                expected += credits[std::string(1, *name)];
            }
        }
        EXPECT_DOUBLE_EQ(parent->GetCredits().GetAmount() - before, expected);
    }
}

TEST_F(CompletionTest, TotalActualCreditsOfASection) {
    // The head's credits decayed to 0 count as 0; a deleted subsection not
    // at all.
    W("A")->SetWishCredits(Credits(4.0, kTen - 10 * HalfLife()));
    // One half-life halves this to 1.0, and D adds 1.0. A's 4.0 after ten half-lives would be
    // about 0.004, enough to miss the tolerance if it counted. E lies outside the section.
    W("B")->SetWishCredits(Credits(2.0, kTen - HalfLife()));
    W("D")->SetWishCredits(Credits(1.0, kTen));
    W("E")->SetWishCredits(Credits(8.0, kTen));
    EXPECT_NEAR(W("A")->TotalActualCredits(kTen), 2.0, 1e-7);
    W("B")->DeleteSection(false);
    EXPECT_NEAR(W("A")->TotalActualCredits(kTen), 1.0, 1e-7);
}

TEST_F(CompletionTest, EffectiveDueDateFollowsTheGoverningSchedule) {
    const Time due = kTen + 10000;
    W("B")->SetWishScheduleType(kScheduleByDueDate);
    W("B")->SetWishScheduledTime(due);
    Time start;
    Time end;
    W("C")->GetEffectiveDueDate(start, end);
    // C has no due date of its own and takes B's, with a window that opens 480 minutes, eight
    // hours, before it.
    EXPECT_EQ(start, due - 480);
    EXPECT_EQ(end, due);
    EXPECT_EQ(W("G")->GetWishGoverningSchedule(), W("B"));

    // A done task between G and B cuts G off from B's schedule. Both times must be written as
    // zero, since they still hold the earlier window.
    W("C")->SetWishIsDone(true);
    W("G")->GetEffectiveDueDate(start, end);
    EXPECT_EQ(start, Time());
    EXPECT_EQ(end, Time());
    EXPECT_FALSE(W("E")->GetWishGoverningSchedule());
}

TEST_F(CompletionTest, ResetScheduledTimeKeepsTheWindowItsEndsIncluded) {
    struct Case {
        Time lastDone;
        bool reset;
    };
    // Both ends, midnight on 1 August 1998 and 2002, are kept, and one minute beyond either resets
    // to now. A zero time means never done and stays, though it lies before the window.
    for (const Case& c : {Case{Date(2002, 8, 1, 0, 0), false}, Case{Date(1998, 8, 1, 0, 0), false},
                          Case{Date(2002, 8, 1, 0, 1), true}, Case{Date(1998, 7, 31, 23, 59), true},
                          Case{Time(), false}}) {
        W("E")->StoreLastDone(c.lastDone);
        W("E")->ResetScheduledTime();
        EXPECT_EQ(W("E")->GetLastDone(), c.reset ? kTen : c.lastDone);
    }
}

TEST_F(CompletionTest, CatchUpMovesARoutineTaskWithoutCheckingItOff) {
    W("E")->SetWishScheduleType(kScheduleRoutinely);
    W("E")->CatchUp();
    EXPECT_EQ(W("E")->GetLastDone(), kTen);
    EXPECT_FALSE(W("E")->IsDone());
    EXPECT_EQ(W("E")->GetCredits(), Credits());
    // A calendar task without appointments cannot happen again.
    W("D")->SetWishScheduleType(kScheduleByCalendar);
    W("D")->CatchUp();
    // With no next occurrence to move to, the last-done time stays zero.
    EXPECT_EQ(W("D")->GetLastDone(), Time());
}
