// Menus from resource definitions, the menu list, item state, the font menu
// and a person's menu choice travelling as commands.
#include "Support/CarbonDriver.h"
#include "Support/TestData.h"

#include <Carbon/Menus.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { Carbon::SetResourceFolder(TestDataFolder().string()); }
    void TearDown() override {
        ClearMenuBar();
        Carbon::SetResourceFolder("");
        Carbon::SetUserFocusEventTarget(nullptr);
    }

    // The test resources' menu bar (File 128, Edit 129) as the menu bar.
    static void InstallMenuBar() {
        MenuBarHandle bar = GetNewMBar(128);
        SetMenuBar(bar);
        DisposeMenuBar(bar);
    }
    // The same, with the font menu (131) that Edit's "Font" item opens.
    static void InstallMenuBarWithFontSubmenu() {
        InstallMenuBar();
        MenuRef font = GetMenu(131);
        InsertMenu(font, kInsertHierarchicalMenu);
        ReleaseMenu(font);
    }
};

// Records the commands that reach a target and answers for some.
struct CommandRecorder {
    explicit CommandRecorder(EventTargetRef target) {
        EventTypeSpec specs[] = {{kEventClassCommand, kEventCommandProcess},
                                 {kEventClassCommand, kEventCommandUpdateStatus}};
        InstallEventHandler(target, Handle, 2, specs, this, &ref);
    }
    ~CommandRecorder() { RemoveEventHandler(ref); }
    static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
        auto* self = static_cast<CommandRecorder*>(data);
        HICommand command{};
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                          nullptr, &command);
        if (GetEventKind(event) == kEventCommandProcess) {
            self->processed.push_back(command);
            return noErr;
        }
        self->updated.push_back(command);
        if (command.commandID == self->disable) {
            DisableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
            return noErr;
        }
        return eventNotHandledErr;
    }
    EventHandlerRef ref = nullptr;
    MenuCommand disable = 0;
    std::vector<HICommand> processed;
    std::vector<HICommand> updated;
};

class FixedFonts : public Carbon::FontListProvider {
public:
    std::vector<Carbon::FontFamily> GetFontFamilies() const override { return families; }
    UInt32 GetGeneration() const override { return generation; }
    std::vector<Carbon::FontFamily> families;
    UInt32 generation = 1;
};

} // namespace

TEST_F(MenuTest, MenuBarFromResourcesKeepsIDsTitlesAndItemNumbers) {
    MenuBarHandle bar = GetNewMBar(128);
    ASSERT_NE(bar, nullptr);
    SetMenuBar(bar);
    std::vector<MenuRef> menus = GetMenuBarMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(GetMenuID(menus[0]), 128);
    EXPECT_EQ(Carbon::GetMenuTitle(menus[1]), "Edit");
    EXPECT_EQ(CountMenuItems(menus[0]), 4);
    EXPECT_EQ(Carbon::GetMenuItemText(menus[0], 4), "Quit");
    MenuCommand command = 0;
    GetMenuItemCommandID(menus[0], 4, &command);
    EXPECT_EQ(command, MenuCommand('quit'));
    EXPECT_FALSE(IsMenuItemEnabled(menus[1], 2));
    EXPECT_EQ(GetMenuHandle(129), menus[1]);
    // The bar and the menu list each hold a reference.
    EXPECT_EQ(GetMenuRetainCount(menus[0]), 2u);
    DisposeMenuBar(bar);
    EXPECT_EQ(GetMenuRetainCount(menus[0]), 1u);

    // The submenu comes into the menu list as a hierarchical menu only.
    MenuRef submenu = nullptr;
    GetMenuItemHierarchicalMenu(menus[1], 4, &submenu);
    EXPECT_EQ(submenu, nullptr);
    MenuRef font = GetMenu(131);
    ASSERT_NE(font, nullptr);
    InsertMenu(font, kInsertHierarchicalMenu);
    ReleaseMenu(font);
    GetMenuItemHierarchicalMenu(menus[1], 4, &submenu);
    EXPECT_EQ(submenu, font);
    EXPECT_EQ(GetMenuBarMenus().size(), 2u);
}

TEST_F(MenuTest, MissingOrIncompleteResourcesGiveNothing) {
    EXPECT_EQ(GetNewMBar(127), nullptr);
    EXPECT_EQ(GetNewMBar(200), nullptr); // names menu 999, which does not exist
    EXPECT_EQ(GetMenu(300), nullptr);    // in the malformed file
    EXPECT_EQ(GetMenu(999), nullptr);
}

