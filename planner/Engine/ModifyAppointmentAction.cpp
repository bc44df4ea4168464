/*
 * Carries out the edits of events so that they can be undone and redone. An action built on
 * ModifyAppointmentAction first runs the base Do, which settles mTarget: the event itself, or a
 * new event cut out or split off from a series. It then changes mTarget. Undo goes backwards: the
 * edit is reversed on mTarget, and only then does the base Undo restore the schedule, take back
 * the cut and point mTarget at the original event. Start time and duration edits can also absorb a
 * following edit of the same target through Merge.
 */
#include "Engine/ModifyAppointmentAction.h"

#include "Engine/Context.h"
#include "Engine/xCalRecur.h"
#include "STL/AppointmentRecord.h"

#include <utility>

using MacFramework::String;

AppointmentCreatingAction::AppointmentCreatingAction() = default;

AppointmentCreatingAction::~AppointmentCreatingAction() = default;

// Creating an event.

CreateAppointmentAction::CreateAppointmentAction(Context& context, Wish wish, Time start,
                                                 bool specificTime)
    : mContext(context)
    , mWish(wish)
    , mStart(specificTime ? start : start.DateOnly() + context.GetDefaultAppointmentStartTime())
    , mSpecificTime(specificTime)
    , mScheduleType(std::move(wish), kScheduleByCalendar)
    , mPreviousSelection(context.GetSelection()) {}

String CreateAppointmentAction::GetName() const {
    return String::Localized("Create Event", "undo/redo name for Create Event action");
}

// The wish's schedule type is changed before the event is created, and Undo reverses the two in
// the opposite order. Without a specific time, mStart is the date plus the default start time,
// such as 540 minutes for 09:00.
void CreateAppointmentAction::Do() {
    mScheduleType.Do();
    mNewAppointment = mContext.CreateAppointment(mWish->GetWishID(), mStart, mSpecificTime, 0);
    mContext.Select(mNewAppointment, mStart, false);
}

// The selection moves back first, so that it no longer names the new event when that is destroyed.
void CreateAppointmentAction::Undo() {
    mContext.Select(mPreviousSelection);
    mNewAppointment->Destroy();
    mScheduleType.Undo();
}

// Revives the event made by Do instead of creating another, so references that later actions hold
// to it still mean the same record.
void CreateAppointmentAction::Redo() {
    mScheduleType.Redo();
    mNewAppointment->Undestroy();
    mContext.Select(mNewAppointment, mStart, false);
}

// Cutting one occurrence out.

CreateExceptionAppointmentAction::CreateExceptionAppointmentAction(Context& context,
                                                                   Appointment appointment,
                                                                   Time occurrence)
    : mContext(context)
    , mAppointment(std::move(appointment))
    , mOccurrence(occurrence) {}

// Creating the cut-out event can change the excluded dates of the series, so the list is taken
// both before and after: the first for Undo, the second for Redo, which sets it without cutting
// again.
void CreateExceptionAppointmentAction::Do() {
    mOldExceptions = mAppointment->GetExceptions();
    mNewAppointment =
        mContext.CreateExceptionAppointment(mContext.NewAppointmentID(), mAppointment, mOccurrence);
    mNewExceptions = mAppointment->GetExceptions();
    mContext.Select(mNewAppointment, mOccurrence, true);
}

// The series' excluded dates go back as they were: the occurrence's date may
// have been excluded already, and removing it would lose that.
void CreateExceptionAppointmentAction::Undo() {
    mNewAppointment->Destroy();
    mAppointment->SetExceptions(mOldExceptions);
    mContext.Select(mAppointment, mOccurrence, true);
}

void CreateExceptionAppointmentAction::Redo() {
    mAppointment->SetExceptions(mNewExceptions);
    mNewAppointment->Undestroy();
    mContext.Select(mNewAppointment, mOccurrence, true);
}

// Splitting a series.

CreateSplitAppointmentAction::CreateSplitAppointmentAction(Context& context,
                                                           Appointment appointment, Time occurrence)
    : mContext(context)
    , mAppointment(std::move(appointment))
    , mOccurrence(occurrence)
    , mOldRepeatEnd(mAppointment->GetRepeatLastTime()) {}

