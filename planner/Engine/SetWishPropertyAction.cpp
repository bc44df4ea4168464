/*
 * Carries out, undoes and redoes edits of a task's properties by putting saved old and new values
 * through the record's setters. The actions on a single task read the old value when constructed,
 * so they must be created while it is still current; the due value and the credits of all sections
 * are read in Do instead. The actions on all sections share helpers that match values to sections
 * by position in the outline.
 */
#include "Engine/SetWishPropertyAction.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishMonitor.h"
#include "Platform/DualChannel.h"
#include "STL/AppointmentRecord.h"

#include <functional>

namespace {
// Calls the function with each existing top-level section and its index.
void ForEachExistingSection(Context& context, const std::function<void(const Wish&, size_t)>& f) {
    // Counts existing sections only: with A, a deleted B and C, A gets 0 and C gets 1.
    size_t index = 0;
    for (OutlineWalk w(context.FindFirstWish()); w; w.MoveTo(w->NextSection())) {
        if (w->GetRecordExistence() == kRecordExists) {
            f(*w, index++);
        }
    }
}

// Gives each section the value of its index, where there is one.
void ApplyDesired(Context& context, const std::vector<double>& values) {
    // Values are matched by position alone, so an undo is right only while the same sections exist
    // in the same order as at Do. With values {2, 3} and three sections, the third is not touched.
    // The monitors hear of it once, after all are set.
    ForEachExistingSection(context, [&](const Wish& w, size_t i) {
        if (i < values.size()) {
            w->SetDesiredCredits(values[i]);
        }
    });
    context.GetWishDualChannel().Broadcast(&WishMonitor::ChangedDesiredCredits);
}

std::vector<double> CurrentDesired(Context& context) {
    std::vector<double> values;
    ForEachExistingSection(
        context, [&](const Wish& w, size_t) { values.push_back(w->GetDesiredCredits()); });
    return values;
}
} // namespace

MacFramework::String SetWishNameAction::GetName() const {
    return MacFramework::String::Localized("Change Task Name", "");
}

MacFramework::String SetWishNotesAction::GetName() const {
    return MacFramework::String::Localized("Change Task Notes", "");
}

// Schedule type.

SetWishScheduleTypeAction::SetWishScheduleTypeAction(Wish wish, ScheduleType type,
                                                     Time scheduledTime)
    : mWish(std::move(wish))
    , mOld(mWish->GetScheduleType())
    , mNew(type)
    , mGivenScheduledTime(scheduledTime) {}

// Both types are fixed at construction, so Do, Undo and Redo get the same answer even though the
// task's own type changes between them.
bool SetWishScheduleTypeAction::LeavesCalendar() const {
    return mOld == kScheduleByCalendar && mNew != kScheduleByCalendar;
}

void SetWishScheduleTypeAction::Do() {
    if (LeavesCalendar()) {
        // The events are collected before they are deleted, since Undo and Redo work from this
        // list. Events already deleted by then are not in it and so stay deleted on Undo.
        mAppointments.clear();
        mWish->GetContext().ExistingAppointmentsForWish(mWish->GetWishID(), mAppointments);
        mWish->DeleteAppointments();
    }
    // Read before the type is set, because setting it may recompute the due time.
    mOldDue = mWish->GetDueValue();
    mWish->SetWishScheduleType(mNew);
    if (mGivenScheduledTime.IsSet()) {
        mWish->SetWishDueDate(mGivenScheduledTime, mWish->IsEnteredDueDay(mGivenScheduledTime));
    }
    // Taken last, so it holds the given time if there was one and otherwise what the new type
    // computed.
    mNewDue = mWish->GetDueValue();
}

void SetWishScheduleTypeAction::Redo() {
    if (LeavesCalendar()) {
        for (const auto& appointment : mAppointments) {
            appointment->Delete();
        }
    }
    mWish->SetWishScheduleType(mNew);
    // The value from Do replaces what the setter computes: a type that sets the time to now would
    // otherwise give a later time on each redo.
    mWish->SetWishDueValue(mNewDue);
}

void SetWishScheduleTypeAction::Undo() {
    // The type goes back before the events return, and the due value comes last so that neither
    // step can leave another time in its place.
    mWish->SetWishScheduleType(mOld);
    if (LeavesCalendar()) {
        for (const auto& appointment : mAppointments) {
            appointment->Undelete();
        }
    }
    mWish->SetWishDueValue(mOldDue);
}

