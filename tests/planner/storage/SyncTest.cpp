// Synchronising and copying desktop data sets: the copy, the merge of each
// record kind, conflicts, and the all-or-nothing rule under failures.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Checkpoint.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::DumpDataSet;
using TestSupport::DumpStamps;
using TestSupport::OutlineFixture;

namespace {

// Builds pairs of in-memory data sets, edits them separately, runs SyncWith or CopyFrom on them
// and compares the results, as text dumps where the two sides must agree and as serialised bytes
// where nothing may change. Many tests start from Partners, whose two sides share record IDs and
// remember a first meeting, so later edits count as edits to the same records. Conflicts are read
// through annotations: a side that holds one keeps the partner's version of a record under the
// record's ID and the partner's context ID. Failures come from ThrowingMonitor, which throws out
// of a progress step, and from FailingContext, which throws when a task is created or a checkpoint
// commits.
constexpr Time kNow{221000000};
using Bytes = std::vector<unsigned char>;

// The bytes serve two purposes: comparing a data set before and after a refused or failed
// operation, and feeding ReadDocument when a test needs a second data set with the same sync
// memory.
Bytes Write(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return stream.GetData();
}

// A small data set with every kind of record.
void Fill(DesktopContext& context) {
    // The digit after a name is its outline level, so Walls lies under Paint, which lies under
    // Home, and Garden is a second child of Home.
    OutlineFixture outline(context, "Home1 Paint2 Walls3 Garden2 Work1 Report2 Old1");
    const Place office = context.CreatePlace(String::UTF8("Office"), 0);
    const Place attic = context.CreatePlace(String::UTF8("Attic"), 0);
    outline["Report"]->SetWishPlaceID(office->GetPlaceID());
    outline["Walls"]->SetWishImportance(2.5);
    // Old becomes archived and Garden deleted, which DescribeOutline marks as "Old1~" and
    // "Garden2-". Both records stay in the data set, so a copy has to carry them along with their
    // state.
    outline["Old"]->ArchiveSection(false);
    outline["Garden"]->DeleteSection(false);
    // The argument is the substitute place, so Attic's record refers to Office by ID and a copy
    // has to keep that reference intact.
    attic->Archive(office->GetPlaceID());
    // Time counts minutes, so the meeting starts an hour after kNow. The third argument makes it a
    // timed appointment; AppointmentsTable passes false there for an all-day one.
    const Context::Appointment meeting =
        context.CreateAppointment(outline["Report"].GetWishID(), kNow + 60, true, 0);
    meeting->SetDuration(45);
}

// Cancels an operation at a chosen progress step, so that a test can interrupt a sync or a copy
// wherever it reports progress.
class ThrowingMonitor : public ProgressMonitor {
public:
    explicit ThrowingMonitor(int throwAt)
        : mThrowAt(throwAt) {}
    void Step() override {
        // Steps count from 1 and the comparison is for equality: throwAt 1 cancels at the first
        // step, while a number beyond the last step lets the operation finish.
        // FailureAtEveryStepChangesNothing needs the second case to end its loop.
        if (++mSteps == mThrowAt) {
            throw UserCanceled();
        }
    }
    int mSteps = 0;
    int mThrowAt;
};

// Two data sets that met by a copy, the remote one made from the local one.
struct Partners {
    // Remote is copied, not filled a second time, because a second Fill would make unrelated
    // records. The copy gives both sides the same IDs, so a test can take an ID from one side and
    // look it up on the other.
    Partners() {
        Fill(local);
        remote.CopyFrom(local);
    }
    // The lookup goes by current name. After a rename the caller has to pass the new name, or keep
    // the handle or the ID from before.
    Wish LocalWish(const char* name) { return local.FindWishByName(name); }
    Wish RemoteWish(const char* name) { return remote.FindWishByName(name); }

    // Members are constructed in declaration order and destroyed in reverse, so the clock has to
    // stay above the two data sets: it is then in place before they exist and outlives them.
    FixedClock clock{kNow};
    DesktopContext local{false};
    DesktopContext remote{false};
};

} // namespace

