/*
 * Implements three undoable actions on a wish: postponing it to a chosen time, skipping its
 * current turn and catching up with its schedule. Each constructor saves the values its Undo puts
 * back, so an action has to be built before the wish is changed. Do then picks its work by
 * schedule type: it moves a due date, shifts the last-done time from which the next turn follows,
 * or edits calendar appointments. Undo and Redo look at the wish's schedule type again and rely on
 * the state that Do left.
 */
#include "Engine/PostponeAction.h"

#include "Engine/Context.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"
#include "STL/AppointmentRecord.h"

#include <utility>

// The initializers read mWish because the argument has been moved from, so the wish must not be
// null. mDueDay is worked out from mTarget, which therefore has to be initialized first. Without a
// specific time the target is cut to its date and always counts as a due day.
PostponeAction::PostponeAction(Wish wish, Time target, bool specificTime)
    : mWish(std::move(wish))
    , mTarget(specificTime ? target : target.DateOnly())
    , mSpecificTime(specificTime)
    , mSavedScheduleType(mWish->GetScheduleType())
    , mSavedLastDone(mWish->GetLastDone())
    , mSavedScheduledTime(mWish->GetScheduledTime())
    , mSavedDueFlag(mWish->GetDueFlag())
    , mSavedDueForm(mWish->GetDueForm())
    , mDueDay(!specificTime || mWish->IsEnteredDueDay(mTarget)) {}

bool PostponeAction::CanPostpone(const Wish& wish) {
    return wish && !wish->IsDone();
}

// Suggests a start value for choosing the new time. The scheduled time is offered only if it has
// not passed: a wish due tomorrow gives tomorrow, one due yesterday gives the present. For a
// calendar wish, specificTime follows its next occurrence and stays true when there is none.
Time PostponeAction::InitialTime(const Wish& wish, bool& isCalendar, bool& specificTime) {
    isCalendar = false;
    specificTime = true;
    const Time now = Time::Now();
    if (!wish) {
        return now;
    }
    if (wish->GetScheduleType() == kScheduleByCalendar) {
        isCalendar = true;
        Context::Appointment event;
        if (wish->GetContext().NextOccurrence(wish->GetWishID(), wish->GetLastDone(), event) !=
                Time() &&
            event) {
            specificTime = event->IsSpecificTime();
        }
    }
    const Time scheduled = wish->GetScheduledTime();
    if (wish->GetScheduleType() != kScheduleNone && scheduled != Time() && scheduled >= now) {
        return scheduled;
    }
    return now;
}

void PostponeAction::PostponeByDate() {
    mWish->SetWishDueDate(mTarget, mDueDay);
    mWish->SetDueFlag(kDueFlagPostponed);
}

// Last done becomes the occurrence found before the target, which leaves the postponed one as the
// next. It must run after the appointments have been changed, since the search depends on them.
void PostponeAction::FinishCalendarPostpone() {
    Context::Appointment ignored;
    mWish->SetWishLastDone(
        mWish->GetContext().PrevOccurrence(mWish->GetWishID(), mTarget, ignored));
    mWish->SetDueFlag(kDueFlagPostponed);
}

