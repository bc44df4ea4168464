// The data set's appointment operations: splitting a series, cutting out an
// occurrence, a task's next and previous occurrence, the existence of all of
// a task's appointments, and the events in a range.
#include "planner/STL/AppointmentTestSupport.h"

#include "Engine/ContextEventEnumerator.h"
#include "Engine/PlaceRecord.h"

#include <algorithm>
#include <utility>

namespace {
using EventList = std::vector<std::pair<AppointmentRecord*, Time>>;

EventList Collect(std::unique_ptr<Context::EventEnumerator> e) {
    EventList found;
    for (; e->IsValid(); e->Next()) {
        found.emplace_back(e->GetAppointment(), e->GetAppointmentStartTime());
    }
    return found;
}
} // namespace

TEST_F(AppointmentTest, SplitAtTheFourthOccurrence) {
    Appointment series = Weekly(At(2024, 1, 1, 9)); // Mondays
    series->SetRepeatLastTime(At(2024, 3, 4));
    series->SetNotes(MacFramework::String::Constant("Lane 2"));
    NotificationLog log(mContext);

    Appointment later = mContext.CreateSplitAppointment(0, series, At(2024, 1, 22, 9));
    EXPECT_EQ(series->PrevOccurrence(Time()), At(2024, 1, 15, 9));
    EXPECT_EQ(later->GetStartTime(), At(2024, 1, 22, 9));
    // The later half keeps the end and the notes of the series.
    EXPECT_EQ(later->PrevOccurrence(Time()), At(2024, 3, 4, 9));
    EXPECT_EQ(later->GetNotes(), series->GetNotes());
    EXPECT_EQ(mContext.FindAppointment(later->GetAppointmentID()), later);
    EXPECT_EQ(AppointmentEventsOnly(log.Take()), (Events{"Changing", "Changed", "Created"}));
}

TEST_F(AppointmentTest, SplitAtTheFirstOccurrenceEndsTheOriginal) {
    Appointment series = Weekly(At(2024, 1, 1, 9));
    Appointment copy = mContext.CreateSplitAppointment(0, series, At(2024, 1, 1, 9));
    // The original has no occurrence left; only the copy runs.
    EXPECT_FALSE(series->NextOccurrence(Time(), true).IsSet());
    EXPECT_FALSE(series->OccursBetween(At(2023, 1, 1), At(2025, 1, 1)));
    EXPECT_EQ(copy->NextOccurrence(Time(), true), At(2024, 1, 1, 9));
    Appointment which;
    EXPECT_EQ(mContext.NextOccurrence(mTask.GetWishID(), At(2024, 1, 5), which), At(2024, 1, 8, 9));
    EXPECT_EQ(which, copy);
    EXPECT_EQ(Collect(mContext.EventsInRange(At(2024, 1, 8), At(2024, 1, 9), WishID(0))),
              (EventList{{copy.Get(), At(2024, 1, 8, 9)}}));
}

TEST_F(AppointmentTest, ExceptionCopyKeepsTheNotes) {
    Appointment series = Weekly(At(2024, 1, 1, 9));
    series->SetDuration(45);
    series->SetNotes(MacFramework::String::Constant("Bring fins"));
    NotificationLog log(mContext);
    Appointment single = mContext.CreateExceptionAppointment(0, series, At(2024, 1, 15, 9));
    EXPECT_EQ(single->GetRepeatType(), kRepeatNone);
    EXPECT_EQ(single->GetStartTime(), At(2024, 1, 15, 9));
    EXPECT_EQ(single->GetDuration(), 45);
    EXPECT_TRUE(single->GetExceptions().empty());
    EXPECT_EQ(single->GetNotes(), series->GetNotes());
    EXPECT_EQ(series->GetExceptions(), std::vector<Time>{At(2024, 1, 15)});
    EXPECT_EQ(AppointmentEventsOnly(log.Take()), (Events{"Changing", "Changed", "Created"}));
}

TEST_F(AppointmentTest, OccurrencesOfATask) {
    Appointment out;
    EXPECT_FALSE(mContext.NextOccurrence(mTask.GetWishID(), Time(), out).IsSet());
    EXPECT_FALSE(out);
    EXPECT_FALSE(mContext.CanHappenAgain(mTask.GetWishID(), Time()));

    Appointment weekly = Weekly(At(2024, 1, 1, 9));
    Appointment single = Create(At(2024, 1, 8, 9)); // the same time as a weekly one
    Appointment early = Create(At(2024, 1, 3, 7));
    early->Delete(); // ignored
    mContext.AddAnnotation(single.Get(), 3);

    EXPECT_EQ(mContext.NextOccurrence(mTask.GetWishID(), At(2024, 1, 1, 9), out),
              At(2024, 1, 8, 9));
    EXPECT_EQ(out, weekly); // the first in enumeration order wins a tie
    EXPECT_EQ(mContext.PrevOccurrence(mTask.GetWishID(), At(2024, 1, 9), out), At(2024, 1, 8, 9));
    EXPECT_EQ(out, weekly);
    EXPECT_EQ(mContext.PrevOccurrence(mTask.GetWishID(), At(2024, 1, 8, 9), out),
              At(2024, 1, 1, 9));
    EXPECT_TRUE(mContext.CanHappenAgain(mTask.GetWishID(), At(2030, 1, 1)));
    weekly->SetRepeatLastTime(At(2024, 1, 1));
    EXPECT_FALSE(mContext.CanHappenAgain(mTask.GetWishID(), At(2024, 1, 8, 9)));

    EXPECT_FALSE(mContext.HasAnyPlaceAnnotations());
    const Place pool = mContext.CreatePlace(MacFramework::String::Constant("Pool"), 0);
    mContext.AddAnnotation(pool.Get(), 3);
    EXPECT_TRUE(mContext.HasAnyPlaceAnnotations());

    std::vector<Appointment> existing{early};
    mContext.ExistingAppointmentsForWish(mTask.GetWishID(), existing);
    EXPECT_EQ(existing, (std::vector<Appointment>{early, weekly, single}));
}

