/*
 * Keeps one appointment of a task: its start, duration, repeat rule, excluded days, notes, stamps
 * and existence. The schedule setters share one path: return when nothing changes, announce the
 * coming change, renew the modification stamp, write through a Store function, then announce the
 * result. Questions about occurrences go to the repeat rule, to which the record hands the default
 * start time of its context. Deleting or archiving only marks the record and stamps it, while
 * destroying hands it to the context. Syncing compares two records and annotates both sides when
 * they differ, and the slot functions read and write the file form, whose field order they must
 * share.
 */
#include "STL/AppointmentRecord.h"

#include "Engine/AppointmentMonitor.h"
#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/SanityChecker.h"
#include "Engine/TimeStreaming.h"
#include "Engine/WishRecord.h"
#include "Engine/WithAppointmentChanges.h"
#include "Engine/WithDelayedAppointmentChanges.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebugBlock.h"
#include "Platform/UIChannel.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {
// ReadSlot tells the two slots of a record by these tags; any other tag goes to the base class.
// The tags are part of the file format, so changing one makes existing files unreadable here.
constexpr std::uint32_t kDataSlot = 'APda';
constexpr std::uint32_t kPreviousRepeatTypeSlot = 'APpr';

// Only the three states that ExistenceForFile writes as themselves are taken from a file; 0 and
// any unknown number become an existing record.
RecordExistence ExistenceFromFile(std::uint16_t value) {
    switch (value) {
    case kRecordDeleted:
    case kRecordArchived:
    case kRecordAnnotation:
        return static_cast<RecordExistence>(value);
    default:
        return kRecordExists;
    }
}

// The reverse of ExistenceFromFile: an existing record, and any state without a file value of its
// own, is written as 0 and so comes back as existing.
std::uint16_t ExistenceForFile(RecordExistence existence) {
    switch (existence) {
    case kRecordDeleted:
    case kRecordArchived:
    case kRecordAnnotation:
        return static_cast<std::uint16_t>(existence);
    default:
        return 0;
    }
}

// The longest text is 12 + 20 + 9 + 20 = 61 characters, with two ids of 20 digits, so it fits the
// buffer with its terminator.
std::string Describe(const AppointmentRecord& record) {
    char text[96];
    std::snprintf(text, sizeof text, "appointment %llu of task %llu",
                  static_cast<unsigned long long>(record.GetAppointmentID()),
                  static_cast<unsigned long long>(record.GetWishID()));
    return text;
}
} // namespace

// Mementos.

AppointmentRecord::ScheduleMemento::ScheduleMemento(AppointmentRecord& record)
    : mRecord(&record)
    , mStartTime(record.GetStartTime())
    , mRepeatFrequency(record.GetRepeatFrequency())
    , mRepeatDaysOfWeek(record.GetRepeatDaysOfWeek())
    , mRepeatStartOfWeek(record.GetRepeatStartOfWeek())
    , mRepeatOccurrence(record.GetRepeatOccurrence()) {}

// Goes through the setters, so each value that differs is stamped and announced like any other
// change, and equal ones cost nothing. The setters for the days and the occurrence may themselves
// move the start. Repeat type, last time, duration and exceptions are not part of this memento.
void AppointmentRecord::ScheduleMemento::Restore() {
    mRecord->SetStartTime(mStartTime);
    mRecord->SetRepeatDaysOfWeek(mRepeatDaysOfWeek);
    mRecord->SetRepeatOccurrence(mRepeatOccurrence);
    mRecord->SetRepeatStartOfWeek(mRepeatStartOfWeek);
    mRecord->SetRepeatFrequency(mRepeatFrequency);
}

// Takes the stamp as it is at this moment, so it must be made before the new stamp is stored.
AppointmentRecord::ModificationStampMemento::ModificationStampMemento(AppointmentRecord& record)
    : mRecord(&record)
    , mModificationStamp(record.GetModificationStamp()) {}

// Writes the field directly: UpdateModificationStamp would put in the current stamp instead of the
// old one.
void AppointmentRecord::ModificationStampMemento::Restore() {
    mRecord->mModificationStamp = mModificationStamp;
}

// Construction.

AppointmentRecord::AppointmentRecord(AppointmentID id, Context& context, WishID wish, Time start,
                                     bool specificTime)
    : mContext(context)
    , mAppointmentID(id)
    , mWishID(wish)
    , mModificationStamp(context.GetCurrentModificationStamp())
    , mCreationStamp(context.GetCurrentModificationStamp()) {
    // The schedule is one member, so its parts are set here and not in the initializer list.
    mSchedule.mStart = start;
    mSchedule.mSpecificTime = specificTime;
}

