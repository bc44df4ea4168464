// The HotSync settings sheet: the encoding pop-up's items, what OK writes
// and what Cancel leaves, the document an application sheet pairs with, the
// snapshot count's bounds, and the conduit's modal form.
#include "Conduit/Settings/HotSyncSettingsSheet.h"

#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/User.h"
#include "Interface/Controls/NumericEditText.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Windows/Window.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using MacFramework::String;
using Vantrell::Palm::User;

namespace {

// The tests build a scratch HotSync root with one user, Ann, show a settings sheet on a real
// parent window and click its buttons through CarbonDriver. What a click did is mostly judged
// afterwards from a fresh MWHotSyncSettings for Ann, so an expectation passes only if the value
// went through the saved file. Application sheets close when an answer is accepted. The conduit's
// form is run by a modal loop instead: the answer is queued before the loop starts, and the test
// closes the form after the loop returns.
class ParentWindow : public MacFramework::Window {
public:
    ParentWindow()
        : Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &kBounds) {}

protected:
    ~ParentWindow() override = default;

private:
    static constexpr Rect kBounds{100, 100, 500, 700};
};

// The sheet shown on the parent, null when none is.
WindowRef ShownSheet(WindowRef parent) {
    // The window list holds hidden windows too, so a sheet counts only while it is visible. A
    // sheet that was closed or hidden is thus reported as null.
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        WindowRef shownOn = nullptr;
        if (GetSheetWindowParent(window, &shownOn) == noErr && shownOn == parent &&
            IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

class HotSyncSettingsSheetTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
        fs::create_directories(PathOf("root/ann"));
        // The fields are separated by tabs, and the last one names Ann's folder below the root,
        // the one created just above.
        Write("root/Users", "1001\tAnn\tann\n");
        // The variable is held in an optional so that it can be set once the root exists and be
        // put back in TearDown, before the scratch folder goes.
        mRoot.emplace("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
        // Both documents may be empty but must exist, because AliasOf goes through an FSRef, which
        // can only refer to a file on disk.
        Write("Plan.mwd", "");
        Write("Other.mwd", "");
        mParent = new ParentWindow;
        mParent->InitialDisplay(0, false);
    }
    void TearDown() override {
        mParent->Close();
        mRoot.reset();
        ScratchFolder::TearDown();
    }

    static User Ann() { return User(String::UTF8("Ann")); }
    VantPlatform::FileSystemAlias AliasOf(const std::string& name) const {
        return VantPlatform::FileSystemAlias(
            VantPlatform::FileSpecification(PathOf(name)).GetFSRef());
    }
    fs::path SettingsFile() const {
        return PathOf("root/ann/Conduit Settings/Merrow Conduit Settings");
    }
    // An application sheet for Ann and the document, on the parent.
    HotSyncSettingsSheet& Open(const VantPlatform::FileSystemAlias& document) {
        // Nothing here deletes the sheet. The tests do not touch the reference again once an
        // answer has been accepted.
        auto* sheet = new HotSyncSettingsSheet(Ann(), document);
        sheet->ResizeToIdealSize();
        sheet->ShowSheet(*mParent);
        return *sheet;
    }
    void Press(HotSyncSettingsSheet& sheet, UInt32 command) {
        HIViewRef button = CarbonDriver::FindViewByCommand(sheet.GetWindowRef(), command);
        // A failed ASSERT leaves only Press, not the test that called it, so the steps after a
        // missing button still run.
        ASSERT_NE(button, nullptr);
        mDriver.Click(button, CGPointMake(5, 5));
    }
    // Saved settings for Ann, changed by the function first.
    template <typename Change>
    void Store(Change change) {
        // The settings are read for Ann before the change, so what an earlier Store or OK saved
        // stays in place unless the function alters it.
        MWHotSyncSettings settings(Ann());
        change(settings);
        settings.Save();
    }

    CarbonDriver mDriver;
    std::optional<ScopedEnvironment> mRoot;
    ParentWindow* mParent = nullptr;
};

TEST_F(HotSyncSettingsSheetTest, TheEncodingPopupShowsAndTakesTheChoice) {
    const Vantrell::TextEncoding latin1 = Vantrell::TextEncoding::Palm(3);
    // UTF-16 is no handheld encoding.
    const Vantrell::TextEncoding unlisted = Vantrell::TextEncoding::UTF16();
    struct Row {
        const char* name;
        MWHotSyncSettings::EncodingType choice;
        std::optional<Vantrell::TextEncoding> encoding;
        // Menu items count from 1.
        MenuItemIndex item;
    };
    const Row rows[] = {
        {"ask the handheld", MWHotSyncSettings::kAskHandheld, std::nullopt, 1},
        {"system encoding", MWHotSyncSettings::kSystemEncoding, std::nullopt, 2},
        {"the first listed encoding", MWHotSyncSettings::kStoredEncoding, latin1, 4},
        {"an encoding not listed", MWHotSyncSettings::kStoredEncoding, unlisted, 1},
    };
    for (const Row& row : rows) {
        // A row with an encoding goes through the overload that takes the encoding, so its choice
        // column is not used. The other rows pass the choice itself.
        Store([&](MWHotSyncSettings& settings) {
            if (row.encoding) {
                settings.SetEncoding(*row.encoding);
            } else {
                settings.SetEncoding(row.choice);
            }
        });
        HotSyncSettingsSheet& sheet = Open(AliasOf("Plan.mwd"));
        EXPECT_EQ(sheet.GetEncodingPopup().SelectedMenuItemIndex(), row.item) << row.name;
        Press(sheet, kHICommandOK);
        // OK stores what the item stands for: an unlisted encoding becomes
        // "ask the handheld".
        const MWHotSyncSettings saved(Ann());
        // The expectation follows the item shown, not the choice stored. The last row stores
        // UTF-16 but shows item 1, so "ask the handheld" is expected after OK, while the row with
        // item 4 expects a stored encoding.
        const auto expected = row.item == 1   ? MWHotSyncSettings::kAskHandheld
                              : row.item == 2 ? MWHotSyncSettings::kSystemEncoding
                                              : MWHotSyncSettings::kStoredEncoding;
        EXPECT_EQ(saved.mEncodingChoice, expected) << row.name;
        if (expected == MWHotSyncSettings::kStoredEncoding) {
            // Only the row with item 4 gets here, and it has an encoding, so the optional is never
            // empty when it is read.
            EXPECT_EQ(saved.mStoredEncoding.GetValue(), row.encoding->GetValue()) << row.name;
        }
    }
}

TEST_F(HotSyncSettingsSheetTest, OKWritesWhatTheSettingsReadBack) {
    HotSyncSettingsSheet& sheet = Open(AliasOf("Plan.mwd"));
    Press(sheet, HotSyncSettingsSheet::kHandheldOverwritesCommand);
    // Make Default takes the action selected at that moment. The order of the three clicks
    // matters: "handheld overwrites" becomes the default, and "do nothing", pressed afterwards,
    // changes the current action only.
    Press(sheet, HotSyncSettingsSheet::kMakeDefaultCommand);
    Press(sheet, HotSyncSettingsSheet::kDoNothingCommand);
    sheet.GetEncodingPopup().SelectMenuItem(2);
    Press(sheet, kHICommandOK);
    const MWHotSyncSettings saved(Ann());
    EXPECT_EQ(saved.mCurrentAction, MWHotSyncSettings::kDoNothing);
    EXPECT_EQ(saved.mDefaultAction, MWHotSyncSettings::kHandheldOverwritesDesktop);
    EXPECT_EQ(saved.mEncodingChoice, MWHotSyncSettings::kSystemEncoding);
    EXPECT_TRUE(
        saved.mDesktopFile.Matches(VantPlatform::FileSpecification(PathOf("Plan.mwd")).GetFSRef()));
}

TEST_F(HotSyncSettingsSheetTest, MakeDefaultThenCancelLeavesTheFileAsItWas) {
    Store([](MWHotSyncSettings& settings) { settings.mDefaultAction = 3; });
    const std::string before = Read(SettingsFile());
    // If nothing had been saved, two empty strings would compare equal below and the test would
    // prove nothing.
    ASSERT_FALSE(before.empty());
    // The sheet is for another document than the stored settings, so a Cancel that wrote the
    // pairing would change the file as well.
    HotSyncSettingsSheet& sheet = Open(AliasOf("Other.mwd"));
    Press(sheet, HotSyncSettingsSheet::kDesktopOverwritesCommand);
    Press(sheet, HotSyncSettingsSheet::kMakeDefaultCommand);
    Press(sheet, kHICommandCancel);
    EXPECT_EQ(Read(SettingsFile()), before);
}

TEST_F(HotSyncSettingsSheetTest, AnUntitledDocumentKeepsTheUsersFile) {
    Store([&](MWHotSyncSettings& settings) { settings.mDesktopFile = AliasOf("Plan.mwd"); });
    // An empty alias stands for a document without a file. OK must not store it over the alias to
    // Plan.mwd.
    HotSyncSettingsSheet& sheet = Open(VantPlatform::FileSystemAlias());
    Press(sheet, kHICommandOK);
    const MWHotSyncSettings saved(Ann());
    EXPECT_TRUE(
        saved.mDesktopFile.Matches(VantPlatform::FileSpecification(PathOf("Plan.mwd")).GetFSRef()));
}

TEST_F(HotSyncSettingsSheetTest, SnapshotCountsOutsideTheRangeAreRefused) {
    struct Row {
        int count;
        bool accepted;
    };
    // 0 and 999 are the two ends of the range and -1 and 1000 their nearest neighbours outside it;
    // 70000 is more than 16 bits can hold.
    const Row rows[] = {{0, true}, {999, true}, {1000, false}, {70000, false}, {-1, false}};
    for (const Row& row : rows) {
        HotSyncSettingsSheet& sheet = Open(AliasOf("Plan.mwd"));
        sheet.GetSnapshotCountField().Set(row.count);
        if (!row.accepted) {
            // The answer has to be set up before the click, since the alert comes up while OK is
            // being handled.
            mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
        }
        Press(sheet, kHICommandOK);
        // A refused count leaves the sheet open; an accepted one closes it.
        EXPECT_EQ(ShownSheet(mParent->GetWindowRef()) != nullptr, !row.accepted) << row.count;
        if (row.accepted) {
            EXPECT_EQ(MWHotSyncSettings(Ann()).mSnapshotCount, row.count);
        } else {
            EXPECT_EQ(mDriver.GetShownAlerts().back().description.message,
                      "The number of HotSync snapshots must be between 0 and 999.");
            // Without this the refused sheet would stay on the parent, and ShownSheet would find
            // it in a later row.
            Press(sheet, kHICommandCancel);
        }
    }
}

TEST_F(HotSyncSettingsSheetTest, TheConduitsFormRunsModallyUntilAnswered) {
    CSyncPreference preference{};
    std::strncpy(preference.m_UserDirFSSpec.path, PathOf("root/ann").c_str(),
                 sizeof preference.m_UserDirFSSpec.path - 1);
    // Cancel has to come first: the check that no settings file exists holds only until the first
    // OK has written one.
    for (UInt32 answer : {kHICommandCancel, kHICommandOK}) {
        auto* sheet = new HotSyncSettingsSheet(CFBundleGetMainBundle(), preference);
        EXPECT_TRUE(sheet->IsModal());
        sheet->ResizeToIdealSize();
        sheet->ShowSheet(*mParent);
        // RunAppModalLoopForWindow returns only when the loop ends, so the clicks are queued
        // beforehand and run inside it.
        mDriver.OnNextModalLoop([&](WindowRef) {
            Press(*sheet, HotSyncSettingsSheet::kDoNothingCommand);
            Press(*sheet, answer);
        });
        EXPECT_EQ(RunAppModalLoopForWindow(sheet->GetWindowRef()), noErr);
        sheet->Close();
        EXPECT_EQ(fs::exists(SettingsFile()), answer == kHICommandOK);
    }
    // Reading through the user Ann shows that the folder given in the preference and the user's
    // name lead to the same settings file.
    EXPECT_EQ(MWHotSyncSettings(Ann()).mCurrentAction, MWHotSyncSettings::kDoNothing);
}

// The conduit's form goes on the host's front window; a host with no
// window (the sync software's daemon) gets a window centred on the screen,
// which closes like the sheet when answered.
TEST_F(HotSyncSettingsSheetTest, TheConduitsFormIsASheetOnTheFrontWindowOrCentredWithout) {
    CSyncPreference preference{};
    std::strncpy(preference.m_UserDirFSSpec.path, PathOf("root/ann").c_str(),
                 sizeof preference.m_UserDirFSSpec.path - 1);
    // The pass with a window comes first, because the other one hides the parent and nothing shows
    // it again.
    for (const bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow ? "front window" : "no window");
        if (!withWindow) {
            HideWindow(mParent->GetWindowRef());
        }
        // FrontWindow passes over hidden windows, so hiding the parent is enough to play a host
        // without one.
        ASSERT_EQ(FrontWindow() != nullptr, withWindow);
        auto* sheet = new HotSyncSettingsSheet(CFBundleGetMainBundle(), preference);
        sheet->ResizeToIdealSize();
        sheet->ShowOnFrontWindow();
        WindowRef window = sheet->GetWindowRef();
        EXPECT_TRUE(IsWindowVisible(window));
        WindowClass windowClass = 0;
        GetWindowClass(window, &windowClass);
        WindowRef shownOn = nullptr;
        GetSheetWindowParent(window, &shownOn);
        if (withWindow) {
            EXPECT_EQ(windowClass, kSheetWindowClass);
            EXPECT_EQ(shownOn, mParent->GetWindowRef());
        } else {
            EXPECT_EQ(windowClass, kMovableModalWindowClass);
            Rect bounds{};
            GetWindowBounds(window, kWindowStructureRgn, &bounds);
            const Rect screen = Carbon::GetAvailableScreenBounds();
            // The sum of two opposite edges is twice the centre, which avoids halves. A window 401
            // wide from 519 to 920 on a screen from 0 to 1440 gives 1439 against 1440, so a
            // difference of 1 is mere rounding.
            EXPECT_NEAR(bounds.left + bounds.right, screen.left + screen.right, 1);
            EXPECT_NEAR(bounds.top + bounds.bottom, screen.top + screen.bottom, 1);
        }
        mDriver.OnNextModalLoop([&](WindowRef) { Press(*sheet, kHICommandCancel); });
        EXPECT_EQ(RunAppModalLoopForWindow(window), noErr);
        // The answer itself must take the window off the screen, before the test calls Close.
        EXPECT_FALSE(IsWindowVisible(window));
        sheet->Close();
    }
}

} // namespace
