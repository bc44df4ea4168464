// The walks over an outline's links that work in one pass agree with the
// walks from each task that they stand for: on a table of shapes (long
// chains of parents, of next links and of sections, trees, and links left
// wrong by a declined repair) and on seeded random ones, each data set
// kind.
#include "Engine/FixedClock.h"
#include "Engine/GoverningExistences.h"
#include "Engine/Transaction.h"
#include "Engine/WalkGuard.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "planner/support/ScriptedChecker.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr Time kNow{221000000};

// One task's links as a file may hold them.
struct Row {
    WishID mID;
    WishID mNext;
    WishID mPrev;
    WishID mParent;
    WishID mNextSection;
    short mLevel;
    RecordExistence mExistence = kRecordExists;
};

struct Shape {
    std::string mName;
    std::vector<Row> mRows;
    WishID mFirst;
    WishID mLast;
    // A next link may go round, so a walk may meet a task twice.
    bool mRing = false;
};

// Tasks 1..n in next order, each placed by its parent: `parents[i]` is
// the parent of task i + 1 (0 for the top level). Levels, next sections and
// the ends follow, as a sound outline has them; a task whose parent comes
// after it (a ring of parents) is put at the top level.
Shape Sound(std::string name, const std::vector<WishID>& parents) {
    Shape shape{std::move(name), {}, 1, parents.size(), false};
    const auto n = static_cast<WishID>(parents.size());
    for (WishID id = 1; id <= n; ++id) {
        const WishID parent = parents[id - 1];
        const short level = parent == 0 || parent >= id
                                ? short{1}
                                : static_cast<short>(shape.mRows[parent - 1].mLevel + 1);
        shape.mRows.push_back({id, id < n ? id + 1 : 0, id - 1, parent, 0, level});
    }
    for (Row& row : shape.mRows) {
        for (WishID later = row.mID + 1; later <= n; ++later) {
            if (shape.mRows[later - 1].mLevel <= row.mLevel) {
                row.mNextSection = later;
                break;
            }
        }
    }
    return shape;
}

std::vector<WishID> Chain(WishID n) {
    std::vector<WishID> parents;
    for (WishID id = 1; id <= n; ++id) {
        parents.push_back(id - 1);
    }
    return parents;
}

std::vector<WishID> Flat(WishID n) {
    return std::vector<WishID>(n, 0);
}

std::vector<WishID> UnderOne(WishID n) {
    std::vector<WishID> parents(n, 1);
    parents[0] = 0;
    return parents;
}

// A sound tree in outline order: each task goes under a task on the path
// from the top to the task before it.
std::vector<WishID> RandomTree(std::mt19937& random, WishID n) {
    std::vector<WishID> parents;
    std::vector<WishID> path;
    for (WishID id = 1; id <= n; ++id) {
        path.resize(random() % (path.size() + 1));
        parents.push_back(path.empty() ? 0 : path.back());
        path.push_back(id);
    }
    return parents;
}

// A sound shape whose links another program or a declined repair changed:
// some parents, levels and next sections are set at random, a previous link
// may lead back, and with `rings` a next link may go round.
Shape Damaged(std::mt19937& random, WishID n, bool rings) {
    Shape shape = Sound("damaged", RandomTree(random, n));
    const auto any = [&](bool zero) {
        return zero && random() % 4 == 0 ? WishID{0} : static_cast<WishID>(random() % n + 1);
    };
    for (Row& row : shape.mRows) {
        switch (random() % 8) {
        case 0:
            row.mParent = any(true);
            break;
        case 1:
            row.mLevel = static_cast<short>(static_cast<int>(random() % 7) - 1);
            break;
        case 2:
            row.mNextSection = any(true);
            break;
        case 3:
            row.mPrev = any(true);
            break;
        case 4:
            if (rings) {
                row.mNext = any(false);
                shape.mRing = true;
            }
            break;
        default:
            break;
        }
    }
    return shape;
}

