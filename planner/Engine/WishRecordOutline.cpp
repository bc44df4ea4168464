// The task record's outline operations: navigation, cutting a section out
// and putting it back, moving and copying sections, and changing a section's
// existence.
#include "Engine/WishRecord.h"

#include "Engine/Context.h"
#include "Engine/GoverningExistences.h"
#include "Engine/OutlineWalk.h"
#include "Engine/Transaction.h"
#include "Engine/WishMonitor.h"
#include "Platform/DebugBlock.h"
#include "Platform/DualChannel.h"

#include <algorithm>
#include <vector>

namespace {
Wish HandleOf(const WishRecord* record) {
    return Wish(const_cast<WishRecord*>(record));
}
} // namespace

// Navigation.

inline Wish WishRecord::LinkedRecord(OutlineLink link, WishID id) const {
    // A kept record is still the one FindWish gives: its link has not been
    // stored since (that forgets it), and no record has left the index or
    // replaced another under its ID since (that moves the generation on), so
    // it is alive too. A record entering under a new ID changes no kept
    // answer, as no link is kept that found nothing under a non-zero ID.
    if ((mLinkedKnown & (1u << link)) != 0 &&
        mLinkedGeneration == mContext.GetOutlineLinkGeneration()) {
        return Wish(mLinked[link]);
    }
    return FindLinkedRecord(link, id);
}

Wish WishRecord::FindLinkedRecord(OutlineLink link, WishID id) const {
    // Held until returned: a storage that keeps no records of its own may
    // hold this one through the handle alone.
    Wish found = mContext.FindWish(id);
    const std::uint64_t generation = mContext.GetOutlineLinkGeneration();
    // A link to an ID the index lacks is kept unknown: a record created
    // under that ID later would not move the generation on.
    if (generation == 0 || (!found && id != 0)) {
        return found;
    }
    if (mLinkedGeneration != generation) {
        mLinkedKnown = 0;
        mLinkedGeneration = generation;
    }
    mLinked[link] = found.Get();
    mLinkedKnown |= static_cast<std::uint8_t>(1u << link);
    return found;
}

void WishRecord::KeepLinkedRecords(WishRecord* next, WishRecord* prev, WishRecord* parent) {
    const std::uint64_t generation = mContext.GetOutlineLinkGeneration();
    if (generation == 0) {
        return;
    }
    if (mLinkedGeneration != generation) {
        mLinkedKnown = 0;
        mLinkedGeneration = generation;
    }
    auto keep = [this](OutlineLink link, WishRecord* record, WishID id) {
        if (record != nullptr ? record->mWishID == id : id == 0) {
            mLinked[link] = record;
            mLinkedKnown |= static_cast<std::uint8_t>(1u << link);
        }
    };
    keep(kNextLink, next, mNextWish);
    keep(kPrevLink, prev, mPrevWish);
    keep(kParentLink, parent, mParent);
}

Wish WishRecord::Next() const {
    return LinkedRecord(kNextLink, mNextWish);
}

Wish WishRecord::Prev() const {
    return LinkedRecord(kPrevLink, mPrevWish);
}

Wish WishRecord::Parent() const {
    return LinkedRecord(kParentLink, mParent);
}

Wish WishRecord::NextSection() const {
    return LinkedRecord(kNextSectionLink, mNextSection);
}

Wish WishRecord::PrevSection() const {
    OutlineWalk r(Prev());
    while (r && r->mLevel > mLevel) {
        r.MoveTo(r->Parent());
    }
    return *r;
}

Wish WishRecord::Ancestor(int level) const {
    OutlineWalk r(HandleOf(this));
    while (r && r->mLevel > level) {
        r.MoveTo(r->Parent());
    }
    return *r;
}

bool WishRecord::IsInSection(const Wish& section) const {
    if (!section) {
        return false;
    }
    if (section.Get() == this) {
        return true;
    }
    return section->mLevel <= mLevel && Ancestor(section->mLevel) == section;
}

Wish WishRecord::LastWishInSection() const {
    if (Wish next = NextSection()) {
        return next->Prev();
    }
    return mContext.FindWish(mContext.GetLastWishID());
}

Wish WishRecord::LastExistingWishInSection() const {
    if (Wish next = NextSection()) {
        return next->PrevExisting();
    }
    return mContext.FindLastExistingWish();
}