void PostponeAction::Do() {
    if (mWish->IsDone()) {
        return;
    }
    Context& context = mWish->GetContext();
    switch (mWish->GetScheduleType()) {
    case kScheduleNone:
        // The wish now has a due date schedule, and that is the type Undo will meet; it shares one
        // branch for both types and restores the saved one.
        mWish->SetWishScheduleType(kScheduleByDueDate);
        PostponeByDate();
        break;
    case kScheduleByDueDate:
        PostponeByDate();
        break;
    case kScheduleRoutinely:
        // The next turn comes one period after last done, so the target minus the period lands on
        // the target: for the 20th and a period of 7 days, last done is the 13th.
        mWish->SetWishLastDone(mTarget - mWish->GetPeriod());
        mWish->SetDueFlag(kDueFlagPostponed);
        break;
    case kScheduleByCalendar: {
        // Three cases follow, and the handles record which one ran: only mNewEvent for an added
        // appointment, only mOccurrence for a moved one, both for a repeating one with a single
        // date split off.
        Context::Appointment occurrence;
        const Time next =
            context.NextOccurrence(mWish->GetWishID(), mWish->GetLastDone(), occurrence);
        if (next == Time() || !occurrence) {
            mNewEvent = context.CreateAppointment(mWish->GetWishID(), mTarget, mSpecificTime, 0);
        } else if (occurrence->GetRepeatType() == 0) {
            mOccurrence = occurrence;
            // The old start has to be read before the appointment itself is moved.
            mSavedEventStart = occurrence->GetStartTime();
            mSavedEventSpecificTime = occurrence->IsSpecificTime();
            occurrence->SetStartTime(mTarget, mSpecificTime);
        } else {
            mOccurrence = occurrence;
            // The excluded date is the wish's scheduled time from before the action, reduced to
            // the day for an occurrence without a time.
            const Time day =
                occurrence->IsSpecificTime() ? mSavedScheduledTime : mSavedScheduledTime.DateOnly();
            // The exception list is saved on both sides of the split: this copy serves Undo, the
            // later one lets Redo exclude the date without creating another appointment.
            mSavedExceptions = occurrence->GetExceptions();
            mNewEvent =
                context.CreateExceptionAppointment(context.NewAppointmentID(), occurrence, day);
            mExceptionsAfter = occurrence->GetExceptions();
            mNewEvent->SetStartTime(mTarget, mSpecificTime);
        }
        FinishCalendarPostpone();
        break;
    }
    default:
        break;
    }
}

// Branches on the type the wish has now, after Do, and not on the saved one.
void PostponeAction::Undo() {
    switch (mWish->GetScheduleType()) {
    case kScheduleNone:
    case kScheduleByDueDate:
        mWish->SetWishScheduleType(mSavedScheduleType);
        mWish->SetWishDueValue({mSavedScheduledTime, mSavedDueForm});
        mWish->SetDueFlag(mSavedDueFlag);
        break;
    case kScheduleRoutinely:
        mWish->SetWishLastDone(mSavedLastDone);
        mWish->SetDueFlag(mSavedDueFlag);
        break;
    case kScheduleByCalendar:
        if (mNewEvent) {
            mNewEvent->Destroy();
        }
        if (mOccurrence && mNewEvent) {
            // The date may have been excluded already: the list goes back
            // as it was rather than losing that date.
            mOccurrence->SetExceptions(mSavedExceptions);
        } else if (mOccurrence) {
            mOccurrence->SetStartTime(mSavedEventStart, mSavedEventSpecificTime);
        }
        mWish->SetWishLastDone(mSavedLastDone);
        mWish->SetDueFlag(mSavedDueFlag);
        break;
    default:
        break;
    }
}

// Calling Do again is enough for the other types, as Undo has restored their starting values. For
// a calendar wish it would create a second appointment, so the one destroyed by Undo is brought
// back instead.
void PostponeAction::Redo() {
    if (mWish->GetScheduleType() != kScheduleByCalendar) {
        Do();
        return;
    }
    if (mOccurrence && mNewEvent) {
        mOccurrence->SetExceptions(mExceptionsAfter);
        mNewEvent->Undestroy();
    } else if (mNewEvent) {
        mNewEvent->Undestroy();
    } else if (mOccurrence) {
        mOccurrence->SetStartTime(mTarget, mSpecificTime);
    }
    FinishCalendarPostpone();
}

SkipAction::SkipAction(Wish wish)
    : mWish(std::move(wish))
    , mSavedLastDone(mWish->GetLastDone())
    , mSavedDueFlag(mWish->GetDueFlag())
    , mSavedPrevDone(mWish->GetPrevDone())
    , mSavedPrevCredits(mWish->GetPrevCredits()) {}

// A wish without a schedule of its own can be skipped if the wish governing its schedule can, and
// a null one ends that search with false. A calendar wish needs a further occurrence after the
// scheduled one; a due date cannot be skipped.
bool SkipAction::CanSkip(const Wish& wish) {
    if (!wish || wish->IsDone()) {
        return false;
    }
    switch (wish->GetScheduleType()) {
    case kScheduleRoutinely:
        return true;
    case kScheduleByCalendar:
        return wish->GetContext().NextOccurrence(wish->GetWishID(), wish->GetScheduledTime()) !=
               Time();
    case kScheduleNone:
        return CanSkip(wish->GetWishGoverningSchedule());
    default:
        return false;
    }
}

