// The appointment record: setters and their notifications, exceptions,
// existence, copying, sync status, the consistency check and the slots.
#include "planner/STL/AppointmentTestSupport.h"

#include "Engine/ByteIOStream.h"
#include "Engine/DataInputStream.h"
#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ActionQueue.h"

#include <functional>
#include <memory>

namespace {
std::vector<unsigned char> Bytes(StorableObject& object) {
    VectorOutputStream out;
    object.Write(out);
    return out.GetData();
}

// Counts the problems and repairs them all.
class CountingChecker : public SanityChecker {
public:
    bool RepairProblem(const char* message) override {
        mMessages.push_back(message);
        return SanityChecker::RepairProblem(message);
    }
    std::vector<std::string> mMessages;
};
} // namespace

// Each call asks for what the record already holds, in value or in effect. None may move the
// modification stamp or send an event, since the sync status is worked out from that stamp.
TEST_F(AppointmentTest, UnchangedValuesChangeNothing) {
    Appointment a = Create(At(2024, 1, 1, 9));
    a->SetDuration(60);
    a->SetRepeatType(kRepeatWeekly);
    a->SetNotes(MacFramework::String::Constant("Lane 4"));
    a->SetExceptions({At(2024, 1, 8)});
    // The document's stamp must be ahead of the record's: otherwise a setter that stamps the
    // record without need would write the same number, and the check would not notice.
    mContext.IncrementCurrentModificationStamp();
    const std::uint32_t stamp = a->GetModificationStamp();
    NotificationLog log(mContext);

    // Some arguments only become equal on the way in: a frequency of 0 is taken as 1, and 8
    // January 15:30 names a day that is already an exception. The mask 1 << 1 is what a Monday
    // start already has, and there is no exception on 15 January to remove.
    const std::function<void()> unchanged[] = {
        [&] { a->SetStartTime(At(2024, 1, 1, 9)); },
        [&] { a->SetStartTime(At(2024, 1, 1, 9), true); },
        [&] { a->SetDuration(60); },
        [&] { a->SetIsSpecificTime(true); },
        [&] { a->SetRepeatType(kRepeatWeekly); },
        [&] { a->SetRepeatFrequency(1); },
        [&] { a->SetRepeatFrequency(0); },
        [&] { a->SetRepeatLastTime(Time()); },
        [&] { a->SetRepeatStartOfWeek(0); },
        [&] { a->SetRepeatDaysOfWeek(1 << 1); },
        [&] { a->SetRepeatOccurrence(0); },
        [&] { a->SetNotes(MacFramework::String::Constant("Lane 4")); },
        [&] { a->AddException(At(2024, 1, 8, 15, 30)); },
        [&] { a->RemoveException(At(2024, 1, 15)); },
        [&] {
            a->SetExceptions({At(2024, 1, 8), At(2024, 1, 8)});
        },
    };
    for (const auto& call : unchanged) {
        call();
    }
    EXPECT_EQ(a->GetModificationStamp(), stamp);
    EXPECT_EQ(a->GetRepeatFrequency(), 1);
    EXPECT_TRUE(log.Take().empty());

    // The counter-check: a real change from 60 to 90 does take the current stamp and sends these
    // four events in order, so the silence above is not the log's own.
    a->SetDuration(90);
    EXPECT_EQ(a->GetModificationStamp(), mContext.GetCurrentModificationStamp());
    EXPECT_EQ(log.Take(), (Events{"Changing", "Duration", "WishSchedule", "Changed"}));
}

// The mask holds Monday and Wednesday, and the new start is a Friday. The mask is then reset to
// Friday alone; the old days are dropped, and the reset sends no further events beyond those of
// the start change.
TEST_F(AppointmentTest, NewStartOutsideTheWeeklyMaskNormalisesTheMask) {
    Appointment a = Weekly(At(2024, 1, 1, 9)); // a Monday
    a->SetRepeatDaysOfWeek((1 << 1) | (1 << 3));
    NotificationLog log(mContext);
    a->SetStartTime(At(2024, 1, 5, 9)); // a Friday
    EXPECT_EQ(a->GetRepeatDaysOfWeek(), 1 << 5);
    EXPECT_EQ(log.Take(), (Events{"Changing", "StartTime", "WishSchedule", "Changed"}));
}

