// The outline of tasks: navigation, moves, drop positions, existence of
// sections, copying and destroying, on the outline A1 B2 C3 D2 E1.
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using TestSupport::DescribeExisting;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;
using TestSupport::OutlineProblems;

namespace {
// Each entry is a task's name and its level, in outline order. B and D are therefore children of
// A, C is a child of B, and A and E stand at the top.
constexpr const char* kOutline = "A1 B2 C3 D2 E1";

class OutlineTest : public ::testing::Test {
public:
    // Public, because the changes in the existence table are free lambdas that receive the test
    // object and look up tasks through it.
    Wish W(const char* name) { return mOutline[name]; }

protected:
    // The context has to be declared before the outline: members are built in this order, and the
    // outline is built inside the context.
    DesktopContext mContext{false};
    OutlineFixture mOutline{mContext, kOutline};
};
} // namespace

// The other tests take this starting point for granted, so if this one fails, their failures say
// little.
TEST_F(OutlineTest, FixtureBuildsAConsistentOutline) {
    EXPECT_EQ(DescribeOutline(mContext), kOutline);
    EXPECT_EQ(OutlineProblems(mContext), "");
    EXPECT_EQ(W("A")->GetBulletType(), kBulletCollapsed);
    EXPECT_EQ(W("C")->GetBulletType(), kBulletNoChildren);
}

TEST_F(OutlineTest, Navigation) {
    // The next section is the first task after the whole subtree, even when that means climbing: C
    // has no later sibling, so it gets its parent's sibling D.
    EXPECT_EQ(W("B")->NextSection(), W("D"));
    EXPECT_EQ(W("C")->NextSection(), W("D"));
    EXPECT_EQ(W("A")->NextSection(), W("E"));
    EXPECT_FALSE(W("E")->NextSection());
    // Going back from D skips C and lands on the sibling B. B has no earlier sibling, so its
    // previous section is its parent A.
    EXPECT_EQ(W("D")->PrevSection(), W("B"));
    EXPECT_EQ(W("B")->PrevSection(), W("A"));
    // The argument is a level, not a number of steps up. Asking C, at level 3, for level 3 returns
    // C itself.
    EXPECT_EQ(W("C")->Ancestor(1), W("A"));
    EXPECT_EQ(W("C")->Ancestor(3), W("C"));
    EXPECT_TRUE(W("C")->IsInSection(W("B")));
    // A section includes its head, so a task counts as being in its own section.
    EXPECT_TRUE(W("B")->IsInSection(W("B")));
    EXPECT_FALSE(W("D")->IsInSection(W("B")));
    EXPECT_FALSE(W("A")->IsInSection(W("B")));
    // The head's level is counted too: B with C below it makes 2, and the childless E makes 1.
    EXPECT_EQ(W("B")->LevelsInSection(), 2);
    EXPECT_EQ(W("A")->LevelsInSection(), 3);
    EXPECT_EQ(W("E")->LevelsInSection(), 1);
    EXPECT_EQ(W("A")->LastWishInSection(), W("D"));
    EXPECT_EQ(W("E")->LastWishInSection(), W("E"));
    // The head is left out here: B, C and D make 3.
    EXPECT_EQ(W("A")->CountExistingDescendents(), 3u);
    EXPECT_TRUE(W("A")->HasAnyChildren());
    EXPECT_FALSE(W("C")->HasAnyChildren());
    EXPECT_EQ(mContext.FindLastExistingWish(), W("E"));
    EXPECT_EQ(mContext.CountExistingWishes(), 5u);
}

TEST_F(OutlineTest, HandlesStepThroughTheOutlineInOrder) {
    std::string forward;
    // Stepping follows the flat outline order through all levels, and stepping past either end
    // gives an empty handle, which is what ends both loops.
    for (Wish w = W("A"); w; ++w) {
        forward += w->GetName().to_utf8();
    }
    EXPECT_EQ(forward, "ABCDE");
    std::string backward;
    for (Wish w = W("E"); w; --w) {
        backward += w->GetName().to_utf8();
    }
    EXPECT_EQ(backward, "EDCBA");

    Wish w = W("B");
    // The postfix forms move the handle but return the task it held before, as the following line
    // confirms each time.
    EXPECT_EQ(w++, W("B"));
    EXPECT_EQ(w, W("C"));
    EXPECT_EQ(w--, W("C"));
    EXPECT_EQ(w, W("B"));
    Wish none;
    // Stepping an empty handle is allowed in both directions and leaves it empty.
    EXPECT_FALSE(++none);
    EXPECT_FALSE(--none);
}