void SkipAction::Do() {
    if (mWish->IsDone()) {
        return;
    }
    switch (mWish->GetScheduleType()) {
    case kScheduleRoutinely:
        // Last done on the 1st with a period of 7 days means due on the 8th; skipping sets last
        // done to the 8th, so the next turn is the 15th. A wish never done has no such base and
        // counts from now.
        mWish->SetWishLastDone(mSavedLastDone == Time() ? Time::Now() : mWish->GetScheduledTime());
        mWish->SetDueFlag(kDueFlagSkipped);
        break;
    case kScheduleByCalendar:
        if (mWish->GetContext().NextOccurrence(mWish->GetWishID(), mWish->GetScheduledTime()) !=
            Time()) {
            mWish->SetWishLastDone(mWish->GetScheduledTime());
            mWish->SetDueFlag(kDueFlagSkipped);
        }
        break;
    case kScheduleNone: {
        auto& channel = mWish->GetContext().GetWishDualChannel();
        {
            // Observers must not see the wish half changed, so the setters run silently and the
            // three broadcasts follow once this scope has ended.
            DualChannel<WishMonitor>::SuppressBroadcasts quiet(channel);
            // The previous values have to be taken before last done is overwritten below.
            mWish->SetWishPrevDone(mWish->GetLastDone());
            mWish->SetWishPrevCredits(mWish->GetCredits());
            mWish->SetWishIsDone(true);
            mWish->SetWishLastDone(Time::Now());
            mWish->SetDueFlag(kDueFlagSkipped);
        }
        channel.Broadcast(&WishMonitor::ChangedWishDone, mWish);
        channel.Broadcast(&WishMonitor::ChangedWishLastDone, mWish);
        channel.Broadcast(&WishMonitor::ChangedWishSchedule, mWish);
        break;
    }
    default:
        break;
    }
}

void SkipAction::Undo() {
    if (mWish->GetScheduleType() != kScheduleNone) {
        mWish->SetWishLastDone(mSavedLastDone);
        mWish->SetDueFlag(mSavedDueFlag);
        return;
    }
    auto& channel = mWish->GetContext().GetWishDualChannel();
    {
        DualChannel<WishMonitor>::SuppressBroadcasts quiet(channel);
        mWish->SetWishPrevDone(mSavedPrevDone);
        mWish->SetWishPrevCredits(mSavedPrevCredits);
        // False is the right value to restore, because Do leaves a wish that is already done
        // alone.
        mWish->SetWishIsDone(false);
        mWish->SetWishLastDone(mSavedLastDone);
        mWish->SetDueFlag(mSavedDueFlag);
    }
    channel.Broadcast(&WishMonitor::ChangedWishDone, mWish);
    channel.Broadcast(&WishMonitor::ChangedWishLastDone, mWish);
    channel.Broadcast(&WishMonitor::ChangedWishSchedule, mWish);
}

CatchUpAction::CatchUpAction(Wish wish)
    : mWish(std::move(wish))
    , mSavedLastDone(mWish->GetLastDone())
    , mSavedDueFlag(mWish->GetDueFlag()) {}

// Unlike CanSkip, this does not ask the governing wish, and it looks for an occurrence after the
// present, not after the scheduled time.
bool CatchUpAction::CanCatchUp(const Wish& wish) {
    if (!wish || wish->IsDone()) {
        return false;
    }
    switch (wish->GetScheduleType()) {
    case kScheduleRoutinely:
        return true;
    case kScheduleByCalendar:
        return wish->GetContext().NextOccurrence(wish->GetWishID(), Time::Now()) != Time();
    default:
        return false;
    }
}

void CatchUpAction::Do() {
    if (mWish->IsDone()) {
        return;
    }
    mWish->CatchUp();
    mWish->SetDueFlag(kDueFlagCaughtUp);
}

void CatchUpAction::Undo() {
    mWish->SetWishLastDone(mSavedLastDone);
    mWish->SetDueFlag(mSavedDueFlag);
}

// Defined here, where the appointment header is included, so the appointment handles are released
// with their type complete.
PostponeAction::~PostponeAction() = default;
