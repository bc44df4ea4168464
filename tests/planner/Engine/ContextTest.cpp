// The data set: identities, the destruction rule, text comparison for sync,
// the selection, creating tasks in the outline, desired credits and the
// automatic colours of the top-level sections.
#include "Engine/ContextMonitor.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;
using TestSupport::OutlineProblems;
using TestSupport::WishRecorder;

namespace {
// Exercises a data set through its public calls, mostly on outlines built from a short text of
// names and levels, and compares the tasks, the order of the outline or the notes sent to
// monitors. This subclass makes InitializeContext callable, so a test can run it again on a
// context that already has an identity. The tables build a new context per row where a row changes
// state. Two tests hold a sync guard to show which reactions still happen during a sync and which
// are held back.
class ReinitializableContext : public DesktopContext {
public:
    ReinitializableContext()
        : DesktopContext(false) {}
    using Context::InitializeContext;
};

// Joins the callbacks into one line of text, so a single comparison checks both which notes came
// and their order. The text is never cleared and grows over the recorder's life.
class SelectionRecorder : public ContextMonitor {
public:
    explicit SelectionRecorder(FocusedChannel<ContextMonitor>& channel)
        : ContextMonitor(channel) {}
    std::string mHeard;
    void SelectedWish(Wish w) override { Note("Selected", w); }
    void DeselectingWish(Wish w) override { Note("Deselecting", w); }
    void DeselectedWish(Wish w) override { Note("Deselected", w); }

private:
    void Note(const char* what, const Wish& w) {
        mHeard +=
            std::string(mHeard.empty() ? "" : " ") + what + "(" + w->GetName().to_utf8() + ")";
    }
};
} // namespace

TEST(Context, IdentitiesAreNeverZeroNorTaken) {
    ReinitializableContext context;
    EXPECT_NE(context.GetContextID(), 0u);
    context.SetContextID(12345);
    // Initializing again keeps an identity that is already set; only GenerateNewContextID replaces
    // it.
    context.InitializeContext();
    EXPECT_EQ(context.GetContextID(), 12345u);
    context.GenerateNewContextID();
    EXPECT_NE(context.GetContextID(), 12345u);
    EXPECT_NE(context.GetContextID(), 0u);

    std::set<WishID> ids;
    for (int i = 0; i < 50; ++i) {
        const WishID id = context.NewWishID();
        EXPECT_NE(id, 0u);
        // A new ID belongs to no task until CreateBlankWish uses it. The set then shows that the
        // 50 tasks got 50 different ones.
        EXPECT_FALSE(context.FindWish(id));
        ids.insert(context.CreateBlankWish(id)->GetWishID());
    }
    EXPECT_EQ(ids.size(), 50u);
    // Zero stands for no task, so looking it up finds nothing.
    EXPECT_FALSE(context.FindWish(0));
}

TEST(Context, SyncInProgressGuardsDoNotNest) {
    DesktopContext context(false);
    {
        Context::WithSyncInProgress outer(context);
        {
            Context::WithSyncInProgress inner(context);
            EXPECT_TRUE(context.IsSyncInProgress());
        }
        // The end of the inner guard clears the flag although the outer one is still alive. Code
        // that relies on the flag must not open a second guard within its scope.
        EXPECT_FALSE(context.IsSyncInProgress());
    }
    EXPECT_FALSE(context.IsSyncInProgress());
}

