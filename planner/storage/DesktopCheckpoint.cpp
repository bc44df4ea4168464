/*
 * Saves the state of a whole data set and writes it back on demand. The constructor first saves
 * each database's indexes, then walks those saved indexes to build one fields object per record,
 * pairing a handle with the values read from it. Rollback goes the other way: fields into the
 * records, then settings, indexes and selection. Commit and Rollback both drop the snapshot, and
 * its absence turns a later Rollback into a no-op. Completions and reminders are saved as indexes
 * alone, without fields objects.
 */
#include "storage/DesktopCheckpoint.h"

#include "Engine/CompletionDatabase.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/Selection.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopAppointmentDatabase.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopPlaceDatabase.h"
#include "storage/DesktopSyncDatabase.h"
#include "storage/DesktopWishDatabase.h"

#include <vector>

namespace {

// Every field a synchronisation or copy can change, read through the getters
// and put back through the raw stores (which the in-memory records do not
// override, apart from the place name, whose index is restored whole).
struct WishFields {
    // Keeps the handle beside the values so that Restore writes into the same record they were
    // read from. A new changeable field needs three entries, a getter here, a store in Restore and
    // a member below; with one of them left out, a rollback would leave the changed value in the
    // record.
    explicit WishFields(const Wish& wish)
        : mWish(wish)
        , mName(wish->GetName())
        , mNotes(wish->GetNotes())
        , mNext(wish->GetNextWishID())
        , mPrev(wish->GetPrevWishID())
        , mImportance(wish->GetImportance())
        , mLevel(wish->GetLevel())
        , mBullet(wish->GetBulletType())
        , mDone(wish->IsDone())
        , mStaged(wish->IsStaged())
        , mScheduleType(wish->GetScheduleType())
        , mPlace(wish->GetPlaceID())
        , mScheduledTime(wish->GetScheduledTime())
        , mLastDone(wish->GetLastDone())
        , mPrevDone(wish->GetPrevDone())
        , mLeadTime(wish->GetLeadTime())
        , mPeriod(wish->GetPeriod())
        , mCredits(wish->GetCredits())
        , mPrevCredits(wish->GetPrevCredits())
        , mDesiredCredits(wish->GetDesiredCredits())
        , mParent(wish->GetParentID())
        , mNextSection(wish->GetNextSectionID())
        , mCreditIncrement(wish->GetCreditIncrement())
        , mHue(wish->GetHue())
        , mHueIsUserDefined(wish->GetHueIsUserDefined())
        , mModificationStamp(wish->GetModificationStamp())
        , mExistence(wish->GetRecordExistence())
        , mCreationStamp(wish->GetCreationStamp())
        , mDeletionStamp(wish->GetDeletionStamp())
        , mStructuralStamp(wish->GetStructuralModificationStamp())
        , mOwner(wish->GetContextID())
        , mDueFlag(wish->GetDueFlag())
        , mDueForm(wish->GetDueForm())
        , mPriority(wish->GetPriority())
        , mPriorityTime(wish->GetPriorityTime())
        , mPriorityOrder(wish->GetPriorityOrder()) {}

