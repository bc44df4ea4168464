// A document file that came from elsewhere (the phone, a WebDAV server) and
// its merge into a data set here. The file is read once, under a budget of
// work in proportion to its size: the rows of our tables, into a new
// database of our own schema. Nothing the file defines runs, and nothing
// of it but those rows is kept. Every later step (the check, its repairs,
// the merge, the copy that goes back) works on that database, as on any
// document of ours, and all its changes are one transaction, written back
// over the received file only when the whole merge succeeded.
#pragma once

#include "Engine/RecordTypes.h"
#include "storage/SQLite.h"
#include "storage/SQLiteBudget.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Context;
class SQLiteContext;

namespace Vantrell::Merrow {

class ContextAggregator;

// The rows of a received file, read into a database of our own beside it
// (in the folder of whoever received it), which goes when this object
// ends.
class ReceivedDocument {
public:
    // Reads the file; it is only read. Throws NotASQLiteDocument for a file
    // that holds another kind; StorableObject::DataFormatError, in words,
    // for one laid out otherwise than a document of ours, holding triggers
    // or views, damaged, or asking for more work than its size allows;
    // Vantrell::SQLite::Exception when SQLite fails (SQLITE_INTERRUPT for an
    // end of the program asked for); ErrorCodeException when the database
    // of our own cannot be made.
    explicit ReceivedDocument(const std::filesystem::path& received);
    ~ReceivedDocument();
    ReceivedDocument(const ReceivedDocument&) = delete;
    ReceivedDocument& operator=(const ReceivedDocument&) = delete;

    SQLiteContext& GetData() const { return *mData; }
    // The reading's budget, with the steps it took.
    const Vantrell::SQLite::Budget& GetReading() const { return mBudget; }

    // Writes the database of our own, compacted, over the received file:
    // the copy that goes back to whoever sent it. Outside any transaction.
    // Throws ErrorCodeException (ioErr) or Vantrell::SQLite::Exception,
    // the received file then left as it was.
    void WriteBack();

    // Removes from the folder the received files that a program which was
    // killed or ended while reading or merging them left, with what their
    // reading and merge made beside them: each file that isOwnName says a
    // receiver of ours names its files by, unless a live receiver holds it
    // (HeldFiles). A receiver holds its file for as long as it works on it,
    // and the copy written back stays held. Never throws.
    static void RemoveLeftBehind(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view)>& isOwnName);

private:
    // Removes the database of our own and its journals.
    void RemoveOwn();

    std::filesystem::path mReceived;
    std::filesystem::path mOwn;
    Vantrell::SQLite::Budget mBudget;
    std::unique_ptr<SQLiteContext> mData;
};

// Reads the received file into a ReceivedDocument.
std::unique_ptr<ReceivedDocument> OpenReceivedDocument(const std::filesystem::path& path);

class ReceivedFile {
public:
    // Takes the file as read (reading checks its layout and refuses what a
    // document never holds), repairs it and runs the consistency check;
    // tasks deeper than the outline's levels move up to them.
    explicit ReceivedFile(std::unique_ptr<ReceivedDocument> file);
    // The same for a data set of our own, already read: nothing is written
    // back.
    explicit ReceivedFile(std::unique_ptr<SQLiteContext> data);
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    // A file that was not merged keeps its records as they came.
    ~ReceivedFile();

    SQLiteContext& GetData() const { return *mData; }
    // The reading's budget, with the steps it took; null for a data set
    // taken as read.
    const Vantrell::SQLite::Budget* GetReading() const {
        return mFile ? &mFile->GetReading() : nullptr;
    }
    // Tasks of the file that lay deeper than the outline's levels, or that
    // the merge placed deeper, and were moved up to them, which whoever
    // receives the file says; each task counts once. Tasks of the data set
    // merged with that the file did not hold are not counted, nor those it
    // held that the merge left at their level there.
    std::uint32_t GetTasksMovedUp() const { return static_cast<std::uint32_t>(mMovedUp.size()); }
    // The IDs of those tasks, for the merge to add the tasks it moves up.
    std::unordered_set<WishID>* GetMovedUpTasks() { return &mMovedUp; }
    // The tasks of the file's events that the check left out because they
    // start at no instant, one name per event, which whoever receives the
    // file says too.
    const std::vector<std::string>& GetEventsLeftOut() const { return mEventsLeftOut; }

    // Runs `merge`, which changes `local` from the file and the file from
    // `local`, so that both change or neither: when the merge, the commit
    // or the writing back over the received file fails, `local` is put
    // back, the received file stays as it came, the aggregator (which may
    // be null) withdraws in silence and the error is thrown; otherwise the
    // aggregator tells what changed. Called once.
    void MergeInto(Context& local, ContextAggregator* aggregator,
                   const std::function<void()>& merge);

private:
    // Repairs and checks the data set.
    void Prepare();
    // Gives the file's records that share an identity with a record of a
    // data set it never met new identities (SQLiteContext::KeepApartFrom).
    void KeepApartFrom(Context& local);

    std::unique_ptr<ReceivedDocument> mFile;
    std::unique_ptr<SQLiteContext> mOwnData;
    SQLiteContext* mData;
    SQLite::Transaction mTransaction;
    // The file's own tasks, as read.
    std::unordered_set<WishID> mOwnTasks;
    std::unordered_set<WishID> mMovedUp;
    std::vector<std::string> mEventsLeftOut;
};

} // namespace Vantrell::Merrow
