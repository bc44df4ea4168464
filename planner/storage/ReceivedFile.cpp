#include "storage/ReceivedFile.h"

#include "Engine/Checkpoint.h"
#include "Engine/Context.h"
#include "Engine/ContextAggregator.h"
#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorCodeException.h"
#include "storage/DocumentContents.h"
#include "storage/HeldFiles.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteSchema.h"
#include "storage/SchemaProbe.h"

#include <MacErrors.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Vantrell::Merrow {

namespace {

constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
// The endings of the names of the files made beside the received one: the
// database of our own, the copy written back, and SQLite's journals.
constexpr const char* kReadEnding = ".read-";
constexpr const char* kMergedEnding = ".merged-";

// A new empty file beside the given one, readable by its owner alone, under
// its name and a unique ending; throws ErrorCodeException (ioErr) when none
// can be made.
std::filesystem::path FileBeside(const std::filesystem::path& path, const char* ending) {
    std::string name = path.string() + ending + "XXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
    }
    close(descriptor);
    return name;
}

} // namespace

ReceivedDocument::ReceivedDocument(const std::filesystem::path& received)
    : mReceived(received)
    , mBudget(0) {
    // A file of another kind is said in words, not in SQLite's.
    RequireSQLiteDocument(received);
    mOwn = FileBeside(received, kReadEnding);
    mBudget = Vantrell::SQLite::Budget::ForFile(received);
    try {
        // Loading its definitions is the one step of the reading that no
        // budget bounds.
        RequireLoadableSchema(received);
        {
            // Opening applies the file's journal or log, as SQLite does for
            // any reader; no statement of ours writes it.
            Vantrell::SQLite::Database file(received.c_str(), &mBudget);
            file.Execute("PRAGMA query_only = ON");
            mBudget.SetOtherObjects(SQLiteSchema::CountOtherObjects(file) > 0);
            // Ours lasts only while the file is merged: the rows copied need
            // not reach the disk before it is opened again.
            Vantrell::SQLite::Database own(mOwn.c_str(), &mBudget);
            own.Execute("PRAGMA synchronous = OFF");
            SQLiteSchema::CopyRows(file, own, SQLiteContext::kCurrentSchemaVersion);
        }
        // The budget bounded the reading alone: what follows works on a
        // database of ours, whatever the file held.
        mData = std::make_unique<SQLiteContext>(mOwn.c_str(), false);
    } catch (const Vantrell::SQLite::Exception& error) {
        mData.reset();
        RemoveOwn();
        // Stopped for the end asked for: nothing of the person's was
        // touched, and the received file was only read.
        if ((error.GetCode() & 0xff) == SQLITE_INTERRUPT) {
            VantPlatform::EndIfRequested();
        }
        // SQLite's own words go to the log; the person gets the cause.
        if (const std::string cause = SQLiteSchema::UnreadableSchemaCause(error); !cause.empty()) {
            std::fprintf(stderr, "Merrow: %s: %s\n", received.c_str(), error.what());
            throw StorableObject::DataFormatError(cause);
        }
        throw;
    } catch (...) {
        mData.reset();
        RemoveOwn();
        throw;
    }
}

ReceivedDocument::~ReceivedDocument() {
    mData.reset();
    RemoveOwn();
}

void ReceivedDocument::RemoveOwn() {
    std::error_code ignored;
    std::filesystem::remove(mOwn, ignored);
    for (const char* suffix : kCompanionSuffixes) {
        std::filesystem::remove(mOwn.string() + suffix, ignored);
    }
}

void ReceivedDocument::WriteBack() {
    // Written beside the received file under a name of its own, then put in
    // its place at once: whoever takes the file finds the old one or the
    // new one whole.
    const std::filesystem::path written = FileBeside(mReceived, kMergedEnding);
    int held = -1;
    try {
        Vantrell::SQLite::Database& database = mData->GetDatabase();
        database.PurgeCachedStatements();
        // An empty file is what VACUUM INTO writes into.
        Vantrell::SQLite::Statement vacuum(database, "VACUUM INTO ?");
        vacuum.Bind(1, written.string());
        vacuum.Step();
        // A received file held against tidying up stays held once replaced.
        held = HeldFiles::HoldReplacement(mReceived, written);
        std::error_code error;
        std::filesystem::rename(written, mReceived, error);
        if (error) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
        }
        HeldFiles::Replaced(mReceived, std::exchange(held, -1));
    } catch (...) {
        if (held >= 0) {
            close(held);
        }
        std::error_code ignored;
        std::filesystem::remove(written, ignored);
        throw;
    }
}