// Runs once into an empty data set and once into one with its own tasks, place, appointment and
// place annotation, because a copy has to replace the old content and not add to it.
TEST(CopyFrom, CopiesEverythingAndLeavesNothingToSync) {
    for (bool emptyDestination : {true, false}) {
        SCOPED_TRACE(emptyDestination ? "empty destination" : "destination with content");
        FixedClock clock(kNow);
        DesktopContext source(false);
        Fill(source);
        DesktopContext destination(false);
        if (!emptyDestination) {
            const OutlineFixture old(destination, "X1 Y2");
            const Place gone = destination.CreatePlace(String::UTF8("Gone"), 0);
            destination.CreateAppointment(destination.FindWishByName("Y").GetWishID(), kNow, true,
                                          0);
            // Gives the old content an annotation, so that the check of HasAnyPlaceAnnotations
            // below also shows that the copy clears annotations.
            destination.AddAnnotation(gone.Get(), 77);
        }
        destination.CopyFrom(source);
        EXPECT_EQ(DumpDataSet(destination), DumpDataSet(source));
        // Equal dumps would also result if the copy had damaged both data sets alike. The literal
        // outline rules that out.
        EXPECT_EQ(DescribeOutline(destination), "Home1 Paint2 Walls3 Garden2- Work1 Report2 Old1~");
        EXPECT_FALSE(destination.HasAnyPlaceAnnotations());
        EXPECT_FALSE(destination.IsSyncInProgress());

        // Both stamp dumps are joined so that one comparison covers both sides. A sync straight
        // after the copy, started from either side, has nothing to exchange and must not move a
        // stamp; a moved stamp would make records look changed at the next meeting.
        const std::string stamps = DumpStamps(destination) + "|" + DumpStamps(source);
        destination.SyncWith(source);
        EXPECT_EQ(DumpStamps(destination) + "|" + DumpStamps(source), stamps);
        source.SyncWith(destination);
        EXPECT_EQ(DumpStamps(destination) + "|" + DumpStamps(source), stamps);
    }
}

TEST(SyncWith, RefusesItselfAndACopyOfItself) {
    FixedClock clock(kNow);
    DesktopContext a(false);
    Fill(a);
    DesktopContext b(false);
    // Identity is judged by context ID, not by address or content: b is empty, yet with a's ID it
    // counts as a itself.
    b.SetContextID(a.GetContextID());
    const Bytes before = Write(a);
    for (Context* other : {static_cast<Context*>(&a), static_cast<Context*>(&b)}) {
        try {
            a.SyncWith(*other);
            ADD_FAILURE() << "no exception";
        } catch (const ErrorCodeException& error) {
            EXPECT_EQ(error.GetErrorCode(), -50);
        }
        EXPECT_THROW(b.CopyFrom(a), ErrorCodeException);
    }
    EXPECT_EQ(Write(a), before);
    // The refusal has to come before any work is done: b was empty and must still be, and the
    // bytes of a must not have moved either.
    EXPECT_EQ(b.CountWishes(), 0U);
}

// Edits on both sides, none conflicting, meet in one merged data set.
TEST(SyncWith, MergesEditsOfBothSides) {
    Partners p;
    p.clock.Advance(10);
    p.LocalWish("Walls")->SetName(String::UTF8("Walls and ceiling"));
    p.RemoteWish("Report")->SetWishImportance(3.0);
    OutlineFixture added(p.remote, "Travel1 Tickets2");
    // Paint leaves Home and becomes a level 2 child of Work, right after Report, and takes its
    // child Walls along.
    p.LocalWish("Paint")->PlaceAfter(p.LocalWish("Report"), 2);
    // On this side Paint still lies under Home when Home is deleted. The merge has to combine this
    // with the local move: Home ends up deleted, while Paint and Walls live on under Work, as the
    // expected outline shows.
    p.RemoteWish("Home")->DeleteSection(false);
    // A preference has no record of its own to stamp, so the caller passes the stamp. It comes
    // from the data set being edited, and the merge uses it to tell which side changed the value
    // since the last meeting.
    p.local.SetCreditHalfLife(999, p.local.GetCurrentModificationStamp());
    p.remote.SetDefaultAppointmentDuration(15, p.remote.GetCurrentModificationStamp());

    p.local.SyncWith(p.remote);
    EXPECT_EQ(DumpDataSet(p.local), DumpDataSet(p.remote));
    EXPECT_EQ(DescribeOutline(p.local),
              "Home1- Garden2- Work1 Report2 Paint2 Walls and ceiling3 Old1~ Travel1 Tickets2");
    // The rename has to arrive as a change to the existing task. A new task with the same name
    // would look right in the outline but have another ID.
    EXPECT_EQ(p.RemoteWish("Walls and ceiling").GetWishID(),
              p.LocalWish("Walls and ceiling").GetWishID());
    EXPECT_EQ(p.LocalWish("Report")->GetImportance(), 3.0);
    EXPECT_EQ(p.remote.GetCreditHalfLife(), 999);
    EXPECT_EQ(p.local.GetDefaultAppointmentDuration(), 15);
    EXPECT_FALSE(p.local.IsSyncInProgress());
    EXPECT_FALSE(p.remote.IsSyncInProgress());
}

