// The document sheets' tests: the sample document on a shown test main
// window (the places' fixture), with helpers that press what a person sees.
#pragma once

#include "planner/Mac/Interface/Places/PlacesFixture.h"

#include "Platform/ActionQueue.h"

#include <string>

class SheetsFixture : public PlacesFixture {
protected:
    // Clicks the control of the window that shows the title.
    void Press(WindowRef window, const char* title) {
        HIViewRef view = CarbonDriver::FindViewByTitle(window, title);
        ASSERT_NE(view, nullptr) << title;
        mDriver.Click(view, CGPointMake(6, 6));
        mDriver.Pump();
    }
    bool SheetShows() { return Carbon::GetWindowSheet(mWindow->GetWindowRef()) != nullptr; }
    std::string UndoName() {
        MacFramework::String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    std::uint32_t Serial() { return DataSet().GetActionQueue().GetCurrentSerialNumber(); }
    // Closes the window with the sheet up, as a HotSync or a script does:
    // the sheet goes first and nothing of it stays on screen.
    void CloseWindowUnder(WindowRef sheetWindow) {
        mWindow->Close();
        ASSERT_TRUE(mGone);
        for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
            EXPECT_NE(w, sheetWindow);
        }
        mDriver.PressKey(kVK_Return, '\r');
        mDriver.Pump();
    }
};