TEST_F(AppointmentTest, DayMaskAndWeekOfMonthMoveTheStart) {
    Appointment a = Weekly(At(2024, 1, 1, 9));
    NotificationLog log(mContext);
    // From Monday 1 January the first chosen day is Wednesday 3 January. The StartTime event is
    // sent only when the start moves, as the empty mask below shows by leaving it out.
    a->SetRepeatDaysOfWeek((1 << 3) | (1 << 5)); // Wednesday and Friday
    EXPECT_EQ(a->GetStartTime(), At(2024, 1, 3, 9));
    EXPECT_EQ(log.Take(), (Events{"Changing", "StartTime", "WishSchedule", "Changed"}));
    a->SetRepeatDaysOfWeek(0); // replaced by the start's day; the start stays
    EXPECT_EQ(a->GetRepeatDaysOfWeek(), 1 << 3);
    EXPECT_EQ(log.Take(), (Events{"Changing", "WishSchedule", "Changed"}));

    Appointment m = Create(At(2024, 1, 4, 18)); // the first Thursday
    m->SetRepeatType(kRepeatMonthlyByWeek);
    EXPECT_EQ(m->GetRepeatDaysOfWeek(), 1 << 4);
    EXPECT_EQ(m->GetRepeatOccurrence(), 0);
    log.Take();
    // -1 asks for the last week: January's last Thursday is the 25th, so the start moves three
    // weeks on from the 4th.
    m->SetRepeatOccurrence(-1);
    EXPECT_EQ(m->GetStartTime(), At(2024, 1, 25, 18));
    EXPECT_EQ(log.Take(), (Events{"Changing", "StartTime", "WishSchedule", "Changed"}));
}

TEST_F(AppointmentTest, Exceptions) {
    Appointment a = Create(At(2024, 3, 1, 8));
    a->SetRepeatType(kRepeatDaily);
    NotificationLog log(mContext);
    // Exceptions are kept per day: 15:30 on 3 March is stored as midnight, and another time on
    // that day changes nothing and sends nothing. NextOccurrence then steps from 2 March to 4
    // March, and removal by 23:59 still finds the entry.
    a->AddException(At(2024, 3, 3, 15, 30));
    EXPECT_EQ(a->GetExceptions(), std::vector<Time>{At(2024, 3, 3)});
    EXPECT_EQ(log.Take(), (Events{"Changing", "WishSchedule", "Changed"}));
    a->AddException(At(2024, 3, 3, 1));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(a->OccursAt(At(2024, 3, 3, 8)));
    EXPECT_EQ(a->NextOccurrence(At(2024, 3, 2, 8), true), At(2024, 3, 4, 8));
    a->RemoveException(At(2024, 3, 3, 23, 59));
    EXPECT_TRUE(a->GetExceptions().empty());

    a->SetExceptions({At(2024, 3, 3), At(2024, 3, 1), At(2024, 3, 3)});
    EXPECT_EQ(a->GetExceptions(), (std::vector<Time>{At(2024, 3, 1), At(2024, 3, 3)}));
    EXPECT_TRUE(a->IsException(At(2024, 3, 1, 12)));
    EXPECT_TRUE(a->IsException(At(2024, 3, 3)));
    a->ClearExceptions();
    EXPECT_TRUE(a->GetExceptions().empty());
}