    // Const because it changes the record behind the handle, not the saved values.
    void Restore() const {
        WishRecord& w = *mWish;
        w.StoreName(mName);
        w.StoreNotes(mNotes);
        w.StoreNextWishID(mNext);
        w.StorePrevWishID(mPrev);
        w.StoreImportance(mImportance);
        w.StoreLevel(mLevel);
        w.StoreBulletType(mBullet);
        w.StoreIsDone(mDone);
        w.StoreIsStaged(mStaged);
        w.StoreScheduleType(mScheduleType);
        w.StorePlaceID(mPlace);
        w.StoreScheduledTime(mScheduledTime);
        w.StoreLastDone(mLastDone);
        w.StorePrevDone(mPrevDone);
        w.StoreLeadTime(mLeadTime);
        w.StorePeriod(mPeriod);
        w.StoreCredits(mCredits);
        w.StorePrevCredits(mPrevCredits);
        w.StoreDesiredCredits(mDesiredCredits);
        w.StoreParentID(mParent);
        w.StoreNextSectionID(mNextSection);
        w.StoreCreditIncrement(mCreditIncrement);
        w.StoreHue(mHue);
        w.StoreHueIsUserDefined(mHueIsUserDefined);
        // The stamp stores come after the name, schedule and credit stores, and each stamp is put
        // back explicitly, so the record ends with the stamps it had at the checkpoint rather than
        // with the time of the rollback.
        w.StoreModificationStamp(mModificationStamp);
        w.StoreRecordExistence(mExistence);
        w.StoreCreationStamp(mCreationStamp);
        w.StoreDeletionStamp(mDeletionStamp);
        w.StoreStructuralModificationStamp(mStructuralStamp);
        w.StoreContextID(mOwner);
        w.StoreDueFlag(mDueFlag);
        w.StoreDueForm(mDueForm);
        // Priority, its time and its order go back in one call, so the three saved values must
        // come from the same moment, as they do in the constructor.
        w.StorePriority(mPriority, mPriorityTime, mPriorityOrder);
    }

    Wish mWish;
    MacFramework::String mName;
    MacFramework::String mNotes;
    WishID mNext;
    WishID mPrev;
    double mImportance;
    int mLevel;
    BulletType mBullet;
    bool mDone;
    bool mStaged;
    ScheduleType mScheduleType;
    PlaceID mPlace;
    Time mScheduledTime;
    Time mLastDone;
    Time mPrevDone;
    Minutes mLeadTime;
    Minutes mPeriod;
    Credits mCredits;
    Credits mPrevCredits;
    double mDesiredCredits;
    WishID mParent;
    WishID mNextSection;
    double mCreditIncrement;
    std::uint16_t mHue;
    bool mHueIsUserDefined;
    std::uint32_t mModificationStamp;
    RecordExistence mExistence;
    std::uint32_t mCreationStamp;
    std::uint32_t mDeletionStamp;
    std::uint32_t mStructuralStamp;
    ContextID mOwner;
    DueFlag mDueFlag;
    DueForm mDueForm;
    double mPriority;
    Time mPriorityTime;
    std::int32_t mPriorityOrder;
};

// Works as WishFields does, with two differences in Restore: the set of included places is stored
// only if it changed, and the name bypasses the override.
struct PlaceFields {
    explicit PlaceFields(const Place& place)
        : mPlace(place)
        , mIncludedPlaces(place->GetIncludedPlaces())
        , mName(place->GetName())
        , mNotes(place->GetNotes())
        , mHours(place->GetHours())
        , mModificationStamp(place->GetModificationStamp())
        , mExistence(place->GetRecordExistence())
        , mSubstitute(place->GetSubstitutePlace())
        , mCreationStamp(place->GetCreationStamp())
        , mDeletionStamp(place->GetDeletionStamp())
        , mOwner(place->GetContextID())
        , mLatitude(place->GetLatitude())
        , mLongitude(place->GetLongitude())
        , mRadius(place->GetRadius()) {}

    void Restore() const {
        PlaceRecord& p = *mPlace;
        // Rollback runs this for each saved place, changed or not. Comparing first spares the
        // store when the set is as it was: a place that still includes {4, 9} is skipped, one that
        // has since gained 12 gets {4, 9} back.
        if (p.GetIncludedPlaces() != mIncludedPlaces) {
            p.StoreIncludedPlaces(mIncludedPlaces);
        }
        // The base store: the name index is restored whole afterwards.
        p.PlaceRecord::StoreName(mName);
        p.StoreNotes(mNotes);
        p.StoreHours(mHours);
        p.StoreModificationStamp(mModificationStamp);
        p.StoreExistence(mExistence);
        p.StoreSubstitutePlace(mSubstitute);
        p.StoreCreationStamp(mCreationStamp);
        p.StoreDeletionStamp(mDeletionStamp);
        p.StoreContextID(mOwner);
        // Latitude and longitude are read one by one but stored as a pair; keep the order of the
        // arguments.
        p.StoreLocation(mLatitude, mLongitude);
        p.StoreRadius(mRadius);
    }

