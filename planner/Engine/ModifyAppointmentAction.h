// Undoable edits of appointments (events). An edit of one occurrence of a
// repeating event first cuts the series: "this occurrence only" makes the
// occurrence a single event of its own, "this and later" splits the series
// in two; the edit then applies to the new event and undo takes the cut
// back.
#pragma once

#include "Engine/AppointmentModificationFlag.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Selection.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Platform/Action.h"
#include "Platform/Minutes.h"
#include "Platform/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppointmentRecord;
class Context;

// An action that creates an appointment.
class AppointmentCreatingAction : public Action {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    AppointmentCreatingAction();
    ~AppointmentCreatingAction() override;

    const Appointment& GetNewAppointment() const { return mNewAppointment; }

protected:
    Appointment mNewAppointment;
};

// A new event for a task, which becomes scheduled by calendar.
class CreateAppointmentAction : public AppointmentCreatingAction {
public:
    // Without a specific time the event starts at the document's default
    // start time of the day.
    CreateAppointmentAction(Context& context, Wish wish, Time start, bool specificTime);

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Commit() override { mScheduleType.Commit(); }
    void Rollback() override { mScheduleType.Rollback(); }
    MacFramework::String GetName() const override;

private:
    Context& mContext;
    Wish mWish;
    Time mStart;
    bool mSpecificTime;
    SetWishScheduleTypeAction mScheduleType;
    Selection mPreviousSelection;
};

// Cuts one occurrence out of a series as a single event.
class CreateExceptionAppointmentAction : public AppointmentCreatingAction {
public:
    CreateExceptionAppointmentAction(Context& context, Appointment appointment, Time occurrence);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    Context& mContext;
    Appointment mAppointment;
    Time mOccurrence;
    std::vector<Time> mOldExceptions;
    std::vector<Time> mNewExceptions;
};

// Splits a series at an occurrence into two series.
class CreateSplitAppointmentAction : public AppointmentCreatingAction {
public:
    CreateSplitAppointmentAction(Context& context, Appointment appointment, Time occurrence);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    Context& mContext;
    Appointment mAppointment;
    Time mOccurrence;
    Time mOldRepeatEnd;
    Time mNewRepeatEnd;
};

// The base of the schedule edits: cuts the series as the flag asks and
// keeps the series' schedule for undo.
class ModifyAppointmentAction : public Action {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    ModifyAppointmentAction(Context& context, Appointment appointment, Time occurrence,
                            bool saveSchedule, AppointmentModificationFlag flag);
    ~ModifyAppointmentAction() override;

    // Set by the performer before the action is performed.
    virtual void SetModificationFlag(AppointmentModificationFlag flag) { mFlag = flag; }

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Commit() override;
    void Rollback() override;

    const Appointment& GetTarget() const { return mTarget; }

protected:
    // Whether the next action, of the same class, edits the whole of this
    // action's target, so that this pending action may absorb it.
    bool CanAbsorb(const ModifyAppointmentAction& next) const;
    // Absorbed edits may bring a value back to where it was, leaving only a
    // new stamp behind, which a redo setting the value would not give: the
    // stamp after the last merge is kept and put back on redo.
    void KeepStampAfterMerge();
    void PutBackStampAfterMerge();

    Context& mContext;
    Appointment mAppointment;
    Time mOccurrence;
    AppointmentModificationFlag mFlag;
    std::unique_ptr<AppointmentCreatingAction> mCreatingAction;
    bool mSaveSchedule;
    std::unique_ptr<Action::Memento> mScheduleMemento;
    // The schedule of the event the cut created, as created: undoing the edit
    // changes it before it is destroyed, and redo starts again from here.
    std::unique_ptr<Action::Memento> mCreatedSchedule;
    Appointment mTarget;
    std::optional<std::uint32_t> mStampAfterMerge;
};