Wish WishRecord::NextExisting() const {
    OutlineWalk r(Next());
    while (r && r->mExistence != kRecordExists) {
        r.MoveTo(r->NextSection());
    }
    return *r;
}

Wish WishRecord::NextExistingSection() const {
    OutlineWalk r(NextSection());
    while (r && r->mExistence != kRecordExists) {
        r.MoveTo(r->NextSection());
    }
    return *r;
}

Wish WishRecord::PrevExisting() const {
    for (OutlineWalk r(Prev()); r;) {
        // The shallowest record, on the way up from r while at least as deep
        // as this record, that does not exist: its whole section is skipped.
        Wish hidden;
        for (OutlineWalk w(*r); w && w->mLevel >= mLevel; w.MoveTo(w->Parent())) {
            if (w->mExistence != kRecordExists) {
                hidden = *w;
            }
        }
        if (!hidden) {
            return *r;
        }
        r.MoveTo(hidden->Prev());
    }
    return Wish();
}

bool WishRecord::HasAnyChildren() const {
    Wish next = Next();
    return next && next->mLevel > mLevel;
}

bool WishRecord::HasExistingChildren() const {
    Wish next = NextExisting();
    return next && next->mLevel > mLevel;
}

bool WishRecord::HasUncheckedDescendents() const {
    for (OutlineWalk r(Next()); r && r->mLevel > mLevel;) {
        if (r->mExistence != kRecordExists) {
            r.MoveTo(r->NextSection());
            continue;
        }
        if (!r->mDone) {
            return true;
        }
        r.MoveTo(r->Next());
    }
    return false;
}

std::uint32_t WishRecord::CountExistingDescendents() const {
    const Wish end = NextExistingSection();
    std::uint32_t count = 0;
    for (OutlineWalk r(NextExisting()); r && !(*r == end) && r->mLevel > mLevel;
         r.MoveTo(r->NextExisting())) {
        ++count;
    }
    return count;
}

int WishRecord::LevelsInSection() const {
    int deepest = mLevel;
    for (OutlineWalk r(Next()); r && r->mLevel > mLevel; r.MoveTo(r->Next())) {
        deepest = std::max<int>(deepest, r->mLevel);
    }
    return 1 + deepest - mLevel;
}

RecordExistence WishRecord::GetGoverningExistence() const {
    if (mExistence != kRecordExists) {
        return mExistence;
    }
    for (OutlineWalk r(Parent()); r; r.MoveTo(r->Parent())) {
        if (r->mExistence != kRecordExists) {
            return r->mExistence;
        }
    }
    return kRecordExists;
}

bool WishRecord::IsVisible() const {
    if (mExistence != kRecordExists) {
        return false;
    }
    for (OutlineWalk r(Parent()); r; r.MoveTo(r->Parent())) {
        if (r->mExistence != kRecordExists || r->mBulletType == kBulletCollapsed) {
            return false;
        }
    }
    return true;
}

bool WishRecord::IsVisibleInSection(WishID section) const {
    for (OutlineWalk r(HandleOf(this)); r && r->mExistence == kRecordExists;) {
        if (r->mParent == section) {
            return true;
        }
        Wish parent = r->Parent();
        if (!parent || parent->mBulletType == kBulletCollapsed) {
            return false;
        }
        r.MoveTo(parent);
    }
    return false;
}

// Structure changes.

void WishRecord::SpliceOut() {
    Wish self = HandleOf(this);
    Wish last = LastWishInSection();
    if (!last) {
        last = self;
    }
    Wish prev = Prev();
    Wish next = last->Next();
    Wish parent = Parent();

    // The cut-out section's marker: its head points back at its own end.
    SetPrevWish(last->mWishID);
    if (!prev) {
        mContext.SetFirstWishID(next ? next->mWishID : 0);
    } else {
        prev->SetNextWish(next ? next->mWishID : 0);
    }
    if (!next) {
        mContext.SetLastWishID(prev ? prev->mWishID : 0);
    } else {
        next->SetPrevWish(prev ? prev->mWishID : 0);
    }
    SetNextSectionBefore(mLevel, prev, next ? next->mWishID : 0);
    // Asked once the next-section links no longer lead into the cut-out
    // section: a deleted task before it would otherwise still point at it.
    // The climb for the parent's governing existence comes last, when the
    // bullet would change: in a deep outline it is the costly question.
    if (parent && parent->GetBulletType() != kBulletNoChildren && !parent->HasExistingChildren() &&
        parent->GetGoverningExistence() == kRecordExists) {
        parent->SetWishNoChildren();
    }
}

