// Pictures of the calendar sync settings as a person sees them, on a window
// with the sample document and the three calendars: the sheet with a
// complete group and a calendar-only one, and a page of the choices dialog
// with the affected tasks shown. Written when MERROW_PICTURES names a folder
// (for looking at, not for comparing).
#include "Mac/Interface/Sync/ICalSyncChoices.h"
#include "Mac/Interface/Sync/ICalSyncChoicesDialog.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/WishRecord.h"
#include "Support/TestPictures.h"
#include "planner/Mac/Interface/Sync/ICalSyncFixture.h"

#include <Carbon/Compositing.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Vantrell::Merrow::Interface::ICalSyncChoices;
using Vantrell::Merrow::Interface::ICalSyncChoicesDialog;
using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

class ICalSyncPicturesTest : public ICalSyncFixture {
protected:
    void SetUp() override {
        if (!TestPictures::Asked()) {
            GTEST_SKIP() << "MERROW_PICTURES names no folder";
        }
        mPictures = TestPictures::Folder();
        EnsureGuiApplication();
        mSample = true;
        ICalSyncFixture::SetUp();
    }
    void TearDown() override {
        if (!mPictures.empty()) {
            ICalSyncFixture::TearDown();
        }
    }
    void Keep(WindowRef window, const char* name) {
        mDriver.Pump();
        const fs::path path = mPictures / (std::string(name) + ".png");
        EXPECT_TRUE(Carbon::WriteWindowPNG(window, path.c_str())) << path;
        std::printf("%s\n", path.c_str());
    }
    Wish Section(int index) { return mDocument->FindExistingToplevelWishByIndex(index); }

    fs::path mPictures;
};

TEST_F(ICalSyncPicturesTest, TheSheetAndADialogPage) {
    // A complete group and a calendar-only one; "errands" stays listed.
    Calendar("cal-work")->SetGroupNumber(1);
    Database().NewProject(Section(0).GetWishID(), 1, 0);
    Calendar("cal-home")->SetGroupNumber(2);
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    mDriver.Click(sheet->GetProjectList().GetControlRef(),
                  Middle(sheet->GetProjectList().GetProjects().front().mBullet));
    Keep(sheet->GetWindowRef(), "ical-sync-settings-sheet");

    // The first section's tasks were synced with "Work"; the group is gone.
    int synced = 0;
    const Wish end = Section(0)->NextExistingSection();
    for (Wish task = Section(0)->NextExisting(); task && task != end && synced < 4;
         task = task->NextExisting(), ++synced) {
        Vantrell::Merrow::ICalRecord* record =
            Database().NewRecord(MacFramework::String::UTF8("rec-" + std::to_string(synced)).Get(),
                                 Vantrell::Merrow::kICalTaskRecord);
        record->SetWishID(task.GetWishID());
        record->SetCalendarID(MacFramework::String::UTF8("cal-work"));
    }
    ICalSyncGroupView& view = sheet->GetGroupView();
    view.GetGroup(1).mProjects.clear();
    view.GetGroup(2).mProjects.push_back({Section(0), 99, {}, {}, {}});
    ICalSyncChoices choices(*mDocument, *sheet);
    ASSERT_FALSE(choices.GetAmbiguities().empty());
    auto* dialog = new ICalSyncChoicesDialog(*mDocument, *sheet, choices);
    dialog->InitialDisplay(kWindowCenterOnMainScreen, true);
    mDriver.Pump();
    mDriver.Click(dialog->GetPage(0).GetAnswers().front()->GetControlRef(), CGPointMake(10, 10));
    mDriver.Click(dialog->GetTriangle().GetControlRef(), CGPointMake(6, 6));
    mDriver.AdvanceClock(Vantrell::Interface::CollapsibleLayout::kResizeDuration);
    Keep(dialog->GetWindowRef(), "ical-sync-choices-dialog");
    dialog->Close();
    sheet->ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);
}

} // namespace