TEST(Context, CanBeDestroyedAsksEveryPartner) {
    struct Case {
        const char* name;
        RecordExistence existence;
        std::uint32_t creation;
        std::uint32_t deletion;
        bool force;
        std::vector<std::uint32_t> partnerStamps;
        bool destroyable;
    };
    // A partner keeps a deleted record if creation <= stamp < deletion: it synced while the record
    // existed but has not seen the deletion. With creation 1 and deletion 5, stamp 3 keeps it and
    // 5 does not. One such partner is enough, as in {9, 3}. Force matters for archived records
    // only among these rows; existing ones and annotations stay even then.
    const Case cases[] = {
        {"DestroyedAlways", kRecordDestroyed, 1, 5, false, {3}, true},
        {"DeletedWithoutPartners", kRecordDeleted, 1, 5, false, {}, true},
        {"ArchivedNeedsForce", kRecordArchived, 1, 5, false, {}, false},
        {"ArchivedForced", kRecordArchived, 1, 5, true, {}, true},
        {"PartnerBetweenKeepsIt", kRecordDeleted, 1, 5, false, {9, 3}, false},
        {"PartnerAtCreationKeepsIt", kRecordDeleted, 3, 5, false, {3}, false},
        {"PartnerAtDeletionDoesNot", kRecordDeleted, 1, 5, false, {5}, true},
        {"PartnerBeforeCreationDoesNot", kRecordDeleted, 4, 5, false, {3}, true},
        {"NeverSyncedPartnerKeepsOnlyStampZero", kRecordDeleted, 0, 5, false, {0}, false},
        {"NeverSyncedPartnerOtherwise", kRecordDeleted, 1, 5, false, {0}, true},
        {"AnnotationNever", kRecordAnnotation, 1, 5, true, {}, false},
        {"ExistingNever", kRecordExists, 1, 5, true, {}, false},
    };
    for (const Case& c : cases) {
        DesktopContext context(false);
        // Each stamp goes to a partner ID of its own, so a row with two stamps has two partners.
        ContextID partner = 100;
        for (std::uint32_t stamp : c.partnerStamps) {
            context.LookupSyncInfo(partner++)->UpdateStamps(stamp, 0);
        }
        EXPECT_EQ(context.CanBeDestroyed(c.existence, c.creation, c.deletion, c.force),
                  c.destroyable)
            << c.name;
    }
}

TEST(Context, StringsDifferForSync) {
    struct Case {
        const char* a;
        bool aCut;
        const char* b;
        bool bCut;
        bool differ;
    };
    // A cut text matches a text that begins with it, while an uncut one must match in full. So
    // "abc" cut agrees with "abcdef" uncut, but "abc" uncut differs from "abcdef" cut, as it lacks
    // characters the other is known to have.
    for (const Case& c :
         {Case{"same", true, "same", true, false}, Case{"abc", false, "abd", false, true},
          Case{"abc", false, "abcdef", true, true}, Case{"abcdef", false, "abc", true, false},
          Case{"abcdef", false, "abx", true, true}, Case{"abc", true, "abcdef", false, false},
          Case{"abc", true, "xbcdef", false, true}, Case{"abcdef", true, "abc", false, true}}) {
        EXPECT_EQ(
            Context::StringsDifferForSync(String::UTF8(c.a), c.aCut, String::UTF8(c.b), c.bCut),
            c.differ)
            << c.a << " " << c.b;
    }
}

TEST(Context, SelectionBroadcastsInOrder) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1");
    SelectionRecorder recorder(context.GetSelectionChannel());
    context.Select(outline["A"]);
    // Selecting the selected task again sends nothing.
    context.Select(outline["A"]);
    context.Select(outline["C"]);
    // An empty Wish only deselects: C gets its two notes and no Selected note follows.
    context.Select(Wish());
    EXPECT_EQ(recorder.mHeard, "Selected(A) Deselecting(A) Deselected(A) Selected(C) "
                               "Deselecting(C) Deselected(C)");
    EXPECT_EQ(context.GetLastDeselectedWish(), outline["C"]);
}

TEST(Context, DeletingTheSelectedSectionDeselectsEvenDuringASync) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C3 D1");
    context.Select(outline["C"]);
    // The guard is alive during the deletion. C goes along with its parent B, and the selection
    // must let go of it even so, unlike the colours, which wait during a sync.
    Context::WithSyncInProgress sync(context);
    outline["B"]->DeleteSection(false);
    EXPECT_FALSE(context.GetSelectedWish());
}

