// The appointment database: the occurrence iterator, the indexes, the
// database's own split and exception operations, and its slots, including
// the load-time split of monthly rules with several weekdays.
#include "planner/STL/AppointmentTestSupport.h"

#include "Engine/AppointmentDatabase.h"
#include "Engine/ByteIOStream.h"
#include "Engine/VectorOutputStream.h"
#include "storage/DesktopAppointmentDatabase.h"

#include <string>
#include <utility>

namespace {
using Occurrences = std::vector<std::pair<AppointmentRecord*, Time>>;

// Drains a copy of the iterator into pairs of record and time, so one expectation compares a whole
// window, order included. The cap of 100 turns an iterator that fails to end into a failed
// comparison instead of a hang.
Occurrences Walk(AppointmentDatabase::Iterator it) {
    Occurrences found;
    for (; it.IsValid() && found.size() < 100; it.Next()) {
        found.emplace_back(it.GetAppointment().Get(), it.GetTime());
    }
    return found;
}

std::vector<unsigned char> Bytes(StorableObject& object) {
    VectorOutputStream out;
    object.Write(out);
    return out.GetData();
}
} // namespace

class AppointmentDatabaseTest : public AppointmentTest {
protected:
    DesktopAppointmentDatabase& Database() { return mContext.GetAppointmentDB(); }
};

// An occurrence belongs to a window when it starts before the window's end and ends after its
// start. With a window from 09:00 the hour is out, since 08:00 plus 60 minutes is exactly 09:00,
// while 08:30 plus 120 minutes reaches 10:30 and is in. The records are created out of start
// order, so the expected lists also check that the iterator goes by time.
TEST_F(AppointmentDatabaseTest, IteratorWindowEdges) {
    Appointment zero = Create(At(2024, 5, 6, 9)); // no duration: one minute
    Appointment hour = Create(At(2024, 5, 6, 8));
    hour->SetDuration(60);
    Appointment daily = Create(At(2024, 5, 1, 8, 30));
    daily->SetRepeatType(kRepeatDaily);
    daily->SetDuration(120);

    // A window from 09:00: the zero-length occurrence at 09:00 is in, the
    // hour that ends at 09:00 is out, and the daily one that began at 08:30
    // is still running.
    EXPECT_EQ(Walk(AppointmentDatabase::Iterator(Database(), At(2024, 5, 6, 9), At(2024, 5, 6, 12),
                                                 true)),
              (Occurrences{{daily.Get(), At(2024, 5, 6, 8, 30)}, {zero.Get(), At(2024, 5, 6, 9)}}));
    // One that ends where the zero-length occurrence starts does not hold it.
    EXPECT_EQ(Walk(AppointmentDatabase::Iterator(Database(), At(2024, 5, 6, 8, 59),
                                                 At(2024, 5, 6, 9), true)),
              (Occurrences{{hour.Get(), At(2024, 5, 6, 8)}, {daily.Get(), At(2024, 5, 6, 8, 30)}}));
    // A window inside a series walks each of its occurrences.
    EXPECT_EQ(
        Walk(AppointmentDatabase::Iterator(Database(), At(2024, 5, 8, 9), At(2024, 5, 10),
                                           daily->GetWishID())),
        (Occurrences{{daily.Get(), At(2024, 5, 8, 8, 30)}, {daily.Get(), At(2024, 5, 9, 8, 30)}}));
}

TEST_F(AppointmentDatabaseTest, IteratorEqualStartsAndHiddenRecords) {
    Wish other = mContext.CreateWish(MacFramework::String::Constant("Run"), Wish(), 0);
    Appointment first = Create(At(2024, 5, 6, 9));
    first->SetRepeatType(kRepeatDaily);
    Appointment second = mContext.CreateAppointment(other.GetWishID(), At(2024, 5, 6, 9), true, 0);
    Appointment third = Create(At(2024, 5, 6, 9));
    Appointment deleted = Create(At(2024, 5, 6, 9));
    deleted->Delete();
    Appointment archived = Create(At(2024, 5, 6, 10));
    archived->Archive();
    mContext.AddAnnotation(third.Get(), 77);

    // Equal starts come in wish-index order, each once.
    const bool firstTaskFirst = mTask.GetWishID() < other.GetWishID();
    // Which of the two wishes has the lower ID is not assumed: both orders are spelled out and the
    // comparison picks one. Within a wish, first comes before third either way, the order in which
    // they were created.
    const Occurrences atNine = firstTaskFirst ? Occurrences{{first.Get(), At(2024, 5, 6, 9)},
                                                            {third.Get(), At(2024, 5, 6, 9)},
                                                            {second.Get(), At(2024, 5, 6, 9)}}
                                              : Occurrences{{second.Get(), At(2024, 5, 6, 9)},
                                                            {first.Get(), At(2024, 5, 6, 9)},
                                                            {third.Get(), At(2024, 5, 6, 9)}};
    Occurrences expected = atNine;
    expected.emplace_back(first.Get(), At(2024, 5, 7, 9));
    EXPECT_EQ(
        Walk(AppointmentDatabase::Iterator(Database(), At(2024, 5, 6), At(2024, 5, 7, 12), true)),
        expected);

    // A filter that lets one wish through. The daily record has occurrences on 6 and 7 May inside
    // this window, so the single expected pair shows that the filter, not the window, keeps them
    // out.
    class OnlyOther : public AppointmentDatabase::WishFilter {
    public:
        explicit OnlyOther(WishID wish)
            : mWish(wish) {}
        bool Accepts(WishID wish) override { return wish == mWish; }
        WishID mWish;
    } filter(other.GetWishID());
    EXPECT_EQ(
        Walk(AppointmentDatabase::Iterator(Database(), At(2024, 5, 6), At(2024, 5, 8), filter)),
        (Occurrences{{second.Get(), At(2024, 5, 6, 9)}}));

    // Deleted and archived records stay in the ID index.
    EXPECT_EQ(Database().CountAllAppointments(), 5u);
    EXPECT_EQ(Database().CountExistingAppointments(), 3u);
    // The index by wish keeps deleted and archived records too: 3 existing, 1 deleted and 1
    // archived make 5. The annotation is not among them.
    int byWish = 0;
    for (auto e = Database().AllAppointmentsByWishID(); e->IsValid(); e->Next()) {
        ++byWish;
    }
    EXPECT_EQ(byWish, 5);
}

