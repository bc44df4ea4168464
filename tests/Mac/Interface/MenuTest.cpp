// Menus, the menu bar, nib references and the font menu.
#include "Interface/Menus/Menu.h"
#include "Interface/Menus/MenuBar.h"
#include "Interface/Menus/NibReference.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

using MacFramework::Menu;
using MacFramework::MenuBar;
using MacFramework::NibReference;
using MacFramework::String;

namespace {

class MenuTest : public ::testing::Test {
protected:
    // Menu bar 128, its menus and the Popups nib are looked up in the test data folder while a
    // test runs.
    void SetUp() override { Carbon::SetResourceFolder(TestDataFolder().string()); }
    void TearDown() override {
        // The menu bar belongs to the whole process. Menus left in it would still be there for the
        // next test and upset checks such as the count of two after Install.
        ClearMenuBar();
        Carbon::SetResourceFolder("");
    }
};

// A font list the test can change while it is installed. Whoever changes families must also raise
// generation, since that number is how a change is announced.
class FixedFonts : public Carbon::FontListProvider {
public:
    std::vector<Carbon::FontFamily> GetFontFamilies() const override { return families; }
    UInt32 GetGeneration() const override { return generation; }
    std::vector<Carbon::FontFamily> families;
    UInt32 generation = 1;
};

// Builds the command that item 1 of a menu would send. The command ID stays 0, so
// IsFontMenuCommand has the menu and the attributes to go by.
HICommand FromMenu(MenuRef menu, UInt32 attributes = kHICommandFromMenu) {
    HICommand command{};
    command.attributes = attributes;
    command.menu.menuRef = menu;
    command.menu.menuItemIndex = 1;
    return command;
}

} // namespace

TEST(Menu, UniqueIDsCountUpFrom1001) {
    // Other tests of this program (the sound menu) may have taken IDs
    // already: the counter starts at 1001 and gives each ID once.
    short first = Menu::GetUniqueMenuID();
    EXPECT_GE(first, 1001);
    EXPECT_EQ(Menu::GetUniqueMenuID(), first + 1);
}

TEST_F(MenuTest, MenuBarInstallsAndLoadsSubmenus) {
    MenuBar bar(128);
    bar.Install();
    ASSERT_EQ(GetMenuBarMenus().size(), 2u);
    bar.AddSubMenu(131);
    MenuRef submenu = nullptr;
    // AddSubMenu was given an ID and no place, yet menu 131 must end up under item 4 of menu 129.
    GetMenuItemHierarchicalMenu(GetMenuHandle(129), 4, &submenu);
    EXPECT_EQ(GetMenuID(submenu), 131);

    try {
        MenuBar missing(127);
        FAIL() << "a missing menu bar loaded";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -108);
    }
    try {
        bar.AddSubMenu(999);
        FAIL() << "a missing menu loaded";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -108);
    }
}

TEST_F(MenuTest, MenusOwnOneReferenceEach) {
    Menu created(static_cast<short>(300), 0);
    MenuRef menu = created.GetMenuRef();
    // Item indexes start at 1, so the first item appended to an empty menu returns 1.
    EXPECT_EQ(created.AppendItem(String::UTF8("Open Recent").Get(), 0, 'recn'), 1);
    created.SetTitle(String::UTF8("File").Get());
    EXPECT_EQ(Carbon::GetMenuTitle(menu), "File");
    created.AppendToMenuBar();
    {
        Menu wrapped(menu);
        Menu byID(static_cast<short>(300));
        // The four references belong to created, the menu bar, wrapped and byID. The last two go
        // with this block, which leaves two.
        EXPECT_EQ(GetMenuRetainCount(menu), 4u);
    }
    // The other owners keep it alive.
    EXPECT_EQ(GetMenuRetainCount(menu), 2u);
    EXPECT_EQ(Carbon::GetMenuItemText(menu, 1), "Open Recent");
    EXPECT_THROW(Menu(static_cast<short>(301)), ErrorCodeException);
}

TEST_F(MenuTest, NibMenusByName) {
    NibReference nib(String::UTF8("Popups").Get());
    Menu sizes(nib, String::UTF8("SizeMenu").Get());
    EXPECT_EQ(CountMenuItems(sizes.GetMenuRef()), 2);
    EXPECT_THROW(Menu(nib, String::UTF8("Nothing").Get()), ErrorCodeException);
    EXPECT_THROW(NibReference(String::UTF8("Absent").Get()), ErrorCodeException);
}

