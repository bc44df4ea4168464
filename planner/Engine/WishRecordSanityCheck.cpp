// One task's part of the consistency check: the fields that no outline
// phase looks at.
#include "Engine/WishRecord.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether the check left the credits as they were; an amount that is not a
// number equals itself here, so that a declined repair writes nothing.
bool Unchanged(const Credits& checked, const Credits& original) {
    const bool sameAmount = checked.GetAmount() == original.GetAmount() ||
                            (std::isnan(checked.GetAmount()) && std::isnan(original.GetAmount()));
    return sameAmount && checked.GetStamp() == original.GetStamp();
}

bool IsKnownScheduleType(ScheduleType type) {
    switch (type) {
    case kScheduleNone:
    case kScheduleRoutinely:
    case kScheduleByCalendar:
    case kScheduleByDueDate:
        return true;
    }
    return false;
}

} // namespace

double WishRecord::ValidImportance(double importance) const {
    // Not a number: the document's default, or the new task's own when that
    // is no better.
    if (std::isnan(importance)) {
        const double fallback = mContext.GetDefaultImportance();
        return fallback >= 0.0 && fallback <= 1.0 ? fallback : 1.0;
    }
    return std::clamp(importance, 0.0, 1.0);
}

void WishRecord::SanityCheck(SanityChecker& checker) {
    const Wish self(this);
    // An importance that is not a number compares with nothing, so it is
    // tested on its own.
    if (const double valid = ValidImportance(mImportance);
        std::isnan(mImportance) || valid != mImportance) {
        if (checker.RepairWishProblem("Task importance invalid.")) {
            SetWishImportance(valid);
        }
    }

    // An infinite or not-a-number share or increment is damage: it makes
    // every section's priority not a number, which no list orders and no
    // document column holds. Each goes back to a new task's value.
    if (!std::isfinite(mDesiredCredits) &&
        checker.RepairWishProblem("Task desired credits not a finite number.")) {
        SetDesiredCredits(1.0);
    }
    if (!std::isfinite(mCreditIncrement) &&
        checker.RepairWishProblem("Task credit increment not a finite number.")) {
        SetCreditIncrement(1.0);
    }

    Credits credits = mCredits;
    credits.SanityCheck(checker);
    if (!Unchanged(credits, mCredits)) {
        SetWishCredits(credits);
    }
    Credits prevCredits = mPrevCredits;
    prevCredits.SanityCheck(checker);
    if (!Unchanged(prevCredits, mPrevCredits)) {
        SetWishPrevCredits(prevCredits);
    }

    if (mPlace != kPlaceAnywhere && mPlace != kPlaceAnyOpen) {
        const Place place = mContext.FindPlace(mPlace);
        if (!place) {
            if (checker.RepairWishProblem("Task refers to non-existent place")) {
                SetWishPlaceID(kPlaceAnywhere);
            }
        } else if (place->GetRecordExistence() != kRecordExists &&
                   checker.RepairWishProblem("Task refers to deleted or archived place")) {
            const Place substitute = mContext.FindPlace(place->GetSubstitutePlace());
            SetWishPlaceID(substitute && substitute->GetRecordExistence() == kRecordExists
                               ? substitute->GetPlaceID()
                               : kPlaceAnywhere);
        }
    }

    // A stored value outside the four schedule types means nothing to the
    // rest of the program: the task loses its schedule.
    if (!IsKnownScheduleType(mScheduleType) &&
        checker.RepairWishProblem("Task schedule type invalid.")) {
        SetWishScheduleType(kScheduleNone);
    }
}
