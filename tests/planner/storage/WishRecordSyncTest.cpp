// The task record's operations for merging two copies of one task: taking
// over the other copy's place in the outline, comparing and annotating, and
// whether anything changed after a stamp.
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <functional>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;

namespace {

// The one instant every test's clock is fixed at; last-done times are written as offsets back from
// it, so no result depends on when the tests run.
constexpr Time kNow{221000000};

// Walks the tasks in order and returns the first whose name matches, so names must be unique
// within a data set.
Wish Named(Context& context, const char* name) {
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        if (w->GetName() == String::UTF8(name)) {
            return w;
        }
    }
    // An empty Wish for an unknown name. Callers that dereference the result need the name to
    // exist, while a misspelt anchor turns into the same empty Wish that Move passes for a null
    // `after`.
    return Wish();
}

// A new task only the data set has, after the anchor at the level.
void Add(Context& context, const char* name, const char* after, int level) {
    const Wish wish = context.CreateBlankWish(0);
    wish->SetName(String::UTF8(name));
    wish->PlaceAfter(Named(context, after), level);
}

void Move(Context& context, const char* name, const char* after, int level) {
    Named(context, name)->PlaceAfter(after != nullptr ? Named(context, after) : Wish(), level);
}

} // namespace

// Where C goes when the task before it on the other side is unknown here.
TEST(WishRecordSync, CopyLocationFromFallbacks) {
    // Outlines are written as name and level: "P1 A2" is P at level 1 with A beneath it. `there`
    // edits the copy, and `expected` is what `here` must read afterwards.
    struct Row {
        const char* name;
        const char* here;
        std::function<void(Context&)> there;
        const char* expected;
    };
    const Row rows[] = {
        {"after the task before the copy of the task that follows", "P1 A2 B2 Q1 C2",
         [](Context& c) {
             // The copy becomes P1 A2 B2 N2 C2 Q1. N is unknown here, but Q follows C and is
             // known, so C lands behind B, the task before Q.
             Add(c, "N", "B", 2);
             Move(c, "C", "N", 2);
         },
         "P1 A2 B2 C2 Q1"},
        {"after its own previous sibling under the new parent", "P1 A2 B2 C2 D2",
         [](Context& c) {
             // The copy reads P1 A2 N2 C2 B2 D2. P is still the parent, so C stays behind B here,
             // although the copy has it ahead of B.
             Add(c, "N", "A", 2);
             Move(c, "C", "N", 2);
         },
         "P1 A2 B2 C2 D2"},
        {"first child of the new parent", "P1 Q1 A2 C2",
         [](Context& c) {
             Add(c, "N", "P", 2);
             Move(c, "C", "N", 2);
         },
         "P1 C2 Q1 A2"},
        {"a parent unknown here keeps the current parent", "P1 A2 Q1 B2 C2",
         [](Context& c) {
             // M exists only in the copy, so C cannot go beneath it. It stays under Q but moves
             // ahead of B.
             Add(c, "M", "C", 1);
             Move(c, "C", "M", 2);
         },
         "P1 A2 Q1 C2 B2"},
        {"never into its own section", "P1 C2 D3",
         [](Context& c) {
             // C goes to the top of the copy and P then goes below D, inside C's section. Here
             // only C's section moves, so P keeps level 1.
             Move(c, "C", nullptr, 1);
             Move(c, "P", "D", 3);
         },
         "C1 D2 P1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FixedClock clock(kNow);
        DesktopContext here(false);
        const OutlineFixture outline(here, row.here);
        DesktopContext there(false);
        // The copy must be taken before the row's edit, or N and M would be known on both sides
        // and no fallback would be needed.
        there.CopyFrom(here);
        row.there(there);
        Named(here, "C")->CopyLocationFrom(Named(there, "C"));
        EXPECT_EQ(DescribeOutline(here), row.expected);
        EXPECT_EQ(TestSupport::OutlineProblems(here), "");
    }
}

TEST(WishRecordSync, SyncIfNeeded) {
    struct Row {
        const char* name;
        std::function<void(WishRecord&, WishRecord&)> edit;
        bool differs;
        bool annotated;
    };
    // The first two rows bracket the tolerance near 0.5: a gap of 0.0019 counts as equal, one of
    // 0.003 as a difference.
    const Row rows[] = {
        {"importance 0.5 and 0.5019 are equal",
         [](WishRecord& a, WishRecord& b) {
             a.SetWishImportance(0.5);
             b.SetWishImportance(0.5019);
         },
         false, false},
        {"importance 0.5 and 0.503 differ",
         [](WishRecord& a, WishRecord& b) {
             a.SetWishImportance(0.5);
             b.SetWishImportance(0.503);
         },
         true, true},
        {"another next sibling is a structural difference only",
         [](WishRecord&, WishRecord& b) { b.PlaceAfter(b.NextSection(), 2); }, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FixedClock clock(kNow);
        DesktopContext a(false);
        const OutlineFixture outline(a, "P1 C2 D2");
        DesktopContext b(false);
        b.CopyFrom(a);
        row.edit(*Named(a, "C"), *Named(b, "C"));
        EXPECT_EQ(Named(a, "C")->SyncIfNeeded(Named(b, "C")), row.differs);
        EXPECT_EQ(a.HasAnyWishAnnotations(), row.annotated);
        // The call writes to both records: a content difference annotates the other data set as
        // well as this one.
        EXPECT_EQ(b.HasAnyWishAnnotations(), row.annotated);
    }
}

// On equal last-done times this copy takes the other's completion state;
// otherwise the earlier copy takes the later one's.
TEST(WishRecordSync, SyncIfNeededMergesTheCompletionState) {
    FixedClock clock(kNow);
    DesktopContext a(false);
    const OutlineFixture outline(a, "C1");
    DesktopContext b(false);
    b.CopyFrom(a);
    const Wish mine = Named(a, "C");
    const Wish theirs = Named(b, "C");
    mine->SetWishLastDone(kNow - 10);
    mine->SetWishIsDone(true);
    theirs->SetWishLastDone(kNow - 10);
    // Both were last done at kNow - 10, so mine gives up its done state for theirs; that merge
    // alone is not reported as a difference.
    EXPECT_FALSE(mine->SyncIfNeeded(theirs));
    EXPECT_FALSE(mine->IsDone());

    // Now theirs is 90 seconds older and done, while mine is open. The argument is the one
    // changed: it takes both the later time and the open state.
    theirs->SetWishLastDone(kNow - 100);
    theirs->SetWishIsDone(true);
    mine->SyncIfNeeded(theirs);
    EXPECT_EQ(theirs->GetLastDone(), kNow - 10);
    EXPECT_FALSE(theirs->IsDone());
}

TEST(WishRecordSync, ContainsModificationsSince) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    const OutlineFixture outline(context, "P1 C2 G3 Q1");
    const Context::Appointment appointment =
        context.CreateAppointment(outline["G"].GetWishID(), kNow, true, 0);
    // Setup changes fall before this step, so the stamp read next is later than all of them and P
    // starts out unmodified.
    context.IncrementCurrentModificationStamp();
    const std::uint32_t stamp = context.GetCurrentModificationStamp();
    EXPECT_FALSE(outline["P"]->ContainsModificationsSince(stamp));
    // Moves the counter past `stamp`, so the new duration counts as a later change. It is made on
    // an appointment of G, two levels below P, and must show for P but not for Q.
    context.IncrementCurrentModificationStamp();
    appointment->SetDuration(90);
    EXPECT_TRUE(outline["P"]->ContainsModificationsSince(stamp));
    EXPECT_FALSE(outline["Q"]->ContainsModificationsSince(stamp));
}

TEST(WishRecordSync, CopyFromBeamedWishMovesUnderTheReceivedParent) {
    FixedClock clock(kNow);
    DesktopContext here(false);
    const OutlineFixture outline(here, "P1 A2 Q1 C2");
    DesktopContext beamed(false);
    beamed.CopyFrom(here);
    Move(beamed, "C", "A", 2);
    // Renaming the beamed copy means C can only be looked up there as "Beamed" from here on. The
    // existing record takes both the name and the place after A, so no second task appears.
    Named(beamed, "C")->SetName(String::UTF8("Beamed"));
    outline["C"]->CopyFromBeamedWish(Named(beamed, "Beamed").Get());
    EXPECT_EQ(DescribeOutline(here), "P1 A2 Beamed2 Q1");
}
