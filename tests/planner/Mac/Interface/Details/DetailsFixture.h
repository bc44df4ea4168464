// What the details pane's tests share: the sample document, made under a
// pinned clock, in a shown test main window, driven by the toolbox driver;
// times by calendar fields; a task of the test's own scheduled by calendar
// with events; and the undo queue's texts.
#pragma once

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Interface/Controls/Control.h"
#include "STL/AppointmentRecord.h"
#include "Support/CarbonDriver.h"
#include "planner/support/TestMainWindow.h"

#include <gtest/gtest.h>

#include <string>

class MerrowDocument;

namespace DetailsTest {

inline Time At(int y, int mo, int d, int h = 0, int mi = 0) {
    return Date(y, mo, d, h, mi);
}

// Monday 2 March 2026, 10:00.
inline Time Now() {
    return At(2026, 3, 2, 10);
}

class DetailsFixture : public ::testing::Test {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    DetailsFixture();
    ~DetailsFixture() override;

    MerrowDocument& Document() { return *mDocument; }
    TestSupport::TestMainWindow& Window() { return *mWindow; }
    CarbonDriver& Driver() { return mDriver; }

    // A new top-level task after the sample's, scheduled by calendar, done
    // last at the time.
    Wish NewCalendarTask(const char* name, Time lastDone);
    // An event of the task; daily with a repeat set.
    Appointment NewEvent(const Wish& wish, Time start, bool specificTime = true,
                         bool daily = false);
    // The undo queue's next Undo name, or "(none)".
    std::string UndoName();
    // Picks the item of the test's Edit menu (Undo, Redo) with the command.
    bool ChooseMenuCommand(MenuCommand command);
    // Picks the item with the mouse: the popup's menu opens with its shown
    // item over the button, one item every 20 points.
    void ChoosePopupItem(HIViewRef popup, MenuItemIndex item);
    // Gives the view the window's whole 420 by 360 content.
    void Layout(MacFramework::Control& view);

    FixedClock mClock{Now()};
    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    MenuRef mEditMenu = nullptr;
};

} // namespace DetailsTest
