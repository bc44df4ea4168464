// The task record's operations for merging two copies of one task held by
// two data sets, and the report of what changed after a stamp.
#include "Engine/WishRecord.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"

#include <cmath>
#include <string>

namespace {

constexpr double kEpsilon = 0.001953125;

// A difference that is not a number fails the comparison and so counts as none.
bool Differ(double a, double b) {
    return std::fabs(a - b) > kEpsilon;
}

Wish HandleOf(const WishRecord* record) {
    return Wish(const_cast<WishRecord*>(record));
}

// The head of the previous section under the same parent; none for a first
// child.
Wish PreviousSibling(const WishRecord& wish) {
    // PrevSection climbs to the nearest earlier record no deeper than this one, which for a first
    // child is its parent; the level test turns that into none.
    Wish prev = wish.PrevSection();
    if (prev && prev->GetLevel() == wish.GetLevel() && prev->GetParentID() == wish.GetParentID()) {
        return prev;
    }
    return Wish();
}

// The next section when it is a sibling or lies further out; none otherwise.
WishID NextSiblingID(const WishRecord& wish) {
    // Given as an ID because the two copies compared live in different data sets. For a level 2
    // task, a following level 2 sibling gives its ID and a following level 1 section gives 0.
    const Wish next = wish.NextSection();
    return next && next->GetLevel() >= wish.GetLevel() ? next->GetWishID() : 0;
}

} // namespace

// The source may belong to another data set, so its neighbours are looked up here by ID. The
// parent is settled first, then a previous sibling under that parent, then the task to be put
// after; each falls back to something that exists here.
void WishRecord::CopyLocationFrom(Wish source) {
    const Wish self = HandleOf(this);
    const Wish sourcePrev = PreviousSibling(*source);
    const Wish ownPrev = PreviousSibling(*this);
    if (source->GetParentID() == mParent && sourcePrev.GetWishID() == ownPrev.GetWishID()) {
        return;
    }

    Wish parent = mContext.FindWish(source->GetParentID());
    // A parent unknown here, or one lying inside this task's own section, can't be used: if the
    // source has C under P while here P lies under C, C stays under its present parent.
    if ((source->GetParentID() != 0 && !parent) || (parent && parent->IsInSection(self))) {
        parent = Parent();
    }
    const WishID parentID = parent.GetWishID();

    Wish previous = mContext.FindWish(sourcePrev.GetWishID());
    // A source that is a first child skips the fallbacks and goes directly after the parent.
    // Otherwise the candidates are, in turn, the source's previous sibling, this task's own, and
    // the task before the source's successor, each accepted only directly under the chosen parent.
    if (sourcePrev && (!previous || previous->GetParentID() != parentID)) {
        previous = ownPrev;
        if (!previous || previous->GetParentID() != parentID) {
            previous = Wish();
            if (const Wish following = source->Next()) {
                if (const Wish here = mContext.FindWish(following->GetWishID())) {
                    previous = here->Prev();
                }
                if (previous && previous->GetParentID() != parentID) {
                    previous = Wish();
                }
            }
        }
    }

    const int level = parent ? parent->GetLevel() + 1 : 1;
    // The end of the sibling's whole section, so that its descendants aren't cut off from it. With
    // no sibling, the parent itself makes this the first child, and an empty anchor means the
    // start of the outline.
    Wish anchor = previous ? previous->LastWishInSection() : parent;
    if (anchor && anchor->IsInSection(self)) {
        // A task can't follow part of itself. PlaceAfter makes the same substitution, but it is
        // needed here for the comparison below to recognise an unchanged position.
        anchor = Prev();
    }
    // PlaceAfter updates the structural stamp and broadcasts a move even when the position stays
    // the same, so it is called just for a real change.
    if (anchor.GetWishID() != mPrevWish || level != mLevel) {
        PlaceAfter(anchor, level);
    }
}

