// Sets an appointment's repeat from a recurrence rule text, for the whole
// series, one occurrence (cut out as a single event first) or this and the
// later occurrences (the series split first).
#pragma once

#include "Engine/AppointmentModificationFlag.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Platform/Action.h"
#include "Platform/String.h"

#include <memory>
#include <vector>

class AppointmentRecord;
class Context;

class SetAppointmentRecurrenceAction : public Action {
public:
    SetAppointmentRecurrenceAction(Context& context,
                                   RefcountedReference<AppointmentRecord> appointment,
                                   Time occurrence, MacFramework::String recurrence,
                                   AppointmentModificationFlag flag);
    ~SetAppointmentRecurrenceAction() override;

    virtual void SetModificationFlag(AppointmentModificationFlag flag) { mFlag = flag; }

    // A text that is not a rule the appointment can hold throws before
    // anything changes.
    void Do() override;
    void Redo() override;
    void Undo() override;

private:
    // The series as it was before and after an occurrence was cut from it.
    struct SeriesState {
        std::vector<Time> exceptions;
        Time repeatLastTime;
    };
    static SeriesState StateOf(const AppointmentRecord& series);
    static void Apply(AppointmentRecord& series, const SeriesState& state);

    Context& mContext;
    RefcountedReference<AppointmentRecord> mAppointment;
    Time mOccurrence;
    AppointmentModificationFlag mFlag;
    MacFramework::String mOldRecurrence;
    MacFramework::String mNewRecurrence;
    // The appointment the rule went to: the appointment, or the event cut
    // from it.
    RefcountedReference<AppointmentRecord> mTarget;
    Time mOldRepeatLastTime;
    std::unique_ptr<Action::Memento> mScheduleMemento;
    SeriesState mSeriesBefore;
    SeriesState mSeriesAfter;
};