TEST_F(AppointmentTest, ExistenceAndItsNotifications) {
    Appointment a = Create(At(2024, 3, 1, 8));
    const AppointmentID id = a->GetAppointmentID();
    NotificationLog log(mContext);
    mContext.IncrementCurrentModificationStamp();

    a->Undelete(); // exists already
    EXPECT_TRUE(log.Take().empty());
    // Deleting is sent when a record leaves the existing state, and is left out when one that is
    // already deleted gets archived. Undelete sets the deletion stamp back to 0 and announces
    // Created, as for a new record.
    a->Delete();
    EXPECT_EQ(a->GetExistence(), kRecordDeleted);
    EXPECT_EQ(a->GetDeletionStamp(), mContext.GetCurrentModificationStamp());
    EXPECT_EQ(log.Take(), (Events{"Deleting", "WishSchedule", "Deleted"}));
    a->Archive(); // from deleted: no Deleting
    EXPECT_EQ(log.Take(), (Events{"WishSchedule", "Deleted"}));
    a->Undelete();
    EXPECT_EQ(a->GetDeletionStamp(), 0u);
    EXPECT_EQ(log.Take(), (Events{"WishSchedule", "Created"}));

    // Destroy takes the record out of the ID index, but the handle held here keeps the object, so
    // Undestroy can put the very same one back under its old ID.
    a->Destroy();
    EXPECT_FALSE(mContext.FindAppointment(id));
    EXPECT_EQ(log.Take(), (Events{"Deleting", "WishSchedule", "Deleted"}));
    a->Undestroy();
    EXPECT_EQ(mContext.FindAppointment(id), a);
    EXPECT_EQ(log.Take(), (Events{"WishSchedule", "Created"}));

    a->Delete();
    log.Take();
    a->Destroy(); // a deleted record leaves quietly
    EXPECT_FALSE(mContext.FindAppointment(id));
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(AppointmentTest, SyncStatus) {
    Appointment a = Create(At(2024, 3, 1, 8));
    const std::uint32_t stamp = a->GetModificationStamp();
    const struct {
        RecordExistence existence;
        std::uint16_t unchanged;
    } cases[] = {{kRecordExists, 6},
                 {kRecordDeleted, 10},
                 {kRecordArchived, 18},
                 {kRecordDestroyed, 6},
                 {kRecordAnnotation, 6}};
    // Asked with the record's own stamp, a state gives its table value; asked with a stamp one
    // lower, the record counts as changed since then and the value drops by one, for example from
    // 10 to 9 for a deleted record. Destroyed records and annotations give the same values as
    // existing ones.
    for (const auto& c : cases) {
        a->StoreExistence(c.existence);
        EXPECT_EQ(a->GetSyncStatus(stamp), c.unchanged) << c.existence;
        EXPECT_EQ(a->GetSyncStatus(stamp - 1), c.unchanged - 1) << c.existence;
    }
}

TEST_F(AppointmentTest, CopiesAndCopyFrom) {
    Appointment a = Create(At(2024, 3, 1, 8));
    a->SetRepeatType(kRepeatDaily);
    a->SetRepeatLastTime(At(2024, 4, 1));
    a->SetNotes(MacFramework::String::Constant("Bring a towel"));
    a->SetExceptions({At(2024, 3, 5)});
    a->SetDuration(45);

    // The copying constructor leaves out the repeat end and the notes.
    Appointment copy = mContext.CopyAppointment(mContext.NewAppointmentID(), a.Get());
    EXPECT_EQ(copy->GetStartTime(), a->GetStartTime());
    EXPECT_EQ(copy->GetDuration(), 45);
    EXPECT_EQ(copy->GetExceptions(), a->GetExceptions());
    EXPECT_FALSE(copy->GetRepeatLastTime().IsSet());
    EXPECT_TRUE(copy->GetNotes().empty());
    EXPECT_EQ(copy->GetExistence(), kRecordExists);

    Appointment fresh = Create(At(2025, 1, 1, 12));
    // CopyFrom does take over the repeat end and the notes, and the target keeps its own ID. A
    // caller of CopyAppointment who needs a full copy has to carry those two over separately.
    fresh->CopyFrom(a);
    EXPECT_EQ(fresh->GetRepeatLastTime(), At(2024, 4, 1));
    EXPECT_EQ(fresh->GetNotes(), a->GetNotes());
    EXPECT_EQ(fresh->GetSchedule(), a->GetSchedule());
    EXPECT_NE(fresh->GetAppointmentID(), a->GetAppointmentID());
}

TEST_F(AppointmentTest, UndoPutsTheModificationStampBack) {
    Appointment a = Create(At(2024, 3, 1, 8));
    const std::uint32_t before = a->GetModificationStamp();
    mContext.IncrementCurrentModificationStamp();

    // Undo only sets the duration back to 0, a change that by itself would give the record the
    // current stamp. That the earlier stamp returns is therefore the work of the context and its
    // action queue, for actions run through Perform.
    class SetDuration : public Action {
    public:
        explicit SetDuration(Appointment a)
            : mAppointment(std::move(a)) {}
        void Do() override { mAppointment->SetDuration(30); }
        void Redo() override { Do(); }
        void Undo() override { mAppointment->SetDuration(0); }

    private:
        Appointment mAppointment;
    };
    mContext.Perform(std::make_unique<SetDuration>(a));
    EXPECT_EQ(a->GetModificationStamp(), mContext.GetCurrentModificationStamp());
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(a->GetDuration(), 0);
    EXPECT_EQ(a->GetModificationStamp(), before);
}

TEST_F(AppointmentTest, SanityCheckRepairs) {
    // The Store calls plant one odd value per record. A negative duration is repaired to 0, a
    // start in the distant future deletes the record, a frequency of 0 becomes 1, and an unknown
    // existence becomes existing. Four messages for four records mean that each is reported once.
    Appointment negative = Create(At(2024, 3, 1, 8));
    negative->StoreDuration(-5);
    Appointment never = Create(At(2024, 3, 1, 8));
    never->StoreStartTime(Time::DistantFuture());
    Appointment zero = Create(At(2024, 3, 1, 8));
    zero->StoreRepeatType(kRepeatWeekly);
    zero->StoreRepeatFrequency(0);
    Appointment flags = Create(At(2024, 3, 1, 8));
    flags->StoreExistence(static_cast<RecordExistence>(9));

    CountingChecker checker;
    mContext.SanityCheckAppointments(checker);
    EXPECT_EQ(negative->GetDuration(), 0);
    EXPECT_EQ(never->GetExistence(), kRecordDeleted);
    EXPECT_EQ(zero->GetRepeatFrequency(), 1);
    EXPECT_EQ(flags->GetExistence(), kRecordExists);
    EXPECT_EQ(checker.mMessages.size(), 4u);
}

TEST_F(AppointmentTest, SlotsRoundTrip) {
    Appointment a = Create(At(2024, 3, 1, 8));
    a->SetRepeatType(kRepeatMonthlyByWeek);
    a->SetRepeatFrequency(3);
    a->SetRepeatLastTime(At(2025, 1, 1));
    a->SetDuration(-1);
    a->SetExceptions({At(2024, 6, 7), At(2024, 9, 6)});
    a->SetNotes(MacFramework::String::UTF8("Caf\xc3\xa9 \xf0\x9f\x8f\x8a"));
    a->StoreDeletionStamp(7);
    a->StoreContextID(0x0123456789ABCDEFull);
    a->StorePreviousRepeatType(kRepeatYearly);
    const auto bytes = Bytes(*a);

    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Appointment back(new AppointmentRecord(mContext, in));
    EXPECT_EQ(back->GetAppointmentID(), a->GetAppointmentID());
    EXPECT_EQ(back->GetWishID(), a->GetWishID());
    EXPECT_EQ(back->GetSchedule(), a->GetSchedule());
    EXPECT_EQ(back->GetDuration(), -1);
    EXPECT_EQ(back->GetNotes(), a->GetNotes());
    EXPECT_EQ(back->GetModificationStamp(), a->GetModificationStamp());
    EXPECT_EQ(back->GetDeletionStamp(), 7u);
    EXPECT_EQ(back->GetContextID(), 0x0123456789ABCDEFull);
    EXPECT_EQ(back->GetPreviousRepeatType(), kRepeatYearly);
    EXPECT_EQ(Bytes(*back), bytes);

    // A destroyed record is written as existing.
    a->StoreExistence(kRecordDestroyed);
    const auto destroyed = Bytes(*a);
    ByteInputStream again(destroyed.data(), static_cast<std::uint32_t>(destroyed.size()));
    EXPECT_EQ(Appointment(new AppointmentRecord(mContext, again))->GetExistence(), kRecordExists);
}

TEST_F(AppointmentTest, OlderSlotsLoadWithDefaultsAndUnknownSlotsAreKept) {
    Appointment a = Create(At(2024, 3, 1, 8));
    a->StoreDeletionStamp(7);
    a->StoreContextID(99);
    const auto bytes = Bytes(*a);
    // 'APda' without its last three fields (16 bytes), then an unknown slot.
    const std::uint32_t apdaLength =
        (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7];
    // A slot is a four-byte tag, a four-byte length with the high byte first, and the data. The
    // copy keeps the 8 header bytes and the data less 16, and drops everything after this slot.
    std::vector<unsigned char> older(bytes.begin(), bytes.begin() + 8 + apdaLength - 16);
    const std::uint32_t shortLength = apdaLength - 16;
    // The length has to shrink with the data, or the reader would take the bytes appended below
    // for the missing fields.
    older[4] = shortLength >> 24;
    older[5] = (shortLength >> 16) & 0xFF;
    older[6] = (shortLength >> 8) & 0xFF;
    older[7] = shortLength & 0xFF;
    const unsigned char unknown[] = {'X', 'T', 'R', 'A', 0, 0, 0, 2, 0xBE, 0xEF, 0, 0, 0, 0};
    older.insert(older.end(), std::begin(unknown), std::end(unknown));

    // Sets the document's stamp apart from the creation stamp of the saved record, so the check
    // shows that an older slot gets the current one. The 7 and 99 stored above do the same for the
    // deletion stamp and the context ID, which load as 0.
    for (int i = 0; i < 3; ++i) {
        mContext.IncrementCurrentModificationStamp();
    }
    ByteInputStream in(older.data(), static_cast<std::uint32_t>(older.size()));
    Appointment back(new AppointmentRecord(mContext, in));
    EXPECT_EQ(back->GetCreationStamp(), mContext.GetCurrentModificationStamp());
    EXPECT_EQ(back->GetDeletionStamp(), 0u);
    EXPECT_EQ(back->GetContextID(), 0u);
    EXPECT_EQ(back->GetPreviousRepeatType(), kRepeatDaily);
    const auto written = Bytes(*back);
    // Four bytes each of tag and length, two of data and four zeros make 14. The slot the record
    // does not know is written back unchanged at the end, so a load and save does not lose it.
    const std::vector<unsigned char> tail(written.end() - 14, written.end());
    EXPECT_EQ(tail, std::vector<unsigned char>(std::begin(unknown), std::end(unknown)));
}

// A file may list the exceptions in any order: read, each one still
// removes its day (the lookup searches a sorted list).
TEST_F(AppointmentTest, ExceptionsOutOfOrderInAFileStillCount) {
    Appointment a = Create(At(2024, 3, 1, 8));
    a->SetRepeatType(kRepeatDaily);
    const std::vector<Time> days = {At(2024, 3, 2), At(2024, 3, 4), At(2024, 3, 6)};
    a->SetExceptions(days);
    auto bytes = Bytes(*a);
    // The three four-byte times after the count, written last to first.
    const std::size_t first = 8 + 8 + 8 + 4 + 4 + 1 + 2 + 4 + 2 + 1 + 1 + 1 + 4;
    // The offsets above add up to 48, so bytes 48 to 51 change places with 56 to 59 and the middle
    // time stays, which gives 6, 4 and 2 March.
    for (std::size_t i = 0; i < 4; ++i) {
        std::swap(bytes[first + i], bytes[first + 8 + i]);
    }
    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Appointment back(new AppointmentRecord(mContext, in));
    for (const Time day : days) {
        EXPECT_TRUE(back->IsException(day + Minutes(8 * 60))) << Date(day).mDay;
    }
    EXPECT_EQ(back->NextOccurrence(At(2024, 3, 1, 8), false), At(2024, 3, 3, 8));
}

TEST_F(AppointmentTest, CorruptSlotsFailCleanly) {
    Appointment a = Create(At(2024, 3, 1, 8));
    a->SetExceptions({At(2024, 6, 7)});
    auto bytes = Bytes(*a);
    // The exception count claims a billion entries.
    const std::size_t count = 8 + 8 + 8 + 4 + 4 + 1 + 2 + 4 + 2 + 1 + 1 + 1;
    // The count has its high byte first, so the stored 1 becomes 0x40000001, or 1,073,741,825. The
    // constructor has to throw instead of handing back a record with made-up exceptions.
    bytes[count] = 0x40;
    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_ANY_THROW(Appointment(new AppointmentRecord(mContext, in)));
    // Cut short inside the slot.
    const auto whole = Bytes(*a);
    // By the widths summed above, 30 bytes end two bytes into a four-byte field, while the slot's
    // own length still promises more than the stream holds.
    ByteInputStream cut(whole.data(), 30);
    EXPECT_ANY_THROW(Appointment(new AppointmentRecord(mContext, cut)));
}
