// A document file that came from elsewhere (the phone, a WebDAV server) and
// its merge into a data set here. The file is checked as every document
// file is, and all its changes, the repairs included, are one transaction,
// written only when the whole merge succeeded.
#pragma once

#include "Engine/RecordTypes.h"
#include "storage/SQLite.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Context;
class SQLiteContext;

namespace Vantrell::Merrow {

class ContextAggregator;

// Opens the received file for a ReceivedFile, its indexes built again first
// as a private copy's are, so that a damaged index hides no task from the
// merge. The file must be the receiver's own. Throws NotASQLiteDocument
// for a file that holds another kind, else what opening a SQLiteContext
// throws.
std::unique_ptr<SQLiteContext> OpenReceivedDocument(const std::filesystem::path& path);

class ReceivedFile {
public:
    // Takes the opened file (opening checks its layout and refuses what a
    // document never holds), repairs it and runs the consistency check;
    // tasks deeper than the outline's levels move up to them.
    explicit ReceivedFile(std::unique_ptr<SQLiteContext> file);
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    // A file that was not merged keeps its records as they came.
    ~ReceivedFile();

    SQLiteContext& GetData() const { return *mFile; }
    // Tasks of the file that lay deeper than the outline's levels, or that
    // the merge placed deeper, and were moved up to them, which whoever
    // receives the file says; each task counts once.
    std::uint32_t GetTasksMovedUp() const { return static_cast<std::uint32_t>(mMovedUp.size()); }
    // The IDs of those tasks, for the merge to add the tasks it moves up.
    std::unordered_set<WishID>* GetMovedUpTasks() { return &mMovedUp; }
    // The tasks of the file's events that the check left out because they
    // start at no instant, one name per event, which whoever receives the
    // file says too.
    const std::vector<std::string>& GetEventsLeftOut() const { return mEventsLeftOut; }

    // Runs `merge`, which changes `local` from the file and the file from
    // `local`, so that both change or neither: when the merge or the file's
    // commit fails, `local` is put back, the file's changes roll back, the
    // aggregator (which may be null) withdraws in silence and the error is
    // thrown; otherwise the aggregator tells what changed. Called once.
    void MergeInto(Context& local, ContextAggregator* aggregator,
                   const std::function<void()>& merge);

private:
    std::unique_ptr<SQLiteContext> mFile;
    SQLite::Transaction mTransaction;
    std::unordered_set<WishID> mMovedUp;
    std::vector<std::string> mEventsLeftOut;
};

} // namespace Vantrell::Merrow
