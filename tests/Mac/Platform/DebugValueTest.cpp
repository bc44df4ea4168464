// Debug values and the formatter, which keeps no text in this system.
#include "Platform/DebugValue.h"
#include "Platform/DebugFormat.h"
#include "Platform/String.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vantrell::Debugging;

TEST(DebugValue, ListsHoldTextsAndClonesInOrder) {
    V pair("a", "b");
    EXPECT_EQ(pair.size(), 2u);
    EXPECT_STREQ(pair[0].c_str(), "a");
    EXPECT_STREQ(pair[1].c_str(), "b");
    EXPECT_EQ(&pair[2], &B::sNull);

    S text("x");
    V mixed("head", text, pair, B());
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
    V& same = assigned;
    assigned = same;
    std::unique_ptr<B> clone(original->clone());
    original.reset();
    EXPECT_STREQ(copy[1].c_str(), "b");
    EXPECT_STREQ(assigned[0].c_str(), "a");
    EXPECT_EQ(clone->size(), 2u);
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
    const std::string& text = format;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(&static_cast<const std::string&>(VantPlatform::DebugFormat()), &text);
}
