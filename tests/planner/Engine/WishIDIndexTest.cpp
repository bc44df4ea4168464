// The records' ID index against a plain map: entries, replacements and
// removals in random order over IDs that crowd into few slots, so that the
// removals must close gaps in long probe runs, across growth.
#include "Engine/WishIDIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

// Only compared, never dereferenced.
WishRecord* Record(std::uintptr_t n) {
    return reinterpret_cast<WishRecord*>(n * 16);
}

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
        index.Clear();
        EXPECT_EQ(index.Size(), 0u);
        EXPECT_EQ(index.Find(c.id(random)), nullptr);
    }
}