void WishRecord::SpliceIn(Wish after, int level) {
    Wish self = HandleOf(this);
    // Nothing can lie above the first record of the outline.
    if (!after) {
        level = 1;
    }
    Wish last = Prev();
    if (!last) {
        last = self;
    }
    const WishID nextID = after ? after->mNextWish : mContext.GetFirstWishID();
    Wish next = mContext.FindWish(nextID);
    Wish parent = level < 2 ? Wish() : after->Ancestor(level - 1);

    if (!after) {
        mContext.SetFirstWishID(mWishID);
    } else {
        after->SetNextWish(mWishID);
    }
    SetPrevWish(after ? after->mWishID : 0);
    last->SetNextWish(next ? next->mWishID : 0);
    if (!next) {
        mContext.SetLastWishID(last->mWishID);
    } else {
        next->SetPrevWish(last->mWishID);
    }
    if (parent) {
        parent->SetWishHasChildren();
    }
    const int delta = level - mLevel;
    if (delta != 0) {
        SetWishLevel(level);
        if (!(last == self)) {
            for (OutlineWalk r(Next()); r; r.MoveTo(r->Next())) {
                r->SetWishLevel(r->mLevel + delta);
                if (*r == last) {
                    break;
                }
            }
        }
    }
    SetParentID(parent ? parent->mWishID : 0);
    SetNextSectionBefore(level, last, nextID);
    SetNextSectionBefore(level, after, mWishID);
}

void WishRecord::SpliceIn(Wish parent, Wish before) {
    const int level = parent ? parent->mLevel + 1 : 1;
    Wish after;
    if (before && before->mParent == (parent ? parent->mWishID : 0)) {
        after = before->Prev();
    } else if (parent) {
        after = parent->LastWishInSection();
    } else {
        after = mContext.FindWish(mContext.GetLastWishID());
    }
    SpliceIn(after, level);
}

void WishRecord::SetNextSectionBefore(int level, Wish wish, WishID id) {
    if (!wish) {
        return;
    }
    const int count = wish->mLevel - level + 1;
    for (int i = 0; i < count && wish; ++i) {
        wish->SetNextSectionID(id);
        wish = wish->Parent();
    }
}

void WishRecord::JoinOutlineEnd(const Wish& wish, const Wish& last, int level) {
    if (!last) {
        return;
    }
    if (level != 1) {
        // What SpliceIn does to a task put after the last one at the level.
        const Wish parent = level < 2 ? Wish() : last->Ancestor(level - 1);
        if (parent) {
            parent->SetWishHasChildren();
        }
        wish->SetWishLevel(level);
        wish->SetParentID(parent ? parent->mWishID : 0);
        SetNextSectionBefore(level, wish, 0);
    }
    SetNextSectionBefore(level, last, wish->mWishID);
}

void WishRecord::PlaceAfter(Wish after, int level) {
    Wish self = HandleOf(this);
    std::unique_ptr<Vantrell::Merrow::Transaction> transaction = mContext.NewTransaction();
    if (after && after->IsInSection(self)) {
        after = Prev();
    }
    UpdateStructuralModificationStamp();
    SpliceOut();
    SpliceIn(after, level);
    transaction->Commit();
    transaction.reset();
    mContext.GetWishDualChannel().Broadcast(&WishMonitor::MovedWishSection, self);
}

Wish WishRecord::CorrectDropPosition(Wish moved, int level) const {
    Wish result = HandleOf(this);
    Wish next = Next();
    if (next && moved && next == moved) {
        next = moved->NextSection();
    }
    if (next && next->mLevel > level) {
        if (Wish ancestor = next->Ancestor(level)) {
            if (Wish last = ancestor->LastWishInSection()) {
                result = last;
            }
        }
    }
    if (moved && result->IsInSection(moved)) {
        result = moved->Prev();
    }
    return result;
}

void WishRecord::CopyRawPlacementFrom(Wish other) {
    SetNextSectionID(other->mNextSection);
    SetNextWish(other->mNextWish);
    SetParentID(other->mParent);
    SetPrevWish(other->mPrevWish);
    SetWishLevel(other->mLevel);
}

