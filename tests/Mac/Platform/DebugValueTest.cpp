// Debug values and the formatter, which keeps no text in this system.
#include "Platform/DebugValue.h"
#include "Platform/DebugFormat.h"
#include "Platform/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Vantrell::Debugging;

namespace {
// A value that counts its live instances and whose clones throw once the
// budget is spent.
class Fragile : public B {
public:
    Fragile() { ++sLive; }
    // Written out so that copies are counted too. The destructor lowers the count for each
    // instance, and an uncounted copy would make it drift below the true number.
    Fragile(const Fragile&)
        : B() {
        ++sLive;
    }
    ~Fragile() override { --sLive; }
    std::unique_ptr<B> clone() const override {
        // The budget is tested before it is lowered: with 1 left the first clone passes and leaves
        // 0, and the second throws.
        if (sClonesLeft-- <= 0)
            throw std::runtime_error("no clone");
        return std::make_unique<Fragile>(*this);
    }

    static inline int sLive = 0;
    static inline int sClonesLeft = 0;
};
} // namespace

TEST(DebugValue, ListsHoldTextsAndClonesInOrder) {
    V pair("a", "b");
    EXPECT_EQ(pair.size(), 2u);
    EXPECT_STREQ(pair[0].c_str(), "a");
    EXPECT_STREQ(pair[1].c_str(), "b");
    // An index past the end gives the shared null value, recognised by its address, and does not
    // fail.
    EXPECT_EQ(&pair[2], &B::sNull);

    S text("x");
    V mixed("head", text, pair, B());
    // A list passed as an argument stays one nested item, so there are 4 items here and not 5.
    EXPECT_EQ(mixed.size(), 4u);
    EXPECT_STREQ(mixed[1].c_str(), "x");
    EXPECT_EQ(mixed[2].size(), 2u);
    EXPECT_EQ(mixed[3].c_str(), nullptr);

    std::vector<const B*> pointers = {&text, &pair};
    EXPECT_EQ(V(pointers).size(), 2u);
}

TEST(DebugValue, CopiesOwnTheirItems) {
    auto original = std::make_unique<V>("a", "b");
    V copy(*original);
    V assigned;
    assigned = *original;
    // Assigning through a reference to the list itself must leave its items as they are.
    V& same = assigned;
    assigned = same;
    std::unique_ptr<B> clone(original->clone());
    // The source goes before the copies are read, so items shared with it would no longer be
    // there.
    original.reset();
    EXPECT_STREQ(copy[1].c_str(), "b");
    EXPECT_STREQ(assigned[0].c_str(), "a");
    EXPECT_EQ(clone->size(), 2u);
}

TEST(DebugValue, AFailedCloneLeavesNothingBehindAndTheTargetAsItWas) {
    // Pays for the two clones made while list is built below.
    Fragile::sClonesLeft = 2;
    {
        const Fragile fragile;
        const V list("a", fragile, fragile);
        V assigned("x");
        // Counts fragile and the clones held by list, the level each failed row must return to.
        const int live = Fragile::sLive;
        const struct {
            const char* name;
            std::function<void()> make;
        } rows[] = {
            {"copy", [&] { V copy(list); }},
            {"clone", [&] { list.clone(); }},
            {"assignment", [&] { assigned = list; }},
            {"arguments", [&] { V("b", fragile, fragile); }},
            {"pointers",
             [&] {
                 V(std::vector<const B*>{&fragile, &fragile});
             }},
        };
        for (const auto& row : rows) {
            // The first clone is made, the second throws.
            Fragile::sClonesLeft = 1;
            EXPECT_THROW(row.make(), std::runtime_error) << row.name;
            // The clone that succeeded before the throw must have been destroyed again.
            EXPECT_EQ(Fragile::sLive, live) << row.name;
        }
        // The failed assignment must not have cleared or partly filled its target.
        ASSERT_EQ(assigned.size(), 1u);
        EXPECT_STREQ(assigned[0].c_str(), "x");
    }
    EXPECT_EQ(Fragile::sLive, 0);
}

TEST(DebugValue, BaseAndTextValues) {
    EXPECT_EQ(B().c_str(), nullptr);
    EXPECT_EQ(B().size(), 0u);
    EXPECT_EQ(&B()[5], &B::sNull);
    EXPECT_EQ(S("x").size(), 0u);
    std::unique_ptr<B> clone(S("y").clone());
    EXPECT_STREQ(clone->c_str(), "y");
}

TEST(DebugFormat, WritesNothing) {
    VantPlatform::DebugFormat format;
    format << MacFramework::String::UTF8("ignored") << std::string("also ignored");
    V("a", S("b")).Write(format);
    // The formatter converts to a reference to a string. The comparison of addresses below shows
    // that a second formatter refers to the same string, so the text belongs to no single
    // formatter.
    const std::string& text = format;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(&static_cast<const std::string&>(VantPlatform::DebugFormat()), &text);
}
