// Undoable edits of one property of a task, and of the desired effort of the
// top-level sections (the slices of the desired pie chart).
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WishRecord.h"
#include "Platform/Action.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/Minutes.h"
#include "Platform/String.h"

#include <cstdint>
#include <utility>
#include <vector>

class AppointmentRecord;
class Context;

// One property read through the getter and changed through the task's
// notifying setter; the old value is read when the action is created.
template <typename T, T (*Get)(const WishRecord&), void (WishRecord::*Set)(T)>
class SetWishPropertyAction : public Action {
public:
    SetWishPropertyAction(Wish wish, T value)
        : mWish(std::move(wish))
        , mOld(Get(*mWish))
        , mNew(std::move(value)) {}

    void Do() override { (mWish.Get()->*Set)(mNew); }
    void Redo() override { (mWish.Get()->*Set)(mNew); }
    void Undo() override { (mWish.Get()->*Set)(mOld); }

    // Folds a further change of the same task into this pending action;
    // false, changing nothing, for another task.
    bool Update(const Wish& wish, T value) {
        if (!(wish == mWish)) {
            return false;
        }
        mNew = std::move(value);
        (mWish.Get()->*Set)(mNew);
        return true;
    }

protected:
    const Wish& GetWish() const { return mWish; }

private:
    Wish mWish;
    T mOld;
    T mNew;
};

namespace WishProperty {
inline MacFramework::String Name(const WishRecord& w) {
    return w.GetName();
}
inline MacFramework::String Notes(const WishRecord& w) {
    return w.GetNotes();
}
inline double Importance(const WishRecord& w) {
    return w.GetImportance();
}
inline PlaceID PlaceOf(const WishRecord& w) {
    return w.GetPlaceID();
}
inline Minutes Period(const WishRecord& w) {
    return w.GetPeriod();
}
inline Minutes LeadTime(const WishRecord& w) {
    return w.GetLeadTime();
}
inline double CreditIncrement(const WishRecord& w) {
    return w.GetCreditIncrement();
}
inline bool Staged(const WishRecord& w) {
    return w.IsStaged();
}
inline WishRecord::DueValue Due(const WishRecord& w) {
    return w.GetDueValue();
}
} // namespace WishProperty

class SetWishNameAction : public SetWishPropertyAction<MacFramework::String, &WishProperty::Name,
                                                       &WishRecord::SetName> {
public:
    using SetWishPropertyAction::SetWishPropertyAction;
    MacFramework::String GetName() const override;
};

class SetWishNotesAction : public SetWishPropertyAction<MacFramework::String, &WishProperty::Notes,
                                                        &WishRecord::SetNotes> {
public:
    using SetWishPropertyAction::SetWishPropertyAction;
    MacFramework::String GetName() const override;
};

// Stores the importance the consistency check would keep: a value outside
// 0 to 1 becomes the nearest end.
class SetWishImportanceAction : public SetWishPropertyAction<double, &WishProperty::Importance,
                                                             &WishRecord::SetWishImportance> {
public:
    SetWishImportanceAction(Wish wish, double importance)
        : SetWishPropertyAction(wish, wish->ValidImportance(importance)) {}

    bool Update(const Wish& wish, double importance) {
        return SetWishPropertyAction::Update(wish, wish->ValidImportance(importance));
    }
};
using SetWishPlaceIDAction =
    SetWishPropertyAction<PlaceID, &WishProperty::PlaceOf, &WishRecord::SetWishPlaceID>;
using SetWishPeriodAction =
    SetWishPropertyAction<Minutes, &WishProperty::Period, &WishRecord::SetWishPeriod>;
using SetWishLeadTimeAction =
    SetWishPropertyAction<Minutes, &WishProperty::LeadTime, &WishRecord::SetWishLeadTime>;
using SetCreditIncrementAction =
    SetWishPropertyAction<double, &WishProperty::CreditIncrement, &WishRecord::SetCreditIncrement>;
using SetWishStagedAction =
    SetWishPropertyAction<bool, &WishProperty::Staged, &WishRecord::SetWishIsStaged>;
// A due time a person enters: a day or a time as the task reads it
// (WishRecord::IsEnteredDueDay), or as said. Undo restores the time and its
// form.
class SetWishScheduledTimeAction
    : public SetWishPropertyAction<WishRecord::DueValue, &WishProperty::Due,
                                   &WishRecord::SetWishDueValue> {
public:
    SetWishScheduledTimeAction(const Wish& wish, Time time)
        : SetWishScheduledTimeAction(wish, time, wish->IsEnteredDueDay(time)) {}
    SetWishScheduledTimeAction(const Wish& wish, Time time, bool day)
        : SetWishPropertyAction(wish, {time, day ? kDueFormDay : kDueFormTime}) {}

    bool Update(const Wish& wish, Time time) {
        return SetWishPropertyAction::Update(
            wish, {time, wish->IsEnteredDueDay(time) ? kDueFormDay : kDueFormTime});
    }
};

// Leaving the by-calendar schedule deletes the task's events; undo brings
// back exactly those. A new schedule type recomputes the scheduled time (or
// sets it to now), so the action keeps the times from before and after Do and
// puts the matching one back, with the due date's form. A scheduled time
// given (one that is set) replaces the one the new type computes, in the
// same step, a day or a time as a due time a person enters.
class SetWishScheduleTypeAction : public Action {
public:
    SetWishScheduleTypeAction(Wish wish, ScheduleType type, Time scheduledTime = Time());
    ~SetWishScheduleTypeAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    bool LeavesCalendar() const;

    Wish mWish;
    ScheduleType mOld;
    ScheduleType mNew;
    Time mGivenScheduledTime;
    WishRecord::DueValue mOldDue;
    WishRecord::DueValue mNewDue;
    std::vector<RefcountedReference<AppointmentRecord>> mAppointments;
};

// Moves the last-done time one step back in history.
class SetWishLastDoneAction : public Action {
public:
    SetWishLastDoneAction(Wish wish, Time time);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    Wish mWish;
    Time mOldPrevDone;
    Time mNew;
};

class SetGraphicAliasAction : public Action {
public:
    SetGraphicAliasAction(Wish wish, VantPlatform::FileSystemAlias alias);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    Wish mWish;
    VantPlatform::FileSystemAlias mOld;
    VantPlatform::FileSystemAlias mNew;
};

class SetWishHueAction : public Action {
public:
    SetWishHueAction(Context& context, Wish wish, std::uint16_t hue, bool isUserDefined);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    void Apply(std::uint16_t hue, bool isUserDefined);

    Context& mContext;
    Wish mWish;
    std::uint16_t mOldHue;
    bool mOldUserDefined;
    std::uint16_t mNewHue;
    bool mNewUserDefined;
};

class SetDesiredCreditAction : public Action {
public:
    SetDesiredCreditAction(Wish wish, double desired);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    void Apply(double desired);

    Wish mWish;
    double mOld;
    double mNew;
};

// One desired value per existing top-level section, in outline order.
// Sections beyond the given values keep theirs; surplus values are ignored.
class SetDesiredCreditsAction : public Action {
public:
    SetDesiredCreditsAction(Context& context, const std::vector<double>& values);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    Context& mContext;
    std::vector<double> mNew;
    std::vector<double> mOld;
};

// Every existing top-level section back to desired credits 1.0.
class ResetDesiredCreditsAction : public Action {
public:
    explicit ResetDesiredCreditsAction(Context& context);

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    Context& mContext;
    std::vector<double> mOld;
};