TEST_F(AppointmentTest, ExistenceOfATasksAppointments) {
    Appointment a = Create(At(2024, 1, 1, 9));
    Appointment b = Create(At(2024, 1, 2, 9));
    b->Archive();
    mContext.ArchiveAppointmentsForWish(mTask.GetWishID());
    EXPECT_EQ(a->GetExistence(), kRecordArchived);
    mContext.UndeleteAppointmentsForWish(mTask.GetWishID());
    EXPECT_EQ(a->GetExistence(), kRecordExists);
    EXPECT_EQ(b->GetExistence(), kRecordExists);
    mContext.DeleteAppointmentsForWish(mTask.GetWishID());
    EXPECT_EQ(b->GetExistence(), kRecordDeleted);
    EXPECT_EQ(mContext.CountExistingAppointments(), 0u);
    mContext.DestroyAppointmentsForWish(mTask.GetWishID());
    EXPECT_EQ(mContext.CountAllAppointments(), 0u);

    // Without sync partners a deleted appointment can go at once.
    Appointment c = Create(At(2024, 1, 3, 9));
    mContext.DeleteAndDestroyAppointmentsForWish(mTask.GetWishID());
    EXPECT_EQ(c->GetExistence(), kRecordDeleted);
    EXPECT_FALSE(mContext.FindAppointment(c->GetAppointmentID()));
}

TEST_F(AppointmentTest, EventsInRange) {
    Appointment daily = Create(At(2024, 1, 1, 9));
    daily->SetRepeatType(kRepeatDaily);
    daily->SetDuration(60);
    Appointment zero = Create(At(2024, 1, 2, 8));
    Appointment allDay = Create(At(2024, 1, 3), false);
    Appointment gone = Create(At(2024, 1, 2, 12));
    gone->Delete();

    // Each appointment yields one event per enumeration: its first
    // occurrence in the range.
    // (They come in the order of the appointments' IDs.)
    EventList first = Collect(mContext.EventsInRange(At(2024, 1, 1), At(2024, 1, 4), true));
    std::sort(first.begin(), first.end(),
              [](const auto& x, const auto& y) { return x.second < y.second; });
    EXPECT_EQ(first, (EventList{{daily.Get(), At(2024, 1, 1, 9)},
                                {zero.Get(), At(2024, 1, 2, 8)},
                                {allDay.Get(), At(2024, 1, 3, 9)}}));
    // Without the effective start an all-day event starts at midnight.
    EXPECT_EQ(Collect(mContext.EventsInRange(At(2024, 1, 3), At(2024, 1, 3, 1), false)),
              (EventList{{allDay.Get(), At(2024, 1, 3)}}));
    // Day by day, each day's occurrence.
    for (int day = 5; day < 8; ++day) {
        EXPECT_EQ(Collect(mContext.EventsInRange(At(2024, 1, day), At(2024, 1, day + 1),
                                                 mTask.GetWishID())),
                  (EventList{{daily.Get(), At(2024, 1, day, 9)}}));
    }
    // Boundaries: running over the start is in, ending at it is out,
    // beginning at the end is out, zero length at the start is in.
    EXPECT_EQ(Collect(mContext.EventsInRange(At(2024, 1, 5, 9, 59), At(2024, 1, 5, 11), true)),
              (EventList{{daily.Get(), At(2024, 1, 5, 9)}}));
    EXPECT_TRUE(
        Collect(mContext.EventsInRange(At(2024, 1, 5, 10), At(2024, 1, 5, 11), true)).empty());
    EXPECT_TRUE(
        Collect(mContext.EventsInRange(At(2024, 1, 5, 8), At(2024, 1, 5, 9), true)).empty());
    EXPECT_EQ(Collect(mContext.EventsInRange(At(2024, 1, 2, 8), At(2024, 1, 2, 8, 30), true)),
              (EventList{{zero.Get(), At(2024, 1, 2, 8)}}));

    class Nobody : public Context::WishFilter {
        bool Accepts(WishID) override { return false; }
    } nobody;
    EXPECT_FALSE(
        Context::EventEnumerator(mContext, At(2024, 1, 1), At(2024, 2, 1), nobody).IsValid());
}