TEST_F(AppointmentDatabaseTest, Indexes) {
    // ID 0 reports as in use before any appointment is created here, so a search for a free ID
    // built on IsInUse passes over it.
    EXPECT_TRUE(Database().IsInUse(0));
    Appointment a = Create(At(2024, 5, 6, 9));
    EXPECT_TRUE(Database().IsInUse(a->GetAppointmentID()));
    // The record is already known by its ID at this point. Adding it twice more must leave one
    // entry under its wish, or a walk over the wish would visit it repeatedly.
    Database().AddToAllIndexes(a);
    Database().AddToAllIndexes(a);
    int entries = 0;
    for (auto e = Database().AppointmentsForWish(mTask.GetWishID()); e->IsValid(); e->Next()) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // Destroying an annotation leaves the appointment it annotates alone.
    Appointment note = mContext.AddAnnotation(a.Get(), 5);
    EXPECT_EQ(note->GetExistence(), kRecordAnnotation);
    EXPECT_EQ(mContext.FindAppointmentAnnotation(a->GetAppointmentID(), 5), note);
    EXPECT_EQ(note->GetAnnotatedAppointment(), a.Get());
    Database().RemoveFromAllIndexes(note); // not this record's entry
    EXPECT_EQ(mContext.FindAppointment(a->GetAppointmentID()), a);
    note->Destroy();
    EXPECT_FALSE(mContext.HasAppointmentAnnotations(a->GetAppointmentID()));
    EXPECT_EQ(mContext.FindAppointment(a->GetAppointmentID()), a);

    // The log starts here to leave out the events of the steps above. Detaching sends only
    // Deleting, without the WishSchedule and Deleted that Destroy sends, yet the record can no
    // longer be found by its ID.
    NotificationLog log(mContext);
    Database().DetachAppointmentsForWish(mTask.GetWishID() + 1);
    EXPECT_TRUE(log.Take().empty());
    Database().DetachAppointmentsForWish(mTask.GetWishID());
    EXPECT_EQ(log.Take(), Events{"Deleting"});
    EXPECT_FALSE(mContext.FindAppointment(a->GetAppointmentID()));
}

// The split at 22 January ends the series on the Monday before, 15 January, and the copy runs from
// there to the old end of 25 March. An unset time asks PrevOccurrence for the last occurrence and
// NextOccurrence for the first.
TEST_F(AppointmentDatabaseTest, DatabaseSplitAndException) {
    Appointment series = Weekly(At(2024, 1, 1, 9));
    series->SetRepeatLastTime(At(2024, 3, 25));
    series->SetNotes(MacFramework::String::Constant("Pool"));
    NotificationLog log(mContext);

    Appointment later = Database().CreateSplitAppointment(0, series, At(2024, 1, 22, 9));
    EXPECT_EQ(series->PrevOccurrence(Time()), At(2024, 1, 15, 9));
    EXPECT_EQ(later->NextOccurrence(Time(), true), At(2024, 1, 22, 9));
    EXPECT_EQ(later->PrevOccurrence(Time()), At(2024, 3, 25, 9));
    EXPECT_EQ(later->GetNotes(), series->GetNotes());
    // On the appointment channel only the series' new end and the copy's
    // creation are heard, not the copy's intermediate edits.
    EXPECT_EQ(AppointmentEventsOnly(log.Take()), (Events{"Changing", "Changed", "Created"}));

    // The exception cuts 5 February out of the later series and makes it a single record. That
    // record carries no exceptions, since one for 5 February would fall on its own day.
    Appointment single = Database().CreateExceptionAppointment(0, later, At(2024, 2, 5, 9));
    EXPECT_EQ(single->GetRepeatType(), kRepeatNone);
    EXPECT_TRUE(single->GetExceptions().empty());
    EXPECT_EQ(single->GetNotes(), series->GetNotes());
    EXPECT_FALSE(later->OccursAt(At(2024, 2, 5, 9)));
}

