// The records' ID index against a plain map: entries, replacements and
// removals in random order over IDs that crowd into few slots, so that the
// removals must close gaps in long probe runs, across growth. The index
// holds a reference to each record it holds, and a copy holds its own.
#include "Engine/WishIDIndex.h"

#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Records of a data set, each held once here besides the data set's own.
class Records {
public:
    Records() {
        for (int i = 0; i < 64; ++i) {
            mRecords.push_back(mContext.CreateBlankWish(0));
            mBaseCounts.push_back(mRecords.back()->GetReferenceCount());
        }
    }
    WishRecord* operator()(std::uintptr_t n) const { return mRecords[n % mRecords.size()].Get(); }
    // Whether every record is held as often as before the index took any.
    bool AllBackToBase() const {
        for (std::size_t i = 0; i < mRecords.size(); ++i) {
            if (mRecords[i]->GetReferenceCount() != mBaseCounts[i]) {
                return false;
            }
        }
        return true;
    }

private:
    DesktopContext mContext{false};
    std::vector<Wish> mRecords;
    std::vector<std::int32_t> mBaseCounts;
};

} // namespace

TEST(WishIDIndex, AgreesWithAMapThroughEntriesAndRemovals) {
    struct Case {
        const char* name;
        WishID (*id)(std::mt19937_64&);
    };
    const Case cases[] = {
        {"random IDs", [](std::mt19937_64& r) { return WishID(r() | 1); }},
        {"small consecutive IDs", [](std::mt19937_64& r) { return WishID(1 + r() % 300); }},
        // Multiples of a large power of two share their low bits, the
        // worst for a hash that ignored the high ones.
        {"IDs sharing low bits", [](std::mt19937_64& r) { return WishID(1 + r() % 300) << 40; }},
    };
    const Records Record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(7);
        WishIDIndex index;
        std::map<WishID, WishRecord*> model;
        for (int step = 0; step < 20000; ++step) {
            const WishID id = c.id(random);
            if (random() % 3 == 0) {
                index.Remove(id);
                model.erase(id);
            } else {
                index.Enter(id, Record(static_cast<std::uintptr_t>(step) + 1));
                model[id] = Record(static_cast<std::uintptr_t>(step) + 1);
            }
            if (step % 997 == 0 || step == 19999) {
                ASSERT_EQ(index.Size(), model.size()) << "step " << step;
                for (const auto& [entered, record] : model) {
                    ASSERT_EQ(index.Find(entered), record) << "step " << step;
                }
            }
            // An ID just removed, and one never entered, are not found.
            ASSERT_EQ(index.Find(id), model.count(id) ? model[id] : nullptr);
        }
        EXPECT_EQ(index.Find(0), nullptr);
        index.Remove(0);
        {
            // A copy (a checkpoint's) holds the same records on its own.
            WishIDIndex copy = index;
            index.Clear();
            ASSERT_EQ(copy.Size(), model.size());
            for (const auto& [entered, record] : model) {
                ASSERT_EQ(copy.Find(entered), record);
            }
            ASSERT_FALSE(Record.AllBackToBase());
        }
        EXPECT_TRUE(Record.AllBackToBase());
        EXPECT_EQ(index.Size(), 0u);
        EXPECT_EQ(index.Find(c.id(random)), nullptr);
    }
}