// Works out the result without touching the outline: the level, and whether CopyLocationFrom would
// call PlaceAfter. Gives nullopt when the task would land anywhere but the end. If the last task D
// is at level 2 under A, and the source follows D under A, the result is level 2 with a move.
std::optional<WishRecord::PlacementAtEnd>
WishRecord::LocateAtEnd(Context& context, const Wish& source, const Wish& last, const Wish& top) {
    // CopyLocationFrom step by step, for a new task `self` at the end of
    // the outline: top level, no parent, no children, after `last`. Its
    // previous section at its level is `top`, which is top-level; no task
    // of the data set lies in its section, so of the tasks met here only
    // `self` itself is.
    const WishID selfID = source->GetWishID();
    const Wish sourcePrev = PreviousSibling(*source);
    // Matches the early return of CopyLocationFrom, with 0 and `top` standing for the new task's
    // own parent and previous sibling.
    if (source->GetParentID() == 0 && sourcePrev.GetWishID() == top.GetWishID()) {
        return PlacementAtEnd{1, false};
    }
    // A task that is its own parent finds `self`, which lies in its own
    // section: no parent then either.
    const Wish parent =
        source->GetParentID() == selfID ? Wish() : context.FindWish(source->GetParentID());
    const WishID parentID = parent.GetWishID();

    // The previous sibling chosen, `self` when it is the task itself.
    bool previousIsSelf = sourcePrev && sourcePrev.GetWishID() == selfID;
    Wish previous = previousIsSelf ? Wish() : context.FindWish(sourcePrev.GetWishID());
    // `self` is represented by a flag, not a record, so its parent is supplied here as 0, the top
    // level it starts at.
    const auto parentOf = [&](const Wish& wish, bool isSelf) {
        return isSelf ? WishID{0} : wish->GetParentID();
    };
    // The test for a missing sibling has to come first: it keeps parentOf from reaching through an
    // empty handle.
    if (sourcePrev &&
        ((!previous && !previousIsSelf) || parentOf(previous, previousIsSelf) != parentID)) {
        previousIsSelf = false;
        previous = top;
        if (!previous || previous->GetParentID() != parentID) {
            previous = Wish();
            if (const Wish following = source->Next()) {
                // `self`'s previous task is the last one.
                const Wish here = following->GetWishID() == selfID
                                      ? Wish()
                                      : context.FindWish(following->GetWishID());
                if (following->GetWishID() == selfID) {
                    previous = last;
                } else if (here) {
                    previous = here->Prev();
                }
                if (previous && previous->GetParentID() != parentID) {
                    previous = Wish();
                }
            }
        }
    }

    const int level = parent ? parent->GetLevel() + 1 : 1;
    // `self`'s own section ends with it: the anchor in it is taken back to
    // the task before it, the last one.
    Wish anchor;
    if (previousIsSelf) {
        anchor = last;
    } else {
        anchor = previous ? previous->LastWishInSection() : parent;
    }
    // `self` already follows `last` at level 1, so no move is needed. This must precede the
    // nullopt test only in meaning, not in effect: both compare the same anchor.
    if (anchor.GetWishID() == last.GetWishID() && level == 1) {
        return PlacementAtEnd{1, false};
    }
    if (anchor.GetWishID() != last.GetWishID()) {
        return std::nullopt;
    }
    // Put after the last task at its level; at the start of an empty
    // outline, always at the top level.
    return PlacementAtEnd{last ? level : 1, true};
}

void WishRecord::CopyAndPlaceFrom(Wish source) {
    CopyDataFrom(source);
    CopyLocationFrom(source);
}

// Evens out the completion state at once; other differences are left for a decision and reported
// by returning true.
bool WishRecord::SyncIfNeeded(Wish other) {
    bool differ = Differ(mCreditIncrement, other->mCreditIncrement) ||
                  Differ(mDesiredCredits, other->mDesiredCredits);
    if (IsHueSupported() && other->IsHueSupported() &&
        (mHue != other->mHue || mHueIsUserDefined != other->mHueIsUserDefined)) {
        differ = true;
    }
    differ = differ || Context::StringsDifferForSync(mNotes, NoteIsMaximumLength(), other->mNotes,
                                                     other->NoteIsMaximumLength());
    differ = differ || Differ(mImportance, other->mImportance);

    // The completion state goes to the copy with the earlier last-done time.
    const Wish self = HandleOf(this);
    // If this copy was last done at 100 and the other at 80, the other takes this one's state. On
    // equal times this copy takes the other's.
    const Wish& taker = other->mLastDone < mLastDone ? other : self;
    const Wish& giver = other->mLastDone < mLastDone ? self : other;
    const Time prevDone = giver->mPrevDone;
    const Credits prevCredits = giver->mPrevCredits;
    const bool done = giver->mDone;
    const Time lastDone = giver->mLastDone;
    taker->SetWishPrevDone(prevDone);
    taker->SetWishPrevCredits(prevCredits);
    taker->SetWishIsDone(done);
    taker->SetWishLastDone(lastDone);

    // The due time counts when both copies are scheduled by due date; if just one is, the schedule
    // types already differ.
    differ = differ || mStaged != other->mStaged || mLeadTime != other->mLeadTime ||
             Context::StringsDifferForSync(mName, NameIsMaximumLength(), other->mName,
                                           other->NameIsMaximumLength()) ||
             mPeriod != other->mPeriod || mPlace != other->mPlace ||
             mScheduleType != other->mScheduleType ||
             (mScheduleType == kScheduleByDueDate && other->mScheduleType == kScheduleByDueDate &&
              (mScheduledTime != other->mScheduledTime || IsDueDay() != other->IsDueDay()));

    // Compares IDs, which both data sets share for the same task. A difference in structure alone
    // returns true but adds no annotation.
    const bool structureDiffers =
        mParent != other->mParent || NextSiblingID(*this) != NextSiblingID(*other);
    if (differ) {
        // Each data set receives the other's record, marked with the ID of the context it came
        // from.
        mContext.AddAnnotation(other.Get(), other->mContext.GetContextID());
        other->mContext.AddAnnotation(this, mContext.GetContextID());
        return true;
    }
    return structureDiffers;
}