TEST(Context, CreateWishPlacesTheTaskAtTheEndOfTheSection) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C3 D4 E5 F6 G7 H8 X1");
    outline["B"]->SetWishPlaceID(42);
    outline["B"]->SetCreditIncrement(2.5);
    WishRecorder recorder(context.GetWishUIChannel());

    // The last argument is a level relative to the given task. H is at 8, the deepest level, so 8
    // + 1 is held at 8 and the new task becomes H's sibling.
    const Wish deep = context.CreateWish(String::UTF8("deep"), outline["H"], 1);
    EXPECT_EQ(deep->GetLevel(), 8);
    EXPECT_EQ(recorder.Take(), "Changed(deep,3,0)");

    const Wish child = context.CreateWish(String::UTF8("child"), outline["B"], 1);
    EXPECT_EQ(child->GetLevel(), 3);
    EXPECT_EQ(child->Parent(), outline["B"]);
    // A subtask takes over its parent's place and credit increment.
    EXPECT_EQ(child->GetPlaceID(), 42u);
    EXPECT_EQ(child->GetCreditIncrement(), 2.5);

    const Wish top = context.CreateWish(String::UTF8("top"), outline["A"], 0);
    EXPECT_EQ(top->GetLevel(), 1);
    EXPECT_EQ(top->GetPlaceID(), 0u);
    // C is at level 3, and 3 - 5 = -2 is raised to 1.
    const Wish shallow = context.CreateWish(String::UTF8("shallow"), outline["C"], -5);
    EXPECT_EQ(shallow->GetLevel(), 1);
    // Each new task follows the whole section it would otherwise split. Put directly after C's
    // section, shallow1 would have taken child3 from B; it goes after A's section instead, and so
    // ahead of the earlier top1.
    EXPECT_EQ(DescribeOutline(context), "A1 B2 C3 D4 E5 F6 G7 H8 deep8 child3 shallow1 top1 X1");
    EXPECT_EQ(OutlineProblems(context), "");
}

TEST(Context, LookupsOverTheOutline) {
    DesktopContext context(false);
    EXPECT_FALSE(context.FindFirstExistingWish());
    OutlineFixture outline(context, "A1 B2 C1 D1");
    EXPECT_EQ(context.FindWishByName("B"), outline["B"]);
    EXPECT_FALSE(context.FindWishByName("Z"));
    // The index counts from zero over existing top-level tasks: A is 0 and C is 1. Once C is
    // deleted, D moves up to 1.
    EXPECT_EQ(context.FindExistingToplevelWishByIndex(1), outline["C"]);
    outline["C"]->DeleteSection(false);
    EXPECT_EQ(context.FindExistingToplevelWishByIndex(1), outline["D"]);
    EXPECT_FALSE(context.FindExistingToplevelWishByIndex(2));
    EXPECT_FALSE(context.FindWishByName("C"));
    outline["A"]->DeleteSection(false);
    // Archived tasks count as not existing, just like deleted ones, and B went with A, so nothing
    // is left to find.
    outline["D"]->ArchiveSection(false);
    EXPECT_FALSE(context.FindFirstExistingWish());
    EXPECT_EQ(context.CountExistingWishes(), 0u);
    EXPECT_FALSE(context.FindLastExistingWish());
}

TEST(Context, InsertWishIntoOutline) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C2 D1");
    std::vector<WishID> list;
    const auto id = [&](const char* name) { return outline[name]->GetWishID(); };
    context.InsertWishIntoOutline(list, 0, id("A"), 1);
    context.InsertWishIntoOutline(list, 0, id("D"), 1);
    // The second argument is the parent, with 0 for none, and the task goes to the end of the
    // parent's section. Hence B lands between A and D, and C after B.
    context.InsertWishIntoOutline(list, id("A"), id("B"), 2);
    context.InsertWishIntoOutline(list, id("A"), id("C"), 2);
    EXPECT_EQ(list, (std::vector<WishID>{id("A"), id("B"), id("C"), id("D")}));
}