// Written out, not a row of the setter template: it sets two values, reads
// the old ones when it is made, and selects the moved event. The edited
// occurrence moves to the new start; a whole series moves with it, by as
// much, so that its earlier occurrences stay.
class SetAppointmentStartTimeAction : public ModifyAppointmentAction {
public:
    SetAppointmentStartTimeAction(Context& context, Appointment appointment, Time occurrence,
                                  Time newStart, bool specificTime,
                                  AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;
    bool Merge(Action* next) override;

private:
    void Apply();

    Time mOldStart;
    bool mOldSpecificTime;
    // Where the edited occurrence goes, and the target's start that puts it
    // there (set when done).
    Time mMovedOccurrence;
    Time mNewStart;
    bool mNewSpecificTime;
    Selection mPreviousSelection;
};

// The old duration is read from the series when the action is made, before
// any cut, not from the cut's new event when it is done.
class SetAppointmentDurationAction : public ModifyAppointmentAction {
public:
    SetAppointmentDurationAction(Context& context, Appointment appointment, Time occurrence,
                                 Minutes duration, AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;
    bool Merge(Action* next) override;

private:
    Minutes mOld;
    Minutes mNew;
};

// The getters and setters of the appointment's properties that the setter
// actions below change, as plain functions the templates take.
namespace AppointmentProperty {
std::int32_t RepeatType(const AppointmentRecord& a);
void SetRepeatType(AppointmentRecord& a, std::int32_t type);
std::uint16_t Frequency(const AppointmentRecord& a);
void SetFrequency(AppointmentRecord& a, std::uint16_t frequency);
std::uint8_t DaysOfWeek(const AppointmentRecord& a);
void SetDaysOfWeek(AppointmentRecord& a, std::uint8_t days);
std::int8_t RepeatOccurrence(const AppointmentRecord& a);
void SetRepeatOccurrence(AppointmentRecord& a, std::int8_t weekOfMonth);
MacFramework::String Notes(const AppointmentRecord& a);
void SetNotes(AppointmentRecord& a, MacFramework::String notes);
Time RepeatLastTime(const AppointmentRecord& a);
void SetRepeatLastTime(AppointmentRecord& a, Time last);
} // namespace AppointmentProperty

// The switches of the setter templates below, named where they are used.
namespace AppointmentSetter {
inline constexpr bool kSavesSchedule = true;
inline constexpr bool kLeavesSchedule = false;
inline constexpr bool kMerges = true;
inline constexpr bool kDoesNotMerge = false;
} // namespace AppointmentSetter

// One schedule property of the edited event, after the series is cut as the
// flag asks: the old value is read from the target when the action is done,
// once the cut has made it. SaveSchedule keeps the series' whole schedule
// for undo (a change of how the event repeats moves its occurrences and
// repeat end). With Merges, a pending edit absorbs the next one of its kind
// that changes its whole target.
template <typename T, T (*Get)(const AppointmentRecord&), void (*Set)(AppointmentRecord&, T),
          bool SaveSchedule, bool Merges>
class SetAppointmentScheduleAction : public ModifyAppointmentAction {
public:
    SetAppointmentScheduleAction(Context& context, Appointment appointment, Time occurrence,
                                 T value, AppointmentModificationFlag flag)
        : ModifyAppointmentAction(context, std::move(appointment), occurrence, SaveSchedule, flag)
        , mNew(std::move(value)) {}

    void Do() override {
        ModifyAppointmentAction::Do();
        mOld = Get(*mTarget);
        Set(*mTarget, mNew);
    }
    void Redo() override {
        ModifyAppointmentAction::Redo();
        Set(*mTarget, mNew);
        PutBackStampAfterMerge();
    }
    void Undo() override {
        Set(*mTarget, mOld);
        ModifyAppointmentAction::Undo();
    }
    bool Merge(Action* next) override {
        if constexpr (Merges) {
            auto* other = dynamic_cast<SetAppointmentScheduleAction*>(next);
            if (!other || !CanAbsorb(*other)) {
                return false;
            }
            mNew = other->mNew;
            Set(*mTarget, mNew);
            KeepStampAfterMerge();
            return true;
        } else {
            return ModifyAppointmentAction::Merge(next);
        }
    }

private:
    T mOld{};
    T mNew;
};

class SetAppointmentRepeatTypeAction
    : public SetAppointmentScheduleAction<
          std::int32_t, &AppointmentProperty::RepeatType, &AppointmentProperty::SetRepeatType,
          AppointmentSetter::kSavesSchedule, AppointmentSetter::kDoesNotMerge> {
public:
    using SetAppointmentScheduleAction::SetAppointmentScheduleAction;
    MacFramework::String GetName() const override;
};

class SetAppointmentFrequencyAction
    : public SetAppointmentScheduleAction<
          std::uint16_t, &AppointmentProperty::Frequency, &AppointmentProperty::SetFrequency,
          AppointmentSetter::kLeavesSchedule, AppointmentSetter::kMerges> {
public:
    using SetAppointmentScheduleAction::SetAppointmentScheduleAction;
};

class SetAppointmentDaysOfWeekAction
    : public SetAppointmentScheduleAction<
          std::uint8_t, &AppointmentProperty::DaysOfWeek, &AppointmentProperty::SetDaysOfWeek,
          AppointmentSetter::kSavesSchedule, AppointmentSetter::kDoesNotMerge> {
public:
    using SetAppointmentScheduleAction::SetAppointmentScheduleAction;
};

// -1 is the last week of the month.
class SetAppointmentRepeatOccurrenceAction
    : public SetAppointmentScheduleAction<std::int8_t, &AppointmentProperty::RepeatOccurrence,
                                          &AppointmentProperty::SetRepeatOccurrence,
                                          AppointmentSetter::kSavesSchedule,
                                          AppointmentSetter::kDoesNotMerge> {
public:
    using SetAppointmentScheduleAction::SetAppointmentScheduleAction;
};

// Sets the repeat from a recurrence rule text; an empty text ends the
// repetition.
class SetAppointmentRecurrenceAction : public ModifyAppointmentAction {
public:
    SetAppointmentRecurrenceAction(Context& context, Appointment appointment, Time occurrence,
                                   MacFramework::String recurrence,
                                   AppointmentModificationFlag flag);