void Build(Context& context, const Shape& shape) {
    const std::unique_ptr<Vantrell::Merrow::Transaction> transaction = context.NewTransaction();
    for (const Row& row : shape.mRows) {
        context.CreateBlankWish(row.mID);
    }
    for (const Row& row : shape.mRows) {
        const Wish wish = context.FindWish(row.mID);
        wish->StoreNextWishID(row.mNext);
        wish->StorePrevWishID(row.mPrev);
        wish->StoreParentID(row.mParent);
        wish->StoreNextSectionID(row.mNextSection);
        wish->StoreLevel(row.mLevel);
        wish->StoreRecordExistence(row.mExistence);
    }
    context.SetFirstWishID(shape.mFirst);
    context.SetLastWishID(shape.mLast);
    transaction->Commit();
    // The records keep the links they found while being made.
    context.OutlineLinksChanged();
}

// The outline's ends, then every task's links and bullet, by ID.
std::vector<std::string> Dump(Context& context, const Shape& shape) {
    std::vector<std::string> lines;
    lines.push_back("first " + std::to_string(context.GetFirstWishID()) + " last " +
                    std::to_string(context.GetLastWishID()));
    for (const Row& row : shape.mRows) {
        std::ostringstream line;
        line << row.mID;
        if (const Wish wish = context.FindWish(row.mID)) {
            line << ": next " << wish->GetNextWishID() << " prev " << wish->GetPrevWishID()
                 << " parent " << wish->GetParentID() << " section " << wish->GetNextSectionID()
                 << " level " << wish->GetLevel() << " bullet " << wish->GetBulletType()
                 << " existence " << wish->GetRecordExistence();
        } else {
            line << " missing";
        }
        lines.push_back(line.str());
    }
    return lines;
}

// The first line where the two dumps differ, both ways; empty when alike.
std::string FirstDifference(const std::vector<std::string>& actual,
                            const std::vector<std::string>& expected) {
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string a = i < actual.size() ? actual[i] : "(none)";
        const std::string e = i < expected.size() ? expected[i] : "(none)";
        if (a != e) {
            return a + "\n  where expected\n" + e;
        }
    }
    return {};
}

using MakeContext = std::function<std::unique_ptr<Context>()>;

struct Kind {
    const char* mName;
    MakeContext mMake;
    // A data set read from elsewhere has its rings mended before it is
    // copied; a SQLite file cannot even hold a task twice.
    bool mTakesRings;
};

std::vector<Kind> Kinds() {
    return {
        {"desktop", [] { return std::make_unique<DesktopContext>(false); }, true},
        {"SQLite", [] { return std::make_unique<SQLiteContext>(); }, false},
    };
}

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes = {
        Sound("a chain of parents", Chain(120)),
        Sound("a chain of next links", Flat(120)),
        Sound("a chain of sections", UnderOne(120)),
        Sound("one task", Flat(1)),
    };
    // Levels that go down and up again, and a second top-level section.
    std::vector<WishID> mixed = Chain(40);
    mixed.insert(mixed.end(), {20, 41, 0, 43, 43, 45});
    shapes.push_back(Sound("a deep section, then siblings at every depth", mixed));
    // Copies that go elsewhere than at the end, and links back to a task.
    {
        Shape shape = Sound("a task placed before its parent", {0, 0, 1, 3});
        shape.mRows[2].mParent = 4;
        shapes.push_back(shape);
    }
    {
        Shape shape = Sound("a task that is its own parent", {0, 1, 2, 0});
        shape.mRows[1].mParent = 2;
        shapes.push_back(shape);
    }
    {
        Shape shape = Sound("a task whose previous link is itself", {0, 0, 2, 0});
        shape.mRows[2].mPrev = 3;
        shapes.push_back(shape);
    }
    {
        Shape shape = Sound("a parent that does not exist", {0, 1, 2, 0});
        shape.mRows[2].mParent = 99;
        shapes.push_back(shape);
    }
    std::mt19937 random(20240611);
    for (int i = 0; i < 80; ++i) {
        shapes.push_back(
            Sound("random tree " + std::to_string(i), RandomTree(random, 2 + random() % 30)));
        Shape damaged = Damaged(random, 2 + random() % 12, i % 3 == 0);
        damaged.mName = "random damage " + std::to_string(i);
        shapes.push_back(damaged);
    }
    return shapes;
}

