// Which tasks of an outline view are collapsed.
#include "Engine/WishVisibility.h"
#include "Engine/ByteIOStream.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::OutlineFixture;

namespace {
// Appends one word, with a trailing space, for each callback, so a single string comparison checks
// which notifications came, how many and in what order.
class VisibilityRecorder : public WishVisibilityMonitor {
public:
    explicit VisibilityRecorder(FocusedChannel<WishVisibilityMonitor>& channel)
        : WishVisibilityMonitor(channel) {}
    std::string mHeard;
    void ExpandedWishes() override { mHeard += "Expanded "; }
    void CollapsedWishes() override { mHeard += "Collapsed "; }
};

// Members are built in the order declared and destroyed in reverse: the outline and the visibility
// need the context first, and the recorder, attached to mVisibility's channel, goes before it.
class WishVisibilityTest : public ::testing::Test {
protected:
    DesktopContext mContext{false};
    // Each pair is a task name and its outline level: B lies under A, C under B, and D stands
    // alone at the top. So A and B have children while C and D are leaves.
    OutlineFixture mOutline{mContext, "A1 B2 C3 D1"};
    WishVisibility mVisibility{mContext};
    VisibilityRecorder mRecorder{mVisibility};
};
} // namespace

TEST_F(WishVisibilityTest, LeafTasksHaveNoBulletAndDoNotToggle) {
    mVisibility.CollapseAll();
    EXPECT_EQ(mVisibility.GetWishBulletType(mOutline["C"]), kBulletNoChildren);
    EXPECT_FALSE(mVisibility.CollapseExpand(mOutline["D"]));
    // The two are A and B; the leaves are not put in the set.
    EXPECT_EQ(mVisibility.GetCollapsed().size(), 2u);
}

TEST_F(WishVisibilityTest, CollapseAllSkipsTasksWhoseChildrenAreAllGone) {
    OutlineFixture more(mContext, "E1 F2 G1 H2 I3 J2 K1 L2");
    more["F"]->DeleteSection(false);
    more["I"]->DeleteSection(false);
    more["L"]->ArchiveSection(false);
    mVisibility.CollapseAll();
    std::string collapsed;
    for (Wish w = mContext.FindFirstWish(); w; w = w->Next()) {
        // Compares two truth values, so it fails both for a parent left expanded and for a
        // childless task shown as collapsed.
        EXPECT_EQ(mVisibility.GetWishBulletType(w) == kBulletCollapsed, w->HasExistingChildren())
            << w->GetName().to_utf8();
        if (mVisibility.IsCollapsed(w->GetWishID())) {
            collapsed += w->GetName().to_utf8();
        }
    }
    EXPECT_EQ(collapsed, "ABG");
}

TEST_F(WishVisibilityTest, CollapseAndExpand) {
    EXPECT_EQ(mVisibility.GetWishBulletType(mOutline["A"]), kBulletExpanded);
    EXPECT_TRUE(mVisibility.CollapseExpand(mOutline["B"]));
    EXPECT_EQ(mVisibility.GetWishBulletType(mOutline["B"]), kBulletCollapsed);
    EXPECT_TRUE(mVisibility.CollapseExpand(mOutline["B"]));
    EXPECT_EQ(mVisibility.GetWishBulletType(mOutline["B"]), kBulletExpanded);
    // Forgets whatever the toggles of B caused, so only the two calls below are counted.
    mRecorder.mHeard.clear();
    mVisibility.CollapseAll();
    mVisibility.ExpandAll();
    EXPECT_TRUE(mVisibility.GetCollapsed().empty());
    // One notification for each call, although CollapseAll collapses both A and B.
    EXPECT_EQ(mRecorder.mHeard, "Collapsed Expanded ");
}

TEST_F(WishVisibilityTest, ExpandAllCanLeaveTheCollapsedSetToAnother) {
    mVisibility.CollapseExpand(mOutline["A"]);
    WishVisibility saved(mContext);
    // Gives the target a different task beforehand; only then can replacing its set be told from
    // adding to it.
    saved.CollapseExpand(mOutline["B"]);
    mRecorder.mHeard.clear();
    mVisibility.ExpandAllSavingTo(saved);
    EXPECT_EQ(saved.GetCollapsed(), std::vector<WishID>{mOutline["A"]->GetWishID()})
        << "replaced, not merged";
    EXPECT_TRUE(mVisibility.GetCollapsed().empty());
    EXPECT_EQ(mRecorder.mHeard, "Expanded ");
}

TEST_F(WishVisibilityTest, SlotKeepsOnlyTasksStillInTheDataSet) {
    mVisibility.CollapseAll();
    // B's ID is in the collapsed set at this point, so Write has to leave it out.
    mOutline["B"]->Destroy();
    VectorOutputStream stream;
    mVisibility.Write(stream);
    // Eight bytes of tag and length, eight for the one ID left, A's, and four after the list.
    EXPECT_EQ(stream.size(), 8u + 8 + 4);

    WishVisibility read(mContext);
    ByteInputStream input(stream.GetData().data(), stream.size());
    read.Read(input);
    EXPECT_EQ(read.GetCollapsed(), std::vector<WishID>{mOutline["A"]->GetWishID()});
}

TEST_F(WishVisibilityTest, SlotOfTwentyBytesHoldsTwoIDs) {
    VectorOutputStream stream;
    // The length of 20 covers two IDs of eight bytes and the four bytes after them; it leaves out
    // the tag, the length itself and the final four bytes.
    stream << std::uint32_t('OLwv') << std::uint32_t(20) << std::uint64_t(5) << std::uint64_t(6)
           << std::uint32_t(0xFFFFFFFF) << std::uint32_t(0);
    ByteInputStream input(stream.GetData().data(), stream.size());
    mVisibility.Read(input);
    EXPECT_EQ(mVisibility.GetCollapsed(), (std::vector<WishID>{5, 6}));
}

TEST_F(WishVisibilityTest, SlotListingIDsOutOfOrderOrTwiceReadsAsASet) {
    VectorOutputStream stream;
    stream << std::uint32_t('OLwv') << std::uint32_t(28) << std::uint64_t(9) << std::uint64_t(5)
           << std::uint64_t(9) << std::uint32_t(0xFFFFFFFF) << std::uint32_t(0);
    ByteInputStream input(stream.GetData().data(), stream.size());
    mVisibility.Read(input);
    // The slot lists 9, 5, 9; the set comes out ascending, with 9 once.
    EXPECT_EQ(mVisibility.GetCollapsed(), (std::vector<WishID>{5, 9}));
    EXPECT_TRUE(mVisibility.IsCollapsed(9));
    // 7 lies between the two stored IDs, so a lookup that settles for the nearest neighbour would
    // fail here.
    EXPECT_FALSE(mVisibility.IsCollapsed(7));
}