    // A text that is not a rule the appointment can hold throws before
    // anything changes, before any occurrence is cut out.
    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    MacFramework::String mOld;
    MacFramework::String mNew;
    // A rule with an end sets the repeat end, which the old rule's text
    // may not: it goes back on its own.
    Time mOldRepeatLastTime;
};

class DeleteAppointmentAction : public ModifyAppointmentAction {
public:
    DeleteAppointmentAction(Context& context, Appointment appointment, Time occurrence,
                            AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Commit() override;

private:
    void Apply();

    Selection mPreviousSelection;
};

// The edits below apply to the appointment as a whole.

// The base of the whole-appointment edits: absorbed edits may bring a value
// back to where it was, leaving only a new stamp behind, so the stamp after
// the last merge is kept and put back on redo, as for the schedule edits.
class WholeAppointmentAction : public Action {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    explicit WholeAppointmentAction(Appointment appointment);
    ~WholeAppointmentAction() override;

protected:
    void KeepStampAfterMerge();
    void PutBackStampAfterMerge();

    Appointment mAppointment;

private:
    std::optional<std::uint32_t> mStampAfterMerge;
};

// One property of the whole appointment, the old value read when the action
// is done. With Merges, a pending edit absorbs the next one of the same
// appointment.
template <typename T, T (*Get)(const AppointmentRecord&), void (*Set)(AppointmentRecord&, T),
          bool Merges>
class SetAppointmentPropertyAction : public WholeAppointmentAction {
public:
    SetAppointmentPropertyAction(Context& /*context*/, Appointment appointment, T value)
        : WholeAppointmentAction(std::move(appointment))
        , mNew(std::move(value)) {}

    void Do() override {
        mOld = Get(*mAppointment);
        Set(*mAppointment, mNew);
    }
    void Redo() override {
        Set(*mAppointment, mNew);
        PutBackStampAfterMerge();
    }
    void Undo() override { Set(*mAppointment, mOld); }
    bool Merge(Action* next) override {
        if constexpr (Merges) {
            auto* other = dynamic_cast<SetAppointmentPropertyAction*>(next);
            if (!other || other->mAppointment.Get() != mAppointment.Get()) {
                return false;
            }
            mNew = other->mNew;
            Set(*mAppointment, mNew);
            KeepStampAfterMerge();
            return true;
        } else {
            return WholeAppointmentAction::Merge(next);
        }
    }

private:
    T mOld{};
    T mNew;
};

class SetAppointmentNotesAction
    : public SetAppointmentPropertyAction<MacFramework::String, &AppointmentProperty::Notes,
                                          &AppointmentProperty::SetNotes,
                                          AppointmentSetter::kDoesNotMerge> {
public:
    using SetAppointmentPropertyAction::SetAppointmentPropertyAction;
    MacFramework::String GetName() const override;
};

class SetAppointmentRepeatLastTimeAction
    : public SetAppointmentPropertyAction<Time, &AppointmentProperty::RepeatLastTime,
                                          &AppointmentProperty::SetRepeatLastTime,
                                          AppointmentSetter::kMerges> {
public:
    using SetAppointmentPropertyAction::SetAppointmentPropertyAction;
};

// The old dates are read when the action is made.
class SetAppointmentExceptionsAction : public Action {
public:
    SetAppointmentExceptionsAction(RefcountedReference<AppointmentRecord> appointment,
                                   const std::vector<Time>& exceptions);
    ~SetAppointmentExceptionsAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    RefcountedReference<AppointmentRecord> mAppointment;
    std::vector<Time> mOld;
    std::vector<Time> mNew;
};
