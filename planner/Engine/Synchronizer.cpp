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
    RegisterAllAnnotations();
}

void Synchronizer::Finish() {
    DebugBlock block(kSyncCategory, "Synchronizer::Finish");
}

SyncStatus Synchronizer::GetLocalSyncStatus(RecordID id) const {
    const auto found = mLocalStatus.find(id);
    return found == mLocalStatus.end() ? kNotFound : found->second;
}

SyncStatus Synchronizer::GetRemoteSyncStatus(RecordID id) const {
    const auto found = mRemoteStatus.find(id);
    return found == mRemoteStatus.end() ? kNotFound : found->second;
}

void Synchronizer::RegisterLocalRecord(RecordID id, SyncStatus status) {
    mLocalStatus[id] = status;
    mRegisteredRecords.insert(id);
}

void Synchronizer::RegisterRemoteRecord(RecordID id, SyncStatus status) {
    mRemoteStatus[id] = status;
    mRegisteredRecords.insert(id);
}

void Synchronizer::MarkChanged(std::map<RecordID, SyncStatus>& statuses, RecordID id) {
    const auto found = statuses.find(id);
    if (found == statuses.end()) {
        statuses[id] = kExists | kChanged;
    } else {
        found->second = static_cast<SyncStatus>((found->second & ~kUnchanged) | kChanged);
    }
}

void Synchronizer::RegisterLocalAnnotation(RecordID id) {
    // A partner that changed the record since the annotation was made, while
    // this side left it alone, simply wins: its copy replaces both.
    if (SupportsRemoteAnnotations() && !IsAnnotatedRemotely(id) &&
        Has(GetRemoteSyncStatus(id), kChanged) && Has(GetLocalSyncStatus(id), kUnchanged)) {
        return;
    }
    MarkChanged(mLocalStatus, id);
    if (!SupportsRemoteAnnotations() && Has(GetRemoteSyncStatus(id), kExists)) {
        MarkChanged(mRemoteStatus, id);
    }
}

void Synchronizer::RegisterRemoteAnnotation(RecordID id) {
    if (SupportsLocalAnnotations() && !IsAnnotatedLocally(id) &&
        Has(GetLocalSyncStatus(id), kChanged) && Has(GetRemoteSyncStatus(id), kUnchanged)) {
        return;
    }
    if (!SupportsLocalAnnotations() && Has(GetLocalSyncStatus(id), kExists)) {
        MarkChanged(mLocalStatus, id);
    }
    MarkChanged(mRemoteStatus, id);
}

bool Synchronizer::RecordHasBeenPostponed(RecordID id) const {
    return std::find(mPostponed.begin(), mPostponed.end(), id) != mPostponed.end();
}

bool Synchronizer::RecordHasBeenSynchronized(RecordID id) const {
    if (RecordHasBeenPostponed(id)) {
        return false;
    }
    return mRegisteredRecords.count(id) == 0;
}

void Synchronizer::PostponeInFavorOf(RecordID id, RecordID other) {
    if (RecordHasBeenPostponed(id)) {
        return;
    }
    mPostponed.push_back(id);
    mPostponed.push_back(other);
    mRegisteredRecords.erase(other);
}

bool Synchronizer::MaybeCopyRemoteToLocal(RecordID id) {
    const RecordID other = PostponeCopyRemoteToLocal(id);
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
        if (!mPostponed.empty()) {
            id = mPostponed.back();
            mPostponed.pop_back();
        } else if (mRegisteredRecords.empty()) {
            return;
        } else {
            id = *mRegisteredRecords.begin();
            mRegisteredRecords.erase(mRegisteredRecords.begin());
        }
        const SyncStatus local = GetLocalSyncStatus(id);
        const SyncStatus remote = GetRemoteSyncStatus(id);
        RemoveAnnotations(id);
        Decide(id, local, remote);
    }
}

