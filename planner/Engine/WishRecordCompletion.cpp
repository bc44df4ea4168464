// Checking a task off, the credits a section carries to its parent, and the
// scheduled time that decides when a task comes due again.
#include "Engine/WishRecord.h"

#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecordMementos.h"
#include "Platform/ActionQueue.h"
#include "Platform/DualChannel.h"

#include <algorithm>

// Flips a task between done and not done, moves a section's credits into or out of its parent, and
// works out when the task is next due. The last-done time links these: checking off and CatchUp
// set it, and UpdateScheduledTime derives the next time from it for routine and calendar tasks.
// Both that method and SetCalendarScheduledTime store through ChangeScheduledTime, which handles
// undo and notification. Credits are brought to one common instant before they are added or
// subtracted, then stamped with that instant.
void WishRecord::ToggleWishDone(Context& context) {
    const Minutes halfLife = context.GetCreditHalfLife();
    Wish self(this);
    auto& channel = mContext.GetWishDualChannel();
    {
        // The setters stamp and record their undo mementos as usual; their
        // own notifications are replaced by the four below.
        DualChannel<WishMonitor>::SuppressBroadcasts suppress(channel);
        if (mDone) {
            SetWishIsDone(false);
            SetWishCredits(mPrevCredits);
            SetWishLastDone(mPrevDone);
        } else {
            const Time now = Time::Now();
            const double credits = mCredits.AsOf(now, halfLife);
            const double increment = mCreditIncrement;
            // Both previous values must be saved before the setters below overwrite them, since
            // unchecking restores from them.
            SetWishPrevDone(mLastDone);
            SetWishPrevCredits(mCredits);
            SetWishIsDone(true);
            if ((mScheduleType == kScheduleByCalendar || mScheduleType == kScheduleByDueDate) &&
                mScheduledTime.IsSet()) {
                // The occurrence counts as done, not the moment of checking. If Wednesday's
                // occurrence is checked off on Monday, the next search starts from Wednesday
                // instead of finding it again.
                SetWishLastDone(mScheduledTime);
            } else {
                SetWishLastDone(now);
            }
            SetWishCredits(Credits(credits + increment, now));
        }
    }
    // Sent once the suppression has ended and all fields are set, so monitors see the finished
    // state.
    channel.Broadcast(&WishMonitor::ChangedWishDone, self);
    channel.Broadcast(&WishMonitor::ChangedWishLastDone, self);
    channel.Broadcast(&WishMonitor::ChangedWishCredits, self);
    channel.Broadcast(&WishMonitor::ChangedWishSchedule, self);
}

// The walk ends at the section's end: the records after it are never
// looked at, however many of them are deleted (an import's undo deletes, and
// its redo brings back, many sections in a row beside this one).
double WishRecord::SectionCredits(Time now, Minutes halfLife) const {
    double sum = mCredits.AsOf(now, halfLife);
    OutlineWalk r(Next());
    // The level test also ends the walk when no record matches mNextSection.
    while (r && r->mWishID != mNextSection && r->mLevel > mLevel) {
        if (r->mExistence != kRecordExists) {
            r.MoveTo(r->NextSection()); // with everything in it
            continue;
        }
        sum += r->mCredits.AsOf(now, halfLife);
        r.MoveTo(r->Next());
    }
    return sum;
}

void WishRecord::TransferCreditsToParent(Minutes halfLife) {
    Wish parent = Parent();
    if (!parent) {
        return;
    }
    const Time now = Time::Now();
    const double sum = SectionCredits(now, halfLife);
    parent->SetWishCredits(Credits(parent->CreditsAsOf(now, halfLife) + sum, now));
    // The previous credits get the sum too, or unchecking the parent would lose it. With credits
    // 5, previous 4 and sum 2, they become 7 and 6, and unchecking leaves 6.
    parent->SetWishPrevCredits(Credits(parent->PrevCreditsAsOf(now, halfLife) + sum, now));
}