// A copy makes a new task at the end of the outline for every task of the
// source, in outline order, and moves it where the original lies: what
// CopyFrom does, made in one step where it can, must come out the same.
TEST(OutlineShapes, ACopyPlacesEveryTaskAsMovingEachNewTaskDoes) {
    const FixedClock clock(kNow);
    for (const auto& [kind, make, takesRings] : Kinds()) {
        for (const Shape& shape : Shapes()) {
            if (shape.mRing && !takesRings) {
                continue;
            }
            SCOPED_TRACE(std::string(kind) + ": " + shape.mName);
            DesktopContext source(false);
            Build(source, shape);
            const std::unique_ptr<Context> moved = make();
            WalkGuard guard;
            for (Wish wish = source.FindFirstWish(); guard.Continues(wish); wish = wish->Next()) {
                moved->CreateBlankWish(wish->GetWishID())->CopyAndPlaceFrom(wish);
            }
            const std::unique_ptr<Context> copied = make();
            copied->CopyFrom(source);
            ASSERT_EQ(FirstDifference(Dump(*copied, shape), Dump(*moved, shape)), "");
        }
    }
}

// A merge into a data set that never met the source gains every task; it
// puts each where the source has it, as the copy does, whether it can put
// the task in at the end at once (a first child, whose next task still
// waits for it) or must move it there. Links damaged at random are left
// out: the merge meets their tasks in another order than the copy. A task
// below the outline's deepest level the merge moves up, as a door that
// copies a file moves it up after the copy.
TEST(OutlineShapes, AMergeIntoAnEmptyDataSetPlacesEveryTaskAsACopyDoes) {
    const FixedClock clock(kNow);
    for (const Shape& shape : Shapes()) {
        if (shape.mRing || shape.mName.starts_with("random damage")) {
            continue;
        }
        SCOPED_TRACE(shape.mName);
        DesktopContext source(false);
        Build(source, shape);
        DesktopContext copied(false);
        copied.CopyFrom(source);
        copied.MoveUpTasksBelowDeepestLevel();
        DesktopContext merged(false);
        merged.SyncWith(source);
        ASSERT_EQ(FirstDifference(Dump(merged, shape), Dump(copied, shape)), "");
    }
}

// Existences set at random on a shape's tasks: deleted, archived and
// destroyed sections, some nested.
Shape WithExistences(Shape shape, std::mt19937& random) {
    for (Row& row : shape.mRows) {
        switch (random() % 6) {
        case 0:
            row.mExistence = kRecordDeleted;
            break;
        case 1:
            row.mExistence = kRecordArchived;
            break;
        default:
            break;
        }
    }
    return shape;
}

std::vector<Shape> ShapesWithExistences() {
    std::mt19937 random(7);
    std::vector<Shape> shapes;
    for (const Shape& shape : Shapes()) {
        shapes.push_back(WithExistences(shape, random));
    }
    // A deleted top above a long chain, and a ring of parents.
    Shape deep = Sound("a deleted chain of parents", Chain(120));
    deep.mRows[0].mExistence = kRecordDeleted;
    shapes.push_back(deep);
    Shape ring = Sound("a ring of parents", {0, 3, 2, 3, 0});
    ring.mRows[3].mExistence = kRecordArchived;
    shapes.push_back(ring);
    // Task 2's parent is task 3, which follows it and goes first: task 2
    // then has no deleted ancestor left, and stays.
    Shape before = Sound("a task whose parent follows it, in a deleted section", {0, 1, 1, 2});
    before.mRows[0].mExistence = kRecordDeleted;
    before.mRows[1].mParent = 3;
    shapes.push_back(before);
    return shapes;
}

// Asked in any order, every task's governing existence is the one its own
// climb finds.
TEST(OutlineShapes, GoverningExistencesAgreeWithEachTasksClimb) {
    const FixedClock clock(kNow);
    std::mt19937 random(11);
    for (const Shape& shape : ShapesWithExistences()) {
        SCOPED_TRACE(shape.mName);
        DesktopContext context(false);
        Build(context, shape);
        std::vector<WishID> order;
        for (const Row& row : shape.mRows) {
            order.push_back(row.mID);
        }
        std::shuffle(order.begin(), order.end(), random);
        GoverningExistences governing;
        for (const WishID id : order) {
            const Wish wish = context.FindWish(id);
            ASSERT_EQ(governing.Of(*wish), wish->GetGoverningExistence()) << "task " << id;
        }
    }
}

