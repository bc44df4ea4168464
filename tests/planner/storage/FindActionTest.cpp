// Finding text across tasks, appointments and places.
#include "Engine/FindAction.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

using MacFramework::String;

namespace {

// Sets up matches in each kind of object: notes on task A, an appointment of B and a place, with
// "key" in a task name, the event's notes and the place's name.
class Find : public testing::Test {
protected:
    void SetUp() override {
        mOutline["A"]->SetNotes(String::UTF8("alpha notes"));
        mOutline["B"]->SetWishScheduleType(kScheduleByCalendar);
        mEvent = mContext.CreateAppointment(mOutline["B"]->GetWishID(), Date(2008, 1, 14, 9, 0),
                                            true, 0);
        mEvent->SetRecurrence(String::UTF8("FREQ=DAILY"));
        mEvent->SetNotes(String::UTF8("event key"));
        mPlace = mContext.CreatePlace(String::UTF8("Key place"), 0);
        mPlace->SetNotes(String::UTF8("place notes"));
    }
    // Which object and field the search selected.
    std::string Found(const char* text, const Selection& from) {
        // The last argument is false for a search that ignores case, as the NOTES row shows.
        FindAction find(mContext, String::UTF8(text), false);
        find.Find(from);
        const Selection& s = mContext.GetSelection();
        std::string where = s.GetWish()    ? s.GetWish()->GetName().to_utf8()
                            : s.GetPlace() ? "place"
                                           : "event";
        // Written as object/field@start: "A/2@6" is the match in A's notes, six characters in,
        // after "alpha ". Field 1 is the name and 2 the notes.
        return where + "/" + std::to_string(s.GetField()) + "@" + std::to_string(s.GetStart());
    }

    FixedClock mClock{Date(2008, 1, 10, 12, 0)};
    DesktopContext mContext{false};
    // Each word is a task name and its level, so Keyring lies below A. The outline is built in
    // mContext, which must be declared before it.
    TestSupport::OutlineFixture mOutline{mContext, "A1 Keyring2 B1"};
    Context::Appointment mEvent;
    Place mPlace;
};

TEST_F(Find, SearchOrder) {
    const Selection top(mOutline["A"], 1, -1, -1);
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"NOTES", "A/2@6"},       // a task's notes after its name
        {"key", "Keyring/1@0"},   // the next task, case aside
        {"event", "event/2@0"},   // a calendar task's appointments after it
        {"place n", "place/2@0"}, // places after the last task, notes only
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Found(row.text, top), row.expected) << row.text;
    }
    EXPECT_EQ(Found("key", Selection(mPlace, 1, -1, -1)), "place/1@0")
        << "a place's name is searched when the search starts in it";
}

TEST_F(Find, WrapsAroundToTheStartingField) {
    // The only match lies before the caret in the starting field.
    EXPECT_EQ(Found("YR", Selection(mOutline["Keyring"], 1, 3, 3)), "Keyring/1@2");
    // With nothing selected the search begins at the first task's name.
    EXPECT_EQ(Found("A", Selection()), "A/1@0");
}

TEST_F(Find, EndsWhenNothingMatches) {
    // One start of each kind: none, a task's name, the daily event's second occurrence, and a
    // place's notes. A search that failed to notice it had come round would hang here.
    const Selection starts[] = {Selection(), Selection(mOutline["A"], 1, 0, 1),
                                Selection(mEvent, Date(2008, 1, 15, 9, 0), 2, 3, 5),
                                Selection(mPlace, 2, 1, 1)};
    for (const Selection& start : starts) {
        FindAction find(mContext, String::UTF8("zzz"), true);
        // Selected beforehand so that the comparison below shows a failed search leaves the
        // selection alone.
        mContext.Select(start);
        EXPECT_THROW(find.Find(start), FindAction::NotFound);
        EXPECT_TRUE(mContext.GetSelection() == start);
    }
    // There is no object to start from here, and the search must still end in NotFound.
    DesktopContext empty(false);
    EXPECT_THROW(FindAction(empty, String::UTF8("a"), false).Do(), FindAction::NotFound);
}

} // namespace
