// Pictures of the document sheets as a person sees them, each on a window
// with the sample document, written when MERROW_PICTURES names a folder
// (for looking at, not for comparing).
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Interface/Sheets/FontDialog.h"
#include "Mac/Interface/Sheets/PostponeSheet.h"
#include "Mac/Interface/Sheets/PreferencesSheet.h"
#include "Mac/Interface/Sheets/PurgeSheet.h"
#include "Mac/Interface/Sheets/ToplevelColorSheet.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/WishRecord.h"
#include "Support/TestPictures.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <Carbon/Compositing.h>

#include <cstdlib>
#include <filesystem>

using Vantrell::Merrow::Interface::AlarmSettingsSheet;
using Vantrell::Merrow::Interface::FindSheet;
using Vantrell::Merrow::Interface::FindString;
using Vantrell::Merrow::Interface::FontDialog;
using Vantrell::Merrow::Interface::PostponeSheet;
using Vantrell::Merrow::Interface::PreferencesSheet;
using Vantrell::Merrow::Interface::PurgeSheet;
using Vantrell::Merrow::Interface::ToplevelColorSheet;

namespace fs = std::filesystem;
using MacFramework::String;

namespace {

// An empty mPictures doubles as the mark that SetUp skipped, and TearDown relies on it, so the
// path has to be set before the base fixture is built and must not be cleared by a test.
class SheetsPicturesTest : public SheetsFixture {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once and keeps the test body from running, but
        // GoogleTest still calls TearDown.
        if (!TestPictures::Asked()) {
            GTEST_SKIP() << "MERROW_PICTURES names no folder";
        }
        mPictures = TestPictures::Folder();
        EnsureGuiApplication();
        SheetsFixture::SetUp();
    }
    void TearDown() override {
        // After a skip the base SetUp never ran, so there is no window or document for the base
        // TearDown to take down.
        if (!mPictures.empty()) {
            SheetsFixture::TearDown();
        }
    }
    // Pumps first so that pending drawing is done before the picture is taken, then sends the
    // sheet the Cancel command. That leaves the window free for the next sheet, and no caller
    // touches its sheet after this.
    void Keep(MacFramework::Window& sheet, const char* name) {
        mDriver.Pump();
        const fs::path path = mPictures / (std::string(name) + ".png");
        // An EXPECT rather than an ASSERT: after a failed write the sheet is still cancelled and
        // the remaining pictures are still made.
        EXPECT_TRUE(Carbon::WriteWindowPNG(sheet.GetWindowRef(), path.c_str())) << path;
        sheet.ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);
        mDriver.Pump();
    }

    fs::path mPictures;
};

TEST_F(SheetsPicturesTest, EachSheet) {
    auto* preferences = new PreferencesSheet(*mDocument);
    preferences->ShowSheet(*mWindow);
    Keep(*preferences, "sheet-preferences");

    // The purge and postpone sheets are given the window in their constructors, so no ShowSheet
    // call follows as it does for the others.
    Keep(*new PurgeSheet(*mWindow, *mDocument), "sheet-purge");

    auto* font = new FontDialog(*mDocument);
    font->ShowSheet(*mWindow);
    Keep(*font, "sheet-font");

    auto* color = new ToplevelColorSheet(*mDocument, DataSet().FindExistingToplevelWishByIndex(0));
    color->ShowSheet(*mWindow);
    Keep(*color, "sheet-section-color");

    for (bool on : {false, true}) {
        // Set before the sheet is built, so that each round shows the sheet for that state and
        // writes its own picture.
        DataSet().SetRemindersOn(on);
        auto* reminders = new AlarmSettingsSheet(*mDocument);
        reminders->ShowSheet(*mWindow);
        Keep(*reminders, on ? "sheet-reminders-on" : "sheet-reminders-off");
    }
    // The loop ends with reminders on; the sheets below are pictured with them off.
    DataSet().SetRemindersOn(false);

    Keep(*new PostponeSheet(*mWindow, DataSet().FindWishByName("Attend weekly project meetings"),
                            DataSet().GetActionQueue()),
         "sheet-postpone-calendar");
    Keep(*new PostponeSheet(*mWindow, DataSet().FindWishByName("Buy groceries"),
                            DataSet().GetActionQueue()),
         "sheet-postpone");

    FindString findString;
    findString.Set(String::Constant("laundry"));
    auto* find = new FindSheet(*mDocument, findString);
    find->ShowSheet(*mWindow);
    mDriver.Pump();
    const fs::path path = mPictures / "sheet-find.png";
    EXPECT_TRUE(Carbon::WriteWindowPNG(find->GetWindowRef(), path.c_str()));
    // This sheet is ended with Close instead of the Cancel command, which is why its picture is
    // taken here and not through Keep.
    find->Close();
}

} // namespace
