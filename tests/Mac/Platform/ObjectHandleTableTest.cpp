// Object tokens name live objects through handles: a token outlives its
// object or a slot's reuse without ever naming another object, and a forged
// token names nothing.
#include "Platform/ObjectHandleTable.h"
#include "Support/CodeOf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace AppleEventWrappers {
class Object {};
} // namespace AppleEventWrappers

namespace {

using AppleEventWrappers::Object;
using AppleEventWrappers::ObjectHandleTable;

struct Token {
    AEDesc desc{typeNull, nullptr};
    Token() = default;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { AEDisposeDesc(&desc); }
};

TEST(ObjectHandleTable, TokensNameLiveObjectsOnly) {
    ObjectHandleTable table;
    Object first;
    Object second;
    Token token;
    table.PutToken(&first, &token.desc);
    EXPECT_EQ(token.desc.descriptorType, AppleEventWrappers::kObjectTokenType);
    EXPECT_EQ(AEGetDescDataSize(&token.desc), 8);
    EXPECT_EQ(table.ObjectOfToken(token.desc), &first);
    EXPECT_EQ(table.Add(&first), table.Add(&first));

    // The object goes; its slot serves the next object under a new
    // generation, and the old token stays stale.
    table.Remove(&first);
    EXPECT_EQ(CodeOf([&] { table.ObjectOfToken(token.desc); }), errAENoSuchObject);
    Token reused;
    table.PutToken(&second, &reused.desc);
    EXPECT_EQ(table.Add(&second).slot, 0u);
    EXPECT_EQ(table.ObjectOfToken(reused.desc), &second);
    EXPECT_EQ(CodeOf([&] { table.ObjectOfToken(token.desc); }), errAENoSuchObject);
    table.Remove(&first); // no longer there: nothing
    EXPECT_EQ(table.size(), 1u);
}

TEST(ObjectHandleTable, ForgedTokensNameNothing) {
    ObjectHandleTable table;
    Object object;
    const auto handle = table.Add(&object);
    const struct {
        const char* name;
        DescType type;
        std::uint32_t words[2];
        Size size;
    } cases[] = {
        {"unknown slot", AppleEventWrappers::kObjectTokenType, {handle.slot + 1, 1}, 8},
        {"wrong generation", AppleEventWrappers::kObjectTokenType, {handle.slot, 2}, 8},
        {"generation 0", AppleEventWrappers::kObjectTokenType, {handle.slot, 0}, 8},
        {"short", AppleEventWrappers::kObjectTokenType, {handle.slot, 1}, 4},
        {"not a token", typeSInt32, {handle.slot, 1}, 8},
    };
    for (const auto& c : cases) {
        Token token;
        ASSERT_EQ(AECreateDesc(c.type, c.words, c.size, &token.desc), noErr);
        EXPECT_EQ(CodeOf([&] { table.ObjectOfToken(token.desc); }), errAENoSuchObject) << c.name;
    }
}

} // namespace
