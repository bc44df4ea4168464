// Moving a due task's next due time: postponing it to a chosen time,
// skipping the current occurrence and catching up, each without credit.
#pragma once

#include "Engine/Credits.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Platform/Action.h"

#include <vector>

class AppointmentRecord;

class PostponeAction : public Action {
public:
    // Without a specific time the target is cut to its date.
    PostponeAction(Wish wish, Time target, bool specificTime);
    ~PostponeAction() override;

    static bool CanPostpone(const Wish& wish);
    // The time a postpone sheet offers first, with whether the task is
    // scheduled by calendar and whether its next event has a time of day.
    static Time InitialTime(const Wish& wish, bool& isCalendar, bool& specificTime);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    void PostponeByDate();
    void FinishCalendarPostpone();

    Wish mWish;
    Time mTarget;
    bool mSpecificTime;
    ScheduleType mSavedScheduleType;
    Time mSavedLastDone;
    Time mSavedScheduledTime;
    bool mSavedEventSpecificTime = false;
    RefcountedReference<AppointmentRecord> mOccurrence;
    RefcountedReference<AppointmentRecord> mNewEvent;
    Time mSavedEventStart;
    DueFlag mSavedDueFlag;
    DueForm mSavedDueForm;
    // Whether the due date the postpone gives is a day: one without a
    // specific time, or as a due time a person enters.
    bool mDueDay;
    // The repeating event's excluded dates before and after the cut.
    std::vector<Time> mSavedExceptions;
    std::vector<Time> mExceptionsAfter;
};

class SkipAction : public Action {
public:
    explicit SkipAction(Wish wish);

    static bool CanSkip(const Wish& wish);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    Wish mWish;
    Time mSavedLastDone;
    DueFlag mSavedDueFlag;
    Time mSavedPrevDone;
    Credits mSavedPrevCredits;
};

class CatchUpAction : public Action {
public:
    explicit CatchUpAction(Wish wish);

    static bool CanCatchUp(const Wish& wish);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    Wish mWish;
    Time mSavedLastDone;
    DueFlag mSavedDueFlag;
};