void WishRecord::RemoveCreditsFromParent(Minutes halfLife) {
    Wish parent = Parent();
    if (!parent) {
        return;
    }
    const Time now = Time::Now();
    const double sum = SectionCredits(now, halfLife);
    // Clamped at zero, so this is not always the exact reverse of a transfer: 1.5 less 2 gives 0,
    // and adding 2 back gives 2.
    parent->SetWishCredits(Credits(std::max(0.0, parent->CreditsAsOf(now, halfLife) - sum), now));
    parent->SetWishPrevCredits(
        Credits(std::max(0.0, parent->PrevCreditsAsOf(now, halfLife) - sum), now));
}

double WishRecord::TotalActualCredits(Time now) const {
    const Minutes halfLife = mContext.GetCreditHalfLife();
    const Wish end = NextExistingSection();
    double total = mCredits.AsOf(now, halfLife);
    for (OutlineWalk r(NextExisting()); r && !(*r == end) && r->mLevel > mLevel;
         r.MoveTo(r->NextExisting())) {
        total += r->mCredits.AsOf(now, halfLife);
    }
    return total;
}

void WishRecord::UpdateScheduledTime() {
    Time next;
    switch (mScheduleType) {
    case kScheduleRoutinely:
        // A routine task never done is due now; one done Monday at 9:00 with a two-day period is
        // due Wednesday at 9:00.
        next = mLastDone.IsSet() ? mLastDone + mPeriod : Time::Now();
        break;
    case kScheduleByCalendar:
        next = mContext.NextOccurrence(mWishID, mLastDone);
        break;
    default:
        // Other schedule types keep their stored time, such as a due date.
        return;
    }
    ChangeScheduledTime(next);
}

void WishRecord::SetCalendarScheduledTime(Time next) {
    if (mScheduleType == kScheduleByCalendar) {
        ChangeScheduledTime(next);
    }
}

void WishRecord::ChangeScheduledTime(Time next) {
    if (next == mScheduledTime) {
        return;
    }
    Wish self(this);
    if (Action* action = mContext.GetActionQueue().GetPerformingAction()) {
        // The memento is made before the store below, while the record still holds the old time.
        // Outside an action none is recorded.
        action->AttachMemento(std::make_unique<WRBScheduledTimeMemento>(self));
    }
    StoreScheduledTime(next);
    mContext.GetWishDualChannel().Broadcast(&WishMonitor::ChangedWishSchedule, self);
}

void WishRecord::CatchUp() {
    if (mScheduleType == kScheduleRoutinely) {
        SetWishLastDone(Time::Now());
    } else if (mScheduleType == kScheduleByCalendar) {
        const Time now = Time::Now();
        // With no occurrence to come, the last-done time stays as it was.
        if (mContext.NextOccurrence(mWishID, now).IsSet()) {
            SetWishLastDone(now);
        }
    }
}

void WishRecord::ResetScheduledTime() {
    static const Time kEarliest = Date(1998, 8, 1, 0, 0);
    static const Time kLatest = Date(2002, 8, 1, 0, 0);
    if (mLastDone.IsSet() && (mLastDone < kEarliest || mLastDone > kLatest)) {
        SetWishLastDone(Time::Now());
    }
}

Wish WishRecord::GetWishGoverningSchedule() const {
    // Starts at the task itself, so its own schedule wins over an ancestor's. A done task met
    // before any schedule ends the search with none.
    for (OutlineWalk r(Wish(const_cast<WishRecord*>(this))); r && !r->mDone;
         r.MoveTo(r->Parent())) {
        if (r->mScheduleType != kScheduleNone) {
            return *r;
        }
    }
    return Wish();
}

void WishRecord::GetEffectiveDueDate(Time& start, Time& due) const {
    start = Time();
    due = Time();
    if (Wish governing = GetWishGoverningSchedule()) {
        due = governing->mScheduledTime;
        if (due.IsSet()) {
            // Uses the governing task's lead time, not this one's: due at 17:00 with 120 minutes
            // gives a 15:00 start. Without a due time both stay unset.
            start = due - governing->mLeadTime;
        }
    }
}