Wish WishRecord::Duplicate() {
    Wish self = HandleOf(this);
    auto& channel = mContext.GetWishDualChannel();
    Wish result;
    {
        DualChannel<WishMonitor>::SuppressBroadcasts suppress(channel);
        OutlineWalk source(self);
        Wish lastPlaced = LastWishInSection();
        bool first = true;
        while (source && (first || source->mLevel > mLevel)) {
            first = false;
            if (source->mExistence != kRecordExists) {
                source.MoveTo(source->NextSection());
                continue;
            }
            Wish copy = mContext.CreateBlankWish(0);
            copy->PlaceAfter(lastPlaced, source->mLevel);
            copy->SetWishImportance(source->mImportance);
            copy->SetName(source->mName);
            copy->SetWishPlaceID(source->mPlace);
            copy->SetNotes(source->mNotes);
            copy->SetWishScheduleType(source->mScheduleType);
            if (source->mScheduleType == kScheduleByDueDate) {
                copy->SetWishScheduledTime(source->mScheduledTime);
            }
            copy->SetWishLeadTime(source->mLeadTime);
            copy->SetWishLastDone(source->mLastDone);
            copy->SetWishPeriod(source->mPeriod);
            copy->SetWishIsStaged(source->mStaged);
            copy->SetCreditIncrement(source->mCreditIncrement);
            if (!result) {
                result = copy;
            }
            lastPlaced = copy;
            source.MoveTo(source->Next());
        }
    }
    if (result) {
        channel.Broadcast(&WishMonitor::ChangedWishSectionExistence, result, kRecordDestroyed,
                          kRecordExists);
    }
    return result;
}

// Existence.

void WishRecord::DeleteSection(bool transferCredits) {
    DebugBlock block('Wish', "WishRecord::DeleteSection");
    ChangeSectionExistence(kRecordDeleted, transferCredits);
}

void WishRecord::ArchiveSection(bool transferCredits) {
    DebugBlock block('Wish', "WishRecord::ArchiveSection");
    ChangeSectionExistence(kRecordArchived, transferCredits);
}

void WishRecord::ChangeSectionExistence(RecordExistence to, bool transferCredits) {
    Wish self = HandleOf(this);
    const RecordExistence from = mExistence;
    if (from == to) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    channel.Broadcast(&WishMonitor::ChangingWishSectionExistence, self, from, to);
    if (from == kRecordExists && transferCredits) {
        TransferCreditsToParent(mContext.GetCreditHalfLife());
    }
    if (to == kRecordDeleted) {
        MarkAsDeleted();
    } else {
        MarkAsArchived();
    }
    channel.Broadcast(&WishMonitor::ChangedWishSectionExistence, self, from, to);
}

void WishRecord::Undelete(bool removeCredits) {
    DebugBlock block('Wish', "WishRecord::Undelete");
    Wish self = HandleOf(this);
    const RecordExistence from = mExistence;
    if (from == kRecordExists) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    channel.Broadcast(&WishMonitor::ChangingWishSectionExistence, self, from, kRecordExists);
    if (removeCredits) {
        RemoveCreditsFromParent(mContext.GetCreditHalfLife());
    }
    MarkAsUndeleted();
    channel.Broadcast(&WishMonitor::ChangedWishSectionExistence, self, from, kRecordExists);
}

void WishRecord::MarkAsDeleted() {
    DeleteAppointmentsInSection();
    SetRecordExistence(kRecordDeleted);
    SetDeletionStamp(mContext.GetCurrentModificationStamp());
    Wish parent = Parent();
    if (parent && !parent->HasExistingChildren()) {
        parent->SetWishNoChildren();
    }
}

void WishRecord::MarkAsArchived() {
    ArchiveAppointmentsInSection();
    SetRecordExistence(kRecordArchived);
    SetDeletionStamp(mContext.GetCurrentModificationStamp());
    Wish parent = Parent();
    if (parent && !parent->HasExistingChildren()) {
        parent->SetWishNoChildren();
    }
}

void WishRecord::MarkAsUndeleted() {
    SetRecordExistence(kRecordExists);
    SetDeletionStamp(0);
    Wish parent = Parent();
    if (parent && parent->HasExistingChildren()) {
        parent->SetWishHasChildren();
    }
}