// The old end of the series was taken in the constructor, before the split could change it. The
// end the split leaves is read here, so that Redo can set it and revive the same new event without
// a second split.
void CreateSplitAppointmentAction::Do() {
    mNewAppointment =
        mContext.CreateSplitAppointment(mContext.NewAppointmentID(), mAppointment, mOccurrence);
    mNewRepeatEnd = mAppointment->GetRepeatLastTime();
    mContext.Select(mNewAppointment, mOccurrence, true);
}

// Destroys the later part and gives the series its old end again, so that it covers the split-off
// occurrences once more.
void CreateSplitAppointmentAction::Undo() {
    mNewAppointment->Destroy();
    mAppointment->SetRepeatLastTime(mOldRepeatEnd);
    mContext.Select(mAppointment, mOccurrence, true);
}

void CreateSplitAppointmentAction::Redo() {
    mAppointment->SetRepeatLastTime(mNewRepeatEnd);
    mNewAppointment->Undestroy();
    mContext.Select(mNewAppointment, mOccurrence, true);
}

// The modification base.

ModifyAppointmentAction::ModifyAppointmentAction(Context& context, Appointment appointment,
                                                 Time occurrence, bool saveSchedule,
                                                 AppointmentModificationFlag flag)
    : mContext(context)
    , mAppointment(appointment)
    , mOccurrence(occurrence)
    , mFlag(flag)
    , mSaveSchedule(saveSchedule)
    , mTarget(std::move(appointment)) {}

ModifyAppointmentAction::~ModifyAppointmentAction() = default;

// Settles which event the derived action is to change, so a derived Do must call this before it
// touches mTarget. With neither a cut nor a split, mTarget stays the event given to the
// constructor.
void ModifyAppointmentAction::Do() {
    // Only a repeating event has occurrences to cut out: an event that does
    // not repeat is edited whole, whatever the flag.
    const bool repeats = mAppointment->GetRepeatType() != kRepeatNone;
    if (repeats && mFlag == kModifyThisOccurrence) {
        mCreatingAction =
            std::make_unique<CreateExceptionAppointmentAction>(mContext, mAppointment, mOccurrence);
    } else if (repeats && mFlag == kModifyThisAndLaterOccurrences) {
        mCreatingAction =
            std::make_unique<CreateSplitAppointmentAction>(mContext, mAppointment, mOccurrence);
    }
    if (mCreatingAction) {
        mCreatingAction->Do();
        mTarget = mCreatingAction->GetNewAppointment();
        // Taken before the derived action edits the new event, so that Redo can bring it back to
        // the state in which Do found it.
        mCreatedSchedule.reset(mTarget->CreateScheduleMemento());
    }
    if (mSaveSchedule) {
        mScheduleMemento.reset(mAppointment->CreateScheduleMemento());
    }
}

// The schedule memento was taken after the cut, so it is restored before the cut is undone; the
// other way round, it could bring back what the cut had changed. Resetting mTarget comes last, and
// a derived Undo must therefore finish with mTarget before it calls this.
void ModifyAppointmentAction::Undo() {
    if (mScheduleMemento) {
        mScheduleMemento->Restore();
    }
    if (mCreatingAction) {
        mCreatingAction->Undo();
    }
    mTarget = mAppointment;
}

// A derived Undo may have put the old start or length of the series on the new event, so the
// schedule it was created with is restored before the derived action applies its edit again.
// Without a cut there is nothing to do, since mTarget is already the original event.
void ModifyAppointmentAction::Redo() {
    if (mCreatingAction) {
        mCreatingAction->Redo();
        mTarget = mCreatingAction->GetNewAppointment();
        mCreatedSchedule->Restore();
    }
}

void ModifyAppointmentAction::Commit() {
    if (mCreatingAction) {
        mCreatingAction->Commit();
    }
}

void ModifyAppointmentAction::Rollback() {
    if (mCreatingAction) {
        mCreatingAction->Rollback();
    }
}