// The ascending walk places IDs in buckets by their leading bits within the
// range held: IDs spread evenly, bunched at both ends of the range, or all
// in one bucket must still come out in order, and every position found
// must hold the record entered under its ID. Reserving room first keeps
// every record where a lookup finds it. A scratch kept across sorts of
// indexes large and small, as a save keeps one, gives the same order.
TEST(WishIDIndex, WalksInAscendingIDOrderWhateverTheSpread) {
    struct Case {
        const char* name;
        std::size_t count;
        WishID (*id)(std::mt19937_64&);
    };
    const Case cases[] = {
        {"a few random IDs", 20, [](std::mt19937_64& r) { return WishID(r() | 1); }},
        {"random IDs", 5000, [](std::mt19937_64& r) { return WishID(r() | 1); }},
        // A table and a sort scratch of several megabytes, in huge pages.
        {"many random IDs", 150000, [](std::mt19937_64& r) { return WishID(r() | 1); }},
        {"consecutive IDs", 5000, [](std::mt19937_64& r) { return WishID(1 + r() % 6000); }},
        {"two bunches far apart", 5000,
         [](std::mt19937_64& r) {
             return WishID(1 + r() % 3000) + (r() % 2 == 0 ? 0 : WishID(1) << 62);
         }},
        {"IDs sharing low bits", 3000,
         [](std::mt19937_64& r) { return WishID(1 + r() % 4000) << 40; }},
    };
    const Records Record;
    WishIDIndex::OrderScratch scratch;
    for (const Case& c : cases) {
        for (const bool reserved : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reserved ? ", reserved" : ""));
            std::mt19937_64 random(11);
            WishIDIndex index;
            if (reserved) {
                index.Reserve(c.count);
            }
            std::map<WishID, WishRecord*> model;
            for (std::size_t n = 0; model.size() < c.count; ++n) {
                const WishID id = c.id(random);
                index.Enter(id, Record(n));
                model[id] = Record(n);
            }
            const std::vector<std::uint32_t> slots = index.SlotsByID();
            const std::vector<Wish> sorted = index.SortedByID();
            EXPECT_EQ(index.SlotsByID(scratch), slots);
            ASSERT_EQ(slots.size(), model.size());
            ASSERT_EQ(sorted.size(), model.size());
            std::size_t at = 0;
            for (const auto& [id, record] : model) {
                ASSERT_EQ(index.SlotOf(id), slots[at]) << "position " << at;
                ASSERT_EQ(index.RecordAt(slots[at]), record) << "position " << at;
                ASSERT_EQ(sorted[at].Get(), record) << "position " << at;
                ++at;
            }
            EXPECT_EQ(index.SlotOf(0), WishIDIndex::kNoSlot);
        }
    }
}

TEST(WishIDIndex, HandsOverRecordsEnteredInIDOrder) {
    const Records Record;
    struct Case {
        const char* name;
        void (*build)(WishIDIndex&, const Records&);
        bool handed;
    };
    const Case cases[] = {
        {"ascending IDs",
         [](WishIDIndex& index, const Records& record) {
             for (WishID id = 10; id < 400; id += 3) {
                 index.Enter(id, record(id));
             }
         },
         true},
        {"an ID below the one before",
         [](WishIDIndex& index, const Records& record) {
             index.Enter(10, record(1));
             index.Enter(30, record(2));
             index.Enter(20, record(3));
             index.Enter(40, record(4));
         },
         false},
        {"a record replaced",
         [](WishIDIndex& index, const Records& record) {
             index.Enter(10, record(1));
             index.Enter(10, record(2));
             index.Enter(20, record(3));
         },
         false},
        {"a record removed",
         [](WishIDIndex& index, const Records& record) {
             index.Enter(10, record(1));
             index.Enter(20, record(2));
             index.Remove(20);
             index.Enter(30, record(3));
         },
         false},
        {"entered again in order after a clear",
         [](WishIDIndex& index, const Records& record) {
             index.Enter(30, record(1));
             index.Enter(20, record(2));
             index.Clear();
             index.Reserve(2);
             index.Enter(5, record(3));
             index.Enter(6, record(4));
         },
         true},
        {"nothing entered", [](WishIDIndex&, const Records&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WishIDIndex index;
        c.build(index, Record);
        const WishIDIndex copy(index);
        std::vector<WishRecord*> records;
        ASSERT_EQ(index.TakeInIDOrder(records), c.handed);
        if (c.handed) {
            const std::vector<Wish> sorted = index.SortedByID();
            ASSERT_EQ(records.size(), sorted.size());
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i], sorted[i].Get());
            }
        } else {
            EXPECT_TRUE(records.empty());
        }
        // Handed over once; a copy keeps no list.
        EXPECT_FALSE(index.TakeInIDOrder(records));
        EXPECT_FALSE(copy.TakeInIDOrder(records));
    }
}
