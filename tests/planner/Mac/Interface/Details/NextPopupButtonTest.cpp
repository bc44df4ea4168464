// The next-occurrence popup on the sample document: the occurrences it
// lists around the task's last-done time for each shape of calendar, the
// date texts, declaring an earlier occurrence the next one (and its Undo),
// and letting go of a task that was deleted.
#include "Mac/Interface/Details/NextPopupButton.h"
#include "DetailsFixture.h"

#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"

#include <string>
#include <vector>

using Vantrell::Merrow::Interface::NextPopupButton;

namespace DetailsTest {
namespace {

class NextPopupButtonTest : public DetailsFixture {
protected:
    NextPopupButton& Popup() {
        if (!mPopup) {
            mPopup = &Window().AddView<NextPopupButton>(Document(), nullptr);
            // Low enough that its menu opens whole above it.
            mPopup->SetBounds(CGRectMake(20, 240, 300, 20));
        }
        return *mPopup;
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (UInt16 i = 1; i <= CountMenuItems(Popup().GetMenu()); ++i) {
            items.push_back(Popup().GetText(i).to_utf8());
        }
        return items;
    }
    static std::string Text(Time t, bool withTime = true) {
        return NextPopupButton::ConstructDateTimeStr(t, withTime).to_utf8();
    }

    NextPopupButton* mPopup = nullptr;
};

TEST_F(NextPopupButtonTest, TheListFollowsTheShapeOfTheCalendar) {
    struct Row {
        const char* name;
        Time lastDone;
        std::vector<Time> events; // single events at these times
        std::vector<std::string> items;
        MenuItemIndex selected;
        bool active;
    };
    const Row rows[] = {
        {"no event", Now(), {}, {"Not in Calendar"}, 1, false},
        {"one upcoming",
         Now(),
         {At(2026, 3, 5, 9)},
         {Text(At(2026, 3, 5, 9)), "None pending"},
         1,
         true},
        {"all past",
         Now(),
         {At(2026, 2, 1, 9), At(2026, 2, 8, 9), At(2026, 2, 15, 9)},
         {Text(At(2026, 2, 1, 9)), Text(At(2026, 2, 8, 9)), Text(At(2026, 2, 15, 9)),
          "None pending"},
         4,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Wish task = NewCalendarTask(row.name, row.lastDone);
        for (Time t : row.events) {
            NewEvent(task, t);
        }
        Popup().SetWish(task);
        EXPECT_EQ(Items(), row.items);
        EXPECT_EQ(Popup().SelectedMenuItemIndex(), row.selected);
        EXPECT_EQ(IsControlActive(Popup().GetControlRef()), row.active);
    }
}

TEST_F(NextPopupButtonTest, ADailySeriesShowsFiveEarlierAndSixUpcomingOccurrences) {
    Wish task = NewCalendarTask("Stretch", At(2026, 3, 1, 12));
    NewEvent(task, At(2026, 1, 1, 7), true, true);
    Popup().SetWish(task);
    std::vector<std::string> expected;
    for (int day = 25; day <= 28; ++day) {
        expected.push_back(Text(At(2026, 2, day, 7)));
    }
    for (int day = 1; day <= 7; ++day) {
        expected.push_back(Text(At(2026, 3, day, 7)));
    }
    EXPECT_EQ(Items(), expected) << "no \"None pending\" after six upcoming";
    EXPECT_EQ(Popup().SelectedMenuItemIndex(), 6);

    // Declaring the earliest listed occurrence the next one moves the
    // last-done time to the occurrence before it; Undo puts it back.
    Window().AddView<NextPopupButton>(Document(), nullptr); // a second view of the same data
    ChoosePopupItem(Popup().GetControlRef(), 1);
    EXPECT_EQ(task->GetLastDone(), At(2026, 2, 24, 7));
    EXPECT_EQ(UndoName(), "Change Next Occurrence");
    EXPECT_EQ(Popup().GetText(Popup().SelectedMenuItemIndex()).to_utf8(), Text(At(2026, 2, 25, 7)))
        << "rebuilt around the new last-done time";
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    EXPECT_EQ(task->GetLastDone(), At(2026, 3, 1, 12));
    EXPECT_EQ(Popup().GetText(Popup().SelectedMenuItemIndex()).to_utf8(), Text(At(2026, 3, 2, 7)));
}

TEST_F(NextPopupButtonTest, AnAllDayEventShowsItsDateOnly) {
    Wish task = NewCalendarTask("Trip", Now());
    NewEvent(task, At(2026, 3, 4), false);
    NewEvent(task, At(2026, 3, 9, 14, 30), true);
    Popup().SetWish(task);
    const std::vector<std::string> items = Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], Text(At(2026, 3, 4), false));
    EXPECT_EQ(items[1], Text(At(2026, 3, 9, 14, 30), true));
    EXPECT_NE(items[0], Text(At(2026, 3, 4), true));
    EXPECT_NE(items[1].find("2:30"), std::string::npos) << items[1];
}

TEST_F(NextPopupButtonTest, ADeletedTaskIsLetGoAtTheNextGeneralChange) {
    Wish task = NewCalendarTask("Gone", Now());
    NewEvent(task, At(2026, 3, 5, 9));
    Popup().SetWish(task);
    task->DeleteSection(false);
    EXPECT_EQ(Popup().GetWish(), task) << "held until the general change";
    Document().GetWishUIChannel().Broadcast(&WishMonitor::ChangedWishes);
    EXPECT_FALSE(Popup().GetWish());
    EXPECT_FALSE(IsControlActive(Popup().GetControlRef()));

    // A task scheduled otherwise is not taken.
    Wish routine = NewCalendarTask("Routine", Now());
    routine->SetWishScheduleType(kScheduleRoutinely);
    Popup().SetWish(routine);
    EXPECT_FALSE(Popup().GetWish());
}

} // namespace
} // namespace DetailsTest