// The next edit must name the very record this action changed. After an occurrence was cut out, an
// edit of the new event can be absorbed, but one of the series cannot, since mTarget is the new
// event.
bool ModifyAppointmentAction::CanAbsorb(const ModifyAppointmentAction& next) const {
    // An edit of one occurrence, or of the later ones, would otherwise change
    // the whole target.
    const bool whole = next.mFlag == kModifyNotAsked || next.mFlag == kModifyAllOccurrences ||
                       mTarget->GetRepeatType() == kRepeatNone;
    return whole && next.mAppointment.Get() == mTarget.Get();
}

// Called at the end of a merge, when the target has the stamp of the absorbed edit. Redo then
// stores that stamp over whatever its own setter call left; if nothing was merged, the optional is
// empty and the setter's stamp stands.
void ModifyAppointmentAction::KeepStampAfterMerge() {
    mStampAfterMerge = mTarget->GetModificationStamp();
}

void ModifyAppointmentAction::PutBackStampAfterMerge() {
    if (mStampAfterMerge) {
        mTarget->StoreModificationStamp(*mStampAfterMerge);
    }
}

// Start time.

SetAppointmentStartTimeAction::SetAppointmentStartTimeAction(Context& context,
                                                             Appointment appointment,
                                                             Time occurrence, Time newStart,
                                                             bool specificTime,
                                                             AppointmentModificationFlag flag)
    : ModifyAppointmentAction(context, appointment, occurrence, true, flag)
    , mOldStart(appointment->GetStartTime())
    , mOldSpecificTime(appointment->IsSpecificTime())
    , mMovedOccurrence(newStart)
    , mNewStart(newStart)
    , mNewSpecificTime(specificTime)
    , mPreviousSelection(context.GetSelection()) {}

// Selects the occurrence that was moved, which in a series may lie well after the start set here.
void SetAppointmentStartTimeAction::Apply() {
    mTarget->SetStartTime(mNewStart, mNewSpecificTime);
    mContext.Select(mTarget, mMovedOccurrence, true);
}

void SetAppointmentStartTimeAction::Do() {
    ModifyAppointmentAction::Do();
    // A cut-out occurrence starts at the occurrence; a series starts where
    // its first occurrence lands when the edited one moves.
    mNewStart = mTarget->GetStartTime() + (mMovedOccurrence - mOccurrence);
    Apply();
}

// Uses the start worked out by Do or by the last merge; adding the shift again is not needed. The
// kept stamp goes in last, after the setter.
void SetAppointmentStartTimeAction::Redo() {
    ModifyAppointmentAction::Redo();
    Apply();
    PutBackStampAfterMerge();
}

// The old start is set while mTarget is still the edited event. If that is a cut-out one, the base
// Undo destroys it right after.
void SetAppointmentStartTimeAction::Undo() {
    mContext.Select(mPreviousSelection);
    mTarget->SetStartTime(mOldStart, mOldSpecificTime);
    ModifyAppointmentAction::Undo();
}

// Applies the following move itself. Its shift is added to the start the target has now: after a
// move from 09:00 to 10:00, one from 10:00 to 10:30 adds 30 minutes and gives 10:30. mOldStart is
// left alone, so one Undo leads back to 09:00. When it returns false, nothing has been changed.
bool SetAppointmentStartTimeAction::Merge(Action* next) {
    auto* other = dynamic_cast<SetAppointmentStartTimeAction*>(next);
    if (!other || !CanAbsorb(*other)) {
        return false;
    }
    mNewStart = mTarget->GetStartTime() + (other->mMovedOccurrence - other->mOccurrence);
    mMovedOccurrence = other->mMovedOccurrence;
    mNewSpecificTime = other->mNewSpecificTime;
    Apply();
    KeepStampAfterMerge();
    return true;
}

// Duration.

SetAppointmentDurationAction::SetAppointmentDurationAction(Context& context,
                                                           Appointment appointment, Time occurrence,
                                                           Minutes duration,
                                                           AppointmentModificationFlag flag)
    : ModifyAppointmentAction(context, appointment, occurrence, false, flag)
    , mOld(appointment->GetDuration())
    , mNew(duration) {}

