// Tasks read deeper than the outline's eight levels, which no view shows,
// move up to the eighth level as an import places them: in their order, each
// the last child of its ancestor on the seventh level, and a task that a
// section below the eighth level kept deleted or archived keeps that. The
// outline holds afterwards, in either storage and in a file received from
// elsewhere.
#include "Engine/Context.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishRecord.h"
#include "Support/ScratchFolder.h"
#include "planner/support/GeneratedOutlines.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::OutlineFixture;

class DeepTasksTest : public ScratchFolder {};

constexpr const char* kDeep = "A1 B2 C3 D4 E5 F6 G7 H8 I9 J10 K9 L8 M7 N1";

TEST_F(DeepTasksTest, MoveUpToTheDeepestLevelInTheirOrder) {
    struct Case {
        const char* name;
        const char* outline;
        std::function<void(const OutlineFixture&)> change;
        const char* after;
        std::uint32_t moved;
    };
    const Case cases[] = {
        {"nothing below the deepest level", "A1 B2 C3 D4 E5 F6 G7 H8 I1", nullptr,
         "A1 B2 C3 D4 E5 F6 G7 H8 I1", 0},
        {"a chain of ten levels", "A1 B2 C3 D4 E5 F6 G7 H8 I9 J10 K1", nullptr,
         "A1 B2 C3 D4 E5 F6 G7 H8 I8 J8 K1", 2},
        {"children and siblings below", kDeep, nullptr, "A1 B2 C3 D4 E5 F6 G7 H8 I8 J8 K8 L8 M7 N1",
         3},
        {"a deleted section at the deepest level", kDeep,
         [](const OutlineFixture& o) { o["H"]->SetRecordExistence(kRecordDeleted); },
         "A1 B2 C3 D4 E5 F6 G7 H8- I8- J8- K8- L8 M7 N1", 3},
        {"an archived section below it", kDeep,
         [](const OutlineFixture& o) { o["I"]->SetRecordExistence(kRecordArchived); },
         "A1 B2 C3 D4 E5 F6 G7 H8 I8~ J8~ K8 L8 M7 N1", 3},
        {"a deleted task inside a moved section", kDeep,
         [](const OutlineFixture& o) { o["J"]->SetRecordExistence(kRecordDeleted); },
         "A1 B2 C3 D4 E5 F6 G7 H8 I8 J8- K8 L8 M7 N1", 3},
    };
    for (const char* kind : {"desktop", "SQLite"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.name);
            std::unique_ptr<Context> context;
            if (std::string(kind) == "desktop") {
                context = std::make_unique<DesktopContext>(false);
            } else {
                const auto path = PathOf("deep.mwsql");
                std::filesystem::remove(path);
                auto file = std::make_unique<SQLiteContext>(path.c_str(), false);
                file->GetDatabase().Execute("PRAGMA synchronous = OFF");
                context = std::move(file);
            }
            const OutlineFixture outline(*context, c.outline);
            if (c.change) {
                c.change(outline);
            }
            EXPECT_EQ(context->MoveUpTasksBelowDeepestLevel(), c.moved);
            EXPECT_EQ(TestSupport::DescribeOutline(*context), c.after);
            EXPECT_EQ(TestSupport::OutlineProblems(*context), "");
            if (c.moved > 0) {
                EXPECT_EQ(outline["I"]->GetParentID(), outline["G"].GetWishID());
                EXPECT_EQ(outline["J"]->GetParentID(), outline["G"].GetWishID());
            }
        }
    }
}

// A file received from elsewhere (the phone, a WebDAV server) nested 5,000
// deep: every task comes in, 4,992 of them moved up, and the receiver is
// told their number.
TEST_F(DeepTasksTest, AReceivedFileFiveThousandDeepComesInWhole) {
    std::vector<short> levels;
    for (int level = 1; level <= 5000; ++level) {
        levels.push_back(static_cast<short>(level));
    }
    const auto path = PathOf("deep.mwsql");
    TestSupport::WriteGeneratedOutline(TestSupport::SoundOutline(levels), path);
    Vantrell::Merrow::ReceivedFile file(Vantrell::Merrow::OpenReceivedDocument(path));
    EXPECT_EQ(file.GetTasksMovedUp(), 4992u);
    SQLiteContext& received = file.GetData();
    EXPECT_EQ(received.CountWishes(), 5000u);
    EXPECT_EQ(TestSupport::OutlineProblems(received), "");
    int shown = 0;
    for (Wish w = received.FindFirstWish(); w && w->GetLevel() <= 8 && shown <= 5000;
         w = w->Next()) {
        ++shown;
    }
    EXPECT_EQ(shown, 5000);
}

// A chain of parents 40,000 deep, deeper than a 16-bit level counts, with a
// section deleted 35,000 deep: the check counts every level from the parent
// links, and moving up keeps the chain's order and the deleted section's
// tasks deleted.
TEST_F(DeepTasksTest, AChainDeeperThanSixteenBitsMovesUpWithItsDeletedSection) {
    constexpr WishID kDepth = 40000;
    constexpr WishID kDeleted = 35000;
    DesktopContext context(false);
    {
        Context::ToplevelColorBatch colors(context);
        for (WishID id = 1; id <= kDepth; ++id) {
            context.CreateBlankWish(id);
        }
    }
    for (WishID id = 1; id <= kDepth; ++id) {
        const Wish task = context.FindWish(id);
        task->SetNextWish(id < kDepth ? id + 1 : 0);
        task->SetPrevWish(id - 1);
        task->SetParentID(id - 1);
        task->SetNextSectionID(0);
        // As a 16-bit field holds the depth.
        task->SetWishLevel(static_cast<int>(std::min<WishID>(id, 32767)));
        task->SetWishBulletType(id < kDepth ? kBulletExpanded : kBulletNoChildren);
    }
    context.SetFirstWishID(1);
    context.SetLastWishID(kDepth);
    context.FindWish(kDeleted)->SetRecordExistence(kRecordDeleted);
    SanityChecker checker;
    context.SanityCheck(checker);
    EXPECT_EQ(context.FindWish(kDepth)->GetLevel(), static_cast<int>(kDepth));
    EXPECT_EQ(context.MoveUpTasksBelowDeepestLevel(), kDepth - 8);
    EXPECT_EQ(TestSupport::OutlineProblems(context), "");
    WishID expected = 1;
    for (Wish w = context.FindFirstWish(); w && expected <= kDepth; w = w->Next(), ++expected) {
        ASSERT_EQ(w->GetWishID(), expected);
        ASSERT_EQ(w->GetLevel(), static_cast<int>(std::min<WishID>(expected, 8)));
        ASSERT_EQ(w->GetRecordExistence(), expected >= kDeleted ? kRecordDeleted : kRecordExists)
            << "task " << expected;
    }
    EXPECT_EQ(expected, kDepth + 1);
}

} // namespace