struct MoveCase {
    const char* name;
    const char* moved;
    const char* after; // null: the start of the outline
    int level;
    const char* expected;
};

class OutlineMoveTest : public OutlineTest, public ::testing::WithParamInterface<MoveCase> {};

// A move takes the whole section along and shifts its levels together. The fixture's consistency
// check follows because a wrong link need not show in the described order.
TEST_P(OutlineMoveTest, PlaceAfter) {
    const MoveCase& c = GetParam();
    W(c.moved)->PlaceAfter(c.after ? W(c.after) : Wish(), c.level);
    EXPECT_EQ(DescribeOutline(mContext), c.expected);
    EXPECT_EQ(OutlineProblems(mContext), "");
}

// In the second case B goes from level 2 to 1, so C goes from 3 to 2. An anchor inside the moved
// section changes nothing. At the start of the outline there is no task to be a child of, so the
// requested level 3 becomes 1. D may go to level 4 because its anchor C is at level 3.
INSTANTIATE_TEST_SUITE_P(
    Moves, OutlineMoveTest,
    ::testing::Values(MoveCase{"SectionAfterSibling", "B", "D", 2, "A1 D2 B2 C3 E1"},
                      MoveCase{"SectionOutAfterParentsSubtree", "B", "D", 1, "A1 D2 B1 C2 E1"},
                      MoveCase{"IntoItselfStaysPut", "B", "C", 2, "A1 B2 C3 D2 E1"},
                      MoveCase{"LastToStart", "E", nullptr, 1, "E1 A1 B2 C3 D2"},
                      MoveCase{"StartDeeperIsTopLevel", "E", nullptr, 3, "E1 A1 B2 C3 D2"},
                      MoveCase{"FirstToEnd", "A", "E", 1, "E1 A1 B2 C3 D2"},
                      MoveCase{"LeafUnderLeaf", "D", "C", 4, "A1 B2 C3 D4 E1"},
                      MoveCase{"DeepLeafToTop", "C", "E", 1, "A1 B2 D2 E1 C1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineTest, MoveKeepsLinksAndBroadcasts) {
    // D's next section becomes B; B's and C's stay E, and A's stays E.
    W("B")->PlaceAfter(W("D"), 2);
    // The outline is now A1 D2 B2 C3 E1. D used to be followed by the top-level E and now has a
    // sibling after it, while B has become the last child.
    EXPECT_EQ(W("D")->NextSection(), W("B"));
    EXPECT_EQ(W("B")->NextSection(), W("E"));
    EXPECT_EQ(W("C")->NextSection(), W("E"));
    EXPECT_EQ(W("A")->NextSection(), W("E"));
    EXPECT_EQ(W("B")->Parent(), W("A"));
    EXPECT_EQ(W("C")->GetLevel(), 3);
}

struct DropCase {
    const char* name;
    const char* target;
    const char* moved;
    int level;
    const char* expected;
};

class OutlineDropTest : public OutlineTest, public ::testing::WithParamInterface<DropCase> {};

// The target is the task the section is dropped after. The answer is the task to hand to
// PlaceAfter so that no other subtree is split.
TEST_P(OutlineDropTest, CorrectDropPosition) {
    const DropCase& c = GetParam();
    EXPECT_EQ(W(c.target)->CorrectDropPosition(W(c.moved), c.level), W(c.expected));
}

// B dropped after A at level 1 would cut A off from its other child, so the answer is D, the end
// of A's subtree. At level 2 B simply becomes A's first child and A stands. C lies inside B's own
// section, so dropping B there gives A, the task before that section.
INSTANTIATE_TEST_SUITE_P(
    Drops, OutlineDropTest,
    ::testing::Values(DropCase{"AfterParentAtTopGoesAfterSubtree", "A", "B", 1, "D"},
                      DropCase{"AfterParentAtSameLevelStays", "A", "B", 2, "A"},
                      DropCase{"InsideOtherSubtreeGoesAfterIt", "C", "E", 1, "D"},
                      DropCase{"IntoOwnSectionGoesBeforeIt", "C", "B", 3, "A"},
                      DropCase{"AtEndStays", "E", "B", 1, "E"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineTest, DroppedSectionPlacedAtCorrectedPosition) {
    // The correction must be asked for before the move, since it depends on where B and its
    // subtree stand now.
    const Wish after = W("A")->CorrectDropPosition(W("B"), 1);
    W("B")->PlaceAfter(after, 1);
    EXPECT_EQ(DescribeOutline(mContext), "A1 D2 B1 C2 E1");
    EXPECT_EQ(W("A")->NextSection(), W("B"));
    EXPECT_EQ(W("D")->NextSection(), W("B"));
    EXPECT_EQ(W("B")->NextSection(), W("E"));
    EXPECT_EQ(W("C")->NextSection(), W("E"));
    // A parent ID of 0 marks a top-level task.
    EXPECT_EQ(W("B")->GetParentID(), 0u);
}

// In the outline column a minus marks a record that is itself deleted and a tilde one that is
// archived. The last column names the tasks that still exist, so a task can be unmarked in the
// first and absent from the second.
struct ExistenceCase {
    const char* name;
    std::function<void(OutlineTest&)> change;
    const char* outline;
    const char* existing;
};

class OutlineExistenceTest : public OutlineTest,
                             public ::testing::WithParamInterface<ExistenceCase> {};

TEST_P(OutlineExistenceTest, SectionExistence) {
    // The change receives the running test, so it works on this test's own context and outline.
    GetParam().change(*this);
    EXPECT_EQ(DescribeOutline(mContext), GetParam().outline);
    EXPECT_EQ(DescribeExisting(mContext), GetParam().existing);
    EXPECT_EQ(OutlineProblems(mContext), "");
}

// Deleting B marks B alone, and C drops out of the existing tasks through its parent. Destroying B
// removes the records of both. A duplicate goes directly after the original's whole section, which
// is why the copy of B follows C and not B.
INSTANTIATE_TEST_SUITE_P(
    Existence, OutlineExistenceTest,
    ::testing::Values(
        ExistenceCase{"DeleteSection", [](OutlineTest& t) { t.W("B")->DeleteSection(false); },
                      "A1 B2- C3 D2 E1", "A D E"},
        ExistenceCase{"ArchiveTopLevel", [](OutlineTest& t) { t.W("A")->ArchiveSection(false); },
                      "A1~ B2 C3 D2 E1", "E"},
        ExistenceCase{"DeleteThenRestore",
                      [](OutlineTest& t) {
                          t.W("B")->DeleteSection(false);
                          t.W("B")->Undelete(false);
                      },
                      "A1 B2 C3 D2 E1", "A B C D E"},
        ExistenceCase{"DeleteBothChildren",
                      [](OutlineTest& t) {
                          t.W("B")->DeleteSection(false);
                          t.W("D")->DeleteSection(false);
                      },
                      "A1 B2- C3 D2- E1", "A E"},
        ExistenceCase{"DuplicateSection", [](OutlineTest& t) { t.W("B")->Duplicate(); },
                      "A1 B2 C3 B2 C3 D2 E1", "A B C B C D E"},
        ExistenceCase{"DuplicateSkipsDeletedSubsection",
                      [](OutlineTest& t) {
                          // This deletion sits on C's own record, so C is left out of the copy,
                          // while the original keeps its marked C.
                          t.W("C")->DeleteSection(false);
                          t.W("B")->Duplicate();
                      },
                      "A1 B2 C3- B2 D2 E1", "A B B D E"},
        ExistenceCase{"DuplicateTopLevel", [](OutlineTest& t) { t.W("A")->Duplicate(); },
                      "A1 B2 C3 D2 A1 B2 C3 D2 E1", "A B C D A B C D E"},
        ExistenceCase{"DestroySection", [](OutlineTest& t) { t.W("B")->Destroy(); }, "A1 D2 E1",
                      "A D E"},
        ExistenceCase{"DestroyLast", [](OutlineTest& t) { t.W("E")->Destroy(); }, "A1 B2 C3 D2",
                      "A B C D"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineTest, DeletedSectionGovernsItsDescendants) {
    W("B")->DeleteSection(false);
    // The walk skips B together with C, although C's own record carries no deletion.
    EXPECT_EQ(W("A")->NextExisting(), W("D"));
    EXPECT_FALSE(W("C")->Exists());
    // The governing existence comes from the deleted ancestor B, while the record's own state
    // stays untouched. That is what lets restoring B bring C back without a change to C.
    EXPECT_EQ(W("C")->GetGoverningExistence(), kRecordDeleted);
    EXPECT_EQ(W("C")->GetRecordExistence(), kRecordExists);
    // D still exists, so A still counts as a parent. Once D is deleted as well, A shows the bullet
    // of a childless task, even though both child records remain.
    EXPECT_EQ(W("A")->GetBulletType(), kBulletCollapsed);
    EXPECT_EQ(W("E")->PrevExisting(), W("D"));
    EXPECT_EQ(W("D")->PrevExisting(), W("A"));
    W("D")->DeleteSection(false);
    EXPECT_EQ(W("A")->GetBulletType(), kBulletNoChildren);
    EXPECT_EQ(W("E")->PrevExisting(), W("A"));
    EXPECT_EQ(mContext.FindLastExistingWish(), W("E"));
    EXPECT_EQ(W("A")->LastExistingWishInSection(), W("A"));
}

TEST_F(OutlineTest, DuplicateCopiesDataButNotDoneStateOrCredits) {
    W("C")->SetWishScheduleType(kScheduleByDueDate);
    W("C")->SetWishScheduledTime(Time(1000000));
    W("C")->SetNotes(MacFramework::String::UTF8("notes"));
    W("C")->SetWishIsDone(true);
    W("C")->SetWishCredits(Credits(2.0, Time(900000)));
    // The copy is made from the parent B, so this checks that data is carried over for tasks below
    // the head as well.
    const Wish copy = W("B")->Duplicate();
    // The test stops here if there is no copy, because the handle is dereferenced next.
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetWishID(), W("B")->GetWishID());
    EXPECT_EQ(copy->Parent(), W("A"));
    // The copied section keeps the original order, so the task after the copied head is the copy
    // of C.
    const Wish copyOfC = copy->Next();
    EXPECT_EQ(copyOfC->GetName(), MacFramework::String::UTF8("C"));
    EXPECT_EQ(copyOfC->GetScheduledTime(), Time(1000000));
    EXPECT_EQ(copyOfC->GetNotes(), MacFramework::String::UTF8("notes"));
    EXPECT_FALSE(copyOfC->IsDone());
    EXPECT_EQ(copyOfC->GetCredits(), Credits());
}

TEST(OutlineDestroy, HoldsEachRecordWhileDestroyingIt) {
    // Only the database holds C: destroying B's section drops C from the
    // index while the section walk still works on it.
    DesktopContext context(false);
    Wish b;
    WishID c = 0;
    {
        // The fixture lives only in this inner block, so the handles it holds are released at its
        // end. After that the test keeps a handle to B but only the ID of C.
        OutlineFixture outline(context, kOutline);
        b = outline["B"];
        c = outline["C"]->GetWishID();
    }
    b->Destroy();
    EXPECT_EQ(DescribeOutline(context), "A1 D2 E1");
    EXPECT_FALSE(context.FindWish(c));
    // The handle still keeps B's record alive after the database has let it go, so its state can
    // be read.
    EXPECT_EQ(b->GetRecordExistence(), kRecordDestroyed);
    EXPECT_EQ(context.CountWishes(), 3u);
    // With B and C gone the outline has been joined up again, and A's next section is still E.
    EXPECT_EQ(context.FindWishByName("A")->NextSection(), context.FindWishByName("E"));
}

TEST_F(OutlineTest, DestroyingAnAnnotationOnlyDropsItFromTheIndex) {
    const ContextID partner = 77;
    const Wish annotation = mContext.AddAnnotation(W("B").Get(), partner);
    EXPECT_EQ(annotation->GetRecordExistence(), kRecordAnnotation);
    // The annotation carries the same links as B. Destroying it must not unlink B's neighbours,
    // and the unchanged outline below shows that it does not.
    EXPECT_EQ(annotation->GetNextWishID(), W("C")->GetWishID());
    annotation->Destroy();
    EXPECT_FALSE(mContext.HasAnnotations(W("B")->GetWishID()));
    EXPECT_EQ(DescribeOutline(mContext), kOutline);

    W("E")->Destroy();
    // The fixture still holds E's record, so the second call reaches one that is already destroyed
    // and must leave the outline alone.
    W("E")->Destroy();
    EXPECT_EQ(DescribeOutline(mContext), "A1 B2 C3 D2");
}

TEST_F(OutlineTest, DestroyIfPossibleKeepsWhatAPartnerStillHolds) {
    // B was created at stamp 1 and is deleted at stamp 3; a partner that
    // synchronised at stamp 2 still holds it. C's deletion is B's, so no
    // partner protects C.
    mContext.IncrementCurrentModificationStamp();
    mContext.IncrementCurrentModificationStamp();
    W("B")->DeleteSection(false);
    // Stamp 2 lies after the creation at 1 and before the deletion at 3: this partner knows B but
    // has not heard that it was deleted. B has to stay as a marked record, while C can go.
    mContext.LookupSyncInfo(42)->UpdateStamps(2, 0);
    W("B")->DestroyIfPossible(false);
    EXPECT_EQ(DescribeOutline(mContext), "A1 B2- D2 E1");

    // At stamp 3 the partner has caught up with the deletion, so nothing holds B back any longer.
    mContext.LookupSyncInfo(42)->UpdateStamps(3, 0);
    W("B")->DestroyIfPossible(false);
    EXPECT_EQ(DescribeOutline(mContext), "A1 D2 E1");
    EXPECT_EQ(OutlineProblems(mContext), "");
}

TEST_F(OutlineTest, CopyRawPlacementTakesTheOtherRecordsLinks) {
    const Wish annotation = mContext.AddAnnotation(W("C").Get(), 5);
    // The position is copied from C: previous task, parent, next section and level. The context ID
    // is not, and stays that of the partner, 5.
    EXPECT_EQ(annotation->GetPrevWishID(), W("B")->GetWishID());
    EXPECT_EQ(annotation->GetParentID(), W("B")->GetWishID());
    EXPECT_EQ(annotation->GetNextSectionID(), W("D")->GetWishID());
    EXPECT_EQ(annotation->GetLevel(), 3);
    EXPECT_EQ(annotation->GetContextID(), 5u);
}

TEST_F(OutlineTest, VisibilityFollowsCollapsedAndDeletedAncestors) {
    // New parents start collapsed.
    EXPECT_FALSE(W("C")->IsVisible());
    // C becomes visible only when both of its ancestors are expanded, so A and B are opened
    // together.
    W("A")->SetWishBulletType(kBulletExpanded);
    W("B")->SetWishBulletType(kBulletExpanded);
    EXPECT_TRUE(W("C")->IsVisible());
    W("B")->SetWishBulletType(kBulletCollapsed);
    EXPECT_FALSE(W("C")->IsVisible());
    // D hangs directly under A, so collapsing its sibling B does not hide it.
    EXPECT_TRUE(W("D")->IsVisible());
    // The section head's own bullet does not matter.
    EXPECT_TRUE(W("C")->IsVisibleInSection(W("B")->GetWishID()));
    // Seen from A, the collapsed B lies between the head and C and hides it. Seen from B, as
    // above, B is the head and its bullet is not counted.
    EXPECT_FALSE(W("C")->IsVisibleInSection(W("A")->GetWishID()));
    EXPECT_TRUE(W("D")->IsVisibleInSection(W("A")->GetWishID()));
    W("A")->DeleteSection(false);
    // A is still expanded, so it is the deletion alone that hides D here.
    EXPECT_FALSE(W("D")->IsVisible());
}
