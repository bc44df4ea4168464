// The desktop task database keeps its records in slabs: records destroyed
// while the program runs give their slots back for new ones, the undo
// history keeps what it holds alive, and the file is the same as ever.
#include "storage/DesktopWishDatabase.h"

#include "Engine/ByteIOStream.h"
#include "Engine/NewWishAction.h"
#include "Engine/RecordSlabs.h"
#include "Engine/SlabPool.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;
using TestSupport::OutlineProblems;

std::vector<unsigned char> Saved(DesktopWishDatabase& database) {
    VectorOutputStream stream;
    database.Write(stream);
    return stream.GetData();
}

// Creations, duplications and deletions, undone and redone in a pattern
// that leaves undone entries behind again and again: each later action
// rolls them back, which destroys the tasks they made, and the tasks made
// next take the freed slots. Run under the address sanitizer, a record
// used after its slot went back is reported.
TEST(DesktopWishDatabaseTest, RecordsDestroyedAcrossUndoAndRedoGiveTheirSlotsBack) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1");
    DesktopWishDatabase& database = context.GetWishDB();
    ActionQueue& queue = context.GetActionQueue();
    for (int step = 0; step < 600; ++step) {
        const Wish after = step % 3 == 0 ? outline["A"] : outline["C"];
        switch (step % 4) {
        case 0:
        case 1:
            context.Perform(std::make_unique<NewWishAction>(
                context, after, MacFramework::String::UTF8("T" + std::to_string(step)), 1));
            break;
        case 2:
            context.Perform(std::make_unique<DuplicateWishSectionAction>(context, after));
            break;
        default: {
            // The task the last step made or brought back, if it is one.
            const Wish selected = context.GetSelectedWish();
            if (selected && selected->Exists() && selected.Get() != outline["A"].Get() &&
                selected.Get() != outline["C"].Get()) {
                context.Perform(std::make_unique<DeleteWishSectionAction>(context, selected));
            }
            break;
        }
        }
        for (int undo = 0; undo < step % 5; ++undo) {
            queue.Undo();
        }
        if (step % 7 == 0) {
            queue.Redo();
        }
        ASSERT_EQ(OutlineProblems(context), "") << "step " << step;
    }
    queue.CommitAllActions();

    // Every slot in use is a record of the index, or one the undo history
    // still holds; the slots of the destroyed ones were taken again, so a
    // few hundred tasks' churn stays within the first slab.
    EXPECT_GE(database.GetSlabs().CountInUse(), database.Count());
    EXPECT_EQ(database.GetSlabs().CountSlabs(), 1u);

    // The database reads back into the same bytes.
    const std::vector<unsigned char> saved = Saved(database);
    DesktopContext reread(false);
    ByteInputStream stream(saved.data(), static_cast<std::uint32_t>(saved.size()));
    reread.GetWishDB().Read(stream);
    EXPECT_EQ(Saved(reread.GetWishDB()), saved);
    EXPECT_EQ(DescribeOutline(reread), DescribeOutline(context));
}

// The notes most tasks leave empty cost no string of their own once read:
// they are the one shared empty string, and the names still read back.
TEST(DesktopWishDatabaseTest, EmptyTextsReadBackAsTheSharedEmptyString) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1");
    outline["B"]->SetNotes(MacFramework::String::UTF8("some notes"));
    const std::vector<unsigned char> saved = Saved(context.GetWishDB());

    DesktopContext reread(false);
    ByteInputStream stream(saved.data(), static_cast<std::uint32_t>(saved.size()));
    reread.GetWishDB().Read(stream);
    const MacFramework::String empty;
    int tasks = 0;
    for (WishID id = reread.GetWishDB().GetFirstWishID(); id != 0;) {
        const Wish wish = reread.GetWishDB().Find(id);
        ASSERT_TRUE(wish);
        const std::string name = wish->GetName().to_utf8();
        if (name == "B") {
            EXPECT_EQ(wish->GetNotes().to_utf8(), "some notes");
        } else {
            EXPECT_EQ(wish->GetNotes().Get(), empty.Get()) << name;
        }
        ++tasks;
        id = wish->GetNextWishID();
    }
    EXPECT_EQ(tasks, 3);
    EXPECT_EQ(Saved(reread.GetWishDB()), saved);
}

// A task handle kept past the data set's end keeps its record, and with it
// the slabs, readable; the last handle frees them.
TEST(DesktopWishDatabaseTest, RecordsHeldPastTheDataSetStayReadable) {
    Wish held;
    Wish removed;
    {
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 B2 C1");
        held = outline["B"];
        removed = outline["C"];
        removed->Destroy();
    }
    EXPECT_EQ(held->GetName().to_utf8(), "B");
    EXPECT_EQ(removed->GetName().to_utf8(), "C");
    EXPECT_EQ(removed->GetRecordExistence(), kRecordDestroyed);
    held = Wish();
    removed = Wish();
}

// At teardown every slab with no record held goes back to the pool at once;
// a record held past it keeps its own slab only, until it goes too. The
// next data set takes the slabs back instead of new memory.
TEST(DesktopWishDatabaseTest, TeardownGivesBackTheSlabsNoRecordHolds) {
    SlabPool& pool = SlabPool::Get();
    const std::size_t before = pool.CountSlabsInUse();
    std::string description;
    for (int i = 0; i < 400; ++i) {
        description += "T" + std::to_string(i) + "x1 ";
    }
    Wish held;
    std::size_t slabs = 0;
    {
        DesktopContext context(false);
        OutlineFixture outline(context, description);
        held = outline["T200x"];
        slabs = context.GetWishDB().GetSlabs().CountSlabs();
        ASSERT_GT(slabs, 3u);
        EXPECT_EQ(pool.CountSlabsInUse(), before + slabs);
    }
    EXPECT_EQ(pool.CountSlabsInUse(), before + 1);
    EXPECT_EQ(held->GetName().to_utf8(), "T200x");
    held = Wish();
    EXPECT_EQ(pool.CountSlabsInUse(), before);

    const std::size_t chunks = pool.CountChunks();
    {
        DesktopContext context(false);
        OutlineFixture outline(context, description);
        EXPECT_EQ(context.GetWishDB().GetSlabs().CountSlabs(), slabs);
        EXPECT_EQ(pool.CountChunks(), chunks);
    }
    EXPECT_EQ(pool.CountSlabsInUse(), before);
}

} // namespace
