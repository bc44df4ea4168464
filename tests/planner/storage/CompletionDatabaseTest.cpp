/*
 * Checks a store of completion records that is asked in two ways: for the latest completion of one
 * task, and for the completions made after a given stamp. Tests attach, detach, purge or destroy
 * records and then ask again, often both ways, because a record missing from one lookup but
 * present in the other would be an error. The order among records of one stamp is checked as well,
 * since the store is written out in that order and must give the same bytes after a round trip.
 */
#include "Engine/CompletionDatabase.h"
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/VectorOutputStream.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Completion = CompletionDatabase::Completion;

class CompletionDatabaseTest : public ::testing::Test {
protected:
    // Makes a record without attaching it, so that a test chooses when, in which order and how
    // often it enters the database.
    Completion Make(std::uint32_t stamp, WishID wish, std::int32_t minutes) {
        return Completion(new CompletionRecord(mContext, stamp, wish, Time(minutes)));
    }

    // Collects what the enumerator gives, in its order. The stamp itself is excluded, and as the
    // tests use stamps from 1 up, After(0) lists the whole database. The pointers own nothing;
    // they hold only while the database or a handle keeps the record.
    std::vector<CompletionRecord*> After(std::uint32_t stamp) {
        std::vector<CompletionRecord*> found;
        for (auto it = mDatabase.NewCompletionsAfterEnumerator(stamp); it->IsValid(); it->Next()) {
            found.push_back(it->GetCompletion());
        }
        return found;
    }

    DesktopContext mContext{false};
    CompletionDatabase mDatabase{mContext};
};

TEST_F(CompletionDatabaseTest, CreatingStampsTheCompletionNow) {
    // The clock is not passed on; it is in force while this object lives, and CreateCompletion
    // takes the time from it. The new completion is attached already, so it can be found without a
    // further call.
    FixedClock clock(Time(5000));
    Completion made = mDatabase.CreateCompletion(17, 3);
    EXPECT_EQ(17u, made->GetStamp());
    EXPECT_EQ(3u, made->GetWishID());
    EXPECT_EQ(Time(5000), made->GetTime());
    EXPECT_EQ(made, mDatabase.FindMostRecentCompletion(3));
    EXPECT_FALSE(mDatabase.FindMostRecentCompletion(4));
}

TEST_F(CompletionDatabaseTest, TheMostRecentIsTheLatestAndAmongEqualTimesTheFirst) {
    Completion early = Make(1, 9, 100);
    Completion first = Make(2, 9, 200);
    Completion second = Make(3, 9, 200);
    for (const Completion& c : {early, first, second}) {
        mDatabase.AttachCompletion(c);
    }
    EXPECT_EQ(first, mDatabase.FindMostRecentCompletion(9));
    // With the first of the two at 200 gone, the other at 200 must take its place, not the one at
    // 100.
    mDatabase.DetachCompletion(first);
    EXPECT_EQ(second, mDatabase.FindMostRecentCompletion(9));
}

TEST_F(CompletionDatabaseTest, CompletionsAfterAStampExcludeThatStamp) {
    Completion at5 = Make(5, 1, 10);
    Completion at6 = Make(6, 2, 10);
    // Attached in reverse, to show that the listing follows the stamps and not the order of
    // attaching.
    mDatabase.AttachCompletion(at6);
    mDatabase.AttachCompletion(at5);
    EXPECT_EQ((std::vector<CompletionRecord*>{at6.Get()}), After(5));
    EXPECT_EQ((std::vector<CompletionRecord*>{at5.Get(), at6.Get()}), After(4));
    // The largest stamp has no successor: a search from stamp + 1 would wrap to 0 and list
    // everything.
    EXPECT_TRUE(After(0xFFFFFFFF).empty());
}

TEST_F(CompletionDatabaseTest, PurgingRemovesCompletionsAtOrBeforeTheCutoff) {
    Completion before = Make(1, 1, 99);
    Completion at = Make(2, 2, 100);
    Completion after = Make(3, 3, 101);
    for (const Completion& c : {before, at, after}) {
        mDatabase.AttachCompletion(c);
    }
    // The cutoff is included: 99 and 100 go, 101 stays.
    mDatabase.PurgeCompletions(Time(100));
    EXPECT_EQ((std::vector<CompletionRecord*>{after.Get()}), After(0));
    EXPECT_FALSE(mDatabase.FindMostRecentCompletion(2));
    EXPECT_EQ(after, mDatabase.FindMostRecentCompletion(3));
}

