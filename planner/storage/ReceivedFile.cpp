#include "storage/ReceivedFile.h"

#include "Engine/Checkpoint.h"
#include "Engine/Context.h"
#include "Engine/ContextAggregator.h"
#include "Engine/SanityChecker.h"
#include "storage/DocumentContents.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <utility>

namespace Vantrell::Merrow {

std::unique_ptr<SQLiteContext> OpenReceivedDocument(const std::filesystem::path& path) {
    // A file of another kind is said in words, not in SQLite's.
    RequireSQLiteDocument(path);
    Vantrell::SQLite::Budget budget = Vantrell::SQLite::Budget::ForFile(path);
    MendIndexes(path, budget);
    return std::make_unique<SQLiteContext>(path.c_str(), budget);
}

ReceivedFile::ReceivedFile(std::unique_ptr<SQLiteContext> file)
    : mFile(std::move(file))
    , mTransaction(mFile->GetDatabase()) {
    mFile->PerformRepair();
    SanityChecker checker;
    mFile->SanityCheck(checker);
    mEventsLeftOut = checker.GetEventsLeftOut();
    // Nothing walks links that go round, whatever the check could mend.
    if (!checker.OutlineLinksAcyclic()) {
        mFile->MakeOutlineWalkable();
    }
    // Nothing would show them, here or on the phone once merged.
    mFile->MoveUpTasksBelowDeepestLevel(&mMovedUp);
}

ReceivedFile::~ReceivedFile() = default;

void ReceivedFile::MergeInto(Context& local, ContextAggregator* aggregator,
                             const std::function<void()>& merge) {
    // The local checkpoint also covers the file's commit, so that a file
    // that cannot be written leaves the local data set as it was; the views
    // hear nothing until both are kept.
    const std::unique_ptr<Checkpoint> checkpoint = local.NewCheckpoint();
    try {
        merge();
        mTransaction.Commit();
    } catch (...) {
        checkpoint->Rollback();
        if (aggregator != nullptr) {
            aggregator->SyncFailed();
        }
        throw;
    }
    checkpoint->Commit();
    if (aggregator != nullptr) {
        aggregator->SyncSucceeded();
    }
}

} // namespace Vantrell::Merrow