AppointmentRecord::AppointmentRecord(AppointmentID id, Context& context, WishID wish)
    : AppointmentRecord(id, context, wish, Time(), false) {}

// Copies an appointment into another context. The modification stamp comes from the source's
// context and the creation stamp from the receiving one. A partner other than 0 makes the copy an
// annotation that remembers that context; with 0 it is an ordinary appointment. Notes are not
// taken over.
AppointmentRecord::AppointmentRecord(Context& context, AppointmentID id,
                                     const AppointmentRecord& source, ContextID partner)
    : mContext(context)
    , mAppointmentID(id)
    , mWishID(source.mWishID)
    , mDuration(source.mDuration)
    , mSchedule(source.mSchedule)
    , mModificationStamp(source.mContext.GetCurrentModificationStamp())
    , mExistence(partner ? kRecordAnnotation : kRecordExists)
    , mCreationStamp(context.GetCurrentModificationStamp())
    , mContextID(partner) {
    // The rule was copied whole, so the source's last repeat time has to be cleared separately.
    mSchedule.mRepeatLastTime = Time();
}

// Starts as an empty record with current stamps, which ReadSlot then overwrites. A field that an
// older file lacks therefore keeps the value set here; the creation stamp, for example, stays the
// context's current one.
AppointmentRecord::AppointmentRecord(Context& context, DataInputStream& stream)
    : AppointmentRecord(0, context, 0) {
    // The record holds a reference of its own while it reads, so that code
    // the reading hands it to may take and drop handles.
    const SelfReference reading(*this);
    Read(stream);
}

// Sets the partner alone and leaves the existence at its default; SetAnnotationFields sets both.
AppointmentRecord::AppointmentRecord(Context& context, AppointmentID id, ContextID partner)
    : AppointmentRecord(id, context, 0) {
    mContextID = partner;
}

AppointmentRecord::~AppointmentRecord() = default;

// Storage hooks.

void AppointmentRecord::SetRecordExistence(RecordExistence existence) {
    StoreExistence(existence);
}

// The Store functions from here on write the field without renewing the stamp or telling monitors.
// Code that calls one directly has to do both itself where they are wanted.
void AppointmentRecord::StoreAppointmentID(AppointmentID id) {
    mAppointmentID = id;
}

void AppointmentRecord::StoreWishID(WishID wish) {
    mWishID = wish;
}

void AppointmentRecord::StoreContextID(ContextID id) {
    mContextID = id;
}

void AppointmentRecord::StoreStartTime(Time start) {
    mSchedule.mStart = start;
}

void AppointmentRecord::StoreDuration(Minutes duration) {
    mDuration = duration;
}

void AppointmentRecord::StoreSpecificTime(bool specificTime) {
    mSchedule.mSpecificTime = specificTime;
}

void AppointmentRecord::StoreRepeatType(RepeatType type) {
    mSchedule.mRepeatType = type;
}

void AppointmentRecord::StoreRepeatLastTime(Time last) {
    mSchedule.mRepeatLastTime = last;
}

void AppointmentRecord::StoreRepeatFrequency(std::uint16_t frequency) {
    mSchedule.mRepeatFrequency = frequency;
}

void AppointmentRecord::StoreRepeatDaysOfWeek(std::uint8_t days) {
    mSchedule.mRepeatDaysOfWeek = days;
}

void AppointmentRecord::StoreRepeatStartOfWeek(std::uint8_t day) {
    mSchedule.mRepeatStartOfWeek = day;
}

void AppointmentRecord::StoreRepeatOccurrence(std::int8_t occurrence) {
    mSchedule.mRepeatOccurrence = occurrence;
}

// Keeps the list sorted and free of duplicates: lower_bound gives the first entry not before the
// new one, which is either its equal or the place to insert. With 3 and 9 June stored, 5 June goes
// between them, and a second 5 June changes nothing.
void AppointmentRecord::StoreAdditionalException(Time exception) {
    auto& list = mSchedule.mExceptions;
    const auto position = std::lower_bound(list.begin(), list.end(), exception);
    if (position == list.end() || *position != exception) {
        list.insert(position, exception);
    }
}

// Entries are days, so the time of day is cut off before the search: 3 June 14:30 removes the
// entry for 3 June. A day that is not listed is ignored.
void AppointmentRecord::StoreRemovedException(Time exception) {
    auto& list = mSchedule.mExceptions;
    const auto position = std::find(list.begin(), list.end(), exception.DateOnly());
    if (position != list.end()) {
        list.erase(position);
    }
}

