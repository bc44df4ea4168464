// The HotSync menu over the stand-in user library: the user items follow the
// users file at each opening, names show literally, and only user items
// name a user.
#include "Mac/Interface/HotSync/HotSyncMenu.h"

#include "Platform/String.h"
#include "Support/CodeOf.h"
#include "Support/ScratchFolder.h"

#include <Carbon/Menus.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Vantrell::Merrow::HotSyncMenu;

namespace {

// Opens the HotSync menu over a scratch users file and checks what it lists and which item numbers
// lead to a user. A test writes root/Users, Open populates the menu and reads back one string per
// item, and GetPalmUser is asked after that, since its answers follow the last opening. The root's
// environment variable sits in an optional so that it is set only once the folder is made and
// dropped before ScratchFolder::TearDown.
class HotSyncMenuTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directories(PathOf("root"));
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
        mRoot.emplace("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
    }
    void TearDown() override {
        mRoot.reset();
        ScratchFolder::TearDown();
    }

    // The items' texts and commands after the menu is about to open.
    static std::vector<std::string> Open(HotSyncMenu& menu) {
        Carbon::PopulateMenu(menu.GetMenuRef(), kMenuContextMenuBar | kMenuContextPullDown);
        std::vector<std::string> items;
        for (MenuItemIndex item = 1; item <= CountMenuItems(menu.GetMenuRef()); ++item) {
            MenuCommand command = 0;
            GetMenuItemCommandID(menu.GetMenuRef(), item, &command);
            // A command is four characters packed into 32 bits, highest byte first, and the
            // closing 0 makes them a C string. A command of 0 would give an empty string, so "-"
            // is shown for it; the separator, which has no text either, becomes " -".
            const char code[5] = {static_cast<char>(command >> 24),
                                  static_cast<char>(command >> 16), static_cast<char>(command >> 8),
                                  static_cast<char>(command), 0};
            items.push_back(Carbon::GetMenuItemText(menu.GetMenuRef(), item) + " " +
                            (command ? code : "-"));
        }
        return items;
    }

    std::optional<ScopedEnvironment> mRoot;
};

TEST_F(HotSyncMenuTest, ListsTheUsersOfEachOpening) {
    Write("root/Users", "1001\tAnn\tann\n2002\tBob\tbob\n");
    HotSyncMenu menu;
    EXPECT_EQ(Carbon::GetMenuTitle(menu.GetMenuRef()), "HotSync");
    EXPECT_EQ(Open(menu),
              (std::vector<std::string>{"History… HSed", "Install Handheld Software… InsP", " -",
                                        "Ann… Husr", "Bob… Husr"}));
    // Item numbers start at 1 and count the two commands and the separator, so users begin at item
    // 4 and item 5 is the second line of the file.
    EXPECT_EQ(menu.GetPalmUser(5).GetID(), 2002U);
    Write("root/Users", "1001\tAnn\tann\n");
    EXPECT_EQ(Open(menu).size(), 4U);
    EXPECT_EQ(menu.GetPalmUser(4).GetID(), 1001U);
    EXPECT_EQ(CodeOf([&] { menu.GetPalmUser(5); }), paramErr);
}

TEST_F(HotSyncMenuTest, OnlyUserItemsNameAUser) {
    // AppendMenu would read "-", ";" and "(" as markup; here they must arrive as text in a single
    // item.
    Write("root/Users", "7\t-Ann;(x\tann\n");
    HotSyncMenu menu;
    const std::vector<std::string> items = Open(menu);
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(items[3], "-Ann;(x… Husr");
    struct Row {
        const char* name;
        unsigned short item;
        std::int32_t code;
    };
    const Row rows[] = {
        {"a fixed item", 1, paramErr},       {"the separator", 3, paramErr}, {"the user", 4, 0},
        {"past the last item", 5, paramErr}, {"item 0", 0, paramErr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CodeOf([&] { menu.GetPalmUser(row.item); }), row.code) << row.name;
    }
}

TEST_F(HotSyncMenuTest, AFailingUserLibraryLeavesTheFixedItems) {
    Write("root/Users", "1001\tAnn\tann\n");
    HotSyncMenu menu;
    ASSERT_EQ(Open(menu).size(), 4U);
    Write("root/Users", "not a users file\n");
    // Ann, listed by the opening before, has to go as well, or item 4 would still answer with a
    // stale user.
    EXPECT_EQ(Open(menu).size(), 3U);
    EXPECT_EQ(CodeOf([&] { menu.GetPalmUser(4); }), paramErr);
}

} // namespace