void WishRecord::Destroy() {
    DebugBlock block('Wish', "WishRecord::Destroy");
    // Every record of the section is held by a handle while it is worked
    // on: the database's index may hold the last other reference, and
    // dropping it from the index must not free a record still in use.
    Wish self = HandleOf(this);
    const RecordExistence existence = mExistence;
    if (existence == kRecordAnnotation) {
        mContext.RemoveAnnotation(this, mOwner);
        return;
    }
    if (existence == kRecordDestroyed) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    channel.Broadcast(&WishMonitor::ChangingWishSectionExistence, self, existence,
                      kRecordDestroyed);
    SpliceOut();
    Wish last = Prev();
    if (!last) {
        last = self;
    }
    for (OutlineWalk w(self); w;) {
        Wish next = *w == last ? Wish() : w->Next();
        mContext.RemoveAllAnnotationsFor((*w).Get());
        w->SetRecordExistence(kRecordDestroyed);
        mContext.RemoveReferencesTo((*w).Get());
        w->DestroyAppointments();
        w.MoveTo(next);
    }
    channel.Broadcast(&WishMonitor::ChangedWishSectionExistence, self, existence, kRecordDestroyed);
}

bool WishRecord::SectionFollowsParents() const {
    // The ancestors, within the section, of the task reached, by id and
    // level: a record the walk has left may be let go (a SQLite document
    // reads each as it is reached), so none is held by its address.
    struct Step {
        WishID mID;
        int mLevel;
    };
    std::vector<Step> path{{mWishID, mLevel}};
    WishID before = mWishID;
    const Wish end = NextSection();
    for (OutlineWalk w(Next()); w && !(*w == end); w.MoveTo(w->Next())) {
        while (!path.empty() && path.back().mLevel >= w->mLevel) {
            path.pop_back();
        }
        if (path.empty() || w->mParent != path.back().mID || w->mLevel != path.back().mLevel + 1 ||
            w->mPrevWish != before) {
            return false;
        }
        path.push_back({w->mWishID, w->mLevel});
        before = w->mWishID;
    }
    // The walk back from the section's end meets the same tasks.
    const Wish last = LastWishInSection();
    return last && last->mWishID == before;
}

void WishRecord::DestroyIfPossible(bool force) {
    Wish self = HandleOf(this);
    // Where the parent links follow the section's order, a task destroyed
    // here has no children left, so no other task's governing existence
    // changes: each is worked out once, rather than by a climb to the top
    // from every task.
    const bool once = SectionFollowsParents();
    GoverningExistences governing;
    for (OutlineWalk w(LastWishInSection()); w;) {
        Wish prev = *w == self ? Wish() : w->Prev();
        if (!w->HasAnyChildren() &&
            mContext.CanBeDestroyed(once ? governing.Of(**w) : w->GetGoverningExistence(),
                                    w->mCreationStamp, w->mDeletionStamp, force)) {
            w->Destroy();
        }
        w.MoveTo(prev);
    }
}

// Appointments.

void WishRecord::DeleteAppointments() {
    mContext.DeleteAppointmentsForWish(mWishID);
}

void WishRecord::ArchiveAppointments() {
    mContext.ArchiveAppointmentsForWish(mWishID);
}

void WishRecord::DestroyAppointments() {
    mContext.DestroyAppointmentsForWish(mWishID);
}

void WishRecord::DeleteAndDestroyAppointments() {
    mContext.DeleteAndDestroyAppointmentsForWish(mWishID);
}

void WishRecord::DeleteAppointmentsInSection() {
    const WishID end = mNextSection;
    for (OutlineWalk r(HandleOf(this)); r && r->mWishID != end; r.MoveTo(r->Next())) {
        r->DeleteAppointments();
    }
}

void WishRecord::ArchiveAppointmentsInSection() {
    const WishID end = mNextSection;
    for (OutlineWalk r(HandleOf(this)); r && r->mWishID != end; r.MoveTo(r->Next())) {
        r->ArchiveAppointments();
    }
}

void WishRecord::DeleteAndDestroyAppointmentsInSection() {
    const WishID end = mNextSection;
    for (OutlineWalk r(HandleOf(this)); r && r->mWishID != end; r.MoveTo(r->Next())) {
        r->DeleteAndDestroyAppointments();
    }
}