// Takes the list as given. It must already be sorted and without duplicates, as SetExceptions
// makes it, because StoreAdditionalException searches by halves.
void AppointmentRecord::StoreExceptions(const std::vector<Time>& exceptions) {
    mSchedule.mExceptions = exceptions;
}

void AppointmentRecord::StoreRemovedAllExceptions() {
    mSchedule.mExceptions.clear();
}

void AppointmentRecord::StoreNotes(const MacFramework::String& notes) {
    mNotes = notes;
}

void AppointmentRecord::StoreModificationStamp(std::uint32_t stamp) {
    mModificationStamp = stamp;
}

// Archiving a deleted record is logged as unexpected, yet the new state is stored all the same.
void AppointmentRecord::StoreExistence(RecordExistence existence) {
    if (mExistence == kRecordDeleted && existence == kRecordArchived) {
        DebugBlock::Print("Archiving deleted appointment!!!");
    }
    mExistence = existence;
}

void AppointmentRecord::StoreCreationStamp(std::uint32_t stamp) {
    mCreationStamp = stamp;
}

void AppointmentRecord::StoreDeletionStamp(std::uint32_t stamp) {
    mDeletionStamp = stamp;
}

void AppointmentRecord::StorePreviousRepeatType(RepeatType type) {
    mPreviousRepeatType = type;
}

// Turns the record into an annotation for the partner context, without stamp or broadcast.
void AppointmentRecord::SetAnnotationFields(ContextID partner) {
    mContextID = partner;
    mExistence = kRecordAnnotation;
}

// Queries.

Wish AppointmentRecord::GetWish() const {
    return mContext.FindWish(mWishID);
}

// Asks for the governing existence of the task, not just its own mark; an appointment whose task
// is not found counts as having none.
bool AppointmentRecord::WishExists() const {
    const Wish wish = GetWish();
    return wish && wish->GetGoverningExistence() == kRecordExists;
}

bool AppointmentRecord::HasAnnotations() {
    return mContext.HasAppointmentAnnotations(mAppointmentID);
}

// An annotation carries the id of the appointment it annotates, so looking up the record's own id
// in its context leads there. The pointer returned holds no reference; a caller that keeps it
// needs a handle of its own.
AppointmentRecord* AppointmentRecord::GetAnnotatedAppointment() {
    return mContext.FindAppointment(mAppointmentID).Get();
}

// Joins two facts as bits: 1 for modified after the stamp or 2 for not, plus 4 for present, 8 for
// deleted or 16 for archived. A deleted record modified at 12 gives 1 | 8 = 9 for stamp 10, but 2
// | 8 = 10 for stamp 12, since an equal stamp is not newer. Annotations count as present.
std::uint16_t AppointmentRecord::GetSyncStatus(std::uint32_t stamp) const {
    std::uint16_t status = mModificationStamp > stamp ? 1 : 2;
    switch (mExistence) {
    case kRecordDeleted:
        return status | 8;
    case kRecordArchived:
        return status | 16;
    default:
        return status | 4;
    }
}

// The deletion stamp has to be asked separately because Delete and Archive set it without renewing
// the modification stamp. Undelete puts it back to 0, which is never later than any stamp.
bool AppointmentRecord::ContainsModificationsSince(std::uint32_t stamp) const {
    return mModificationStamp > stamp || mCreationStamp > stamp || mDeletionStamp > stamp;
}

void AppointmentRecord::DescribeChangesSince(std::uint32_t stamp) const {
    if (!ContainsModificationsSince(stamp)) {
        return;
    }
    // Describe gives at most 61 characters, the fixed words 53 and four 32-bit numbers 40,
    // together 154, so the text is not cut.
    char text[160];
    std::snprintf(
        text, sizeof text, "%s changed since stamp %u (modified %u, created %u, deleted %u)",
        Describe(*this).c_str(), stamp, mModificationStamp, mCreationStamp, mDeletionStamp);
    DebugBlock::Print(text);
}

// The repeat rule knows no context, so this query and those below pass it the context's default
// start time on each call; a changed default takes effect at once.
Time AppointmentRecord::GetEffectiveStartTime() const {
    return mSchedule.GetEffectiveStartTime(mContext.GetDefaultAppointmentStartTime());
}

Time AppointmentRecord::GetEffectiveRepeatLastTime() const {
    return mSchedule.GetEffectiveRepeatLastTime(mContext.GetDefaultAppointmentStartTime());
}

bool AppointmentRecord::IsException(Time time) const {
    return mSchedule.IsException(time);
}