void WishRecord::CopyFromBeamedWish(WishRecord* beamed) {
    SetWishImportance(beamed->mImportance);
    SetWishIsDone(beamed->mDone);
    SetName(beamed->mName);
    SetWishPlaceID(beamed->mPlace);
    SetNotes(beamed->mNotes);
    SetWishScheduleType(beamed->mScheduleType);
    SetWishScheduledTime(beamed->mScheduledTime);
    if (beamed->mScheduleType == kScheduleByDueDate) {
        SetDueForm(beamed->GetSettledDueForm());
    }
    SetWishLastDone(beamed->mLastDone);
    SetWishPeriod(beamed->mPeriod);
    SetWishLeadTime(beamed->mLeadTime);
    SetWishCredits(beamed->mCredits);
    SetWishPrevCredits(beamed->mPrevCredits);
    SetWishPrevDone(beamed->mPrevDone);
    SetWishIsStaged(beamed->mStaged);
    SetCreditIncrement(beamed->mCreditIncrement);
    SetHue(beamed->mHue);
    SetHueIsUserDefined(beamed->mHueIsUserDefined);

    // Only the parent is compared, so under the same parent the task keeps its place among its
    // siblings.
    if (beamed->mParent == mParent) {
        return;
    }
    if (beamed->mParent == 0) {
        PlaceAfter(mContext.FindWish(mContext.GetLastWishID()), 1);
        return;
    }
    const Wish parent = mContext.FindWish(beamed->mParent);
    // With the parent unknown here, or inside this task's own section, the task stays where it is.
    // Otherwise it becomes the last child: under a level 2 parent it gets level 3.
    if (parent && !parent->IsInSection(HandleOf(this))) {
        PlaceAfter(parent->LastWishInSection(), parent->mLevel + 1);
    }
}

// Checks the task's own stamps, then its child sections by recursion, then its appointments,
// stopping at the first hit. A stamp equal to the given one is not a change since it.
bool WishRecord::ContainsModificationsSince(std::uint32_t stamp) const {
    if (stamp < mModificationStamp || stamp < mStructuralModificationStamp ||
        stamp < mCreationStamp || stamp < mDeletionStamp) {
        return true;
    }
    // Next is the first child only if it is one level deeper; NextSection then steps over each
    // child's descendants, which the recursion covers. Deleted children are visited too.
    for (OutlineWalk child(Next()); child && child->mLevel == mLevel + 1;
         child.MoveTo(child->NextSection())) {
        if (child->ContainsModificationsSince(stamp)) {
            return true;
        }
    }
    for (auto appointments = mContext.AppointmentsForWish(mWishID); appointments->IsValid();
         appointments->Next()) {
        if (appointments->GetAppointment()->ContainsModificationsSince(stamp)) {
            return true;
        }
    }
    return false;
}

void WishRecord::DescribeChangesSince(std::uint32_t stamp) const {
    // An unchanged task with a change somewhere below still gets a line, which shows where the
    // changed one belongs.
    if (!ContainsModificationsSince(stamp)) {
        return;
    }
    // Two spaces a level. A negative level is raised to 0 first, as converting it to an unsigned
    // size would ask for an enormous string.
    std::string line(std::size_t(std::max(mLevel, 0)) * 2, ' ');
    line += mName.to_utf8();
    switch (mExistence) {
    case kRecordDeleted:
        line += " [deleted]";
        break;
    case kRecordArchived:
        line += " [archived]";
        break;
    case kRecordDestroyed:
        line += " [missing]";
        break;
    case kRecordAnnotation:
        line += " [annotation]";
        break;
    default:
        break;
    }
    std::string changes;
    // The first change follows a colon, later ones a comma: a level 1 task may read "  Shop:
    // moved, changed".
    auto add = [&changes](const char* change) {
        changes += changes.empty() ? ": " : ", ";
        changes += change;
    };
    if (stamp < mCreationStamp) {
        add("created");
    }
    if (stamp < mStructuralModificationStamp) {
        add("moved");
    }
    if (stamp < mModificationStamp) {
        add("changed");
    }
    // Archiving sets the deletion stamp as well, so this word can follow an "[archived]" tag.
    if (stamp < mDeletionStamp) {
        add("deleted");
    }
    line += changes;
    DebugBlock::Print(line.c_str());
    for (auto appointments = mContext.AppointmentsForWish(mWishID); appointments->IsValid();
         appointments->Next()) {
        appointments->GetAppointment()->DescribeChangesSince(stamp);
    }
    for (OutlineWalk child(Next()); child && child->mLevel == mLevel + 1;
         child.MoveTo(child->NextSection())) {
        child->DescribeChangesSince(stamp);
    }
}

void Context::DescribeChangesSince(std::uint32_t stamp) {
    // Steps from one top-level section to the next; the tasks below are reached by each task's own
    // recursion.
    for (OutlineWalk wish(FindFirstWish()); wish; wish.MoveTo(wish->NextSection())) {
        wish->DescribeChangesSince(stamp);
    }
    for (auto places = AllPlaces(); places->IsValid(); places->Next()) {
        places->GetPlace()->DescribeChangesSince(stamp);
    }
}