void Synchronizer::Decide(RecordID id, SyncStatus local, SyncStatus remote) {
    auto conflict = [this, id] {
        DebugBlock::Print("Creating annotations");
        CreateAnnotations(id);
    };
    switch (local) {
    case 0:
        switch (remote) {
        case 5:
        case 6:
            DebugBlock::Print("Copying remote record to local DB");
            MaybeCopyRemoteToLocal(id);
            break;
        case 9:
        case 10:
            if (CreateLocalDeletedRecords()) {
                DebugBlock::Print("Copying deleted remote record to local DB");
                if (MaybeCopyRemoteToLocal(id)) {
                    DeleteLocalRecord(id);
                }
            }
            break;
        case 17:
        case 18:
            if (CreateLocalArchivedRecords()) {
                DebugBlock::Print("Copying archived remote record to local DB");
                if (MaybeCopyRemoteToLocal(id)) {
                    ArchiveLocalRecord(id);
                }
            }
            break;
        default:
            break;
        }
        break;
    case 5:
        switch (remote) {
        case 0:
            DebugBlock::Print("Copying localRecord to remote DB");
            MaybeCopyLocalToRemote(id);
            break;
        case 5:
            if (RecordsConflict(id)) {
                conflict();
            }
            break;
        case 6:
            MaybeCopyLocalToRemote(id);
            break;
        case 9:
        case 10:
        case 18:
            UndeleteRemoteRecord(id);
            MaybeCopyLocalToRemote(id);
            break;
        case 17:
            if (RecordsConflict(id)) {
                UndeleteRemoteRecord(id);
                conflict();
            } else {
                ArchiveLocalRecord(id);
            }
            break;
        default:
            break;
        }
        break;
    case 6:
        switch (remote) {
        case 0:
            DebugBlock::Print("Copying localRecord to remote DB");
            MaybeCopyLocalToRemote(id);
            break;
        case 5:
            MaybeCopyRemoteToLocal(id);
            break;
        case 9:
        case 10:
            DeleteLocalRecord(id);
            break;
        case 17:
            if (MaybeCopyRemoteToLocal(id)) {
                ArchiveLocalRecord(id);
            }
            break;
        case 18:
            ArchiveLocalRecord(id);
            break;
        default:
            break;
        }
        break;
    case 9:
    case 10:
        switch (remote) {
        case 0:
            if (CreateRemoteDeletedRecords()) {
                DebugBlock::Print("Copying deleted local record to remote DB");
                if (MaybeCopyLocalToRemote(id)) {
                    DeleteRemoteRecord(id);
                }
            }
            break;
        case 5:
            UndeleteLocalRecord(id);
            MaybeCopyRemoteToLocal(id);
            break;
        case 6:
            DeleteRemoteRecord(id);
            break;
        case 17:
        case 18:
            if (MaybeCopyRemoteToLocal(id)) {
                ArchiveLocalRecord(id);
            }
            break;
        default:
            break;
        }
        break;
    case 17:
        switch (remote) {
        case 0:
            DebugBlock::Print("Copying localRecord to remote DB");
            if (CreateRemoteArchivedRecords()) {
                DebugBlock::Print("Copying local archived record to remote DB");
                if (MaybeCopyLocalToRemote(id)) {
                    ArchiveRemoteRecord(id);
                }
            }
            break;
        case 5:
            if (RecordsConflict(id)) {
                UndeleteLocalRecord(id);
                conflict();
            } else {
                ArchiveRemoteRecord(id);
            }
            break;
        case 6:
        case 9:
        case 10:
            if (MaybeCopyLocalToRemote(id)) {
                ArchiveRemoteRecord(id);
            }
            break;
        case 17:
            if (RecordsConflict(id)) {
                conflict();
            }
            break;
        case 18:
            MaybeCopyLocalToRemote(id);
            break;
        default:
            break;
        }
        break;
    case 18:
        switch (remote) {
        case 0:
            if (CreateRemoteArchivedRecords()) {
                DebugBlock::Print("Copying local archived record to remote DB");
                if (MaybeCopyLocalToRemote(id)) {
                    ArchiveRemoteRecord(id);
                }
            }
            break;
        case 5:
            UndeleteLocalRecord(id);
            MaybeCopyRemoteToLocal(id);
            break;
        case 6:
            ArchiveRemoteRecord(id);
            break;
        case 9:
        case 10:
            if (MaybeCopyLocalToRemote(id)) {
                ArchiveRemoteRecord(id);
            }
            break;
        case 17:
            MaybeCopyRemoteToLocal(id);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

const char* Synchronizer::SyncStatusToText(SyncStatus status) {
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