TEST_F(MenuTest, NibMenusAreFoundByName) {
    IBNibRef nib = nullptr;
    ASSERT_EQ(Carbon::CreateNibReference("Popups", &nib), noErr);
    MenuRef menu = nullptr;
    ASSERT_EQ(Carbon::CreateMenuFromNib(nib, "SizeMenu", &menu), noErr);
    EXPECT_EQ(Carbon::GetMenuItemText(menu, 2), "Large");
    EXPECT_EQ(Carbon::CreateMenuFromNib(nib, "Missing", &menu), kIBCarbonRuntimeCantFindObject);
    ReleaseMenu(menu);
    DisposeNibReference(nib);
    EXPECT_EQ(Carbon::CreateNibReference("Absent", &nib), kIBCarbonRuntimeCantFindNibFile);
    EXPECT_EQ(Carbon::CreateNibReference("../Menus/Popups", &nib), kIBCarbonRuntimeCantFindNibFile);
}

// A plug-in's bundle keeps its nibs in its own folder, not the application's.
TEST_F(MenuTest, ABundlesNibsAreInItsOwnFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / "nib-bundle";
    fs::remove_all(folder);
    fs::create_directories(folder / "Menus");
    std::ofstream(folder / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.nib-bundle</string></dict></plist>\n";
    std::ofstream(folder / "Menus" / "Own.nib")
        << "menu 150 \"Choices\" name \"Choices\"\n    item \"First\"\nend\n";
    const std::string path = folder.string();
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
        true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);

    IBNibRef nib = nullptr;
    ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Own"), &nib), noErr);
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateMenuFromNib(nib, CFSTR("Choices"), &menu), noErr);
    EXPECT_EQ(Carbon::GetMenuItemText(menu, 1), "First");
    ReleaseMenu(menu);
    DisposeNibReference(nib);
    // The application's nibs are not the bundle's, and the reverse.
    EXPECT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Popups"), &nib),
              kIBCarbonRuntimeCantFindNibFile);
    EXPECT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), CFSTR("Popups"), &nib),
              noErr);
    DisposeNibReference(nib);
    EXPECT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), CFSTR("Own"), &nib),
              kIBCarbonRuntimeCantFindNibFile);
    CFRelease(bundle);
    fs::remove_all(folder);
}

TEST_F(MenuTest, NibMenuBarReplacesTheMenuBarWithSubmenusFromTheSameNib) {
    CarbonDriver driver;
    InstallMenuBar();
    IBNibRef nib = nullptr;
    ASSERT_EQ(Carbon::CreateNibReference("Popups", &nib), noErr);
    // A missing bar, or one naming a menu the nib lacks, leaves the bar alone.
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("Absent")), kIBCarbonRuntimeCantFindObject);
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("Incomplete")), kIBCarbonRuntimeCantFindObject);
    EXPECT_EQ(GetMenuID(GetMenuBarMenus().at(0)), 128);

    ASSERT_EQ(SetMenuBarFromNib(nib, CFSTR("MainMenu")), noErr);
    DisposeNibReference(nib); // the menus outlive the nib
    std::vector<MenuRef> menus = GetMenuBarMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(Carbon::GetMenuTitle(menus[0]), "Planner");
    EXPECT_EQ(Carbon::GetMenuTitle(menus[1]), "View");
    MenuRef recent = nullptr;
    GetMenuItemHierarchicalMenu(menus[0], 1, &recent);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(Carbon::GetMenuTitle(recent), "Recent");
    EXPECT_EQ(GetMenuHandle(4), nullptr); // not loaded into the menu list

    CommandRecorder app(GetApplicationEventTarget());
    EXPECT_TRUE(driver.ChooseMenuCommand('CRFi'));
    ASSERT_EQ(app.processed.size(), 1u);
    EXPECT_EQ(app.processed[0].menu.menuRef, recent);
}

TEST_F(MenuTest, InsertedItemsGoAfterTheGivenItem) {
    struct Row {
        const char* name;
        MenuItemIndex after;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"first", 0, {"New", "A", "B"}},
        {"between", 1, {"A", "New", "B"}},
        {"after the last", 2, {"A", "B", "New"}},
        {"past the end", 40, {"A", "B", "New"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuRef menu = nullptr;
        CreateNewMenu(7, 0, &menu);
        Carbon::AppendMenuItemText(menu, "A", 0, 'aaaa', nullptr);
        Carbon::AppendMenuItemText(menu, "B", 0, 'bbbb', nullptr);
        ASSERT_EQ(InsertMenuItemTextWithCFString(menu, CFSTR("New"), row.after, 0, 'newi'), noErr);
        std::vector<std::string> texts;
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
            texts.push_back(Carbon::GetMenuItemText(menu, i));
        }
        EXPECT_EQ(texts, row.expected);
        MenuItemIndex index = 0;
        GetIndMenuItemWithCommandID(menu, 'newi', 1, nullptr, &index);
        EXPECT_EQ(Carbon::GetMenuItemText(menu, index), "New");
        ReleaseMenu(menu);
    }
    EXPECT_EQ(InsertMenuItemTextWithCFString(nullptr, CFSTR("New"), 0, 0, 0), paramErr);
}