// The base is told to save no schedule here, since the old length taken in the constructor is
// enough to reverse the edit.
void SetAppointmentDurationAction::Do() {
    ModifyAppointmentAction::Do();
    mTarget->SetDuration(mNew);
}

void SetAppointmentDurationAction::Redo() {
    ModifyAppointmentAction::Redo();
    mTarget->SetDuration(mNew);
    PutBackStampAfterMerge();
}

// Must set the length before the base Undo, which points mTarget back at the original event.
void SetAppointmentDurationAction::Undo() {
    mTarget->SetDuration(mOld);
    ModifyAppointmentAction::Undo();
}

bool SetAppointmentDurationAction::Merge(Action* next) {
    auto* other = dynamic_cast<SetAppointmentDurationAction*>(next);
    if (!other || !CanAbsorb(*other)) {
        return false;
    }
    // Only the new length is replaced: after 60 to 90 and then 90 to 120 minutes, Undo goes
    // straight back to 60.
    mNew = other->mNew;
    mTarget->SetDuration(mNew);
    KeepStampAfterMerge();
    return true;
}

// The schedule setters' properties.

namespace AppointmentProperty {

// These pairs give each property a getter and a setter of the same plain form, so that an action
// can be written once and handed the pair it works on. The repeat type travels as a 32-bit integer
// and is cast back without a range test, so callers must pass a value of the enumeration.
std::int32_t RepeatType(const AppointmentRecord& a) {
    return static_cast<std::int32_t>(a.GetRepeatType());
}
void SetRepeatType(AppointmentRecord& a, std::int32_t type) {
    a.SetRepeatType(static_cast<AppointmentRepeatType>(type));
}
std::uint16_t Frequency(const AppointmentRecord& a) {
    return a.GetRepeatFrequency();
}
void SetFrequency(AppointmentRecord& a, std::uint16_t frequency) {
    a.SetRepeatFrequency(frequency);
}
std::uint8_t DaysOfWeek(const AppointmentRecord& a) {
    return a.GetRepeatDaysOfWeek();
}
void SetDaysOfWeek(AppointmentRecord& a, std::uint8_t days) {
    a.SetRepeatDaysOfWeek(days);
}
std::int8_t RepeatOccurrence(const AppointmentRecord& a) {
    return a.GetRepeatOccurrence();
}
void SetRepeatOccurrence(AppointmentRecord& a, std::int8_t weekOfMonth) {
    a.SetRepeatOccurrence(weekOfMonth);
}
String Notes(const AppointmentRecord& a) {
    return a.GetNotes();
}
void SetNotes(AppointmentRecord& a, String notes) {
    a.SetNotes(notes);
}
Time RepeatLastTime(const AppointmentRecord& a) {
    return a.GetRepeatLastTime();
}
void SetRepeatLastTime(AppointmentRecord& a, Time last) {
    a.SetRepeatLastTime(last);
}

} // namespace AppointmentProperty

String SetAppointmentRepeatTypeAction::GetName() const {
    return String::Localized("Change Repeat Type", "undo/redo name for Change Repeat Type action");
}

// Recurrence rule.

SetAppointmentRecurrenceAction::SetAppointmentRecurrenceAction(Context& context,
                                                               Appointment appointment,
                                                               Time occurrence, String recurrence,
                                                               AppointmentModificationFlag flag)
    : ModifyAppointmentAction(context, std::move(appointment), occurrence, true, flag)
    , mNew(std::move(recurrence)) {}

// An empty rule skips the check. Otherwise the parsed result is discarded, since the check is made
// only for the exception it may throw; SetRecurrence is later given the text itself.
void SetAppointmentRecurrenceAction::Do() {
    // The text is checked before an occurrence is cut out, so a refused
    // rule leaves no cut behind that no undo entry could take back.
    if (!mNew.empty()) {
        xCal::Recur recur;
        AppointmentRecord::CheckRecurrence(mNew, recur);
    }
    ModifyAppointmentAction::Do();
    // Read from the target after the base Do, since the new event may have a rule and an end that
    // differ from those of the series.
    mOld = mTarget->GetRecurrence();
    mOldRepeatLastTime = mTarget->GetRepeatLastTime();
    try {
        // If this throws, the catch block calls the base Undo by name: this class's own Undo would
        // also put back the old rule, which is not needed as the new one was refused.
        mTarget->SetRecurrence(mNew);
    } catch (...) {
        // The rule may still be refused by the occurrence it would start
        // from (it ends before it): the cut goes again.
        ModifyAppointmentAction::Undo();
        throw;
    }
}

