/*
 * Drives a context's selection and compares the callbacks it sends with fixed lists of text. The
 * log listens on the context's selection channel and turns each callback into a line, marked
 * "(empty)" when nothing was selected at that moment. Tests select a task, place or appointment
 * and then take the log, which empties it, so an expectation covers only the calls since the last
 * take. Others read the selection back or compare Selection values directly.
 */
#include "Engine/Selection.h"
#include "Engine/ContextMonitor.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MacFramework::String;
using Appointment = RefcountedReference<AppointmentRecord>;
using Strings = std::vector<std::string>;

// Logs every selection callback with whether the data set's selection was
// empty when it came.
class SelectionLog : public ContextMonitor {
public:
    // The base class listens on the context's channel, and the reference kept here is read in each
    // callback, so the context has to outlive the log.
    explicit SelectionLog(Context& context)
        : ContextMonitor(context.GetSelectionChannel())
        , mContext(context) {}

    void SelectedWish(Wish wish) override { Add("SelectedWish", Name(wish)); }
    void DeselectingWish(Wish wish) override { Add("DeselectingWish", Name(wish)); }
    void DeselectedWish(Wish wish) override { Add("DeselectedWish", Name(wish)); }
    void SelectedPlace(Place place) override { Add("SelectedPlace", Name(place)); }
    void DeselectingPlace(Place place) override { Add("DeselectingPlace", Name(place)); }
    void DeselectedPlace(Place place) override { Add("DeselectedPlace", Name(place)); }
    void SelectedAppointment(Appointment, Time time, bool keep) override {
        Add("SelectedAppointment", std::to_string(time.GetValue()) + (keep ? " keep" : ""));
    }
    void DeselectingAppointment(Appointment, Time time) override {
        Add("DeselectingAppointment", std::to_string(time.GetValue()));
    }
    void DeselectedAppointment(Appointment, Time time) override {
        Add("DeselectedAppointment", std::to_string(time.GetValue()));
    }

    // Hands over the lines and leaves an empty list behind for the next step.
    Strings Take() { return std::exchange(mEvents, {}); }

private:
    static std::string Name(const Wish& wish) { return wish ? wish->GetName().to_utf8() : "-"; }
    static std::string Name(const Place& place) { return place ? place->GetName().to_utf8() : "-"; }
    // Asks for the selection during the callback, not when the log is read, since by then it may
    // have changed again.
    void Add(const char* what, const std::string& name) {
        mEvents.push_back(std::string(what) + " " + name +
                          (mContext.GetSelection().IsEmpty() ? " (empty)" : ""));
    }

    Context& mContext;
    Strings mEvents;
};

class SelectionTest : public ::testing::Test {
protected:
    // The log is already listening while these records are made, yet the first test expects
    // nothing but its own selection: creating a record must not select it.
    SelectionTest() {
        mTask = mContext.CreateBlankWish(0);
        mTask->SetName(String::UTF8("Task"));
        mOther = mContext.CreateBlankWish(0);
        mOther->SetName(String::UTF8("Other"));
        mPlace = mContext.CreatePlace(String::UTF8("Home"), 0);
    }

    // Declared before the log, whose initialiser needs it, and so destroyed after it.
    DesktopContext mContext{false};
    Wish mTask;
    Wish mOther;
    Place mPlace;
    SelectionLog mLog{mContext};
};