TEST(MenuResources, WithoutAFolderSetComeFromTheMainBundle) {
    Carbon::SetResourceFolder("");
    const std::string folder = Carbon::GetResourceFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Menus")) << folder;
}

TEST_F(MenuTest, ChoosingAnItemUpdatesStatusFromTheMenuThenProcessesAtTheFocus) {
    CarbonDriver driver;
    InstallMenuBar();
    EventTargetRef focus = Carbon::CreateEventTarget(GetApplicationEventTarget());
    Carbon::SetUserFocusEventTarget(focus);
    CommandRecorder app(GetApplicationEventTarget());

    EXPECT_TRUE(driver.ChooseMenuCommand('clos'));
    // Every item but the separator was asked for its status, from the menu.
    ASSERT_EQ(app.updated.size(), 3u);
    for (const HICommand& c : app.updated) {
        EXPECT_EQ(c.attributes, UInt32(kHICommandFromMenu));
        EXPECT_EQ(c.menu.menuRef, GetMenuHandle(128));
    }
    ASSERT_EQ(app.processed.size(), 1u);
    EXPECT_EQ(app.processed[0].commandID, MenuCommand('clos'));
    EXPECT_EQ(app.processed[0].menu.menuItemIndex, 2);

    // An item that the status update disables cannot be chosen.
    app.processed.clear();
    app.disable = 'new ';
    EXPECT_FALSE(driver.ChooseMenuCommand('new '));
    EXPECT_TRUE(app.processed.empty());
    // Nor can a disabled one or an item of a disabled menu.
    EXPECT_FALSE(driver.ChooseMenuCommand('redo'));
    DisableMenuItem(GetMenuHandle(128), 0);
    EXPECT_FALSE(driver.ChooseMenuCommand('quit'));
    EXPECT_TRUE(app.processed.empty());
    Carbon::DisposeEventTarget(focus);
}

TEST_F(MenuTest, KeyEquivalentsChooseTheirItemsFromTheWindowThatTakesTheKeys) {
    CarbonDriver driver;
    InstallMenuBar();
    MenuRef edit = GetMenuHandle(129);
    UInt16 key = 0;
    UInt8 modifiers = 0;
    GetMenuItemCommandKey(edit, 2, false, &key);
    GetMenuItemModifiers(edit, 2, &modifiers);
    EXPECT_EQ(key, 'Z');
    EXPECT_EQ(modifiers, kMenuShiftModifier);

    Rect bounds{100, 100, 300, 400};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    CommandRecorder recorder(GetWindowEventTarget(window)); // the focus: the window

    driver.PressKey(6, 'z', cmdKey);
    ASSERT_EQ(recorder.processed.size(), 1u);
    EXPECT_EQ(recorder.processed[0].commandID, MenuCommand('undo'));
    EXPECT_EQ(recorder.processed[0].attributes, UInt32(kHICommandFromMenu));
    // Shift-command-Z is redo's, which is disabled; command-Q has no item;
    // a plain Z is typing.
    driver.PressKey(6, 'Z', cmdKey | shiftKey);
    driver.PressKey(12, 'q', cmdKey);
    driver.PressKey(6, 'z');
    EXPECT_EQ(recorder.processed.size(), 1u);
    // A character the keyboard types with Shift ("?" on Shift-/) matches
    // the item that names it, though the item asks for no Shift.
    MenuRef file = GetMenuHandle(128);
    ASSERT_EQ(SetMenuItemCommandKey(file, 1, false, '?'), noErr);
    driver.PressKey(44, '?', cmdKey | shiftKey);
    ASSERT_EQ(recorder.processed.size(), 2u);
    EXPECT_EQ(recorder.processed[1].commandID, MenuCommand('new '));
    DisposeWindow(window);

    // With no window at all, the equivalent still chooses its item, and the
    // command reaches the application.
    CommandRecorder application(GetApplicationEventTarget());
    driver.PressKey(6, 'z', cmdKey);
    ASSERT_EQ(application.processed.size(), 1u);
    EXPECT_EQ(application.processed[0].commandID, MenuCommand('undo'));
}