TEST_F(MenuTest, FontMenuCommandsAndTheSubmenuBoundary) {
    FixedFonts fonts;
    fonts.families = {{"A", {"Regular", "Bold"}}, {"B", {"Regular"}}, {"C", {"Regular", "Italic"}}};
    Carbon::SetFontListProvider(&fonts);
    MenuRef fontMenu = nullptr;
    CreateNewMenu(140, 0, &fontMenu);
    InsertMenu(fontMenu, 0);
    // The menu bar took its own reference on insertion, so this gives up the test's. fontMenu
    // stays valid until TearDown clears the bar.
    ReleaseMenu(fontMenu);

    EXPECT_FALSE(MenuBar::IsFontMenuCommand(FromMenu(fontMenu))); // before the font menu exists
    MenuBar::AddStandardFontMenu(140);
    EXPECT_TRUE(MenuBar::IsFontMenuCommand(FromMenu(fontMenu)));
    EXPECT_FALSE(MenuBar::IsFontMenuCommand(FromMenu(fontMenu, kHICommandFromControl)));

    // Two families have faces: submenus 2000 and 2001.
    MenuRef inside = nullptr, outside = nullptr;
    // Families A and C have two faces and take submenus 2000 and 2001; B has one and takes none.
    // These two menus are attached to nothing, so the answer rests on their IDs: 2001 is the last
    // inside, 2002 the first outside.
    CreateNewMenu(2001, 0, &inside);
    CreateNewMenu(2002, 0, &outside);
    EXPECT_TRUE(MenuBar::IsFontMenuCommand(FromMenu(inside)));
    EXPECT_FALSE(MenuBar::IsFontMenuCommand(FromMenu(outside)));

    // A changed font list rebuilds the menu when it is enabled.
    MenuBar::DisableFontMenu();
    EXPECT_FALSE(IsMenuItemEnabled(fontMenu, 0));
    fonts.families.push_back({"D", {"Regular", "Oblique"}});
    ++fonts.generation;
    MenuBar::EnableFontMenu();
    EXPECT_TRUE(IsMenuItemEnabled(fontMenu, 0));
    EXPECT_EQ(CountMenuItems(fontMenu), 4);
    // D has two faces as well, so the range now runs from 2000 to 2002 and the same menu counts as
    // inside.
    EXPECT_TRUE(MenuBar::IsFontMenuCommand(FromMenu(outside)));

    ReleaseMenu(inside);
    ReleaseMenu(outside);
    // fonts lives on this function's stack, so the provider must be taken out before the test
    // returns.
    Carbon::SetFontListProvider(nullptr);
}

TEST_F(MenuTest, StandardWindowMenuJoinsTheMenuBar) {
    MenuRef window = MenuBar::AddStandardWindowMenu();
    EXPECT_EQ(GetMenuBarMenus().back(), window);
    // The menu bar holds the sole reference. The returned menu is borrowed, and the caller must
    // not release it.
    EXPECT_EQ(GetMenuRetainCount(window), 1u);
}

namespace {

// A menu that handles the commands of its own items, as the sound and
// recent-files menus do.
class OwnCommandsMenu : public Menu {
public:
    // The base class makes the menu first, then mEventTypes subscribes it to command events.
    // mEventTypes is declared last, so mTaken is already set by then, and the subscription is the
    // first member to be destroyed.
    OwnCommandsMenu()
        : Menu(static_cast<short>(400), 0)
        , mEventTypes(*this, 1, kEventTypes) {}
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == 'mine') {
            ++mTaken;
            return noErr;
        }
        // Passing other commands to the base class is what lets them travel on to the
        // application's handler.
        return Menu::ProcessCommand(command, modifiers);
    }
    int mTaken = 0;

private:
    static constexpr EventTypeSpec kEventTypes[] = {{kEventClassCommand, kEventCommandProcess}};
    EventTypes mEventTypes;
};

// Stands in for the application and takes whatever command reaches it, so mSeen shows what the
// menu let through.
class ApplicationLevel : public MacFramework::ApplicationEventHandler {
public:
    ApplicationLevel()
        : mEventTypes(*this, 1, kEventTypes) {}
    OSStatus ProcessCommand(const HICommand& command, UInt32) override {
        mSeen.push_back(command.commandID);
        return noErr;
    }
    std::vector<UInt32> mSeen;

private:
    static constexpr EventTypeSpec kEventTypes[] = {{kEventClassCommand, kEventCommandProcess}};
    EventTypes mEventTypes;
};

} // namespace

TEST_F(MenuTest, AMenuSeesItsOwnCommandsBeforeTheApplication) {
    CarbonDriver driver;
    ApplicationLevel application;
    OwnCommandsMenu menu;
    menu.AppendItem(String::UTF8("Mine").Get(), 0, 'mine');
    menu.AppendItem(String::UTF8("Theirs").Get(), 0, 'thrs');
    menu.AppendToMenuBar();
    EXPECT_TRUE(driver.ChooseMenuCommand('mine'));
    EXPECT_TRUE(driver.ChooseMenuCommand('thrs'));
    EXPECT_EQ(menu.mTaken, 1);
    // 'mine' is missing here because the menu answered it with noErr, which ended its journey.
    EXPECT_EQ(application.mSeen, (std::vector<UInt32>{'thrs'}));
}
