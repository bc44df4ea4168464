/*
 * Walks the existing tasks of the outline one at a time and stops on those that are done, in one
 * top-level section or in the whole outline. A small state machine says whether the current task
 * is a row or only marks a place just outside the list. StepForward and StepBack make one move in
 * it, and InternalNext and InternalPrev repeat that move until a task passes or an end is reached.
 * The change handlers move the cursor off a task that is leaving the list and tell listeners about
 * the change. An index of -1 means that the row number is not known.
 */
#include "Engine/AccomplishmentsCursor.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"

AccomplishmentsCursor::AccomplishmentsCursor(Context& context, WishID section)
    : WishCursor(context.GetWishDataChannel())
    , mContext(context)
    , mSection(section) {
    InternalFirst();
}

AccomplishmentsCursor::~AccomplishmentsCursor() = default;

std::unique_ptr<WishCursor> AccomplishmentsCursor::Clone() const {
    return std::make_unique<AccomplishmentsCursor>(*this);
}

bool AccomplishmentsCursor::Passes(const Wish& wish) {
    return wish && wish->IsDone();
}

bool AccomplishmentsCursor::IsCursorValid() const {
    // The state has to be checked as well as the task: past either end of a section the current
    // task may be a neighbour outside the list, kept only so that the walk can turn back.
    return (mState == kOnRowInSection || mState == kOnRow) && GetWish();
}

bool AccomplishmentsCursor::IsInCursorSection(const Wish& wish) const {
    return mSection == 0 || (wish && wish->IsInSection(mContext.FindWish(mSection)));
}

void AccomplishmentsCursor::InternalFirst() {
    if (mSection != 0) {
        SetCurrent(mContext.FindWish(mSection));
        // A section that cannot be found is an empty list.
        mState = GetWish() ? kOnRowInSection : kAfterLastInSection;
    } else {
        SetCurrent(mContext.FindFirstExistingWish());
        mState = GetWish() ? kOnRow : kAfterLast;
    }
    mIndex = 0;
    // The head itself counts as a row when it is done, so the walk moves on only when it fails the
    // test.
    if (IsCursorValid() && !Passes(GetWish())) {
        InternalNext();
    }
    // InternalNext has raised the index to 1 if the starting task was skipped, but the first row
    // found is row 0 either way.
    mIndex = 0;
}

void AccomplishmentsCursor::GotoFirst() {
    InternalFirst();
}

bool AccomplishmentsCursor::StepForward() {
    switch (mState) {
    case kBeforeFirstInSection:
        // StepBack left the cursor on the task before the section's head, so one step forward
        // lands on the head again. With no task there, the section is the first of the outline.
        SetCurrent(GetWish() ? GetWish()->NextExisting() : mContext.FindFirstExistingWish());
        mState = kOnRowInSection;
        return !GetWish();
    case kOnRowInSection:
        if (GetWish()) {
            SetCurrent(GetWish()->NextExisting());
        }
        // A section has no end mark of its own: it runs until the next level 1 task or the end of
        // the outline. That next head stays current, and StepBack uses it to find the way back in.
        if (!GetWish() || GetWish()->GetLevel() == 1) {
            mState = kAfterLastInSection;
            return true;
        }
        return false;
    case kBeforeFirst:
        SetCurrent(mContext.FindFirstExistingWish());
        if (!GetWish()) {
            mState = kAfterLast;
            return true;
        }
        mState = kOnRow;
        return false;
    case kOnRow:
        if (GetWish()) {
            SetCurrent(GetWish()->NextExisting());
        }
        if (!GetWish()) {
            mState = kAfterLast;
            return true;
        }
        return false;
    default:
        return true;
    }
}

void AccomplishmentsCursor::InternalNext() {
    OutlineWalk seen;
    while (!StepForward()) {
        if (Passes(GetWish())) {
            break;
        }
        seen.MoveTo(GetWish());
        if (!seen) {
            // Links that go round: the list ends where they come round.
            mState = mState == kOnRowInSection ? kAfterLastInSection : kAfterLast;
            break;
        }
    }
    // One call counts as one row, however many tasks it skipped. An unknown index stays unknown.
    if (mIndex != -1) {
        ++mIndex;
    }
}

void AccomplishmentsCursor::Next() {
    InternalNext();
}

