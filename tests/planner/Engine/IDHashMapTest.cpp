// The ID map against the standard map over the same random work: entering,
// replacing and dropping many IDs of several shapes, so that runs wrap around
// the array's end and drops move entries back across it, then visiting all.
#include "Engine/IDHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

TEST(IDHashMap, AgreesWithTheStandardMapThroughEntersReplacesAndDrops) {
    struct Case {
        const char* name;
        std::uint64_t (*id)(std::mt19937_64&);
    };
    const Case cases[] = {
        {"random IDs", [](std::mt19937_64& r) { return std::uint64_t(r() | 1); }},
        {"small consecutive IDs", [](std::mt19937_64& r) { return std::uint64_t(1 + r() % 3000); }},
        // Multiples of a large power of two share their low bits, the
        // worst for a hash that ignored the high ones.
        {"IDs sharing low bits",
         [](std::mt19937_64& r) { return std::uint64_t(1 + r() % 3000) << 40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(7);
        IDHashMap<int> map;
        std::unordered_map<std::uint64_t, int> expected;
        // Few distinct IDs, so that many operations meet IDs already there.
        std::vector<std::uint64_t> ids(3000);
        for (std::uint64_t& id : ids) {
            id = c.id(random);
        }
        for (int step = 0; step < 60000; ++step) {
            const std::uint64_t id = ids[random() % ids.size()];
            if (random() % 3 == 0) {
                map.Erase(id);
                expected.erase(id);
            } else {
                map.Set(id, step);
                expected[id] = step;
            }
        }
        ASSERT_EQ(map.size(), expected.size());
        std::unordered_map<std::uint64_t, int> visited;
        map.ForEach([&](std::uint64_t id, int value) { visited.emplace(id, value); });
        EXPECT_EQ(visited, expected);
        for (const std::uint64_t id : ids) {
            const int* found = map.Find(id);
            const auto wanted = expected.find(id);
            ASSERT_EQ(found != nullptr, wanted != expected.end()) << id;
            if (found != nullptr) {
                EXPECT_EQ(*found, wanted->second) << id;
            }
        }
        map.Clear();
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(map.Find(ids[0]), nullptr);
        map.Set(ids[0], 1);
        EXPECT_EQ(map.size(), 1u);
    }
}

TEST(IDHashMap, IDZeroIsNeverHeldAndAnEmptyMapFindsNothing) {
    IDHashMap<int> map;
    EXPECT_EQ(map.Find(5), nullptr);
    map.Erase(5);
    map.Set(0, 1);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find(0), nullptr);
    map.Reserve(1000);
    map.Set(5, 2);
    map.Erase(6);
    ASSERT_NE(map.Find(5), nullptr);
    EXPECT_EQ(*map.Find(5), 2);
    EXPECT_EQ(map.size(), 1u);
}