    Place mPlace;
    std::set<PlaceID> mIncludedPlaces;
    MacFramework::String mName;
    MacFramework::String mNotes;
    Hours mHours;
    std::uint32_t mModificationStamp;
    RecordExistence mExistence;
    PlaceID mSubstitute;
    std::uint32_t mCreationStamp;
    std::uint32_t mDeletionStamp;
    ContextID mOwner;
    double mLatitude;
    double mLongitude;
    double mRadius;
};

// The repeat rule is read as one AppointmentRepeatRule but goes back part by part, as the record
// has a separate store for each part. A part added to the rule needs its own line in Restore.
struct AppointmentFields {
    explicit AppointmentFields(const Context::Appointment& appointment)
        : mAppointment(appointment)
        , mWish(appointment->GetWishID())
        , mOwner(appointment->GetContextID())
        , mDuration(appointment->GetDuration())
        , mSchedule(appointment->GetSchedule())
        , mNotes(appointment->GetNotes())
        , mModificationStamp(appointment->GetModificationStamp())
        , mExistence(appointment->GetExistence())
        , mCreationStamp(appointment->GetCreationStamp())
        , mDeletionStamp(appointment->GetDeletionStamp())
        , mPreviousRepeatType(appointment->GetPreviousRepeatType()) {}

    void Restore() const {
        AppointmentRecord& a = *mAppointment;
        a.StoreWishID(mWish);
        a.StoreContextID(mOwner);
        a.StoreDuration(mDuration);
        a.StoreStartTime(mSchedule.mStart);
        a.StoreSpecificTime(mSchedule.mSpecificTime);
        a.StoreRepeatType(mSchedule.mRepeatType);
        a.StoreRepeatLastTime(mSchedule.mRepeatLastTime);
        a.StoreRepeatFrequency(mSchedule.mRepeatFrequency);
        a.StoreRepeatDaysOfWeek(mSchedule.mRepeatDaysOfWeek);
        a.StoreRepeatStartOfWeek(mSchedule.mRepeatStartOfWeek);
        a.StoreRepeatOccurrence(mSchedule.mRepeatOccurrence);
        // As with the included places, an unchanged collection of exceptions is left alone and
        // only a differing one is stored again.
        if (a.GetExceptions() != mSchedule.mExceptions) {
            a.StoreExceptions(mSchedule.mExceptions);
        }
        a.StoreNotes(mNotes);
        a.StoreModificationStamp(mModificationStamp);
        a.StoreExistence(mExistence);
        a.StoreCreationStamp(mCreationStamp);
        a.StoreDeletionStamp(mDeletionStamp);
        // The previous repeat type is not part of mSchedule, so it is saved and restored by
        // itself.
        a.StorePreviousRepeatType(mPreviousRepeatType);
    }

    Context::Appointment mAppointment;
    WishID mWish;
    ContextID mOwner;
    Minutes mDuration;
    AppointmentRepeatRule mSchedule;
    MacFramework::String mNotes;
    std::uint32_t mModificationStamp;
    RecordExistence mExistence;
    std::uint32_t mCreationStamp;
    std::uint32_t mDeletionStamp;
    AppointmentRecord::RepeatType mPreviousRepeatType;
};

// Saves what is remembered about one sync partner: its description, both stamps and the last sync
// time. The stamps and the time belong together, so all are put back whenever one might have
// moved.
struct SyncInfoFields {
    explicit SyncInfoFields(const RefcountedReference<SyncInfoRecord>& record)
        : mRecord(record)
        , mDescription(record->GetRemoteDescription())
        , mLocalStamp(record->GetLocalStamp())
        , mRemoteStamp(record->GetRemoteStamp())
        , mLastSyncTime(record->GetLastSyncTime()) {}