Time AppointmentRecord::NextOccurrence(Time after, bool effective) const {
    return mSchedule.NextOccurrence(after, effective, mContext.GetDefaultAppointmentStartTime());
}

Time AppointmentRecord::PrevOccurrence(Time before) const {
    return mSchedule.PrevOccurrence(before, mContext.GetDefaultAppointmentStartTime());
}

bool AppointmentRecord::OccursAt(Time time) const {
    return mSchedule.OccursAt(time, mContext.GetDefaultAppointmentStartTime());
}

// The duration is passed along because it is kept beside the repeat rule, not in it.
bool AppointmentRecord::OccursBetween(Time from, Time to) const {
    return mSchedule.OccursBetween(from, to, mDuration, mContext.GetDefaultAppointmentStartTime());
}

// Takes over only the five fields compared here, each through its Store function and only when it
// differs. A change to the type, the last time, the specific-time mark or the exceptions in the
// given rule is not taken over. Stamping and announcing stay with the caller.
void AppointmentRecord::StoreSchedule(const AppointmentRepeatRule& schedule) {
    if (schedule.mRepeatFrequency != mSchedule.mRepeatFrequency) {
        StoreRepeatFrequency(schedule.mRepeatFrequency);
    }
    if (schedule.mRepeatStartOfWeek != mSchedule.mRepeatStartOfWeek) {
        StoreRepeatStartOfWeek(schedule.mRepeatStartOfWeek);
    }
    if (schedule.mRepeatDaysOfWeek != mSchedule.mRepeatDaysOfWeek) {
        StoreRepeatDaysOfWeek(schedule.mRepeatDaysOfWeek);
    }
    if (schedule.mRepeatOccurrence != mSchedule.mRepeatOccurrence) {
        StoreRepeatOccurrence(schedule.mRepeatOccurrence);
    }
    if (schedule.mStart != mSchedule.mStart) {
        StoreStartTime(schedule.mStart);
    }
}

// Works on a copy so that StoreSchedule can compare it with the present rule and store just the
// fields that normalizing changed.
void AppointmentRecord::NormalizeRepeatDetails() {
    AppointmentRepeatRule schedule = mSchedule;
    schedule.NormalizeRepeatDetails();
    StoreSchedule(schedule);
}

// Setters. Each holds a handle to the record while it runs: a monitor may
// drop the last other one.

void AppointmentRecord::UpdateModificationStamp() {
    // Called by the setters before they store. With the record at 7 and the context at 9, the
    // first setter stores 9 and later ones return here until the context's stamp moves on, so an
    // action gets one memento for the step and not one per setter.
    const std::uint32_t stamp = mContext.GetCurrentModificationStamp();
    if (stamp == mModificationStamp) {
        return;
    }
    // Undoing the action that is running must also bring back the old stamp. The memento reads it
    // from the record, so it is attached before the new stamp is stored. Outside an action there
    // is nothing to undo and only the stamp is set.
    if (Action* action = mContext.GetActionQueue().GetPerformingAction()) {
        action->AttachMemento(std::make_unique<ModificationStampMemento>(*this));
    }
    StoreModificationStamp(stamp);
}