// Preferences: the local value wins unless only the remote side changed it.
TEST(SyncWith, PreferenceMerge) {
    struct Row {
        const char* name;
        bool localChanges;
        bool remoteChanges;
        Minutes expected;
    };
    // Local writes 100 and remote writes 200, so the expected number tells which side won. Both
    // sides must then hold that number, whichever of them made the change.
    const Row rows[] = {
        {"changed on both sides: local wins", true, true, 100},
        {"changed remotely only: remote wins", false, true, 200},
        {"changed locally only", true, false, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Partners p;
        if (row.localChanges) {
            p.local.SetCreditHalfLife(100, p.local.GetCurrentModificationStamp());
        }
        if (row.remoteChanges) {
            p.remote.SetCreditHalfLife(200, p.remote.GetCurrentModificationStamp());
        }
        p.local.SyncWith(p.remote);
        EXPECT_EQ(p.local.GetCreditHalfLife(), row.expected);
        EXPECT_EQ(p.remote.GetCreditHalfLife(), row.expected);
    }
}

// The since stamps: the older of the two memories counts, so a partner that
// forgot the last meeting sees every record again.
TEST(SyncWith, SinceStampsUseTheOlderMemory) {
    Partners p;
    // Only the remote entry about local is reset. Local's entry about remote keeps its stamps, and
    // that difference between the two memories is what the test needs.
    p.remote.LookupSyncInfo(p.local.GetContextID())->UpdateStamps(0, 0);
    p.LocalWish("Walls")->SetName(String::UTF8("Local walls"));
    p.local.SyncWith(p.remote);
    // The remote side counts as changed everywhere: both changed "Walls"
    // since 0, so the names conflict.
    EXPECT_TRUE(
        p.local.FindAnnotation(p.LocalWish("Local walls").GetWishID(), p.remote.GetContextID()));
}

// A copy saved under a new name takes a new identity that the partner never
// met, but keeps its memory of the partner: a rename made in the copy alone
// goes through without a conflict, in either direction of the sync. Once
// the original met the partner again, the partner no longer holds the
// meeting the copy remembers, and every record is compared again.
TEST(SyncWith, ACopyUnderANewIdentityKeepsItsMemoryOfThePartner) {
    struct Case {
        const char* name;
        bool copySyncs; // else the partner syncs with the copy
        bool originalSyncsAgain;
        bool conflict;
    };
    const Case cases[] = {
        {"the copy syncs", true, false, false},
        {"the partner syncs", false, false, false},
        {"the original synced again", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Partners p;
        p.LocalWish("Walls")->SetNotes(String::UTF8("white"));
        // This sync gives both sides the notes "white" and makes a meeting that the bytes written
        // below will remember.
        p.local.SyncWith(p.remote);
        p.clock.Advance(10);
        DesktopContext copy(false);
        const Bytes bytes = Write(p.local);
        ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        copy.ReadDocument(stream);
        // The bytes carry the identity of the original as well as its sync memory. Without a new
        // ID the copy and the original would be the same partner to remote.
        copy.GenerateNewContextID();
        if (c.originalSyncsAgain) {
            // This has to come after the bytes were written: the edit and the sync then move
            // remote on to a meeting that the copy has no record of.
            p.LocalWish("Report")->SetNotes(String::UTF8("draft"));
            p.local.SyncWith(p.remote);
        }
        const WishID walls = p.LocalWish("Walls").GetWishID();
        copy.FindWish(walls)->SetName(String::UTF8("Walls of the copy"));
        if (c.copySyncs) {
            copy.SyncWith(p.remote);
        } else {
            p.remote.SyncWith(copy);
        }
        // Either side may hold the annotation, so one on either of them counts as a conflict.
        EXPECT_EQ(static_cast<bool>(p.remote.FindAnnotation(walls, copy.GetContextID())) ||
                      static_cast<bool>(copy.FindAnnotation(walls, p.remote.GetContextID())),
                  c.conflict);
        if (!c.conflict) {
            EXPECT_EQ(p.remote.FindWish(walls)->GetName(), String::UTF8("Walls of the copy"));
            // The notes were equal everywhere before the copy was written, so taking over the new
            // name must not disturb them.
            EXPECT_EQ(copy.FindWish(walls)->GetNotes(), String::UTF8("white"));
        }
    }
}

TEST(SyncWith, TaskFieldsTable) {
    // Both functions edit the same task, Walls, each in its own data set, before a single sync.
    // The conflict flag is then expected on both sides alike, and check may be null when the flag
    // says enough.
    struct Row {
        const char* name;
        std::function<void(WishRecord&)> local;
        std::function<void(WishRecord&)> remote;
        bool conflict;
        std::function<void(WishRecord&, WishRecord&)> check;
    };
    const Time early = kNow - 600;
    const Time late = kNow - 60;
    const std::vector<Row> rows = {
        {"importance 1.0 against 1.001: equal",
         [](WishRecord& w) {
             // Fill left Walls at 2.5, so both sides count as changed and their values are
             // compared. This row and the next bracket the tolerance: a gap of 0.001 passes as
             // equal, a gap of 0.002 is a conflict.
             w.SetWishImportance(5.0);
             w.SetWishImportance(1.0);
         },
         [](WishRecord& w) { w.SetWishImportance(1.001); }, false, nullptr},
        {"importance 1.0 against 1.002: conflict",
         [](WishRecord& w) {
             w.SetWishImportance(5.0);
             w.SetWishImportance(1.0);
         },
         [](WishRecord& w) { w.SetWishImportance(1.002); }, true, nullptr},
        {"done state goes to the later last-done",
         [early](WishRecord& w) {
             // Local was last done at kNow - 600 and remote at kNow - 60. The later time brings
             // its whole done state with it, so both records end with kNow - 60 and not done,
             // although local had been marked done.
             w.SetWishLastDone(early);
             w.SetWishIsDone(true);
         },
         [early, late](WishRecord& w) {
             w.SetWishLastDone(late);
             w.SetWishPrevDone(early);
         },
         false,
         [late](WishRecord& l, WishRecord& r) {
             EXPECT_EQ(l.GetLastDone(), late);
             EXPECT_FALSE(l.IsDone());
             EXPECT_EQ(r.GetLastDone(), late);
             EXPECT_FALSE(r.IsDone());
         }},
        {"equal last-done: the remote done state wins",
         [late](WishRecord& w) {
             // With kNow - 60 on both sides the times give no order. The tie goes to remote: local
             // loses its done flag, and the prev-done time, which only remote set, to kNow - 65,
             // must end up equal on both.
             w.SetWishLastDone(late);
             w.SetWishIsDone(true);
         },
         [late](WishRecord& w) {
             w.SetWishLastDone(late);
             w.SetWishIsStaged(false);
             w.SetWishPrevDone(late - 5);
         },
         false,
         [](WishRecord& l, WishRecord& r) {
             EXPECT_FALSE(l.IsDone());
             EXPECT_FALSE(r.IsDone());
             EXPECT_EQ(l.GetPrevDone(), r.GetPrevDone());
         }},
        {"different names conflict", [](WishRecord& w) { w.SetName(String::UTF8("Mine")); },
         [](WishRecord& w) { w.SetName(String::UTF8("Theirs")); }, true, nullptr},
        {"scheduled times by calendar are not compared",
         [](WishRecord& w) {
             // Both sides choose the same schedule type, so the times 1000 and 2000 are the only
             // difference the edits leave, and it must not raise a conflict.
             w.SetWishScheduleType(kScheduleByCalendar);
             w.SetWishScheduledTime(Time(1000));
         },
         [](WishRecord& w) {
             w.SetWishScheduleType(kScheduleByCalendar);
             w.SetWishScheduledTime(Time(2000));
         },
         false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Partners p;
        // The handles are taken before the sync and read after it, so the merge has to update the
        // records in place. They also keep working in the row that renames the task, where a
        // lookup of "Walls" would fail.
        const Wish local = p.LocalWish("Walls");
        const Wish remote = p.RemoteWish("Walls");
        row.local(*local);
        row.remote(*remote);
        p.local.SyncWith(p.remote);
        // Both lookups can use local's task ID because the two sides share it. The second argument
        // is the partner whose version is held, so it differs between them.
        EXPECT_EQ(
            static_cast<bool>(p.local.FindAnnotation(local->GetWishID(), p.remote.GetContextID())),
            row.conflict);
        EXPECT_EQ(
            static_cast<bool>(p.remote.FindAnnotation(local->GetWishID(), p.local.GetContextID())),
            row.conflict);
        if (row.check) {
            row.check(*local, *remote);
        }
    }
}

// An edit inside a part of the outline that the other side deleted: the
// deletion holds on both sides and no annotation is left there.
TEST(SyncWith, EditInsideADeletedSection) {
    Partners p;
    p.LocalWish("Home")->DeleteSection(false);
    p.RemoteWish("Walls")->SetName(String::UTF8("Walls again"));
    // Walls now has a different new name on each side, which in a living part of the outline is a
    // conflict, as TaskFieldsTable shows. Here it must leave no annotation.
    p.LocalWish("Walls")->SetName(String::UTF8("Walls locally"));
    p.local.SyncWith(p.remote);
    EXPECT_EQ(DumpDataSet(p.local), DumpDataSet(p.remote));
    EXPECT_EQ(p.LocalWish("Home")->GetRecordExistence(), kRecordDeleted);
    // The deletion was made on Home, two levels above Walls, so the question is which state
    // governs Walls and not what its own record says.
    EXPECT_EQ(p.local.FindWish(p.RemoteWish("Walls again").GetWishID())->GetGoverningExistence(),
              kRecordDeleted);
    EXPECT_FALSE(p.local.HasAnyWishAnnotations());
    EXPECT_FALSE(p.remote.HasAnyWishAnnotations());
}

// Follows one conflict through its life: it arises when both sides edit the same notes, survives
// repeated syncs and a further edit, and ends once one side drops the partner's version and edits
// the task again.
TEST(SyncWith, Conflicts) {
    Partners p;
    p.LocalWish("Walls")->SetNotes(String::UTF8("blue"));
    p.RemoteWish("Walls")->SetNotes(String::UTF8("green"));
    const WishID walls = p.LocalWish("Walls").GetWishID();
    p.local.SyncWith(p.remote);
    // The annotation is a task record of its own. Each side keeps its own notes in the task and
    // gets the other's in the annotation: local stays "blue" and holds "green" beside it, remote
    // the reverse.
    const Wish localCopy = p.local.FindAnnotation(walls, p.remote.GetContextID());
    const Wish remoteCopy = p.remote.FindAnnotation(walls, p.local.GetContextID());
    ASSERT_TRUE(localCopy);
    ASSERT_TRUE(remoteCopy);
    EXPECT_EQ(localCopy->GetNotes(), String::UTF8("green"));
    EXPECT_EQ(remoteCopy->GetNotes(), String::UTF8("blue"));

    // Stable over further syncs, both ways.
    p.local.SyncWith(p.remote);
    p.remote.SyncWith(p.local);
    EXPECT_TRUE(p.local.FindAnnotation(walls, p.remote.GetContextID()));
    EXPECT_TRUE(p.remote.FindAnnotation(walls, p.local.GetContextID()));
    EXPECT_EQ(p.local.FindWish(walls)->GetNotes(), String::UTF8("blue"));
    EXPECT_EQ(p.remote.FindWish(walls)->GetNotes(), String::UTF8("green"));

    // A plain edit on one side keeps the conflict: both sides still hold the
    // other's version.
    p.remote.FindWish(walls)->SetNotes(String::UTF8("white"));
    p.local.SyncWith(p.remote);
    EXPECT_TRUE(p.local.FindAnnotation(walls, p.remote.GetContextID()));

    // Settling it on one side (dropping the partner's version there) with an
    // edit resolves it on both.
    p.remote.RemoveAllAnnotationsFor(p.remote.FindWish(walls).Get());
    // The edit follows the removal and gives the settled version a fresh change to carry over.
    // Local has made no edit since "blue", so it must take "white walls" and let go of its
    // annotation.
    p.remote.FindWish(walls)->SetNotes(String::UTF8("white walls"));
    p.local.SyncWith(p.remote);
    EXPECT_FALSE(p.local.HasAnyWishAnnotations());
    EXPECT_FALSE(p.remote.HasAnyWishAnnotations());
    EXPECT_EQ(p.local.FindWish(walls)->GetNotes(), String::UTF8("white walls"));
}

// A partner without annotations: conflicts leave an annotation only on the
// side that can hold one.
TEST(SyncWith, PartnerWithoutAnnotations) {
    Partners p;
    // Switched off after Partners has made its copy, so the two sides have met normally and differ
    // only in what they can store about a conflict.
    p.remote.SetSupportsAnnotations(false);
    p.LocalWish("Walls")->SetNotes(String::UTF8("blue"));
    p.RemoteWish("Walls")->SetNotes(String::UTF8("green"));
    p.local.SyncWith(p.remote);
    EXPECT_TRUE(p.local.HasAnyWishAnnotations());
    EXPECT_FALSE(p.remote.HasAnyWishAnnotations());
}

TEST(SyncWith, PlacesTable) {
    Partners p;
    const Place office = p.local.FindPlace(String::UTF8("Office"));
    const PlaceID officeID = office->GetPlaceID();
    // Known only remotely: created locally when it exists or is archived
    // there, not when deleted.
    const Place shop = p.remote.CreatePlace(String::UTF8("Shop"), 0);
    const Place shed = p.remote.CreatePlace(String::UTF8("Shed"), 0);
    // Office is known to both sides, so the archived Shed can arrive with its substitute still
    // pointing at a place that local has.
    shed->Archive(officeID);
    const Place pier = p.remote.CreatePlace(String::UTF8("Pier"), 0);
    pier->Delete(officeID);
    // Known only locally and archived: stays local.
    const Place loft = p.local.CreatePlace(String::UTF8("Loft"), 0);
    loft->Archive(officeID);
    // Radius alone is no conflict.
    p.remote.FindPlace(officeID)->SetRadius(500);
    // Office has now changed on both sides, its radius remotely and its notes locally. Neither
    // sync may turn that into an annotation.
    office->SetNotes(String::UTF8("second floor"));
    // A deletion travels with its substitute.
    const PlaceID home = p.local.CreatePlace(String::UTF8("Home"), 0)->GetPlaceID();
    // The first sync brings Home to remote, which has to hold it before it can name it as the
    // substitute for Office in the second round.
    p.local.SyncWith(p.remote);
    p.remote.FindWishByName("Report")->SetWishPlaceID(officeID);
    // Report lies at Office when Office is deleted in favour of Home. After the second sync local
    // must show all of it: Office deleted, its substitute Home, and Report moved to Home.
    p.remote.FindPlace(officeID)->Delete(home);
    p.local.SyncWith(p.remote);

    EXPECT_TRUE(p.local.FindPlace(shop->GetPlaceID()));
    ASSERT_TRUE(p.local.FindPlace(shed->GetPlaceID()));
    EXPECT_EQ(p.local.FindPlace(shed->GetPlaceID())->GetRecordExistence(), kRecordArchived);
    EXPECT_EQ(p.local.FindPlace(shed->GetPlaceID())->GetSubstitutePlace(), officeID);
    EXPECT_FALSE(p.local.FindPlace(pier->GetPlaceID()));
    EXPECT_FALSE(p.remote.FindPlace(loft->GetPlaceID()));
    EXPECT_FALSE(p.local.HasAnyPlaceAnnotations());
    // This handle dates from before both syncs, so it sees the deletion only if the merge changes
    // the existing record.
    EXPECT_EQ(office->GetRecordExistence(), kRecordDeleted);
    EXPECT_EQ(office->GetSubstitutePlace(), home);
    EXPECT_EQ(p.LocalWish("Report")->GetPlaceID(), home);
}

// A place that its identity does not find (0 and 1 name no place record,
// yet a file from elsewhere may hold one under them): the merge leaves it
// out, on either side, and merges the rest; it once read such a place at no
// address and ended the program.
TEST(SyncWith, APlaceItsIdentityDoesNotFindIsLeftOut) {
    Partners p;
    const Place garage = p.remote.CreatePlace(String::UTF8("Garage"), 0);
    garage->StorePlaceID(kPlaceAnyOpen);
    const Place loft = p.local.CreatePlace(String::UTF8("Loft"), 0);
    loft->StorePlaceID(kPlaceAnywhere);
    const Place shop = p.remote.CreatePlace(String::UTF8("Shop"), 0);
    p.local.SyncWith(p.remote);
    // Searched by name, because a lookup by ID would miss such a place even if the merge had
    // brought it over.
    EXPECT_FALSE(p.local.FindPlace(String::UTF8("Garage")));
    EXPECT_FALSE(p.remote.FindPlace(String::UTF8("Loft")));
    // Shop and Office have ordinary IDs, and their presence shows that leaving out one place does
    // not end the merge of the others.
    EXPECT_TRUE(p.local.FindPlace(shop->GetPlaceID()));
    EXPECT_TRUE(p.remote.FindPlace(p.local.FindPlace(String::UTF8("Office"))->GetPlaceID()));
}

TEST(SyncWith, AppointmentsTable) {
    struct Row {
        const char* name;
        bool specificTime;
        Minutes remoteShift;
        bool conflict;
    };
    const Row rows[] = {
        {"all-day, same day, other minute", false, 30, false},
        {"timed, a minute apart", true, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Partners p;
        const WishID report = p.LocalWish("Report").GetWishID();
        // Integer division by 1440 minutes rounds kNow down to the start of its day, 220999680,
        // and adding 600 gives ten o'clock. From there a shift of 30 minutes cannot cross into
        // another day.
        const Context::Appointment local = p.local.CreateAppointment(
            report, Time(kNow.GetValue() / 1440 * 1440 + 600), row.specificTime, 0);
        // Brings the appointment to remote first, so that the second sync compares two versions of
        // a known record.
        p.local.SyncWith(p.remote);
        const Context::Appointment remote = p.remote.FindAppointment(local->GetAppointmentID());
        ASSERT_TRUE(remote);
        // Sets the notes and clears them again: local counts as edited, but the start time stays
        // the only difference. Without a local edit the remote time would simply be taken over and
        // no conflict could arise.
        local->SetNotes(String::UTF8("x"));
        local->SetNotes(String());
        // All-day, ten o'clock against half past ten is the same day and so equal. Timed, a single
        // minute is enough for a conflict.
        remote->SetStartTime(remote->GetStartTime() + row.remoteShift);
        p.local.SyncWith(p.remote);
        EXPECT_EQ(static_cast<bool>(p.local.FindAppointmentAnnotation(local->GetAppointmentID(),
                                                                      p.remote.GetContextID())),
                  row.conflict);
    }
}

// A failure anywhere leaves both data sets byte for byte as they were, the
// records that callers hold with their old content, the flags cleared and
// the partner records unchanged.
TEST(SyncWith, FailureAtEveryStepChangesNothing) {
    for (bool copy : {false, true}) {
        // The loop has no bound of its own. Each cancelled run continues with the next n, and the
        // first n beyond the last progress step lets the operation finish and reaches the break.
        for (int n = 1;; ++n) {
            SCOPED_TRACE((copy ? "CopyFrom at step " : "SyncWith at step ") + std::to_string(n));
            // Built anew in each round, because the previous round ended with a successful sync.
            Partners p;
            p.LocalWish("Walls")->SetName(String::UTF8("Walls and ceiling"));
            const OutlineFixture added(p.remote, "Travel1 Tickets2");
            p.RemoteWish("Home")->DeleteSection(false);
            p.remote.CreatePlace(String::UTF8("Shop"), 0);
            const Wish walls = p.LocalWish("Walls and ceiling");
            const Wish home = p.RemoteWish("Home");
            // The sync deletes the selected section, which deselects it.
            const Wish localHome = p.LocalWish("Home");
            p.local.Select(localHome);
            const Bytes local = Write(p.local);
            const Bytes remote = Write(p.remote);
            ThrowingMonitor monitor(n);
            try {
                if (copy) {
                    p.local.CopyFrom(p.remote, monitor);
                } else {
                    p.local.SyncWith(p.remote, monitor);
                }
            } catch (const ProgressMonitor::UserCanceled&) {
                EXPECT_EQ(Write(p.local), local);
                EXPECT_EQ(Write(p.remote), remote);
                EXPECT_EQ(walls->GetName(), String::UTF8("Walls and ceiling"));
                // The lookup has to return the very record the caller holds. A rollback that
                // rebuilt the task with equal content would leave the handle pointing at a
                // stranger.
                EXPECT_EQ(p.local.FindWish(walls.GetWishID()), walls);
                EXPECT_EQ(home->GetRecordExistence(), kRecordDeleted);
                EXPECT_EQ(p.local.GetSelectedWish(), localHome);
                EXPECT_FALSE(p.local.IsSyncInProgress());
                EXPECT_FALSE(p.remote.IsSyncInProgress());
                // And the data sets still work: the sync now succeeds.
                p.local.SyncWith(p.remote);
                EXPECT_EQ(DumpDataSet(p.local), DumpDataSet(p.remote));
                continue;
            }
            EXPECT_EQ(DumpDataSet(p.local), DumpDataSet(p.remote));
            // Guards the test itself. Had the operation reported no steps, the loop would have
            // ended at n = 1 without trying a failure; this demands at least five cancelled runs.
            EXPECT_GT(n, 5);
            break;
        }
    }
}

namespace {

// A checkpoint whose commit fails, as a file's can when the disk is full.
class FailingCommit : public Vantrell::Merrow::Checkpoint {
public:
    // Takes over the real checkpoint, which stays open underneath until it is rolled back.
    explicit FailingCommit(std::unique_ptr<Vantrell::Merrow::Checkpoint> inner)
        : mInner(std::move(inner)) {}
    // Throws without calling the inner Commit, so the real checkpoint still has its changes to
    // undo when Rollback follows.
    void Commit() override { ThrowIfError(-34); }
    void Rollback() noexcept override { mInner->Rollback(); }

private:
    std::unique_ptr<Vantrell::Merrow::Checkpoint> mInner;
};

// A data set whose storage fails at the n-th new task, or when it commits.
class FailingContext : public DesktopContext {
public:
    FailingContext()
        : DesktopContext(false) {}
    // The three creation methods share one countdown, so the failure falls on the n-th new task
    // whichever way it is created. The check comes first, so the failing call creates nothing.
    Wish CreateBlankWish(WishID id) override {
        FailWhenDue();
        return DesktopContext::CreateBlankWish(id);
    }
    Wish CreateBlankWishAtEnd(WishID id, int level) override {
        FailWhenDue();
        return DesktopContext::CreateBlankWishAtEnd(id, level);
    }
    Wish CreateBlankWishOutside(WishID id) override {
        FailWhenDue();
        return DesktopContext::CreateBlankWishOutside(id);
    }
    void FailWhenDue() {
        // Zero means switched off. With 2, the first call counts down to 1 and passes, and the
        // second reaches 0 and throws; after that the countdown is off again, so it fails once.
        if (mFailAt > 0 && --mFailAt == 0) {
            throw ErrorCodeException(-34, "disk full", __FILE__, __LINE__);
        }
    }
    std::unique_ptr<Vantrell::Merrow::Checkpoint> NewCheckpoint() override {
        std::unique_ptr<Vantrell::Merrow::Checkpoint> checkpoint = DesktopContext::NewCheckpoint();
        // The flag is read when the checkpoint is made, so a test has to set it before it starts
        // the sync or copy.
        if (mFailCommit) {
            return std::make_unique<FailingCommit>(std::move(checkpoint));
        }
        return checkpoint;
    }
    int mFailAt = 0;
    bool mFailCommit = false;
};

} // namespace

TEST(SyncWith, StorageFailureChangesNothing) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "CopyFrom" : "SyncWith");
        FixedClock clock(kNow);
        DesktopContext source(false);
        Fill(source);
        FailingContext failing;
        // Runs while the countdown is still off, so it succeeds and gives both sides the same
        // records.
        failing.CopyFrom(source);
        // Two tasks that failing does not know, so that a sync has to create at least two there
        // and reaches the failure.
        const OutlineFixture added(source, "Travel1 Tickets2");
        source.FindWishByName("Walls")->SetName(String::UTF8("Walls and ceiling"));
        const Bytes sourceBytes = Write(source);
        const Bytes failingBytes = Write(failing);
        // With 2, one task has already been created when the failure comes, so there is a
        // half-done change to roll back.
        failing.mFailAt = 2;
        if (copy) {
            EXPECT_THROW(failing.CopyFrom(source), ErrorCodeException);
        } else {
            EXPECT_THROW(failing.SyncWith(source), ErrorCodeException);
        }
        EXPECT_EQ(Write(source), sourceBytes);
        EXPECT_EQ(Write(failing), failingBytes);
        EXPECT_FALSE(failing.IsSyncInProgress());
        EXPECT_FALSE(source.IsSyncInProgress());
    }
}

// The partner's commit comes first; when it fails, the data set that
// would have committed second is rolled back too.
TEST(SyncWith, FailedCommitOfThePartnerChangesNothing) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "CopyFrom" : "SyncWith");
        FixedClock clock(kNow);
        DesktopContext local(false);
        Fill(local);
        FailingContext partner;
        partner.CopyFrom(local);
        const OutlineFixture added(partner, "Travel1 Tickets2");
        local.FindWishByName("Walls")->SetName(String::UTF8("Walls and ceiling"));
        const Bytes localBytes = Write(local);
        const Bytes partnerBytes = Write(partner);
        // Set after the setup copy, so that only the operation under test meets the failing
        // commit.
        partner.mFailCommit = true;
        if (copy) {
            // Partner is merely the source of this copy, yet its commit counts as well, so its
            // failure has to stop the copy and undo what local received.
            EXPECT_THROW(local.CopyFrom(partner), ErrorCodeException);
        } else {
            EXPECT_THROW(local.SyncWith(partner), ErrorCodeException);
        }
        EXPECT_EQ(Write(local), localBytes);
        EXPECT_EQ(Write(partner), partnerBytes);
        EXPECT_FALSE(local.IsSyncInProgress());
        EXPECT_FALSE(partner.IsSyncInProgress());
    }
}

TEST(ContextSync, ExchangeSyncInfoDescriptions) {
    DesktopContext a(false);
    DesktopContext b(false);
    // A data set keeps its own description in the entry under its own ID. The exchange files it on
    // the other side under that same ID.
    a.LookupSyncInfo(a.GetContextID())->SetRemoteDescription(String::UTF8("document A"));
    b.LookupSyncInfo(b.GetContextID())->SetRemoteDescription(String::UTF8("phone B"));
    // One call serves both directions. The two have not synced before, so neither had a
    // description of the other to start from.
    a.ExchangeSyncInfoDescriptions(b);
    EXPECT_EQ(a.LookupSyncInfo(b.GetContextID())->GetRemoteDescription(), String::UTF8("phone B"));
    EXPECT_EQ(b.LookupSyncInfo(a.GetContextID())->GetRemoteDescription(),
              String::UTF8("document A"));
}
