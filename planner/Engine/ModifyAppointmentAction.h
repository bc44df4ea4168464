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
    Time mNewStart;
    bool mNewSpecificTime;
    Selection mPreviousSelection;
};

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

class SetAppointmentRepeatTypeAction : public ModifyAppointmentAction {
public:
    SetAppointmentRepeatTypeAction(Context& context, Appointment appointment, Time occurrence,
                                   std::int32_t repeatType, AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;
    MacFramework::String GetName() const override;

private:
    std::int32_t mOld = 0;
    std::int32_t mNew;
};

class SetAppointmentFrequencyAction : public ModifyAppointmentAction {
public:
    SetAppointmentFrequencyAction(Context& context, Appointment appointment, Time occurrence,
                                  std::uint16_t frequency, AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;
    bool Merge(Action* next) override;

private:
    std::uint16_t mOld = 0;
    std::uint16_t mNew;
};

class SetAppointmentDaysOfWeekAction : public ModifyAppointmentAction {
public:
    SetAppointmentDaysOfWeekAction(Context& context, Appointment appointment, Time occurrence,
                                   std::uint8_t days, AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    std::uint8_t mOld = 0;
    std::uint8_t mNew;
};

class SetAppointmentRepeatOccurrenceAction : public ModifyAppointmentAction {
public:
    // -1 is the last week of the month.
    SetAppointmentRepeatOccurrenceAction(Context& context, Appointment appointment, Time occurrence,
                                         std::int8_t weekOfMonth, AppointmentModificationFlag flag);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    std::int8_t mOld = 0;
    std::int8_t mNew;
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

// The three edits below apply to the appointment as a whole.
class SetAppointmentNotesAction : public Action {
public:
    SetAppointmentNotesAction(Context& context, RefcountedReference<AppointmentRecord> appointment,
                              MacFramework::String notes);
    ~SetAppointmentNotesAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override;
    MacFramework::String GetName() const override;

private:
    Context& mContext;
    RefcountedReference<AppointmentRecord> mAppointment;
    MacFramework::String mOld;
    MacFramework::String mNew;
};

class SetAppointmentRepeatLastTimeAction : public Action {
public:
    SetAppointmentRepeatLastTimeAction(Context& context,
                                       RefcountedReference<AppointmentRecord> appointment,
                                       Time last);
    ~SetAppointmentRepeatLastTimeAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override;
    bool Merge(Action* next) override;

private:
    Context& mContext;
    RefcountedReference<AppointmentRecord> mAppointment;
    Time mOld;
    Time mNew;
    // As for the schedule edits: the stamp after the last merge, for redo.
    std::optional<std::uint32_t> mStampAfterMerge;
};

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
