// Every document sheet with the window closed under it, as a HotSync or a
// script closes it: the sheet goes first, nothing of it stays on screen,
// and its buttons cannot act on the document afterwards.
#include "Mac/Interface/Places/PlaceDeletionSheet.h"
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Interface/Sheets/FontDialog.h"
#include "Mac/Interface/Sheets/PostponeSheet.h"
#include "Mac/Interface/Sheets/PreferencesSheet.h"
#include "Mac/Interface/Sheets/PurgeSheet.h"
#include "Mac/Interface/Sheets/ToplevelColorSheet.h"

#include "Engine/WishRecord.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <gtest/gtest.h>

using Vantrell::Merrow::Interface::AlarmSettingsSheet;
using Vantrell::Merrow::Interface::FindSheet;
using Vantrell::Merrow::Interface::FindString;
using Vantrell::Merrow::Interface::FontDialog;
using Vantrell::Merrow::Interface::PlaceDeletionSheet;
using Vantrell::Merrow::Interface::PostponeSheet;
using Vantrell::Merrow::Interface::PreferencesSheet;
using Vantrell::Merrow::Interface::PurgeSheet;
using Vantrell::Merrow::Interface::ToplevelColorSheet;

namespace {

// A new value needs a case in Open, which has no default and would otherwise call through a null
// sheet, and a row in the suite at the end, or it is never run.
enum class Sheet {
    kPlaceDeletion,
    kFind,
    kToplevelColor,
    kFont,
    kPreferences,
    kPurge,
    kAlarms,
    kPostpone
};

// The name becomes the end of the test's name, so it has to be unique and made of letters, digits
// or underscores.
struct Case {
    const char* name;
    Sheet sheet;
};

class SheetClosingTest : public SheetsFixture, public testing::WithParamInterface<Case> {
protected:
    // Opens the sheet on the window as its command does; its window.
    WindowRef Open(Sheet kind) {
        // The sheets are of different classes; the base pointer lets every case end in the same
        // pump and return.
        MacFramework::Window* sheet = nullptr;
        switch (kind) {
        case Sheet::kPlaceDeletion:
            // The deletion sheet is handed the data set but no place, so the place is selected
            // before the sheet is made.
            DataSet().Select(PlaceNamed("Office"));
            sheet = new PlaceDeletionSheet(*mWindow, DataSet());
            break;
        case Sheet::kFind: {
            // Sheets built from the document alone are attached by ShowSheet; those given the
            // window in their constructor need no such call here.
            auto* find = new FindSheet(*mDocument, mFindString);
            find->ShowSheet(*mWindow);
            sheet = find;
            break;
        }
        case Sheet::kToplevelColor: {
            auto* color =
                new ToplevelColorSheet(*mDocument, DataSet().FindExistingToplevelWishByIndex(0));
            color->ShowSheet(*mWindow);
            sheet = color;
            break;
        }
        case Sheet::kFont: {
            auto* font = new FontDialog(*mDocument, FontDialog::InstalledFaces());
            font->ShowSheet(*mWindow);
            sheet = font;
            break;
        }
        case Sheet::kPreferences: {
            auto* preferences = new PreferencesSheet(*mDocument);
            preferences->ShowSheet(*mWindow);
            sheet = preferences;
            break;
        }
        case Sheet::kPurge:
            sheet = new PurgeSheet(*mWindow, *mDocument);
            break;
        case Sheet::kAlarms: {
            auto* alarms = new AlarmSettingsSheet(*mDocument);
            alarms->ShowSheet(*mWindow);
            sheet = alarms;
            break;
        }
        case Sheet::kPostpone: {
            // The task is given a due date, midnight tomorrow (today's midnight plus 1440
            // minutes), so the sheet opens on a scheduled task.
            Wish wish = DataSet().FindWishByName("Vacuum");
            wish->SetWishScheduleType(kScheduleByDueDate);
            wish->SetWishScheduledTime(Time::Now().DateOnly() + Minutes(1440));
            sheet = new PostponeSheet(*mWindow, wish, DataSet().GetActionQueue());
            break;
        }
        }
        mDriver.Pump();
        return sheet->GetWindowRef();
    }

    // Held by the fixture and not by Open, since the find sheet is still up after Open returns.
    FindString mFindString;
};

TEST_P(SheetClosingTest, ClosingTheWindowTakesTheSheetFirst) {
    WindowRef sheet = Open(GetParam().sheet);
    // Checks that the sheet really hangs on the document window; if it did not, closing that
    // window would show nothing about sheets. The assertion stops the test before the close.
    ASSERT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), sheet);
    CloseWindowUnder(sheet);
}

// Runs the test once for each row, named by the row: the first is
// EverySheet/SheetClosingTest.ClosingTheWindowTakesTheSheetFirst/PlaceDeletion. A failure
// therefore names its sheet, and one sheet can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(
    EverySheet, SheetClosingTest,
    testing::Values(Case{"PlaceDeletion", Sheet::kPlaceDeletion}, Case{"Find", Sheet::kFind},
                    Case{"ToplevelColor", Sheet::kToplevelColor}, Case{"Font", Sheet::kFont},
                    Case{"Preferences", Sheet::kPreferences}, Case{"Purge", Sheet::kPurge},
                    Case{"Alarms", Sheet::kAlarms}, Case{"Postpone", Sheet::kPostpone}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