TEST_F(CompletionDatabaseTest, DetachingRemovesOnePairOfEntries) {
    Completion a = Make(4, 1, 10);
    Completion b = Make(4, 2, 10);
    mDatabase.AttachCompletion(a);
    mDatabase.AttachCompletion(b);
    // Attaching the same completion again adds a second entry, and each detach takes away just
    // one.
    mDatabase.AttachCompletion(a);
    EXPECT_EQ(3u, mDatabase.Count());
    mDatabase.DetachCompletion(a);
    // Completions of one stamp stand in the order of their times and tasks.
    EXPECT_EQ((std::vector<CompletionRecord*>{a.Get(), b.Get()}), After(0));
    EXPECT_EQ(a, mDatabase.FindMostRecentCompletion(1));
    mDatabase.DetachCompletion(a);
    EXPECT_EQ((std::vector<CompletionRecord*>{b.Get()}), After(0));
    EXPECT_EQ(b, mDatabase.FindMostRecentCompletion(2));
    // By now it is no longer attached, so detaching it once more changes nothing and b remains.
    mDatabase.DetachCompletion(a);
    EXPECT_EQ(1u, mDatabase.Count());
}

TEST_F(CompletionDatabaseTest, DestroyingAWishsCompletions) {
    // The handles are temporaries, so the database itself has to keep these records alive.
    mDatabase.AttachCompletion(Make(1, 7, 10));
    mDatabase.AttachCompletion(Make(2, 8, 10));
    mDatabase.AttachCompletion(Make(3, 7, 20));
    mDatabase.DestroyCompletionsOfWish(7);
    EXPECT_FALSE(mDatabase.FindMostRecentCompletion(7));
    ASSERT_EQ(1u, After(0).size());
    EXPECT_EQ(8u, After(0)[0]->GetWishID());
}

TEST_F(CompletionDatabaseTest, SlotsRoundTrip) {
    // The values test the widths and the sign: a task id that needs 64 bits, a negative time and
    // the largest 32 bit time.
    mDatabase.AttachCompletion(Make(3, 0x1122334455667788ull, -5));
    mDatabase.AttachCompletion(Make(1, 2, 0x7FFFFFFF));
    VectorOutputStream output;
    mDatabase.Write(output);
    // Each object takes 8 + 8 + 16 + 4 = 36 bytes, so two take 72, and 4 more bring the total to
    // 76.
    const std::vector<unsigned char> bytes = output.GetData();
    // 'CDCR' objects in stamp order, each with one 'CRda' slot of 16 bytes.
    ASSERT_EQ(2u * (8 + 8 + 16 + 4) + 4, bytes.size());

    CompletionDatabase copy(mContext);
    ByteInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    copy.Read(input);
    // Searching by task shows that reading fills that lookup too, not only the order by stamp.
    EXPECT_EQ(Time(-5), copy.FindMostRecentCompletion(0x1122334455667788ull)->GetTime());
    EXPECT_EQ(3u, copy.FindMostRecentCompletion(0x1122334455667788ull)->GetStamp());
    VectorOutputStream again;
    copy.Write(again);
    EXPECT_EQ(bytes, again.GetData());
}

// An undone tick detaches its completion and redo attaches it again: it must
// come back to its place among the completions of its stamp, so that the
// document is written as before.
TEST_F(CompletionDatabaseTest, ReattachedCompletionReturnsToItsPlace) {
    // The three share stamp 4, so their times 5, 10 and 20 set the order b, a, c. Time counts
    // before task: b comes first although its task number is the higher.
    Completion a = Make(4, 1, 10);
    Completion b = Make(4, 2, 5);
    Completion c = Make(4, 1, 20);
    for (const Completion& completion : {c, a, b}) {
        mDatabase.AttachCompletion(completion);
    }
    const std::vector<CompletionRecord*> order{b.Get(), a.Get(), c.Get()};
    EXPECT_EQ(order, After(0));
    mDatabase.DetachCompletion(a);
    mDatabase.AttachCompletion(a);
    EXPECT_EQ(order, After(0));
}

} // namespace