    void Restore() const {
        mRecord->StoreRemoteDescription(mDescription);
        mRecord->StoreLocalStamp(mLocalStamp);
        mRecord->StoreRemoteStamp(mRemoteStamp);
        mRecord->StoreLastSyncTime(mLastSyncTime);
    }

    RefcountedReference<SyncInfoRecord> mRecord;
    MacFramework::String mDescription;
    std::uint32_t mLocalStamp;
    std::uint32_t mRemoteStamp;
    Time mLastSyncTime;
};

} // namespace

// Holds two views of the same records. The indexes say which records belong to the data set and
// how they are found; the vectors say what each record contained. The handles in the vectors also
// refer to records that leave the indexes after the checkpoint, so Rollback can still write to
// them.
struct DesktopCheckpoint::Snapshot {
    MerrowPrefs::StampedSettings mSettings;
    WishDatabase::Indexes mWishIndexes;
    PlaceDatabase::Indexes mPlaceIndexes;
    AppointmentDatabase::Indexes mAppointmentIndexes;
    SyncDatabase::Indexes mSyncIndexes;
    CompletionDatabase::Indexes mCompletionIndexes;
    ReminderDatabase::Indexes mReminderIndexes;
    std::vector<WishFields> mWishes;
    std::vector<PlaceFields> mPlaces;
    std::vector<AppointmentFields> mAppointments;
    std::vector<SyncInfoFields> mPartners;
    Selection mSelection;
};

// Gathers the six databases of a desktop context and delegates. The getters dereference their
// pointers, so the context must be fully constructed by now.
DesktopCheckpoint::DesktopCheckpoint(DesktopContext& context)
    : DesktopCheckpoint(context,
                        RecordDatabases{&context.GetWishDB(), &context.GetPlaceDB(),
                                        &context.GetAppointmentDB(), &context.GetSyncDB(),
                                        &context.GetCompletionDB(), &context.GetReminderDB()}) {}

// Completions and reminders are optional and may be null here; the other four databases are used
// without a test and must be given. The context and the databases are kept by reference and
// pointer, so they have to outlive the checkpoint.
DesktopCheckpoint::DesktopCheckpoint(Context& context, const RecordDatabases& databases)
    : mContext(context)
    , mDatabases(databases)
    , mSnapshot(std::make_unique<Snapshot>()) {
    // The indexes are saved before any fields, because the loops below walk the saved indexes and
    // not the live ones.
    Snapshot& s = *mSnapshot;
    s.mSettings = context.SaveStampedSettings();
    s.mWishIndexes = databases.mWishes->SaveIndexes();
    s.mPlaceIndexes = databases.mPlaces->SaveIndexes();
    s.mAppointmentIndexes = databases.mAppointments->SaveIndexes();
    s.mSyncIndexes = databases.mSync->SaveIndexes();
    if (databases.mCompletions != nullptr) {
        s.mCompletionIndexes = databases.mCompletions->SaveIndexes();
    }
    if (databases.mReminders != nullptr) {
        s.mReminderIndexes = databases.mReminders->SaveIndexes();
    }
    s.mSelection = context.GetSelection();

    // Room for both groups at once keeps the vector from growing, and moving its many strings,
    // while it is filled: 500 indexed tasks and 20 annotations reserve 520 places.
    s.mWishes.reserve(s.mWishIndexes.mRecordsByID.Size() + s.mWishIndexes.mAnnotations.size());
    // This index hands out bare pointers, so each one is wrapped in a Wish handle before it is
    // saved.
    s.mWishIndexes.mRecordsByID.ForEach(
        [&s](WishID, WishRecord* wish) { s.mWishes.emplace_back(Wish(wish)); });
    // Annotations sit in an index of their own. Without this second pass their fields would not be
    // saved and a rollback would miss them; places and appointments need the same two passes.
    for (const auto& [id, wish] : s.mWishIndexes.mAnnotations) {
        s.mWishes.emplace_back(wish);
    }
    s.mPlaces.reserve(s.mPlaceIndexes.mIDIndex.size() + s.mPlaceIndexes.mAnnotationIndex.size());
    for (const auto& [id, place] : s.mPlaceIndexes.mIDIndex) {
        s.mPlaces.emplace_back(place);
    }
    for (const auto& [id, place] : s.mPlaceIndexes.mAnnotationIndex) {
        s.mPlaces.emplace_back(place);
    }
    // The task index holds every appointment; the ID index only the first of
    // an ID.
    s.mAppointments.reserve(s.mAppointmentIndexes.mWishIndex.size() +
                            s.mAppointmentIndexes.mAnnotationIndex.size());
    // If two appointments share ID 7, walking the ID index would save only one of them, and the
    // other would keep its changes after a rollback.
    for (const auto& [id, appointment] : s.mAppointmentIndexes.mWishIndex) {
        s.mAppointments.emplace_back(appointment);
    }
    for (const auto& [id, appointment] : s.mAppointmentIndexes.mAnnotationIndex) {
        s.mAppointments.emplace_back(appointment);
    }
    for (const auto& [id, record] : s.mSyncIndexes.mSyncInfo) {
        s.mPartners.emplace_back(record);
    }
}

