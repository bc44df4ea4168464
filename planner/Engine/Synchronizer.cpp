/*
 * Decides for each queued record, from its status on the local and the remote side, which copy,
 * deletion, archiving or annotation brings the two together. Prepare has the statuses of both
 * sides gathered in one entry per ID and the IDs queued. Perform takes the IDs one at a time, and
 * Decide looks up the pair of statuses in a table and runs the step found there. A copy that
 * depends on another record is put off on a stack, which Perform empties before it returns to the
 * queue. The flags in the entry, not the queue, say whether an ID is still to be decided.
 */
#include "Engine/Synchronizer.h"

#include "Engine/ProgressMonitor.h"
#include "Platform/DebugBlock.h"

#include <algorithm>

namespace Vantrell {

namespace {
constexpr std::uint32_t kSyncCategory = 'Sync';

bool Has(SyncStatus status, SyncStatus bit) {
    return (status & bit) != 0;
}
} // namespace

Synchronizer::~Synchronizer() = default;

void Synchronizer::Synchronize(ProgressMonitor& progress, SanityChecker& checker) {
    DebugBlock block(kSyncCategory, "Synchronizer::Synchronize");
    Prepare();
    Perform(progress, checker);
    Finish();
}

void Synchronizer::Prepare() {
    DebugBlock block(kSyncCategory, "Synchronizer::Prepare");
    RegisterModifiedLocalRecords();
    RegisterModifiedRemoteRecords();
    // Annotations come last because their registration reads and alters the statuses that the two
    // calls above store; a later Register would overwrite the change.
    RegisterAllAnnotations();
}

void Synchronizer::Finish() {
    DebugBlock block(kSyncCategory, "Synchronizer::Finish");
}

// Returns a copy, so a change counts only after Store. Zero has an entry of its own and is kept
// out of mEntries; an ID not found there yields a default entry.
Synchronizer::Entry Synchronizer::Find(RecordID id) const {
    if (id == 0) {
        return mEntryOfZero;
    }
    const Entry* entry = mEntries.Find(id);
    return entry != nullptr ? *entry : Entry{};
}

void Synchronizer::Store(RecordID id, const Entry& entry) {
    if (id == 0) {
        mEntryOfZero = entry;
    } else {
        mEntries.Set(id, entry);
    }
}

SyncStatus Synchronizer::GetLocalSyncStatus(RecordID id) const {
    return Find(id).local;
}

SyncStatus Synchronizer::GetRemoteSyncStatus(RecordID id) const {
    return Find(id).remote;
}

// Replaces the status of one side and leaves the other side's alone. However often an ID is
// registered, it is queued once while kPending is set: a record changed on both sides takes one
// place in the queue and is decided with both statuses.
void Synchronizer::Register(RecordID id, SyncStatus status, std::uint8_t side) {
    Entry entry = Find(id);
    if (side == Entry::kHasLocal) {
        entry.local = status;
    } else {
        entry.remote = status;
    }
    entry.flags |= side;
    if ((entry.flags & Entry::kPending) == 0) {
        entry.flags |= Entry::kPending;
        // After 3 and 7, registering 5 clears mPendingSorted, and the next TakeNextPending sorts
        // once instead of at each insertion.
        if (mPendingOrder.size() > mNextPending && id < mPendingOrder.back()) {
            mPendingSorted = false;
        }
        mPendingOrder.push_back(id);
    }
    Store(id, entry);
}

void Synchronizer::RegisterLocalRecord(RecordID id, SyncStatus status) {
    Register(id, status, Entry::kHasLocal);
}

void Synchronizer::RegisterRemoteRecord(RecordID id, SyncStatus status) {
    Register(id, status, Entry::kHasRemote);
}

// A registered side keeps its state bit and only swaps kUnchanged for kChanged, so deleted becomes
// deleted & changed. A side not registered yet counts as found and changed. Leaving kUnchanged set
// would give a status that no row of the decision table matches.
void Synchronizer::MarkChanged(RecordID id, std::uint8_t side) {
    Entry entry = Find(id);
    SyncStatus& status = side == Entry::kHasLocal ? entry.local : entry.remote;
    if ((entry.flags & side) == 0) {
        status = kExists | kChanged;
        entry.flags |= side;
    } else {
        status = static_cast<SyncStatus>((status & ~kUnchanged) | kChanged);
    }
    Store(id, entry);
}

void Synchronizer::RegisterLocalAnnotation(RecordID id) {
    // A partner that changed the record since the annotation was made, while
    // this side left it alone, simply wins: its copy replaces both.
    if (SupportsRemoteAnnotations() && !IsAnnotatedRemotely(id) &&
        Has(GetRemoteSyncStatus(id), kChanged) && Has(GetLocalSyncStatus(id), kUnchanged)) {
        return;
    }
    MarkChanged(id, Entry::kHasLocal);
    // A remote side that cannot hold annotations has its copy marked changed too. With both found
    // and unchanged before, the pair becomes found & changed on both sides, which the table sends
    // to a comparison instead of a plain copy.
    if (!SupportsRemoteAnnotations() && Has(GetRemoteSyncStatus(id), kExists)) {
        MarkChanged(id, Entry::kHasRemote);
    }
}

void Synchronizer::RegisterRemoteAnnotation(RecordID id) {
    // The mirror image: when the local side can hold annotations and has none here, its change
    // wins over the annotation of a remote side that left the record alone.
    if (SupportsLocalAnnotations() && !IsAnnotatedLocally(id) &&
        Has(GetLocalSyncStatus(id), kChanged) && Has(GetRemoteSyncStatus(id), kUnchanged)) {
        return;
    }
    if (!SupportsLocalAnnotations() && Has(GetLocalSyncStatus(id), kExists)) {
        MarkChanged(id, Entry::kHasLocal);
    }
    MarkChanged(id, Entry::kHasRemote);
}

bool Synchronizer::TakeNextPending(RecordID& id) {
    if (!mPendingSorted) {
        // IDs before mNextPending are already taken and stay out of the sort; otherwise a small ID
        // registered during Perform could move among them and never be reached.
        std::sort(mPendingOrder.begin() + static_cast<std::ptrdiff_t>(mNextPending),
                  mPendingOrder.end());
        mPendingSorted = true;
    }
    while (mNextPending < mPendingOrder.size()) {
        const RecordID candidate = mPendingOrder[mNextPending++];
        Entry entry = Find(candidate);
        // An ID in the list may have lost its flag, because PostponeInFavorOf moved it to the
        // stack, or may stand there twice after a new registration. The flag is cleared at the
        // first hit, so stale places are passed over.
        if ((entry.flags & Entry::kPending) != 0) {
            entry.flags &= static_cast<std::uint8_t>(~Entry::kPending);
            Store(candidate, entry);
            id = candidate;
            return true;
        }
    }
    mPendingOrder.clear();
    mNextPending = 0;
    return false;
}

bool Synchronizer::RecordHasBeenPostponed(RecordID id) const {
    return (Find(id).flags & Entry::kPostponed) != 0;
}

void Synchronizer::PushPostponed(RecordID id) {
    Entry entry = Find(id);
    entry.flags |= Entry::kPostponed;
    Store(id, entry);
    mPostponed.push_back(id);
}

Synchronizer::RecordID Synchronizer::PopPostponed() {
    // The stack must not be empty; Perform tests this first. The last ID pushed comes out first,
    // which lets the record waited for be decided before the one waiting.
    const RecordID id = mPostponed.back();
    mPostponed.pop_back();
    Entry entry = Find(id);
    entry.flags &= static_cast<std::uint8_t>(~Entry::kPostponed);
    Store(id, entry);
    return id;
}

bool Synchronizer::RecordHasBeenSynchronized(RecordID id) const {
    if (RecordHasBeenPostponed(id)) {
        return false;
    }
    // The queue flag is cleared as the ID is taken, not when its step ends, so a record counts as
    // synchronized while it is being decided.
    return (Find(id).flags & Entry::kPending) == 0;
}

void Synchronizer::PostponeInFavorOf(RecordID id, RecordID other) {
    // Each ID waits at most once at a time, so that its flag says whether
    // it waits.
    if (RecordHasBeenPostponed(id) || RecordHasBeenPostponed(other)) {
        return;
    }
    PushPostponed(id);
    PushPostponed(other);
    // Fetched after PushPostponed, since storing an older copy would wipe out the kPostponed flag
    // just set. other leaves the queue here because the stack now leads to its decision; its place
    // in mPendingOrder stays and is skipped later.
    Entry entry = Find(other);
    if ((entry.flags & Entry::kPending) != 0) {
        entry.flags &= static_cast<std::uint8_t>(~Entry::kPending);
        Store(other, entry);
    }
}

bool Synchronizer::MaybeCopyRemoteToLocal(RecordID id) {
    const RecordID other = PostponeCopyRemoteToLocal(id);
    // Zero means that nothing has to come first. The tests for waiting records break cycles: if 9
    // waits for 12 and 12 in turn asks for 9, the flag on 9 is still set, so 12 is copied at once
    // and 9 follows. Once other is decided the hook has to stop naming it, or the pair would be
    // put off again without end. False tells the caller that nothing has been copied yet.
    if (other != 0 && !RecordHasBeenPostponed(id) && !RecordHasBeenPostponed(other)) {
        PostponeInFavorOf(id, other);
        return false;
    }
    CopyRemoteToLocal(id);
    return true;
}

bool Synchronizer::MaybeCopyLocalToRemote(RecordID id) {
    const RecordID other = PostponeCopyLocalToRemote(id);
    if (other != 0 && !RecordHasBeenPostponed(id) && !RecordHasBeenPostponed(other)) {
        PostponeInFavorOf(id, other);
        return false;
    }
    CopyLocalToRemote(id);
    return true;
}

void Synchronizer::Perform(ProgressMonitor& progress, SanityChecker& /*checker*/) {
    DebugBlock block(kSyncCategory, "Synchronizer::Perform");
    for (;;) {
        progress.Step();
        RecordID id = 0;
        // Postponed IDs go before queued ones, so a chain of dependencies is finished before the
        // next queued record begins. When both are empty the work is done.
        if (!mPostponed.empty()) {
            id = PopPostponed();
        } else if (!TakeNextPending(id)) {
            return;
        }
        const Entry entry = Find(id);
        const SyncStatus local = entry.local;
        const SyncStatus remote = entry.remote;
        // Old annotations go before Decide may create new ones, which would otherwise be removed
        // with them. The statuses were copied above, so this step cannot change which row is
        // chosen.
        RemoveAnnotations(id);
        Decide(id, local, remote);
    }
}

// What the synchronizer guarantees. Each record registered on either side
// is decided once, from its two states since the last meeting (not found;
// or found, deleted or archived, each changed or unchanged):
// - a side's change wins over the other side's lack of one, whatever the
//   change was (an edit, a deletion or an archiving);
// - a record changed on both sides is compared: when the copies differ,
//   both are kept, as annotations, for the user to choose (a record kept on
//   one side and archived on the other is undone from its archiving then);
// - an edit wins over a deletion on the other side, which is undone; a
//   deletion or an archiving that meets no change on the other side is
//   carried over;
// - a record new to one side is copied over, and a deleted or archived one
//   only when that side keeps such records;
// - a copy that depends on another record (its parent, its place) waits
//   until that record has been decided.
// The table below says which step each pair of states takes; a pair it
// does not name needs nothing.
namespace {

enum class Step {
    kCopyToLocal,
    kCopyToRemote,
    kCopyDeletedToLocal,
    kCopyDeletedToRemote,
    kCopyArchivedToLocal,
    kCopyArchivedToRemote,
    kCopyToLocalAndArchive,
    kCopyToRemoteAndArchive,
    kUndeleteLocalAndCopyToLocal,
    kUndeleteRemoteAndCopyToRemote,
    kDeleteLocal,
    kDeleteRemote,
    kArchiveLocal,
    kArchiveRemote,
    kAnnotateIfConflicting,
    kAnnotateOrArchiveLocal,
    kAnnotateOrArchiveRemote,
};

constexpr SyncStatus kFoundChanged = Synchronizer::kExists | Synchronizer::kChanged;
constexpr SyncStatus kFoundUnchanged = Synchronizer::kExists | Synchronizer::kUnchanged;
constexpr SyncStatus kDeletedChanged = Synchronizer::kDeleted | Synchronizer::kChanged;
constexpr SyncStatus kDeletedUnchanged = Synchronizer::kDeleted | Synchronizer::kUnchanged;
constexpr SyncStatus kArchivedChanged = Synchronizer::kArchived | Synchronizer::kChanged;
constexpr SyncStatus kArchivedUnchanged = Synchronizer::kArchived | Synchronizer::kUnchanged;
constexpr SyncStatus kNotFound = Synchronizer::kNotFound;

struct Decision {
    SyncStatus local;
    SyncStatus remote;
    Step step;
};

// clang-format off
constexpr Decision kDecisions[] = {
    // Only the remote side has it.
    {kNotFound,          kFoundChanged,      Step::kCopyToLocal},
    {kNotFound,          kFoundUnchanged,    Step::kCopyToLocal},
    {kNotFound,          kDeletedChanged,    Step::kCopyDeletedToLocal},
    {kNotFound,          kDeletedUnchanged,  Step::kCopyDeletedToLocal},
    {kNotFound,          kArchivedChanged,   Step::kCopyArchivedToLocal},
    {kNotFound,          kArchivedUnchanged, Step::kCopyArchivedToLocal},
    // Changed here.
    {kFoundChanged,      kNotFound,          Step::kCopyToRemote},
    {kFoundChanged,      kFoundChanged,      Step::kAnnotateIfConflicting},
    {kFoundChanged,      kFoundUnchanged,    Step::kCopyToRemote},
    {kFoundChanged,      kDeletedChanged,    Step::kUndeleteRemoteAndCopyToRemote},
    {kFoundChanged,      kDeletedUnchanged,  Step::kUndeleteRemoteAndCopyToRemote},
    {kFoundChanged,      kArchivedChanged,   Step::kAnnotateOrArchiveLocal},
    {kFoundChanged,      kArchivedUnchanged, Step::kUndeleteRemoteAndCopyToRemote},
    // Unchanged here.
    {kFoundUnchanged,    kNotFound,          Step::kCopyToRemote},
    {kFoundUnchanged,    kFoundChanged,      Step::kCopyToLocal},
    {kFoundUnchanged,    kDeletedChanged,    Step::kDeleteLocal},
    {kFoundUnchanged,    kDeletedUnchanged,  Step::kDeleteLocal},
    {kFoundUnchanged,    kArchivedChanged,   Step::kCopyToLocalAndArchive},
    {kFoundUnchanged,    kArchivedUnchanged, Step::kArchiveLocal},
    // Deleted here.
    {kDeletedChanged,    kNotFound,          Step::kCopyDeletedToRemote},
    {kDeletedChanged,    kFoundChanged,      Step::kUndeleteLocalAndCopyToLocal},
    {kDeletedChanged,    kFoundUnchanged,    Step::kDeleteRemote},
    {kDeletedChanged,    kArchivedChanged,   Step::kCopyToLocalAndArchive},
    {kDeletedChanged,    kArchivedUnchanged, Step::kCopyToLocalAndArchive},
    {kDeletedUnchanged,  kNotFound,          Step::kCopyDeletedToRemote},
    {kDeletedUnchanged,  kFoundChanged,      Step::kUndeleteLocalAndCopyToLocal},
    {kDeletedUnchanged,  kFoundUnchanged,    Step::kDeleteRemote},
    {kDeletedUnchanged,  kArchivedChanged,   Step::kCopyToLocalAndArchive},
    {kDeletedUnchanged,  kArchivedUnchanged, Step::kCopyToLocalAndArchive},
    // Archived here, just now.
    {kArchivedChanged,   kNotFound,          Step::kCopyArchivedToRemote},
    {kArchivedChanged,   kFoundChanged,      Step::kAnnotateOrArchiveRemote},
    {kArchivedChanged,   kFoundUnchanged,    Step::kCopyToRemoteAndArchive},
    {kArchivedChanged,   kDeletedChanged,    Step::kCopyToRemoteAndArchive},
    {kArchivedChanged,   kDeletedUnchanged,  Step::kCopyToRemoteAndArchive},
    {kArchivedChanged,   kArchivedChanged,   Step::kAnnotateIfConflicting},
    {kArchivedChanged,   kArchivedUnchanged, Step::kCopyToRemote},
    // Archived here before.
    {kArchivedUnchanged, kNotFound,          Step::kCopyArchivedToRemote},
    {kArchivedUnchanged, kFoundChanged,      Step::kUndeleteLocalAndCopyToLocal},
    {kArchivedUnchanged, kFoundUnchanged,    Step::kArchiveRemote},
    {kArchivedUnchanged, kDeletedChanged,    Step::kCopyToRemoteAndArchive},
    {kArchivedUnchanged, kDeletedUnchanged,  Step::kCopyToRemoteAndArchive},
    {kArchivedUnchanged, kArchivedChanged,   Step::kCopyToLocal},
};
// clang-format on

} // namespace

void Synchronizer::Decide(RecordID id, SyncStatus local, SyncStatus remote) {
    const auto row = std::find_if(std::begin(kDecisions), std::end(kDecisions),
                                  [local, remote](const Decision& decision) {
                                      return decision.local == local && decision.remote == remote;
                                  });
    // Of the statuses named above, the pairs without a row are those where both sides are deleted,
    // both found and unchanged, both archived and unchanged, or both not found.
    if (row == std::end(kDecisions)) {
        return;
    }
    auto conflict = [this, id] {
        DebugBlock::Print("Creating annotations");
        CreateAnnotations(id);
    };
    switch (row->step) {
    case Step::kCopyToLocal:
        DebugBlock::Print("Copying remote record to local DB");
        MaybeCopyRemoteToLocal(id);
        break;
    case Step::kCopyToRemote:
        DebugBlock::Print("Copying localRecord to remote DB");
        MaybeCopyLocalToRemote(id);
        break;
    case Step::kCopyDeletedToLocal:
        if (CreateLocalDeletedRecords()) {
            DebugBlock::Print("Copying deleted remote record to local DB");
            // If the copy is put off there is nothing to delete yet. The statuses stay as they
            // are, so Decide reaches this step again when the record comes off the stack, and then
            // copies and deletes in one go. The archiving steps below work the same way.
            if (MaybeCopyRemoteToLocal(id)) {
                DeleteLocalRecord(id);
            }
        }
        break;
    case Step::kCopyDeletedToRemote:
        if (CreateRemoteDeletedRecords()) {
            DebugBlock::Print("Copying deleted local record to remote DB");
            if (MaybeCopyLocalToRemote(id)) {
                DeleteRemoteRecord(id);
            }
        }
        break;
    case Step::kCopyArchivedToLocal:
        if (CreateLocalArchivedRecords()) {
            DebugBlock::Print("Copying archived remote record to local DB");
            if (MaybeCopyRemoteToLocal(id)) {
                ArchiveLocalRecord(id);
            }
        }
        break;
    case Step::kCopyArchivedToRemote:
        if (CreateRemoteArchivedRecords()) {
            DebugBlock::Print("Copying local archived record to remote DB");
            if (MaybeCopyLocalToRemote(id)) {
                ArchiveRemoteRecord(id);
            }
        }
        break;
    case Step::kCopyToLocalAndArchive:
        if (MaybeCopyRemoteToLocal(id)) {
            ArchiveLocalRecord(id);
        }
        break;
    case Step::kCopyToRemoteAndArchive:
        if (MaybeCopyLocalToRemote(id)) {
            ArchiveRemoteRecord(id);
        }
        break;
    case Step::kUndeleteLocalAndCopyToLocal:
        UndeleteLocalRecord(id);
        MaybeCopyRemoteToLocal(id);
        break;
    case Step::kUndeleteRemoteAndCopyToRemote:
        UndeleteRemoteRecord(id);
        MaybeCopyLocalToRemote(id);
        break;
    case Step::kDeleteLocal:
        DeleteLocalRecord(id);
        break;
    case Step::kDeleteRemote:
        DeleteRemoteRecord(id);
        break;
    case Step::kArchiveLocal:
        ArchiveLocalRecord(id);
        break;
    case Step::kArchiveRemote:
        ArchiveRemoteRecord(id);
        break;
    case Step::kAnnotateIfConflicting:
        if (RecordsConflict(id)) {
            conflict();
        }
        break;
    case Step::kAnnotateOrArchiveLocal:
        // The side in the step's name is the one archived when the copies agree; when they differ
        // the opposite side is brought back before the annotations are made.
        if (RecordsConflict(id)) {
            UndeleteRemoteRecord(id);
            conflict();
        } else {
            ArchiveLocalRecord(id);
        }
        break;
    case Step::kAnnotateOrArchiveRemote:
        if (RecordsConflict(id)) {
            UndeleteLocalRecord(id);
            conflict();
        } else {
            ArchiveRemoteRecord(id);
        }
        break;
    }
}

const char* Synchronizer::SyncStatusToText(SyncStatus status) {
    // The numbers add a state of 4, 8 or 16 to a change part of 1 for changed or 2 for unchanged:
    // 9 is 8 + 1, deleted and changed. A value with both or neither change part, such as 7 or 4,
    // is invalid.
    switch (status) {
    case 0:
        return "not found";
    case 5:
        return "found & changed";
    case 6:
        return "found";
    case 9:
        return "deleted & changed";
    case 10:
        return "deleted";
    case 17:
        return "archived & changed";
    case 18:
        return "archived";
    default:
        return "invalid SyncStatus";
    }
}

} // namespace Vantrell