TEST_F(SelectionTest, ChangesAreAnnouncedInTheFixedOrder) {
    mContext.Select(mTask);
    EXPECT_EQ(Strings{"SelectedWish Task"}, mLog.Take());
    mContext.Select(mPlace);
    // The old record is still selected at "Deselecting" and gone at "Deselected"; the new one is
    // in place before "Selected" is sent.
    EXPECT_EQ(
        (Strings{"DeselectingWish Task", "DeselectedWish Task (empty)", "SelectedPlace Home"}),
        mLog.Take());
    EXPECT_EQ(mTask, mContext.GetLastDeselectedWish());
    mContext.Select(mOther);
    EXPECT_EQ(
        (Strings{"DeselectingPlace Home", "DeselectedPlace Home (empty)", "SelectedWish Other"}),
        mLog.Take());
    EXPECT_EQ(mPlace, mContext.GetLastDeselectedPlace());
    mContext.Deselect();
    EXPECT_EQ((Strings{"DeselectingWish Other", "DeselectedWish Other (empty)"}), mLog.Take());
    mContext.Deselect();
    EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(SelectionTest, SelectingTheSelectedRecordSendsNothing) {
    mContext.Select(Selection(mTask, 2, 1, 3));
    mLog.Take();
    // Naming just the task leaves the selected field at 2 and does not reset it.
    mContext.Select(mTask);
    EXPECT_TRUE(mLog.Take().empty());
    EXPECT_EQ(2u, mContext.GetSelection().GetField());

    // Another text range of the same record is another selection.
    mContext.Select(Selection(mTask, 2, 1, 4));
    EXPECT_EQ((Strings{"DeselectingWish Task", "DeselectedWish Task (empty)", "SelectedWish Task"}),
              mLog.Take());
    EXPECT_EQ(4, mContext.GetSelection().GetEnd());

    // An empty wish only deselects.
    mContext.Select(Wish());
    EXPECT_EQ((Strings{"DeselectingWish Task", "DeselectedWish Task (empty)"}), mLog.Take());
    mContext.Select(Selection());
    EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(SelectionTest, SelectionValues) {
    Selection fieldOnly;
    // Emptiness depends on the record alone, while equality compares the field and range too: this
    // one is empty but not equal to a default Selection.
    fieldOnly.Select(Selection(), 3, 5);
    EXPECT_TRUE(fieldOnly.IsEmpty());
    EXPECT_FALSE(fieldOnly == Selection());
    EXPECT_TRUE(Selection(mTask, 0, -1, -1) == Selection(mTask, 0, -1, -1));
    EXPECT_FALSE(Selection(mTask, 0, -1, -1) == Selection(mOther, 0, -1, -1));
    EXPECT_FALSE(Selection(mTask, 0, -1, -1) == Selection(mTask, 1, -1, -1));
    EXPECT_TRUE(Selection(mPlace, 0, -1, -1) == Selection(mPlace, 0, -1, -1));
    EXPECT_FALSE(Selection() == Selection(mPlace, 0, -1, -1));

    Selection selection(mPlace, 1, 2, 3);
    // A selection holds one record at a time, so choosing a task drops the place.
    selection.Select(mTask, 0, -1, -1);
    EXPECT_FALSE(selection.GetPlace());
    EXPECT_EQ(mTask, selection.GetWish());
    selection.Deselect();
    EXPECT_TRUE(selection == Selection());
}

TEST_F(SelectionTest, AppointmentOccurrences) {
    Appointment meeting(new AppointmentRecord(77, mContext, mTask.GetWishID(), Time(1000), true));
    mContext.Select(meeting, Time(1000), false);
    EXPECT_EQ(Strings{"SelectedAppointment 1000"}, mLog.Take());
    mContext.Select(meeting, Time(1000), false);
    EXPECT_TRUE(mLog.Take().empty());
    // The same appointment at another time is another occurrence, so it gets the full deselect and
    // select sequence.
    mContext.Select(meeting, Time(2000), false);
    EXPECT_EQ((Strings{"DeselectingAppointment 1000", "DeselectedAppointment 1000 (empty)",
                       "SelectedAppointment 2000"}),
              mLog.Take());
    // With keep set, the time moves from 2000 to 3000 without the two deselection calls.
    mContext.Select(meeting, Time(3000), true);
    EXPECT_EQ(Strings{"SelectedAppointment 3000 keep"}, mLog.Take());
    EXPECT_EQ(Time(3000), mContext.GetSelection().GetTime());
    EXPECT_TRUE(Selection(meeting, Time(3000), 0, -1, -1) == mContext.GetSelection());
    EXPECT_FALSE(Selection(meeting, Time(2000), 0, -1, -1) == mContext.GetSelection());
}

TEST_F(SelectionTest, AnUntimedOccurrenceTakesTheDefaultStartTime) {
    // A multiple of 1440 minutes, so midnight. The untimed event then counts as starting at 540
    // minutes, 9:00, while the timed one keeps its own 75 minutes, 1:15.
    const Time day = Time(1440 * 150000);
    Appointment allDay(new AppointmentRecord(78, mContext, mTask.GetWishID(), day, false));
    mContext.Select(allDay, day, false);
    EXPECT_EQ(day + Minutes(540), mContext.GetEffectiveSelectedAppointmentTime());
    Appointment timed(new AppointmentRecord(79, mContext, mTask.GetWishID(), day, true));
    mContext.Select(timed, day + Minutes(75), false);
    EXPECT_EQ(day + Minutes(75), mContext.GetEffectiveSelectedAppointmentTime());
}

} // namespace