void ReceivedDocument::RemoveLeftBehind(const std::filesystem::path& folder,
                                        const std::function<bool(std::string_view)>& isOwnName) {
    std::vector<std::string> endings{kReadEnding, kMergedEnding};
    endings.insert(endings.end(), std::begin(kCompanionSuffixes), std::end(kCompanionSuffixes));
    HeldFiles::RemoveLeftBehind(folder, isOwnName, endings);
}

std::unique_ptr<ReceivedDocument> OpenReceivedDocument(const std::filesystem::path& path) {
    return std::make_unique<ReceivedDocument>(path);
}

ReceivedFile::ReceivedFile(std::unique_ptr<ReceivedDocument> file)
    : mFile(std::move(file))
    , mData(&mFile->GetData())
    , mTransaction(mData->GetDatabase()) {
    Prepare();
}

ReceivedFile::ReceivedFile(std::unique_ptr<SQLiteContext> data)
    : mOwnData(std::move(data))
    , mData(mOwnData.get())
    , mTransaction(mData->GetDatabase()) {
    Prepare();
}

void ReceivedFile::Prepare() {
    SQLiteContext& data = *mData;
    data.PerformRepair();
    SanityChecker checker;
    data.SanityCheck(checker);
    mEventsLeftOut = checker.GetEventsLeftOut();
    // Nothing walks links that go round, whatever the check could mend.
    if (!checker.OutlineLinksAcyclic()) {
        data.MakeOutlineWalkable();
    }
    // Nothing would show them, here or on the phone once merged.
    data.MoveUpTasksBelowDeepestLevel(&mMovedUp);
    for (Wish wish = data.FindFirstWish(); wish; wish = wish->Next()) {
        mOwnTasks.insert(wish.GetWishID());
    }
}

ReceivedFile::~ReceivedFile() = default;

void ReceivedFile::KeepApartFrom(Context& local) {
    // Two data sets that never met hold different records under one
    // identity: the file's take new ones, and the merge keeps both.
    if (local.HasMet(*mData)) {
        return;
    }
    const std::unordered_map<WishID, WishID> renumbered = mData->KeepApartFrom(local);
    for (std::unordered_set<WishID>* tasks : {&mOwnTasks, &mMovedUp}) {
        for (const auto& [old, id] : renumbered) {
            if (tasks->erase(old) > 0) {
                tasks->insert(id);
            }
        }
    }
}

void ReceivedFile::MergeInto(Context& local, ContextAggregator* aggregator,
                             const std::function<void()>& merge) {
    // The local checkpoint also covers the file's commit and the copy
    // written back, so that a file that cannot be written leaves the local
    // data set as it was; the views hear nothing until both are kept.
    const std::unique_ptr<Checkpoint> checkpoint = local.NewCheckpoint();
    // The levels of the tasks the file moved up that the data set merged
    // with holds already: where the merge keeps one at its level there, the
    // person sees nothing moved.
    std::unordered_map<WishID, int> heldLevels;
    try {
        KeepApartFrom(local);
        for (const WishID id : mMovedUp) {
            if (const Wish task = local.FindWish(id)) {
                heldLevels.emplace(id, task->GetLevel());
            }
        }
        // An end of the program that comes in a loop the merge runs (to
        // show how far it is) finds `local` as it was.
        const VantPlatform::PutBackOnEnd putBack([&checkpoint] { checkpoint->Rollback(); });
        merge();
        mTransaction.Commit();
        if (mFile) {
            mFile->WriteBack();
        }
    } catch (...) {
        checkpoint->Rollback();
        if (aggregator != nullptr) {
            aggregator->SyncFailed();
        }
        throw;
    }
    checkpoint->Commit();
    // The merge moves up the tasks of both sides that it placed too deep:
    // only the file's are said, and of those the data set held already only
    // the ones whose level there changed.
    std::erase_if(mMovedUp, [&](WishID id) {
        if (!mOwnTasks.contains(id)) {
            return true;
        }
        const auto held = heldLevels.find(id);
        const Wish task = held == heldLevels.end() ? Wish() : local.FindWish(id);
        return task && task->GetLevel() == held->second;
    });
    if (aggregator != nullptr) {
        aggregator->SyncSucceeded();
    }
}

} // namespace Vantrell::Merrow