TEST(Context, NormalizeDesiredCredits) {
    struct Case {
        std::vector<double> desired;
        std::vector<double> normalized;
    };
    // Scaling makes the top-level sections average 1.0: 2, 2 and 4 add up to 8, so each is
    // multiplied by 3/8. When the sum is zero there is no ratio to keep, and each gets 1.0. X is a
    // subtask and takes no part.
    for (const Case& c : {Case{{2, 2, 4}, {0.75, 0.75, 1.5}}, Case{{0, 0, 0}, {1.0, 1.0, 1.0}}}) {
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 X2 B1 C1");
        const char* names[] = {"A", "B", "C"};
        for (std::size_t i = 0; i < c.desired.size(); ++i) {
            outline[names[i]]->SetDesiredCredits(c.desired[i]);
        }
        WishRecorder recorder(context.GetWishUIChannel());
        context.NormalizeDesiredCredits();
        for (std::size_t i = 0; i < c.normalized.size(); ++i) {
            EXPECT_DOUBLE_EQ(outline[names[i]]->GetDesiredCredits(), c.normalized[i]);
        }
        // One note stands for the whole change, not one for each section.
        EXPECT_EQ(recorder.Take(), "DesiredCredits");
    }
    DesktopContext empty(false);
    WishRecorder recorder(empty.GetWishUIChannel());
    empty.NormalizeDesiredCredits();
    // Without sections nothing changes, so no note is sent.
    EXPECT_EQ(recorder.Take(), "");
}

TEST(Context, RemapToplevelColors) {
    struct Case {
        const char* name;
        // The top-level sections in order: a user hue, or -1 for automatic.
        std::vector<int> userHues;
        std::uint32_t limit;
        std::vector<int> hues;
    };
    // Hues lie on a circle of 65536, so four automatic sections are 16384 apart. A limit of 3
    // gives steps of 65536/3, rounded down to 21845 and 43690, and leaves the fourth alone; 0 sets
    // no limit. In the last row half a circle after 60000 is 92768, which wraps to 27232.
    const Case cases[] = {
        {"NoUserHues", {-1, -1, -1, -1}, 0, {0, 16384, 32768, 49152}},
        {"OneUserHue", {0, -1, -1, -1}, 0, {0, 16384, 32768, 49152}},
        {"TwoUserHuesTieKeepsLowerGap", {0, -1, 32768, -1}, 0, {0, 16384, 32768, 49152}},
        {"LimitLeavesTheRest", {-1, -1, -1, -1}, 3, {0, 21845, 43690, 7}},
        {"CircleClosesAfterLastUserHue", {-1, 60000}, 0, {27232, 60000}},
    };
    for (const Case& c : cases) {
        DesktopContext context(false);
        std::vector<Wish> sections;
        for (std::size_t i = 0; i < c.userHues.size(); ++i) {
            sections.push_back(context.CreateBlankWish(0));
        }
        context.SetToplevelColorLimit(c.limit);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            // Automatic sections start from 7, a hue that no computed value here equals, so a
            // section left untouched can be recognized.
            sections[i]->SetHue(c.userHues[i] >= 0 ? c.userHues[i] : 7);
            sections[i]->SetHueIsUserDefined(c.userHues[i] >= 0);
        }
        context.RemapToplevelColors();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i]->GetHue(), c.hues[i]) << c.name << " section " << i;
        }
    }
}

TEST(Context, ColoursFollowTopLevelChangesExceptDuringASync) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B1 C1 D1");
    EXPECT_EQ(outline["D"]->GetHue(), 49152);
    outline["D"]->DeleteSection(false);
    EXPECT_EQ(outline["C"]->GetHue(), 43690);
    {
        Context::WithSyncInProgress sync(context);
        outline["C"]->DeleteSection(false);
        // Two sections would put B at 32768; the old hue shows that nothing was recoloured during
        // the sync.
        EXPECT_EQ(outline["B"]->GetHue(), 21845);
    }
    outline["C"]->Undelete(false);
    EXPECT_EQ(outline["B"]->GetHue(), 21845);
    // Moving counts as a change too: the order is now A, C, B, and B takes the third hue.
    outline["B"]->PlaceAfter(outline["C"], 1);
    EXPECT_EQ(outline["B"]->GetHue(), 43690);
}