// Last done.

SetWishLastDoneAction::SetWishLastDoneAction(Wish wish, Time time)
    : mWish(std::move(wish))
    , mOldPrevDone(mWish->GetPrevDone())
    , mNew(time) {}

// The time being replaced is kept in the task's previous-done field, not in the action. With last
// done 5, previous 3 and new time 9, Do leaves 9 and 5; Undo copies the 5 back to last done and
// then restores 3. Swapping the two lines in either method would lose the 5.
void SetWishLastDoneAction::Do() {
    mWish->SetWishPrevDone(mWish->GetLastDone());
    mWish->SetWishLastDone(mNew);
}

void SetWishLastDoneAction::Undo() {
    mWish->SetWishLastDone(mWish->GetPrevDone());
    mWish->SetWishPrevDone(mOldPrevDone);
}

// Picture.

SetGraphicAliasAction::SetGraphicAliasAction(Wish wish, VantPlatform::FileSystemAlias alias)
    : mWish(std::move(wish))
    , mOld(mWish->GetGraphicAlias())
    , mNew(std::move(alias)) {}

void SetGraphicAliasAction::Do() {
    mWish->SetGraphicAlias(mNew);
}

void SetGraphicAliasAction::Undo() {
    mWish->SetGraphicAlias(mOld);
}

// Hue.

SetWishHueAction::SetWishHueAction(Context& context, Wish wish, std::uint16_t hue,
                                   bool isUserDefined)
    : mContext(context)
    , mWish(std::move(wish))
    , mOldHue(mWish->GetHue())
    , mOldUserDefined(mWish->GetHueIsUserDefined())
    , mNewHue(hue)
    , mNewUserDefined(isUserDefined) {}

void SetWishHueAction::Apply(std::uint16_t hue, bool isUserDefined) {
    mWish->SetHueIsUserDefined(isUserDefined);
    mWish->SetHue(hue);
    // Runs after both the flag and the hue are in place, for undo as well as for do.
    mContext.RemapToplevelColors();
}

void SetWishHueAction::Do() {
    Apply(mNewHue, mNewUserDefined);
}

void SetWishHueAction::Undo() {
    Apply(mOldHue, mOldUserDefined);
}

// Desired credits.

SetDesiredCreditAction::SetDesiredCreditAction(Wish wish, double desired)
    : mWish(std::move(wish))
    , mOld(mWish->GetDesiredCredits())
    , mNew(desired) {}

void SetDesiredCreditAction::Apply(double desired) {
    mWish->SetDesiredCredits(desired);
    mWish->GetContext().GetWishDualChannel().Broadcast(&WishMonitor::ChangedDesiredCredits);
}

void SetDesiredCreditAction::Do() {
    Apply(mNew);
}

void SetDesiredCreditAction::Undo() {
    Apply(mOld);
}

SetDesiredCreditsAction::SetDesiredCreditsAction(Context& context,
                                                 const std::vector<double>& values)
    : mContext(context)
    , mNew(values) {}

void SetDesiredCreditsAction::Do() {
    // Read here and not in Redo, so Undo returns to the values from just before the first Do.
    mOld = CurrentDesired(mContext);
    ApplyDesired(mContext, mNew);
}

void SetDesiredCreditsAction::Redo() {
    ApplyDesired(mContext, mNew);
}

void SetDesiredCreditsAction::Undo() {
    ApplyDesired(mContext, mOld);
}

ResetDesiredCreditsAction::ResetDesiredCreditsAction(Context& context)
    : mContext(context) {}

void ResetDesiredCreditsAction::Do() {
    mOld = CurrentDesired(mContext);
    Redo();
}

void ResetDesiredCreditsAction::Redo() {
    // One 1.0 for each section counted in Do, so mOld must be filled first: three sections give
    // {1.0, 1.0, 1.0}.
    ApplyDesired(mContext, std::vector<double>(mOld.size(), 1.0));
}

void ResetDesiredCreditsAction::Undo() {
    ApplyDesired(mContext, mOld);
}

// Defined here because the header only declares AppointmentRecord, whose references mAppointments
// releases.
SetWishScheduleTypeAction::~SetWishScheduleTypeAction() = default;