bool AccomplishmentsCursor::StepBack() {
    switch (mState) {
    case kOnRowInSection:
        // The head is the section's first task, so a step back from it leaves the list. The task
        // before it becomes current only as a mark for StepForward.
        if (!GetWish() || GetWish().GetWishID() == mSection) {
            mState = kBeforeFirstInSection;
            mIndex = -1;
            if (GetWish()) {
                SetCurrent(GetWish()->PrevExisting());
            }
            return true;
        }
        SetCurrent(GetWish()->PrevExisting());
        return false;
    case kAfterLastInSection:
        // The current task is the next section's head, and the one before it is this section's
        // last. When the section ran to the end of the outline there is no such head, and the
        // outline's last task is taken.
        SetCurrent(GetWish() ? GetWish()->PrevExisting() : mContext.FindLastExistingWish());
        if (!GetWish()) {
            mState = kBeforeFirstInSection;
            mIndex = -1;
            return true;
        }
        mState = kOnRowInSection;
        return false;
    case kOnRow:
        if (GetWish()) {
            SetCurrent(GetWish()->PrevExisting());
        }
        if (!GetWish()) {
            mState = kBeforeFirst;
            mIndex = -1;
            return true;
        }
        return false;
    case kAfterLast:
        SetCurrent(mContext.FindLastExistingWish());
        if (!GetWish()) {
            mState = kBeforeFirst;
            mIndex = -1;
            return true;
        }
        mState = kOnRow;
        return false;
    default:
        return true;
    }
}

void AccomplishmentsCursor::InternalPrev() {
    OutlineWalk seen;
    while (!StepBack()) {
        if (Passes(GetWish())) {
            // An index of 0 or -1 is left as it is; StepBack sets -1 itself when the walk runs off
            // the front.
            if (mIndex > 0) {
                --mIndex;
            }
            return;
        }
        seen.MoveTo(GetWish());
        if (!seen) {
            mState = mState == kOnRowInSection ? kBeforeFirstInSection : kBeforeFirst;
            mIndex = -1;
            return;
        }
    }
}

void AccomplishmentsCursor::Prev() {
    InternalPrev();
}

void AccomplishmentsCursor::Goto(WishID id) {
    // The task is taken without the tests that Contains makes. Its row is not counted, hence the
    // index of -1, and an ID that finds no task leaves the cursor invalid.
    SetCurrent(mContext.FindWish(id));
    mIndex = -1;
    mState = mSection != 0 ? kOnRowInSection : kOnRow;
}

bool AccomplishmentsCursor::Contains(Wish wish) const {
    return wish && wish->GetGoverningExistence() == kRecordExists && Passes(wish) &&
           IsInCursorSection(wish);
}

void AccomplishmentsCursor::SetSectionID(WishID section) {
    mIndex = -1;
    mSection = section;
    InternalFirst();
    BroadcastCursorChanged();
}

void AccomplishmentsCursor::ChangedWishDone(Wish wish) {
    mIndex = -1;
    // The current row has just changed the very thing the list selects by, so the cursor falls
    // back to the row before it, or to the first row when there is none.
    if (IsCursorValid() && wish == GetWish()) {
        InternalPrev();
        if (!IsCursorValid()) {
            InternalFirst();
        }
    }
    if (mSection == 0 || IsInCursorSection(wish)) {
        BroadcastCursorChanged();
    }
}

void AccomplishmentsCursor::MovedWishSection(Wish wish) {
    mIndex = -1;
    // A section's walk ends at the next level 1 task, so a head that has moved below level 1 no
    // longer bounds a list of its own. The cursor then shows the whole outline.
    if (wish.GetWishID() == mSection && mSection != 0 && wish->GetLevel() != 1) {
        mSection = 0;
    }
    InternalFirst();
    BroadcastCursorChanged();
}

void AccomplishmentsCursor::ChangedWishSectionExistence(Wish, RecordExistence from,
                                                        RecordExistence to) {
    mIndex = -1;
    // A change between two states that both count as not existing leaves the list as it was.
    if (from == kRecordExists || to == kRecordExists) {
        BroadcastCursorChanged();
    }
}

void AccomplishmentsCursor::ChangingWishSectionExistence(Wish wish, RecordExistence from,
                                                         RecordExistence) {
    if (from != kRecordExists) {
        return;
    }
    // The section shown is itself going away, so the cursor changes over to the whole outline.
    if (mSection != 0 && wish.GetWishID() == mSection) {
        mSection = 0;
        SetCurrent(Wish());
        InternalFirst();
        // Off the section that stops existing, not only off its head.
        if (GetWish() && GetWish()->IsInSection(wish)) {
            SetCurrent(wish->NextExistingSection());
            mState = GetWish() ? kOnRow : kAfterLast;
            if (GetWish() && !Passes(GetWish())) {
                InternalNext();
            }
        }
        return;
    }
    if (!IsCursorValid() || !GetWish()->IsInSection(wish)) {
        return;
    }
    // The section's tasks are still linked in here, so its neighbours can be found from it. The
    // nearest row before the section is tried first, then the nearest one after it.
    if (Wish before = wish->PrevExisting()) {
        SetCurrent(before);
        if (!Passes(before)) {
            InternalPrev();
        }
        if (IsCursorValid()) {
            return;
        }
    }
    SetCurrent(wish->LastWishInSection());
    // InternalPrev may have left a before-first state, from which the next step would start again
    // at the front of the list. The row state makes the walk go on from the section's last task.
    mState = mSection != 0 ? kOnRowInSection : kOnRow;
    InternalNext();
}
