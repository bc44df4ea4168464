// Setting an appointment's repeat from a recurrence rule text.
#include "Engine/SetAppointmentRecurrenceAction.h"

#include "Engine/Context.h"
#include "Engine/xCalRecur.h"
#include "STL/AppointmentRecord.h"

SetAppointmentRecurrenceAction::SetAppointmentRecurrenceAction(
    Context& context, RefcountedReference<AppointmentRecord> appointment, Time occurrence,
    MacFramework::String recurrence, AppointmentModificationFlag flag)
    : mContext(context)
    , mAppointment(std::move(appointment))
    , mOccurrence(occurrence)
    , mFlag(flag)
    , mNewRecurrence(std::move(recurrence)) {}

SetAppointmentRecurrenceAction::~SetAppointmentRecurrenceAction() = default;

// Takes the two values of the series that are kept from before and after a cut, so that Undo and
// Redo can set them without cutting again.
SetAppointmentRecurrenceAction::SeriesState
SetAppointmentRecurrenceAction::StateOf(const AppointmentRecord& series) {
    return {series.GetExceptions(), series.GetRepeatLastTime()};
}

void SetAppointmentRecurrenceAction::Apply(AppointmentRecord& series, const SeriesState& state) {
    series.SetExceptions(state.exceptions);
    series.SetRepeatLastTime(state.repeatLastTime);
}

void SetAppointmentRecurrenceAction::Do() {
    // The text is checked before an occurrence is cut out, so a refused
    // rule leaves no cut behind that no undo entry could take back.
    if (!mNewRecurrence.empty()) {
        // Only the throw matters here; what recur receives is not used. An empty text skips the
        // check.
        xCal::Recur recur;
        AppointmentRecord::CheckRecurrence(mNewRecurrence, recur);
    }
    // An appointment that does not repeat has nothing to cut: even with kModifyThisOccurrence the
    // rule goes to the appointment itself.
    const bool cut = mAppointment->GetRepeatType() != kRepeatNone &&
                     (mFlag == kModifyThisOccurrence || mFlag == kModifyThisAndLaterOccurrences);
    mSeriesBefore = StateOf(*mAppointment);
    if (cut && mFlag == kModifyThisOccurrence) {
        mTarget = mContext.CreateExceptionAppointment(0, mAppointment, mOccurrence);
    } else if (cut) {
        mTarget = mContext.CreateSplitAppointment(0, mAppointment, mOccurrence);
    } else {
        mTarget = mAppointment;
    }
    mSeriesAfter = StateOf(*mAppointment);
    // Read after the cut, so these are the values of the event the rule goes to, which may be the
    // new one.
    mOldRecurrence = mTarget->GetRecurrence();
    mOldRepeatLastTime = mTarget->GetRepeatLastTime();
    mScheduleMemento.reset(mTarget->CreateScheduleMemento());
    mTarget->SetRecurrence(mNewRecurrence);
}

void SetAppointmentRecurrenceAction::Redo() {
    if (mTarget != mAppointment) {
        // The event that Do cut out is revived rather than cut anew, so mTarget and the saved old
        // values still fit the next Undo.
        mTarget->Undestroy();
        Apply(*mAppointment, mSeriesAfter);
    }
    mTarget->SetRecurrence(mNewRecurrence);
}

void SetAppointmentRecurrenceAction::Undo() {
    // The rule goes back first, then the last repeat time and the schedule, so the saved values
    // replace whatever SetRecurrence left there.
    mTarget->SetRecurrence(mOldRecurrence);
    mTarget->SetRepeatLastTime(mOldRepeatLastTime);
    mScheduleMemento->Restore();
    if (mTarget != mAppointment) {
        mTarget->Destroy();
        Apply(*mAppointment, mSeriesBefore);
    }
}