// The clean-up of deleted tasks as it was made, each task's governing
// existence found by its own climb.
void DestroyEachByItsClimb(Context& context, bool force) {
    WalkGuard walk;
    for (Wish w = context.FindFirstWish(); walk.Continues(w);) {
        if (w->GetGoverningExistence() == kRecordExists) {
            w = w->Next();
            continue;
        }
        const Wish next = w->NextSection();
        const Wish head = w;
        WalkGuard back;
        for (Wish d = w->LastWishInSection(); back.Continues(d);) {
            const Wish prev = d == head ? Wish() : d->Prev();
            if (!d->HasAnyChildren() &&
                context.CanBeDestroyed(d->GetGoverningExistence(), d->GetCreationStamp(),
                                       d->GetDeletionStamp(), force)) {
                d->Destroy();
            }
            d = prev;
        }
        w = next;
    }
}

TEST(OutlineShapes, TheCleanUpDestroysWhatEachTasksClimbDestroys) {
    const FixedClock clock(kNow);
    for (const auto& [kind, make, takesRings] : Kinds()) {
        for (const bool force : {false, true}) {
            for (const Shape& shape : ShapesWithExistences()) {
                if (shape.mRing && !takesRings) {
                    continue;
                }
                SCOPED_TRACE(std::string(kind) + (force ? ", forced: " : ": ") + shape.mName);
                const std::unique_ptr<Context> climbed = make();
                Build(*climbed, shape);
                DestroyEachByItsClimb(*climbed, force);
                const std::unique_ptr<Context> cleaned = make();
                Build(*cleaned, shape);
                cleaned->DestroyUnnecessaryRecords(force);
                ASSERT_EQ(FirstDifference(Dump(*cleaned, shape), Dump(*climbed, shape)), "");
            }
        }
    }
}

// Next links in order from the first task; the IDs in that order.
std::vector<WishID> NextOrder(Context& context) {
    std::vector<WishID> order;
    WalkGuard guard;
    for (Wish wish = context.FindFirstWish(); guard.Continues(wish); wish = wish->Next()) {
        order.push_back(wish->GetWishID());
    }
    return order;
}

// With the repairs of levels declined, the consistency check rebuilds the
// order level by level: each task, in next order, after its parent and the
// tasks of its level that follow the parent (Context::InsertWishIntoOutline).
TEST(OutlineShapes, TheCheckOrdersTasksWhoseLevelsItMayNotMendAsPlacingEachDoes) {
    const FixedClock clock(kNow);
    std::mt19937 random(5);
    std::vector<Shape> shapes;
    Shape deep = Sound("a chain of parents all at one level", Chain(200));
    for (Row& row : deep.mRows) {
        row.mLevel = 7;
    }
    shapes.push_back(deep);
    for (int i = 0; i < 200; ++i) {
        // Parents earlier in the next order, so no parent link goes round
        // or is missing; levels at random, some not above 1.
        const auto n = static_cast<WishID>(2 + random() % 25);
        std::vector<WishID> parents;
        for (WishID id = 1; id <= n; ++id) {
            parents.push_back(random() % 3 == 0 ? 0 : random() % id);
        }
        Shape shape = Sound("random levels " + std::to_string(i), parents);
        for (Row& row : shape.mRows) {
            if (random() % 2 == 0) {
                row.mLevel = static_cast<short>(static_cast<int>(random() % 6) - 1);
            }
        }
        shapes.push_back(shape);
    }
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.mName);
        DesktopContext context(false);
        Build(context, shape);
        std::vector<short> levels;
        for (const Row& row : shape.mRows) {
            levels.push_back(row.mLevel);
        }
        std::sort(levels.begin(), levels.end());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        std::vector<WishID> expected;
        for (const short level : levels) {
            for (const Row& row : shape.mRows) {
                if (row.mLevel == level) {
                    context.InsertWishIntoOutline(expected, row.mParent, row.mID, level);
                }
            }
        }
        TestSupport::ScriptedChecker checker;
        checker.TrackUnrepaired(false);
        checker.Answer("Incorrect task level", false);
        context.SanityCheck(checker);
        ASSERT_EQ(NextOrder(context), expected);
    }
}

} // namespace