// Skips the check of the text, since the same rule was already accepted when Do set it on this
// target.
void SetAppointmentRecurrenceAction::Redo() {
    ModifyAppointmentAction::Redo();
    mTarget->SetRecurrence(mNew);
}

void SetAppointmentRecurrenceAction::Undo() {
    // The old rule meets the new rule's start, which may lie past the old
    // end until the schedule memento puts the old start back.
    mTarget->RestoreRecurrence(mOld);
    // The end is set after the rule, so that it has the last word if restoring the rule touched
    // it.
    mTarget->SetRepeatLastTime(mOldRepeatLastTime);
    ModifyAppointmentAction::Undo();
}

// Delete.

DeleteAppointmentAction::DeleteAppointmentAction(Context& context, Appointment appointment,
                                                 Time occurrence, AppointmentModificationFlag flag)
    : ModifyAppointmentAction(context, std::move(appointment), occurrence, false, flag)
    , mPreviousSelection(context.GetSelection()) {}

// Clears the selection before the event goes, so that it does not name a deleted one.
void DeleteAppointmentAction::Apply() {
    mContext.Deselect();
    mTarget->Delete();
}

// Deleting one occurrence of a series first cuts it out as an event of its own and then deletes
// that event; the series itself is left in place without that date.
void DeleteAppointmentAction::Do() {
    ModifyAppointmentAction::Do();
    Apply();
}

void DeleteAppointmentAction::Redo() {
    ModifyAppointmentAction::Redo();
    Apply();
}

// The event is undeleted before it is selected again, and before the base Undo, which may destroy
// it and change mTarget.
void DeleteAppointmentAction::Undo() {
    mTarget->Undelete();
    mContext.Select(mPreviousSelection);
    ModifyAppointmentAction::Undo();
}

// Until this point the deleted record is kept, because Undo needs it to undelete. The nested cut
// is committed first, then the record is let go if that is possible.
void DeleteAppointmentAction::Commit() {
    ModifyAppointmentAction::Commit();
    mTarget->DestroyIfPossible(false);
}

// Whole-appointment edits.

WholeAppointmentAction::WholeAppointmentAction(Appointment appointment)
    : mAppointment(std::move(appointment)) {}

WholeAppointmentAction::~WholeAppointmentAction() = default;

// Serves the edits that have no occurrence to choose: the event is fixed at construction, so the
// stamp is kept from and put back on that same record.
void WholeAppointmentAction::KeepStampAfterMerge() {
    mStampAfterMerge = mAppointment->GetModificationStamp();
}

void WholeAppointmentAction::PutBackStampAfterMerge() {
    if (mStampAfterMerge) {
        mAppointment->StoreModificationStamp(*mStampAfterMerge);
    }
}

String SetAppointmentNotesAction::GetName() const {
    return String::Localized("Change Event Notes", "");
}

// The old list is read through the member, as the parameter has been moved from by then;
// mAppointment must therefore stay declared before mOld.
SetAppointmentExceptionsAction::SetAppointmentExceptionsAction(
    RefcountedReference<AppointmentRecord> appointment, const std::vector<Time>& exceptions)
    : mAppointment(std::move(appointment))
    , mOld(mAppointment->GetExceptions())
    , mNew(exceptions) {}

// Replaces the whole list of excluded dates, not single entries, so Undo needs no comparison of
// the two lists.
void SetAppointmentExceptionsAction::Do() {
    mAppointment->SetExceptions(mNew);
}

void SetAppointmentExceptionsAction::Undo() {
    mAppointment->SetExceptions(mOld);
}

SetAppointmentExceptionsAction::~SetAppointmentExceptionsAction() = default;
