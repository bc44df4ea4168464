// The appointment change guards: immediate and delayed reporting, nesting,
// the data set's stack of scopes, and a task that no longer exists.
#include "planner/STL/AppointmentTestSupport.h"

#include "Engine/ContextMonitor.h"
#include "Engine/WithDelayedAppointmentChanges.h"

#include <stdexcept>
#include <string>

using Vantrell::Merrow::WithDelayedAppointmentChanges;

// Setters called outside a scope report at once, one full round per call; inside a scope the round
// is held until the scope is destroyed. Take empties the log, so each check sees only what came
// after the one before.
TEST_F(AppointmentTest, DelayedScopeReportsOnceWhenItCloses) {
    Appointment a = Weekly(At(2024, 1, 1, 9)); // a Monday
    NotificationLog log(mContext);
    // A Thursday, all day: both fields change, listeners hear once.
    a->SetStartTime(At(2024, 1, 4), false);
    EXPECT_EQ(log.Take(), (Events{"Changing", "StartTime", "WishSchedule", "Changed"}));
    // The days are a bit mask with Sunday as bit 0: moving the start from Monday to Thursday 4
    // January turns the weekly day into bit 4.
    EXPECT_EQ(a->GetRepeatDaysOfWeek(), 1 << 4);
    EXPECT_FALSE(a->IsSpecificTime());

    {
        WithDelayedAppointmentChanges scope(a.Get());
        a->SetDuration(30);
        // The first real change in a scope announces itself immediately; later ones in the same
        // scope add no second Changing.
        EXPECT_EQ(log.Take(), Events{"Changing"});
        a->SetRepeatType(kRepeatMonthlyByWeek);
        a->SetStartTime(At(2024, 1, 25, 9)); // in the last seven days
        // Normalisation waits for the end of the scope.
        EXPECT_EQ(a->GetRepeatOccurrence(), 0);
        EXPECT_TRUE(log.Take().empty());
    }
    // StartTime comes before Duration although the duration was set first, so the order of the
    // calls does not decide the order of the report.
    EXPECT_EQ(log.Take(), (Events{"StartTime", "Duration", "WishSchedule", "Changed"}));
    // 25 January 2024 is the fourth Thursday and also the last, as 25 + 7 runs past 31; the
    // closing scope settles on -1, the last one.
    EXPECT_EQ(a->GetRepeatOccurrence(), -1);

    {
        // The duration is already 30, so nothing changes and not even Changing is sent.
        WithDelayedAppointmentChanges quiet(a.Get());
        a->SetDuration(30);
    }
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(AppointmentTest, NestedScopesForOneAppointment) {
    Appointment a = Create(At(2024, 1, 1, 9));
    Appointment b = Create(At(2024, 1, 2, 9));
    NotificationLog log(mContext);
    {
        WithDelayedAppointmentChanges outer(a.Get());
        EXPECT_EQ(&mContext.GetAppointmentChanges(a.Get()), &outer);
        EXPECT_NE(&mContext.GetAppointmentChanges(b.Get()), &outer);
        {
            WithDelayedAppointmentChanges other(b.Get());
            // The scope of b is now on top of the stack, so the lookup for a has to search past it
            // to find the outer one.
            WithDelayedAppointmentChanges inner(a.Get());
            EXPECT_EQ(inner.GetNext(), nullptr); // never pushed
            EXPECT_EQ(&mContext.GetAppointmentChanges(a.Get()), &outer);
            EXPECT_EQ(&mContext.GetAppointmentChanges(b.Get()), &other);
            // This change is held by the outer scope, so its Duration is reported only when that
            // one closes.
            a->SetDuration(10);
            b->SetDuration(10);
        }
        // The inner scope of a closed without a word; b's scope reported.
        EXPECT_EQ(log.Take(),
                  (Events{"Changing", "Changing", "Duration", "WishSchedule", "Changed"}));
        // Once its scope is gone, b gets the same object that a null appointment gets.
        EXPECT_EQ(&mContext.GetAppointmentChanges(b.Get()),
                  &mContext.GetAppointmentChanges(nullptr));
    }
    // No Changing here: it was sent when the duration was set, and taken with the log above.
    EXPECT_EQ(log.Take(), (Events{"Duration", "WishSchedule", "Changed"}));
    EXPECT_EQ(&mContext.GetAppointmentChanges(a.Get()), &mContext.GetAppointmentChanges(nullptr));
}

TEST_F(AppointmentTest, ScopeLeftByAnExceptionStillReports) {
    Appointment a = Create(At(2024, 1, 1, 9));
    NotificationLog log(mContext);
    try {
        WithDelayedAppointmentChanges scope(a.Get());
        a->SetDuration(15);
        // Unwinding destroys the scope before the handler is entered, so both the report and the
        // removal from the stack are done when the checks run.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(log.Take(), (Events{"Changing", "Duration", "WishSchedule", "Changed"}));
    EXPECT_EQ(&mContext.GetAppointmentChanges(a.Get()), &mContext.GetAppointmentChanges(nullptr));
}

TEST_F(AppointmentTest, MissingTaskIsSkipped) {
    // No task has this id, so the report below lacks WishSchedule while the appointment's own
    // events still go out.
    Appointment a = mContext.CreateAppointment(12345, At(2024, 1, 1, 9), true, 0);
    NotificationLog log(mContext);
    a->SetStartTime(At(2024, 1, 2, 9));
    EXPECT_EQ(log.Take(), (Events{"Changing", "StartTime", "Changed"}));
}

TEST_F(AppointmentTest, TaskScheduledByCalendarFollowsItsAppointments) {
    mTask->SetWishScheduleType(kScheduleByCalendar);
    Appointment a = Weekly(At(2024, 1, 1, 9));
    EXPECT_EQ(mTask->GetScheduledTime(), At(2024, 1, 1, 9));
    a->SetStartTime(At(2024, 1, 3, 10));
    EXPECT_EQ(mTask->GetScheduledTime(), At(2024, 1, 3, 10));
    // The exception takes out Wednesday 3 January, so the task moves to the series' next
    // occurrence, a week later at the same hour.
    a->AddException(At(2024, 1, 3));
    EXPECT_EQ(mTask->GetScheduledTime(), At(2024, 1, 10, 10));
    a->Delete();
    EXPECT_FALSE(mTask->GetScheduledTime().IsSet());
}

namespace {
// Records the selection callbacks of appointments.
class SelectionLog : public ContextMonitor {
public:
    explicit SelectionLog(Context& context)
        : ContextMonitor(context.GetSelectionChannel()) {}
    void SelectedAppointment(RefcountedReference<AppointmentRecord>, Time time,
                             bool keep) override {
        mEvents.push_back(std::string(keep ? "Kept " : "Selected ") +
                          std::to_string(time.GetValue()));
    }
    void DeselectingAppointment(RefcountedReference<AppointmentRecord>, Time) override {
        mEvents.push_back("Deselecting");
    }
    std::vector<std::string> mEvents;
};

std::string Kept(Time time) {
    return "Kept " + std::to_string(time.GetValue());
}
} // namespace

TEST_F(AppointmentTest, SelectionMovesToTheNearestOccurrence) {
    Appointment a = Create(At(2024, 1, 1, 9));
    a->SetRepeatType(kRepeatDaily);
    a->SetRepeatFrequency(6); // 1, 7, 13, 19 January
    Appointment other = Create(At(2024, 1, 2, 9));
    mContext.Select(a, At(2024, 1, 13, 9), false);
    // Created after the selection is made, so the log starts empty.
    SelectionLog log(mContext);

    // Still an occurrence: the selection stays.
    a->SetDuration(30);
    EXPECT_TRUE(log.mEvents.empty());
    // 10 and 16 January are equally near: the earlier one.
    a->SetStartTime(At(2024, 1, 4, 9));
    EXPECT_EQ(log.mEvents, std::vector<std::string>{Kept(At(2024, 1, 10, 9))});
    EXPECT_EQ(mContext.GetSelection().GetTime(), At(2024, 1, 10, 9));
    // Nearer to the next one.
    log.mEvents.clear();
    // The selection is on the 10th by now, one day from the 11th and six from the 4th.
    a->SetRepeatFrequency(7); // 4, 11, 18 January
    EXPECT_EQ(log.mEvents, std::vector<std::string>{Kept(At(2024, 1, 11, 9))});
    // No occurrence left: the effective start of the series.
    log.mEvents.clear();
    // The last time lies before the start on 4 January, which leaves the series empty.
    a->SetRepeatLastTime(At(2024, 1, 1));
    EXPECT_EQ(log.mEvents, std::vector<std::string>{Kept(At(2024, 1, 4, 9))});
    // A change of another appointment leaves the selection alone.
    log.mEvents.clear();
    other->SetStartTime(At(2024, 1, 5, 9));
    EXPECT_TRUE(log.mEvents.empty());
}