// Defined here and not in the header, because unique_ptr needs the complete Snapshot type to
// delete it. This destructor does not roll back: a caller who wants the old state must call
// Rollback before the checkpoint goes.
DesktopCheckpoint::~DesktopCheckpoint() = default;

// Accepts the changes by giving up the means to undo them. It also lets go of the snapshot's
// handles to the records.
void DesktopCheckpoint::Commit() {
    mSnapshot.reset();
}

// Because of noexcept, an exception leaving this function ends the program, so the steps outside
// the try block below must not throw. Without a snapshot, after a commit or an earlier rollback,
// it returns at once.
void DesktopCheckpoint::Rollback() noexcept {
    if (!mSnapshot) {
        return;
    }
    Snapshot& s = *mSnapshot;
    // Fields go back before the indexes, so the saved indexes have the last word over anything the
    // stores may touch. The order also suits the place names, which are written past their index.
    for (const WishFields& wish : s.mWishes) {
        wish.Restore();
    }
    for (const PlaceFields& place : s.mPlaces) {
        place.Restore();
    }
    for (const AppointmentFields& appointment : s.mAppointments) {
        appointment.Restore();
    }
    for (const SyncInfoFields& partner : s.mPartners) {
        partner.Restore();
    }
    mContext.RestoreStampedSettings(s.mSettings);
    // The saved indexes are moved out rather than copied, which leaves the snapshot spent: from
    // here on it cannot serve a second rollback.
    mDatabases.mWishes->RestoreIndexes(std::move(s.mWishIndexes));
    mDatabases.mPlaces->RestoreIndexes(std::move(s.mPlaceIndexes));
    mDatabases.mAppointments->RestoreIndexes(std::move(s.mAppointmentIndexes));
    mDatabases.mSync->RestoreIndexes(std::move(s.mSyncIndexes));
    // Repeats the constructor's null tests: an optional database that was not saved has nothing to
    // put back.
    if (mDatabases.mCompletions != nullptr) {
        mDatabases.mCompletions->RestoreIndexes(std::move(s.mCompletionIndexes));
    }
    if (mDatabases.mReminders != nullptr) {
        mDatabases.mReminders->RestoreIndexes(std::move(s.mReminderIndexes));
    }
    // The selection goes back last, when its record is indexed again, and
    // with the usual broadcasts: the views heard of every change made
    // meanwhile (a deleted task deselected, say) and follow it back. A
    // monitor that throws cannot stop the rollback.
    try {
        mContext.Select(s.mSelection);
    } catch (...) {
        DebugBlock::Print("a selection monitor failed during a rollback");
    }
    // Comes after Select, whose argument lives in the snapshot. Dropping it makes a second
    // Rollback return at the top instead of restoring from indexes already moved away.
    mSnapshot.reset();
}