TEST_F(MenuTest, CommandsEnableAndDisableAcrossTheMenuBar) {
    MenuRef a = nullptr, b = nullptr;
    CreateNewMenu(1, 0, &a);
    CreateNewMenu(2, 0, &b);
    Carbon::AppendMenuItemText(a, "Copy", 0, 'copy', nullptr);
    Carbon::AppendMenuItemText(b, "Copy too", 0, 'copy', nullptr);
    InsertMenu(a, 0);
    InsertMenu(b, 1); // before menu 1
    EXPECT_EQ(GetMenuBarMenus(), (std::vector<MenuRef>{b, a}));
    DisableMenuCommand(nullptr, 'copy');
    EXPECT_FALSE(IsMenuItemEnabled(a, 1));
    EXPECT_FALSE(IsMenuItemEnabled(b, 1));
    EnableMenuCommand(a, 'copy');
    EXPECT_TRUE(IsMenuItemEnabled(a, 1));
    EXPECT_FALSE(IsMenuItemEnabled(b, 1));
    ReleaseMenu(a);
    ReleaseMenu(b);
}

TEST_F(MenuTest, MenusLiveWhileAnyOwnerHoldsThem) {
    MenuRef menu = nullptr;
    MenuRef submenu = nullptr;
    CreateNewMenu(5, 0, &menu);
    CreateNewMenu(6, 0, &submenu);
    Carbon::AppendMenuItemText(menu, "More", 0, 0, nullptr);
    SetMenuItemHierarchicalMenu(menu, 1, submenu);
    EXPECT_EQ(GetMenuRetainCount(submenu), 2u);
    ReleaseMenu(submenu);
    RetainMenu(menu);
    ReleaseMenu(menu);
    EXPECT_EQ(GetMenuRetainCount(menu), 1u);
    ReleaseMenu(menu); // frees the submenu too; the address sanitizer checks it
}

TEST_F(MenuTest, FontMenuListsFamiliesWithSubmenusFromTheFirstID) {
    FixedFonts fonts;
    fonts.families = {{"DejaVu Sans", {"Book", "Bold"}},
                      {"DejaVu Serif", {"Book"}},
                      {"Mono", {"Book", "Bold", "Oblique"}}};
    Carbon::SetFontListProvider(&fonts);
    MenuRef menu = nullptr;
    CreateNewMenu(140, 0, &menu);
    Carbon::AppendMenuItemText(menu, "Show Fonts", 0, 'shfn', nullptr);
    ItemCount count = 0;
    ASSERT_EQ(CreateStandardFontMenu(menu, 0, 2000, kHierarchicalFontMenuOption, &count), noErr);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(CountMenuItems(menu), 4);
    EXPECT_EQ(Carbon::GetMenuItemText(menu, 1), "DejaVu Sans");
    EXPECT_EQ(Carbon::GetMenuItemText(menu, 4), "Show Fonts");
    MenuRef sub = nullptr;
    GetMenuItemHierarchicalMenu(menu, 3, &sub);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GetMenuID(sub), 2001);
    EXPECT_EQ(GetMenuHandle(2001), sub);
    EXPECT_EQ(CountMenuItems(sub), 3);

    fonts.families.pop_back();
    ++fonts.generation;
    EXPECT_EQ(FMGetGeneration(), 2u);
    ASSERT_EQ(UpdateStandardFontMenu(menu, &count), noErr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(CountMenuItems(menu), 3);
    EXPECT_EQ(GetMenuHandle(2001), nullptr);
    Carbon::SetFontListProvider(nullptr);
    ReleaseMenu(menu);
}

TEST_F(MenuTest, StandardWindowMenu) {
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateStandardWindowMenu(0, &menu), noErr);
    EXPECT_EQ(Carbon::GetMenuTitle(menu), "Window");
    MenuItemIndex index = 0;
    EXPECT_EQ(GetIndMenuItemWithCommandID(menu, kHICommandMinimizeWindow, 1, nullptr, &index),
              noErr);
    EXPECT_EQ(index, 1);
    ReleaseMenu(menu);
}