// Sets the order the other schedule setters follow: the coming change is announced while the old
// values still stand, and the finished one only after storing. Here the repeat details are
// normalized in between, since they have to fit the new start.
void AppointmentRecord::SetStartTime(Time start) {
    if (start == mSchedule.mStart) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreStartTime(start);
    changes.NormalizeRepeatDetails(this);
    changes.BroadcastStartTimeChanged(this);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

// Changes both parts as one step, with the announcements of the two setters gathered by the scope.
void AppointmentRecord::SetStartTime(Time start, bool specificTime) {
    // Declared before the scope so that it is destroyed after it: the record is still held while
    // the scope ends.
    const RefcountedReference<AppointmentRecord> keep(this);
    Vantrell::Merrow::WithDelayedAppointmentChanges scope(this);
    SetIsSpecificTime(specificTime);
    SetStartTime(start);
}

void AppointmentRecord::SetDuration(Minutes duration) {
    if (duration == mDuration) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreDuration(duration);
    changes.BroadcastDurationChanged(this);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

// The stored start does not change, but the start-time broadcast goes out as well, because whether
// the time is specific is part of what the start means.
void AppointmentRecord::SetIsSpecificTime(bool specificTime) {
    if (specificTime == mSchedule.mSpecificTime) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreSpecificTime(specificTime);
    changes.BroadcastStartTimeChanged(this);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

void AppointmentRecord::SetRepeatType(RepeatType type) {
    if (type == mSchedule.mRepeatType) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    // Stored before the repeat details are normalized, so that they are brought into line with the
    // new type and not the old one.
    StoreRepeatType(type);
    changes.NormalizeRepeatDetails(this);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

// A frequency of 0 is refused without a word, because a repeating event must have at least 1;
// SanityCheck repairs a 0 that came from elsewhere.
void AppointmentRecord::SetRepeatFrequency(std::uint16_t frequency) {
    if (frequency == 0 || frequency == mSchedule.mRepeatFrequency) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreRepeatFrequency(frequency);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

void AppointmentRecord::SetRepeatLastTime(Time last) {
    if (last == mSchedule.mRepeatLastTime) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreRepeatLastTime(last);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

void AppointmentRecord::SetRepeatStartOfWeek(std::uint8_t day) {
    if (day == mSchedule.mRepeatStartOfWeek) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreRepeatStartOfWeek(day);
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

// The days may not include the day the appointment starts on, so the start may have to move with
// them.
void AppointmentRecord::SetRepeatDaysOfWeek(std::uint8_t days) {
    if (days == mSchedule.mRepeatDaysOfWeek) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreRepeatDaysOfWeek(days);
    // The adjustment runs on a copy that already holds the new days, and StoreSchedule writes back
    // what it changed. This comes before the broadcasts, so that monitors find days and start in
    // agreement; the start is announced only if it moved.
    AppointmentRepeatRule schedule = mSchedule;
    const bool moved = schedule.AdjustStartForDaysOfWeek();
    StoreSchedule(schedule);
    if (moved) {
        changes.BroadcastStartTimeChanged(this);
    }
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

void AppointmentRecord::SetRepeatOccurrence(std::int8_t occurrence) {
    if (occurrence == mSchedule.mRepeatOccurrence) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& changes = mContext.GetAppointmentChanges(this);
    changes.BroadcastScheduleChanging(this);
    UpdateModificationStamp();
    StoreRepeatOccurrence(occurrence);
    // Same pattern as for the days of the week: adjust a copy, store the differences, and announce
    // the start only if it moved.
    AppointmentRepeatRule schedule = mSchedule;
    const bool moved = schedule.AdjustStartForOccurrence();
    StoreSchedule(schedule);
    if (moved) {
        changes.BroadcastStartTimeChanged(this);
    }
    changes.BroadcastWishScheduleChanged(this);
    changes.BroadcastScheduleChanged(this);
}

// Notes are no part of the schedule, so the stamp is renewed but only the notes broadcast is sent.
void AppointmentRecord::SetNotes(const MacFramework::String& notes) {
    if (notes == mNotes) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    UpdateModificationStamp();
    StoreNotes(notes);
    mContext.GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::AppointmentNotesChanged,
                                                 keep);
}

// The common frame of the four exception changes: store runs between the two schedule broadcasts,
// after the stamp. It broadcasts on the channel itself instead of going through
// GetAppointmentChanges. Callers first check that there is something to change, since this always
// stamps and announces.
template <typename Store>
void AppointmentRecord::ChangeExceptions(Store store) {
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& channel = mContext.GetAppointmentUIChannel();
    channel.Broadcast(&AppointmentMonitor::AppointmentScheduleChanging, keep);
    UpdateModificationStamp();
    store();
    mContext.BroadcastChangedWishSchedule(keep);
    channel.Broadcast(&AppointmentMonitor::AppointmentScheduleChanged, keep);
}

// An exception takes out a whole day, so the time of day is dropped: 3 June 14:30 is kept as 3
// June.
void AppointmentRecord::AddException(Time time) {
    const Time day = time.DateOnly();
    if (IsException(day)) {
        return;
    }
    ChangeExceptions([&] { StoreAdditionalException(day); });
}

void AppointmentRecord::RemoveException(Time time) {
    if (!IsException(time)) {
        return;
    }
    ChangeExceptions([&] { StoreRemovedException(time); });
}

void AppointmentRecord::ClearExceptions() {
    if (mSchedule.mExceptions.empty()) {
        return;
    }
    ChangeExceptions([&] { StoreRemovedAllExceptions(); });
}

// Sorts and thins a copy before comparing, so the same days in another order are no change: 5, 3,
// 5 becomes 3, 5. Sorting must come first because std::unique drops only neighbouring duplicates.
// Times are not cut to days here, so the caller should pass days, which is what
// StoreRemovedException looks for.
void AppointmentRecord::SetExceptions(const std::vector<Time>& exceptions) {
    std::vector<Time> list = exceptions;
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list == mSchedule.mExceptions) {
        return;
    }
    ChangeExceptions([&] { StoreExceptions(list); });
}

// The caller owns the memento returned.
Action::Memento* AppointmentRecord::CreateScheduleMemento() {
    return new ScheduleMemento(*this);
}

// Existence.

void AppointmentRecord::Delete() {
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& channel = mContext.GetAppointmentUIChannel();
    // The warning is sent only while the record still exists; one that is already archived or
    // deleted has been announced as going before. The closing broadcasts are sent either way.
    if (mExistence == kRecordExists) {
        channel.Broadcast(&AppointmentMonitor::DeletingAppointment, keep);
    }
    SetRecordExistence(kRecordDeleted);
    // Records the time of deletion in its own stamp, which DestroyIfPossible weighs later and
    // ContainsModificationsSince reports.
    StoreDeletionStamp(mContext.GetCurrentModificationStamp());
    mContext.BroadcastChangedWishSchedule(keep);
    channel.Broadcast(&AppointmentMonitor::DeletedAppointment, keep);
}

// Runs like Delete except for the final state; monitors get the same two deletion messages, so one
// that must tell them apart has to look at the existence.
void AppointmentRecord::Archive() {
    const RefcountedReference<AppointmentRecord> keep(this);
    auto& channel = mContext.GetAppointmentUIChannel();
    if (mExistence == kRecordExists) {
        channel.Broadcast(&AppointmentMonitor::DeletingAppointment, keep);
    }
    SetRecordExistence(kRecordArchived);
    StoreDeletionStamp(mContext.GetCurrentModificationStamp());
    mContext.BroadcastChangedWishSchedule(keep);
    channel.Broadcast(&AppointmentMonitor::DeletedAppointment, keep);
}

void AppointmentRecord::Undelete() {
    if (mExistence == kRecordExists) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    SetRecordExistence(kRecordExists);
    // Without this the record would still count as deleted at the old stamp in
    // ContainsModificationsSince. Monitors are then told of it as a created appointment.
    StoreDeletionStamp(0);
    mContext.BroadcastChangedWishSchedule(keep);
    mContext.GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::CreatedAppointment, keep);
}

void AppointmentRecord::Destroy() {
    // The context may let go of the record in the call below, and the broadcasts after it still
    // need it.
    const RefcountedReference<AppointmentRecord> keep(this);
    switch (mExistence) {
    case kRecordExists: {
        // An existing appointment is still visible to monitors, so its end is announced before and
        // after the context takes it out.
        auto& channel = mContext.GetAppointmentUIChannel();
        channel.Broadcast(&AppointmentMonitor::DeletingAppointment, keep);
        mContext.Destroy(this);
        mContext.BroadcastChangedWishSchedule(keep);
        channel.Broadcast(&AppointmentMonitor::DeletedAppointment, keep);
        break;
    }
    // These are no longer shown as appointments, so they go without any broadcast.
    case kRecordDeleted:
    case kRecordArchived:
    case kRecordAnnotation:
        mContext.Destroy(this);
        break;
    default:
        break;
    }
}

void AppointmentRecord::Undestroy() {
    const RefcountedReference<AppointmentRecord> keep(this);
    mContext.Undestroy(this);
    // Looked at only after the context has taken the record back. One that was deleted, archived
    // or an annotation returns as such, and silently, matching Destroy.
    if (mExistence == kRecordExists) {
        mContext.BroadcastChangedWishSchedule(keep);
        mContext.GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::CreatedAppointment, keep);
    }
}

// The context decides from the state and the two stamps; if it refuses, the record simply stays as
// it is.
void AppointmentRecord::DestroyIfPossible(bool force) {
    if (mContext.CanBeDestroyed(mExistence, mCreationStamp, mDeletionStamp, force)) {
        Destroy();
    }
}

// Delete must come first, because it sets the existence and deletion stamp that the context's
// decision rests on. The handle spans both steps, as monitors may drop theirs after the first.
void AppointmentRecord::DeleteAndDestroyIfPossible() {
    const RefcountedReference<AppointmentRecord> keep(this);
    Delete();
    DestroyIfPossible(false);
}

// Copying and synchronisation.

void AppointmentRecord::CopyFrom(RefcountedReference<AppointmentRecord> source) {
    if (!source) {
        return;
    }
    const RefcountedReference<AppointmentRecord> keep(this);
    SetDuration(source->mDuration);
    SetStartTime(source->GetStartTime());
    SetIsSpecificTime(source->IsSpecificTime());
    SetRepeatType(source->GetRepeatType());
    SetRepeatFrequency(source->GetRepeatFrequency());
    SetRepeatLastTime(source->GetRepeatLastTime());
    SetRepeatDaysOfWeek(source->GetRepeatDaysOfWeek());
    SetRepeatStartOfWeek(source->GetRepeatStartOfWeek());
    SetRepeatOccurrence(source->GetRepeatOccurrence());
    SetExceptions(source->GetExceptions());
    SetNotes(source->GetNotes());
}

// Returns whether the two records differ. It merges nothing: a difference only leaves annotations
// for later.
bool AppointmentRecord::SyncIfNeeded(RefcountedReference<AppointmentRecord> other) {
    if (!other) {
        return false;
    }
    const AppointmentRecord& o = *other;
    // Without a specific time only the day counts, so 3 June 9:00 and 3 June 0:00 are equal. If
    // just one side has a specific time, the comparison of that mark below already makes them
    // differ.
    const bool startDiffers = mSchedule.mSpecificTime
                                  ? mSchedule.mStart != o.mSchedule.mStart
                                  : mSchedule.mStart.DateOnly() != o.mSchedule.mStart.DateOnly();
    const bool differ = mDuration != o.mDuration ||
                        mSchedule.mSpecificTime != o.mSchedule.mSpecificTime || startDiffers ||
                        mSchedule.mRepeatType != o.mSchedule.mRepeatType ||
                        mSchedule.mRepeatFrequency != o.mSchedule.mRepeatFrequency ||
                        mSchedule.mRepeatLastTime != o.mSchedule.mRepeatLastTime ||
                        mSchedule.mRepeatDaysOfWeek != o.mSchedule.mRepeatDaysOfWeek ||
                        mSchedule.mRepeatStartOfWeek != o.mSchedule.mRepeatStartOfWeek ||
                        mSchedule.mRepeatOccurrence != o.mSchedule.mRepeatOccurrence ||
                        mSchedule.mExceptions != o.mSchedule.mExceptions ||
                        Context::StringsDifferForSync(mNotes, NoteIsMaximumLength(), o.mNotes,
                                                      o.NoteIsMaximumLength());
    if (differ) {
        // Each context receives the other's record, labelled with the id of the context it comes
        // from, so the difference can be seen on both sides.
        mContext.AddAnnotation(other.Get(), o.mContext.GetContextID());
        o.mContext.AddAnnotation(this, mContext.GetContextID());
    }
    return differ;
}

// Consistency.

void AppointmentRecord::SanityCheck(SanityChecker& checker) {
    // Every repair below is made only if the checker agrees to it; otherwise the problem is
    // reported and the record left alone. The existence is checked first because it decides
    // whether the rest is looked at.
    const RefcountedReference<AppointmentRecord> keep(this);
    if (mExistence > kRecordAnnotation || mExistence < kRecordExists) {
        if (checker.RepairProblem("Invalid flags in appointment")) {
            StoreExistence(kRecordExists);
        }
    }
    // What is deleted or destroyed has no schedule worth repairing; archived records and
    // annotations are checked on.
    if (mExistence == kRecordDeleted || mExistence == kRecordDestroyed) {
        return;
    }
    if (mDuration < 0) {
        if (checker.RepairProblem("Event has negative duration")) {
            SetDuration(0);
        }
    }
    // No sensible start can be made up, so the event is deleted and the task's name is given to
    // the checker, empty if there is no task. Nothing further is checked after that.
    if (!mSchedule.mStart.IsSet() || mSchedule.mStart.IsNever()) {
        if (checker.RepairProblem("Event start date is never")) {
            LogTaskName("deleting an event that never starts");
            const Wish wish = GetWish();
            checker.NoteEventLeftOut(wish ? wish->GetName().to_utf8() : std::string());
            Delete();
            return;
        }
    }
    if (mSchedule.mRepeatType != kRepeatNone && mSchedule.mRepeatFrequency == 0) {
        if (checker.RepairProblem("Frequency of a repeating event is less than or equal to zero")) {
            LogTaskName("repairing the frequency of a repeating event");
            // Stores the smallest valid frequency directly, so the stamp and the broadcasts that
            // the setter would have made are done here by hand.
            UpdateModificationStamp();
            StoreRepeatFrequency(1);
            mContext.BroadcastChangedWishSchedule(keep);
            mContext.GetAppointmentUIChannel().Broadcast(
                &AppointmentMonitor::AppointmentScheduleChanged, keep);
        }
    }
}

// Used for the log alone, so a missing task gets a placeholder in place of an error.
void AppointmentRecord::LogTaskName(const char* what) const {
    const Wish wish = GetWish();
    const std::string name = wish ? wish->GetName().to_utf8() : std::string("(no task)");
    DebugBlock::Print((std::string(what) + ": " + name).c_str());
}

// Slots.

void AppointmentRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag == kPreviousRepeatTypeSlot) {
        stream >> mPreviousRepeatType;
        return;
    }
    if (tag != kDataSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // Taken before anything is read: the end of the slot later shows which of the trailing fields
    // are there.
    const std::uint32_t end = stream.GetMarker() + length;
    // Ids are 64 bits wide in the file whatever their type in memory, so they pass through
    // variables of that width.
    std::uint64_t id = 0;
    std::uint64_t wish = 0;
    stream >> id >> wish;
    mAppointmentID = id;
    mWishID = wish;
    stream >> mSchedule.mStart >> mDuration >> mSchedule.mSpecificTime >> mSchedule.mRepeatType;
    stream >> mSchedule.mRepeatLastTime >> mSchedule.mRepeatFrequency;
    stream >> mSchedule.mRepeatDaysOfWeek >> mSchedule.mRepeatStartOfWeek;
    stream >> mSchedule.mRepeatOccurrence;
    std::uint32_t count = 0;
    stream >> count;
    // Each exception takes 4 bytes. The count comes from the file, so the bytes are asked for
    // before the vector is sized. The product is made in 64 bits: 1073741824 * 4 would wrap to 0
    // in 32.
    stream.RequireRemaining(std::uint64_t(count) * 4);
    std::vector<Time> exceptions(count);
    for (Time& exception : exceptions) {
        stream >> exception;
    }
    // A file need not list them in order: the lookup wants them sorted.
    std::sort(exceptions.begin(), exceptions.end());
    exceptions.erase(std::unique(exceptions.begin(), exceptions.end()), exceptions.end());
    mSchedule.mExceptions = std::move(exceptions);
    stream >> mNotes >> mModificationStamp;
    std::uint16_t existence = 0;
    stream >> existence;
    mExistence = ExistenceFromFile(existence);
    // The last three fields came later: older files end before them.
    const auto remaining = [&] {
        // The marker may stand past the end, where an unsigned subtraction would wrap to a huge
        // number, so that case gives 0.
        const std::uint32_t position = stream.GetMarker();
        return position < end ? end - position : 0;
    };
    // Each field is read only if it fits in what is left, in the order written. With 8 bytes left
    // both stamps are read and the partner is not; a field not read keeps the value from
    // construction.
    if (remaining() >= 4) {
        stream >> mCreationStamp;
    }
    if (remaining() >= 4) {
        stream >> mDeletionStamp;
    }
    if (remaining() >= 8) {
        std::uint64_t partner = 0;
        stream >> partner;
        mContextID = partner;
    }
}

// Must write the fields in the order and widths ReadSlot expects. A new field belongs at the end
// of the data slot, with a check of the remaining length when reading.
void AppointmentRecord::WriteSlots(DataOutputStream& stream) {
    {
        // The braces end this slot's writer before the next slot is begun.
        SlotWriter slot(stream, kDataSlot);
        stream << std::uint64_t(mAppointmentID) << std::uint64_t(mWishID);
        stream << mSchedule.mStart << mDuration << mSchedule.mSpecificTime << mSchedule.mRepeatType;
        stream << mSchedule.mRepeatLastTime << mSchedule.mRepeatFrequency;
        stream << mSchedule.mRepeatDaysOfWeek << mSchedule.mRepeatStartOfWeek;
        stream << mSchedule.mRepeatOccurrence;
        // The count stands before the entries, so the reader knows how many to take.
        stream << std::uint32_t(mSchedule.mExceptions.size());
        for (const Time exception : mSchedule.mExceptions) {
            stream << exception;
        }
        stream << mNotes << mModificationStamp << ExistenceForFile(mExistence);
        stream << mCreationStamp << mDeletionStamp << std::uint64_t(mContextID);
    }
    {
        SlotWriter slot(stream, kPreviousRepeatTypeSlot);
        stream << mPreviousRepeatType;
    }
    // The base class adds its own slots, which ReadSlot passes back to it.
    StorableObject::WriteSlots(stream);
}

// Fixes the width at 16 bits, so the file does not depend on how the compiler sizes the enum; the
// reader below must use the same width.
DataOutputStream& operator<<(DataOutputStream& stream, AppointmentRecord::RepeatType type) {
    return stream << static_cast<std::uint16_t>(type);
}

DataInputStream& operator>>(DataInputStream& stream, AppointmentRecord::RepeatType& type) {
    std::uint16_t value = 0;
    stream >> value;
    type = static_cast<AppointmentRecord::RepeatType>(value);
    return stream;
}