TEST_F(AppointmentDatabaseTest, MonthlyRuleWithSeveralWeekdaysIsSplitOnLoad) {
    // The second Tuesday and Thursday of every month, ending in June, with
    // notes, archived: a form only old files hold.
    Appointment old = Create(At(2024, 1, 9, 18)); // the second Tuesday
    old->SetRepeatType(kRepeatMonthlyByWeek);
    old->SetRepeatOccurrence(1);
    // Sunday is bit 0, so 0x14 is bit 2 plus bit 4, Tuesday and Thursday. The mask is stored raw
    // because normalising a monthly-by-week rule reduces it to the start's weekday, which would
    // leave 0x04 and nothing to split.
    old->StoreRepeatDaysOfWeek(0x14);
    old->SetRepeatLastTime(At(2024, 6, 30));
    old->SetNotes(MacFramework::String::Constant("Choir"));
    old->Archive();
    // A deleted record with the same mask. Loading leaves it whole, so the loaded count is 3: the
    // Tuesday record, the Thursday record and this one.
    Appointment gone = Create(At(2024, 1, 9, 18));
    gone->SetRepeatType(kRepeatMonthlyByWeek);
    gone->StoreRepeatDaysOfWeek(0x14);
    gone->Delete();
    // Moves the document's stamp away from those the records got when they were made, so the
    // checks at the end can tell a stamp set by the split from one read from the file.
    for (int i = 0; i < 5; ++i) {
        mContext.IncrementCurrentModificationStamp();
    }
    const AppointmentID oldID = old->GetAppointmentID();
    const AppointmentID goneID = gone->GetAppointmentID();
    const auto bytes = Bytes(mContext);

    DesktopContext loaded(false);
    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    loaded.Read(in);
    EXPECT_EQ(loaded.CountAllAppointments(), 3u);
    EXPECT_EQ(loaded.FindAppointment(goneID)->GetRepeatDaysOfWeek(), 0x14);
    Appointment tuesday = loaded.FindAppointment(oldID);
    EXPECT_EQ(tuesday->GetRepeatDaysOfWeek(), 0x04);
    Appointment thursday;
    // The second half of the split gets an ID the test cannot know, so it is found by ruling out
    // the two known ones. The count of 3 checked above leaves one candidate.
    for (auto e = loaded.AllAppointmentsByID(); e->IsValid(); e->Next()) {
        if (e->GetAppointment()->GetAppointmentID() != oldID &&
            e->GetAppointment()->GetAppointmentID() != goneID) {
            thursday = e->GetAppointment();
        }
    }
    ASSERT_TRUE(thursday);
    EXPECT_EQ(thursday->GetRepeatDaysOfWeek(), 0x10);
    EXPECT_EQ(thursday->GetStartTime(), At(2024, 1, 11, 18));
    EXPECT_EQ(thursday->GetRepeatLastTime(), At(2024, 6, 30));
    EXPECT_EQ(thursday->GetNotes(), old->GetNotes());
    EXPECT_EQ(thursday->GetExistence(), kRecordArchived);
    EXPECT_EQ(thursday->GetDeletionStamp(), old->GetDeletionStamp());
    EXPECT_EQ(thursday->GetWishID(), old->GetWishID());
    // Split after the whole document is read: the changes carry the
    // document's stamp, so that sync partners see them.
    EXPECT_EQ(loaded.GetCurrentModificationStamp(), mContext.GetCurrentModificationStamp());
    EXPECT_EQ(thursday->GetCreationStamp(), loaded.GetCurrentModificationStamp());
    EXPECT_EQ(tuesday->GetModificationStamp(), loaded.GetCurrentModificationStamp());
    EXPECT_EQ(tuesday->GetStartTime(), At(2024, 1, 9, 18));
    EXPECT_EQ(tuesday->GetExistence(), kRecordArchived);
}

// The mask 0x2A is Monday, Wednesday and Friday, so the start on a Monday stays where it is, and
// the exception removes a Wednesday. The annotation survives the trip but is not part of the count
// of 2.
TEST_F(AppointmentDatabaseTest, DataSetRoundTripsItsAppointments) {
    Appointment a = Weekly(At(2024, 1, 1, 9));
    a->SetRepeatDaysOfWeek(0x2A);
    a->SetExceptions({At(2024, 1, 3)});
    a->SetNotes(MacFramework::String::Constant("Notes"));
    Appointment b = Create(At(2024, 2, 1), false);
    b->Delete();
    mContext.AddAnnotation(a.Get(), 42);
    const auto bytes = Bytes(mContext);

    DesktopContext loaded(false);
    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    loaded.Read(in);
    EXPECT_EQ(loaded.CountAllAppointments(), 2u);
    EXPECT_TRUE(loaded.HasAppointmentAnnotations(a->GetAppointmentID()));
    EXPECT_EQ(loaded.FindAppointment(a->GetAppointmentID())->GetSchedule(), a->GetSchedule());
    // Writing the loaded document again must give the same bytes, which also covers fields that no
    // check above compares, such as the deletion stamp of b.
    EXPECT_EQ(Bytes(loaded), bytes);
}