namespace {

// Titles measure 7 points a character here (no text engine), padded by 10 on
// each side from x 10: "File" 10..58, "Edit" 58..106. Items are 20 high
// from 4 below the bar's 22: item 1 at 26..46, item 2 at 46..66.
TEST_F(MenuTest, TrackingTheMenuBarChoosesTheItemUnderTheRelease) {
    CarbonDriver driver;
    InstallMenuBar();
    CommandRecorder app(GetApplicationEventTarget());
    std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1].origin.x, 58);

    driver.DragAt({CGPointMake(34, 11), CGPointMake(40, 36), CGPointMake(40, 56)});
    ASSERT_EQ(app.processed.size(), 1u);
    EXPECT_EQ(app.processed[0].commandID, MenuCommand('clos'));
    EXPECT_EQ(app.processed[0].attributes, UInt32(kHICommandFromMenu));
    // The items were brought up to date before the menu opened.
    EXPECT_GE(app.updated.size(), 3u);
    EXPECT_TRUE(Carbon::GetScreenWindows().empty());

    struct Row {
        const char* name;
        std::vector<CGPoint> path;
        MenuCommand chosen; // 0: none
    };
    const std::vector<Row> rows = {
        {"across to the next menu", {{34, 11}, {82, 11}, {82, 36}}, 'undo'},
        {"an item the status update disables", {{34, 11}, {40, 36}}, 0},
        {"a disabled item", {{82, 11}, {82, 56}}, 0},
        {"a separator", {{82, 11}, {82, 71}}, 0},
        {"released outside the menu", {{34, 11}, {300, 300}}, 0},
        {"released on the title", {{34, 11}}, 0},
        {"pressed beside the titles", {{500, 11}, {40, 36}}, 0},
    };
    app.disable = 'new ';
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.processed.clear();
        driver.DragAt(row.path);
        if (row.chosen) {
            ASSERT_EQ(app.processed.size(), 1u);
            EXPECT_EQ(app.processed[0].commandID, row.chosen);
        } else {
            EXPECT_TRUE(app.processed.empty());
        }
    }

    // A click on a title leaves its menu open; the next click chooses.
    app.processed.clear();
    driver.QueueMouse(kEventMouseDown, CGPointMake(82, 11));
    driver.QueueMouse(kEventMouseUp, CGPointMake(82, 11));
    driver.QueueMouse(kEventMouseMoved, CGPointMake(82, 30));
    driver.QueueMouse(kEventMouseDown, CGPointMake(82, 36));
    driver.QueueMouse(kEventMouseUp, CGPointMake(82, 36));
    driver.Pump();
    ASSERT_EQ(app.processed.size(), 1u);
    EXPECT_EQ(app.processed[0].commandID, MenuCommand('undo'));
    // A click outside closes it without a choice.
    app.processed.clear();
    driver.QueueMouse(kEventMouseDown, CGPointMake(82, 11));
    driver.QueueMouse(kEventMouseUp, CGPointMake(82, 11));
    driver.QueueMouse(kEventMouseDown, CGPointMake(600, 400));
    driver.QueueMouse(kEventMouseUp, CGPointMake(600, 400));
    driver.Pump();
    EXPECT_TRUE(app.processed.empty());
    EXPECT_TRUE(Carbon::GetScreenWindows().empty());
}

TEST_F(MenuTest, TheWheelTurnedWhileAMenuIsOpenDoesNotScrollAWindowAfterwards) {
    CarbonDriver driver;
    InstallMenuBar();
    Rect bounds{100, 100, 300, 400};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    int wheels = 0;
    const EventTypeSpec wheel{kEventClassMouse, kEventMouseWheelMoved};
    InstallEventHandler(
        GetWindowEventTarget(window),
        [](EventHandlerCallRef, EventRef, void* count) -> OSStatus {
            ++*static_cast<int*>(count);
            return noErr;
        },
        1, &wheel, &wheels, nullptr);

    // A click on "Edit" leaves its menu open; the wheel turns over the
    // window; a click beside everything closes the menu.
    driver.QueueMouse(kEventMouseDown, CGPointMake(82, 11));
    driver.QueueMouse(kEventMouseUp, CGPointMake(82, 11));
    driver.QueueMouse(kEventMouseWheelMoved, CGPointMake(200, 200));
    driver.QueueMouse(kEventMouseDown, CGPointMake(600, 400));
    driver.QueueMouse(kEventMouseUp, CGPointMake(600, 400));
    driver.Pump();
    EXPECT_TRUE(Carbon::GetScreenWindows().empty());
    EXPECT_EQ(wheels, 0);
    // With the menu closed the wheel reaches the window.
    driver.QueueMouse(kEventMouseWheelMoved, CGPointMake(200, 200));
    driver.Pump();
    EXPECT_EQ(wheels, 1);
    DisposeWindow(window);
}

// A menu open after a click takes the keys: they never reach the window
// behind it. Escape closes it; a key with the command key closes it and runs
// its key equivalent; other keys leave it open for the next click. A pop-up menu opened with a
// click stays open in the same way until a second click chooses.
TEST_F(MenuTest, AMenuOpenedWithAClickTakesTheKeysAndTheNextClick) {
    CarbonDriver driver;
    InstallMenuBar();
    CommandRecorder app(GetApplicationEventTarget());
    Rect bounds{100, 100, 300, 400};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    SelectWindow(window);
    int keys = 0;
    const EventTypeSpec key{kEventClassKeyboard, kEventRawKeyDown};
    EventHandlerRef keyHandler = nullptr;
    InstallEventHandler(
        GetWindowEventTarget(window),
        [](EventHandlerCallRef, EventRef, void* count) -> OSStatus {
            ++*static_cast<int*>(count);
            return eventNotHandledErr;
        },
        1, &key, &keys, &keyHandler);

    struct Row {
        const char* name;
        UInt32 code;
        UniChar character;
        UInt32 modifiers;
        MenuCommand chosen; // 0: none
        int keysAtWindow;
    };
    const Row rows[] = {
        {"Escape closes it", kVK_Escape, 0x1B, 0, 0, 0},
        {"command-period closes it", 47, '.', cmdKey, 0, 0},
        {"a key equivalent closes it and runs", 6, 'z', cmdKey, 'undo', 1},
        {"a plain key leaves it open for the click", 0, 'a', 0, 'undo', 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.processed.clear();
        keys = 0;
        driver.QueueMouse(kEventMouseDown, CGPointMake(82, 11));
        driver.QueueMouse(kEventMouseUp, CGPointMake(82, 11));
        driver.QueueKey(row.code, row.character, row.modifiers);
        // A click on "Undo": it chooses the item only in a menu still open.
        driver.QueueMouse(kEventMouseDown, CGPointMake(82, 36));
        driver.QueueMouse(kEventMouseUp, CGPointMake(82, 36));
        driver.Pump();
        ASSERT_EQ(app.processed.size(), row.chosen ? 1u : 0u);
        if (row.chosen) {
            EXPECT_EQ(app.processed[0].commandID, row.chosen);
        }
        EXPECT_EQ(keys, row.keysAtWindow);
        EXPECT_TRUE(Carbon::GetScreenWindows().empty());
    }

    // A pop-up: a click where it opens (item 1 at 100..120 down) leaves it
    // open; the next click chooses item 2, or Escape closes it.
    driver.MoveMouseTo(CGPointMake(150, 110));
    driver.QueueMouse(kEventMouseUp, CGPointMake(150, 110));
    driver.QueueMouse(kEventMouseMoved, CGPointMake(150, 130));
    driver.QueueMouse(kEventMouseDown, CGPointMake(150, 130));
    driver.QueueMouse(kEventMouseUp, CGPointMake(150, 130));
    EXPECT_EQ(PopUpMenuSelect(GetMenuHandle(128), 100, 100, 1), (128 << 16) | 2);
    driver.MoveMouseTo(CGPointMake(150, 110));
    driver.QueueMouse(kEventMouseUp, CGPointMake(150, 110));
    driver.QueueKey(kVK_Escape, 0x1B);
    driver.QueueMouse(kEventMouseDown, CGPointMake(150, 130));
    EXPECT_EQ(PopUpMenuSelect(GetMenuHandle(128), 100, 100, 1), 0);
    driver.Pump();
    EXPECT_EQ(keys, 0);
    RemoveEventHandler(keyHandler);
    DisposeWindow(window);
}

TEST_F(MenuTest, TheArrowKeysMoveThroughAnOpenMenuAndReturnChooses) {
    CarbonDriver driver;
    InstallMenuBarWithFontSubmenu();
    CommandRecorder app(GetApplicationEventTarget());
    app.disable = 'none'; // the "Font" item has no command
    struct Key {
        UInt32 code;
        UniChar character;
    };
    const Key down{125, 0x1F}, up{126, 0x1E}, left{123, 0x1C}, right{124, 0x1D}, ret{36, '\r'},
        escape{kVK_Escape, 0x1B};
    struct Row {
        const char* name;
        std::vector<Key> keys;
        MenuCommand chosen; // 0: none
    };
    const Row rows[] = {
        {"Down lights the first item, Return chooses it", {down, ret}, 'undo'},
        {"Down passes the disabled item and the separator; Right opens the submenu",
         {down, down, right, ret},
         'bold'},
        {"Up from nothing lit goes around to the last item", {up, right, ret}, 'bold'},
        {"Left in the first level goes to the bar's menu before", {left, down, ret}, 'new '},
        {"Right on an item without a submenu goes to the bar's next menu, around",
         {down, right, down, ret},
         'new '},
        {"Left closes the submenu; Return on its item chooses nothing",
         {up, right, left, ret, escape},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.processed.clear();
        // A click on "Edit" leaves its menu open for the keys.
        driver.QueueMouse(kEventMouseDown, CGPointMake(82, 11));
        driver.QueueMouse(kEventMouseUp, CGPointMake(82, 11));
        for (const Key& key : row.keys) {
            driver.QueueKey(key.code, key.character);
        }
        driver.Pump();
        ASSERT_EQ(app.processed.size(), row.chosen ? 1u : 0u);
        if (row.chosen) {
            EXPECT_EQ(app.processed[0].commandID, row.chosen);
        }
        EXPECT_TRUE(Carbon::GetOpenMenuWindows().empty());
    }
}

// The Edit menu spans 58..234 across; its "Font" item (76..96 down) opens
// menu 131 to its right, item 1 level with it: "Bold" at 234..354, 76..96.
TEST_F(MenuTest, ASubmenuOpensBesideItsItemAndClosesWhenTheMouseLeavesIt) {
    CarbonDriver driver;
    InstallMenuBarWithFontSubmenu();
    CommandRecorder app(GetApplicationEventTarget());
    app.disable = 'none'; // the "Font" item has no command
    struct Row {
        const char* name;
        std::vector<CGPoint> path;
        MenuCommand chosen; // 0: none
    };
    const std::vector<Row> rows = {
        {"chosen in the submenu", {{82, 11}, {82, 86}, {260, 86}}, 'bold'},
        {"down the submenu and back",
         {{82, 11}, {82, 86}, {260, 86}, {120, 86}, {300, 90}},
         'bold'},
        {"released on the item that opens it", {{82, 11}, {82, 86}}, 0},
        {"another item closes it", {{82, 11}, {82, 86}, {82, 36}, {260, 86}}, 0},
        {"another title closes it", {{82, 11}, {82, 86}, {34, 11}, {260, 86}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.processed.clear();
        app.updated.clear();
        driver.DragAt(row.path);
        if (row.chosen) {
            ASSERT_EQ(app.processed.size(), 1u);
            EXPECT_EQ(app.processed[0].commandID, row.chosen);
            EXPECT_EQ(app.processed[0].menu.menuRef, GetMenuHandle(131));
            EXPECT_EQ(app.processed[0].menu.menuItemIndex, 1);
            // The submenu's items were brought up to date as it opened.
            EXPECT_TRUE(std::any_of(app.updated.begin(), app.updated.end(),
                                    [](const HICommand& c) { return c.commandID == 'bold'; }));
        } else {
            EXPECT_TRUE(app.processed.empty());
        }
        EXPECT_TRUE(Carbon::GetScreenWindows().empty());
    }

    // With clicks: a click on the item that opens the submenu leaves both
    // open, and a click in the submenu chooses there.
    app.processed.clear();
    for (const CGPoint click : {CGPointMake(82, 11), CGPointMake(82, 86), CGPointMake(260, 86)}) {
        driver.QueueMouse(kEventMouseDown, click);
        driver.QueueMouse(kEventMouseUp, click);
    }
    driver.Pump();
    ASSERT_EQ(app.processed.size(), 1u);
    EXPECT_EQ(app.processed[0].commandID, MenuCommand{'bold'});
    EXPECT_TRUE(Carbon::GetScreenWindows().empty());

    // A pop-up menu's submenu answers with its own ID. Item 1 of Edit opens
    // at 100 down, so "Font" lies at 150..170 and "Bold" beside it.
    driver.QueueMouse(kEventMouseDragged, CGPointMake(150, 160));
    driver.QueueMouse(kEventMouseDragged, CGPointMake(300, 160));
    driver.QueueMouse(kEventMouseUp, CGPointMake(300, 160));
    EXPECT_EQ(PopUpMenuSelect(GetMenuHandle(129), 100, 100, 1), (131 << 16) | 1);
}

TEST_F(MenuTest, PopUpMenuAnswersTheChoiceWithoutACommand) {
    CarbonDriver driver;
    InstallMenuBar();
    CommandRecorder app(GetApplicationEventTarget());
    MenuRef menu = GetMenuHandle(128);
    // Item 1 opens at the point: item 2 lies 20 further down.
    driver.QueueMouse(kEventMouseDragged, CGPointMake(150, 130));
    driver.QueueMouse(kEventMouseUp, CGPointMake(150, 130));
    EXPECT_EQ(PopUpMenuSelect(menu, 100, 100, 1), (128 << 16) | 2);
    EXPECT_FALSE(app.updated.empty());
    driver.Pump();
    EXPECT_TRUE(app.processed.empty());
    driver.QueueMouse(kEventMouseUp, CGPointMake(900, 700));
    EXPECT_EQ(PopUpMenuSelect(menu, 100, 100, 1), 0);
}

// A menu that fills itself as it opens: the handler keeps the first items
// and appends one item, with a key equivalent, after them.
struct SelfFillingMenu {
    SelfFillingMenu(MenuRef m, UInt16 keep, const char* text, MenuCommand command)
        : menu(m)
        , fixed(keep)
        , added(text)
        , addedCommand(command) {
        const EventTypeSpec populate{kEventClassMenu, kEventMenuPopulate};
        InstallEventHandler(GetMenuEventTarget(menu), Handle, 1, &populate, this, &ref);
    }
    ~SelfFillingMenu() { RemoveEventHandler(ref); }
    static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
        auto* self = static_cast<SelfFillingMenu*>(data);
        MenuRef menu = nullptr;
        UInt32 context = 0;
        GetEventParameter(event, kEventParamDirectObject, typeMenuRef, nullptr, sizeof(menu),
                          nullptr, &menu);
        GetEventParameter(event, kEventParamMenuContext, typeUInt32, nullptr, sizeof(context),
                          nullptr, &context);
        EXPECT_EQ(menu, self->menu);
        self->contexts.push_back(context);
        while (CountMenuItems(menu) > self->fixed) {
            DeleteMenuItem(menu, CountMenuItems(menu));
        }
        MenuItemIndex item = 0;
        Carbon::AppendMenuItemText(menu, self->added, 0, self->addedCommand, &item);
        SetMenuItemCommandKey(menu, item, false, 'K');
        return noErr;
    }
    MenuRef menu;
    UInt16 fixed;
    const char* added;
    MenuCommand addedCommand;
    EventHandlerRef ref = nullptr;
    std::vector<UInt32> contexts;
};

// File's items lie at 26..46, 46..66, the separator 66..76, 76..96; the
// item populating adds at 96..116. Edit's "Font" (76..96) opens menu 131
// beside it, x 178..298: "Bold" 76..96, the added item 96..116.
TEST_F(MenuTest, PopulatingFillsAMenuBeforeItOpensOrMatchesAKey) {
    CarbonDriver driver;
    InstallMenuBarWithFontSubmenu();
    MenuRef file = GetMenuHandle(128);
    MenuRef font = GetMenuHandle(131);
    SelfFillingMenu recent(file, 4, "Recent", 'rcnt');
    SelfFillingMenu styles(font, 1, "Italic", 'ital');
    CommandRecorder app(GetApplicationEventTarget());
    app.disable = 'none';

    struct Row {
        const char* name;
        std::vector<CGPoint> path;
        MenuCommand chosen;
        SelfFillingMenu* filled;
        UInt32 context;
    };
    const std::vector<Row> rows = {
        {"from the menu bar", {{34, 11}, {40, 106}}, 'rcnt', &recent, kMenuContextMenuBar},
        {"a submenu",
         {{82, 11}, {82, 86}, {260, 86}, {260, 106}},
         'ital',
         &styles,
         kMenuContextSubmenu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.processed.clear();
        row.filled->contexts.clear();
        driver.DragAt(row.path);
        ASSERT_EQ(app.processed.size(), 1u);
        EXPECT_EQ(app.processed[0].commandID, row.chosen);
        ASSERT_EQ(row.filled->contexts.size(), 1u);
        EXPECT_TRUE(row.filled->contexts[0] & row.context);
    }

    // A pop-up: item 1 opens at 100 down, so the added fifth item lies at
    // 170..190.
    recent.contexts.clear();
    driver.QueueMouse(kEventMouseDragged, CGPointMake(150, 180));
    driver.QueueMouse(kEventMouseUp, CGPointMake(150, 180));
    EXPECT_EQ(PopUpMenuSelect(file, 100, 100, 1), (128 << 16) | 5);
    ASSERT_EQ(recent.contexts.size(), 1u);
    EXPECT_TRUE(recent.contexts[0] & kMenuContextPopUp);

    // The driver's choices populate as an opening does.
    app.processed.clear();
    EXPECT_TRUE(driver.ChooseMenuCommand('ital'));
    EXPECT_TRUE(driver.ChooseMenuItem(file, 5));
    ASSERT_EQ(app.processed.size(), 2u);
    EXPECT_EQ(app.processed[1].commandID, MenuCommand('rcnt'));
}

TEST_F(MenuTest, PopulatingRunsBeforeAKeyEquivalentIsMatched) {
    CarbonDriver driver;
    MenuRef menu = nullptr;
    CreateNewMenu(40, 0, &menu);
    Carbon::AppendMenuItemText(menu, "Fixed", 0, 'fixd', nullptr);
    InsertMenu(menu, 0);
    ReleaseMenu(menu);
    SelfFillingMenu filling(menu, 1, "Added", 'addd');
    CommandRecorder app(GetApplicationEventTarget());

    // Before any opening the menu has no item with command-K: the one that
    // populating adds is matched and chosen.
    EXPECT_EQ(CountMenuItems(menu), 1);
    driver.PressKey(40, 'k', cmdKey);
    ASSERT_EQ(app.processed.size(), 1u);
    EXPECT_EQ(app.processed[0].commandID, MenuCommand('addd'));
    EXPECT_EQ(app.processed[0].menu.menuItemIndex, 2);
    ASSERT_EQ(filling.contexts.size(), 1u);
    EXPECT_TRUE(filling.contexts[0] & kMenuContextKeyMatching);
    // Typing without the command key matches nothing and does not refill.
    driver.PressKey(40, 'k');
    EXPECT_EQ(filling.contexts.size(), 1u);
    EXPECT_EQ(app.processed.size(), 1u);
}

} // namespace
