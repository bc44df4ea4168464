/*
 * Keeps a planner data set in a SQLite database and answers the engine's lookups from records
 * cached in memory. Opening verifies, creates or upgrades the tables, then loads the settings, the
 * tasks and the list of places by name. Records are cached by ID and partner, partner 0 standing
 * for the data set's own rows. A record taken out of its cache during a transaction is set aside
 * until the transaction ends; a rollback puts it back and reads the settings, the task chain and
 * the cached records from the file again.
 */
#include "storage/SQLiteContext.h"

#include "Engine/AppointmentMonitor.h"
#include "Engine/CompletionRecord.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/PlaceNameLessThan.h"
#include "Engine/SampleData.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishVisibilityMonitor.h"
#include "Platform/Action.h"
#include "Platform/DebugBlock.h"
#include "Platform/DualChannel.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/UIChannel.h"
#include "storage/SQLiteAppointmentRecord.h"
#include "storage/SQLiteCompletionRecord.h"
#include "storage/SQLitePlaceRecord.h"
#include "storage/SQLiteSchema.h"
#include "storage/SQLiteSyncInfoRecord.h"
#include "storage/SQLiteTransaction.h"
#include "storage/SQLiteValues.h"
#include "storage/SQLiteWishRecord.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

constexpr char kSelectGlobal[] = "SELECT value, modstamp FROM globals WHERE id = ?";
constexpr char kInsertGlobal[] = "INSERT INTO globals (id, value, modstamp) VALUES(?, ?, ?)";
constexpr char kCountWishes[] = "SELECT count(*) FROM wishes WHERE contextID = 0";
constexpr char kHasWishAnnotations[] =
    "SELECT count(*) FROM wishes WHERE (wishID = ?) AND (contextID <> 0) LIMIT 1";
constexpr char kHasAnyWishAnnotations[] =
    "SELECT count(*) FROM wishes WHERE contextID <> 0 LIMIT 1";
constexpr char kDeleteWishAnnotations[] =
    "DELETE FROM wishes WHERE (wishID = ?) AND (contextID <> 0)";
constexpr char kDeleteWishAnnotation[] =
    "DELETE FROM wishes WHERE (wishID = ?) AND (contextID = ?)";
constexpr char kDeletePlaceAnnotations[] =
    "DELETE FROM places WHERE (placeID = ?) AND (contextID <> 0)";
constexpr char kDeleteIncludedAnnotations[] =
    "DELETE FROM includedPlaces WHERE (parentPlaceID = ?) AND (parentContextID <> 0)";
constexpr char kDeletePlaceAnnotation[] =
    "DELETE FROM places WHERE (placeID = ?) AND (contextID = ?)";
constexpr char kDeleteIncludedAnnotation[] =
    "DELETE FROM includedPlaces WHERE (parentPlaceID = ?) AND (parentContextID = ?)";
constexpr char kHasPlaceAnnotations[] =
    "SELECT count(*) FROM places WHERE (placeID = ?) AND (contextID <> 0)";
constexpr char kDeleteAppointmentAnnotations[] =
    "DELETE FROM appointments WHERE (appointmentID = ?) AND (contextID <> 0)";
constexpr char kDeleteExceptionAnnotations[] =
    "DELETE FROM appointmentExceptions WHERE (parentAppointmentID = ?) AND (parentContextID <> 0)";
constexpr char kDeleteAppointmentAnnotation[] =
    "DELETE FROM appointments WHERE (appointmentID = ?) AND (contextID = ?)";
constexpr char kDeleteExceptionAnnotation[] =
    "DELETE FROM appointmentExceptions WHERE (parentAppointmentID = ?) AND (parentContextID = ?)";
constexpr char kHasAppointmentAnnotations[] =
    "SELECT count(*) FROM appointments WHERE (appointmentID = ?) AND (contextID <> 0)";
constexpr char kCountAppointments[] = "SELECT count(*) FROM appointments WHERE contextID = 0";
constexpr char kMostRecentCompletion[] =
    "SELECT modStamp, wishID, completionTime FROM completions WHERE wishID = ? ORDER BY "
    "completionTime DESC LIMIT 1";
constexpr char kDeleteCompletionsOfWish[] = "DELETE FROM completions WHERE wishID = ?";
constexpr char kPurgeCompletions[] = "DELETE FROM completions WHERE completionTime < ?";
constexpr char kSelectCreationTime[] = "SELECT creationTime FROM platforms WHERE platformIndex = ?";
constexpr char kInsertCreationTime[] =
    "INSERT INTO platforms (platformIndex, creationTime) VALUES (?, ?)";
constexpr char kSelectAlphabeticPlaces[] =
    "SELECT placeID FROM places WHERE (contextID = 0) AND (existence = 0)";
// One statement for each table that holds annotations or rows belonging to them. Each takes the
// partner as its only parameter, so DestroyAnnotationsForContext can run them in a loop.
constexpr const char* kDestroyPartner[] = {
    "DELETE FROM places WHERE contextID = ?",
    "DELETE FROM includedPlaces WHERE parentContextID = ?",
    "DELETE FROM appointments WHERE contextID = ?",
    "DELETE FROM appointmentExceptions WHERE parentContextID = ?",
    "DELETE FROM wishes WHERE contextID = ?",
};

} // namespace

struct SQLiteContext::Channels {
    DualChannel<::WishMonitor> mWishes;
    DualChannel<PlaceMonitor> mPlaces;
    UIChannel<AppointmentMonitor> mAppointments;
};

// Construction.

SQLiteContext::SQLiteContext()
    : mDatabase(":memory:") {
    // A data set in memory goes through the same opening as a file. It draws on no budget and is
    // gone when the database is closed.
    Open();
}

// The budget is copied, so the context counts on its own copy, going on from the steps the
// caller's had counted, and the caller's object need not outlive the call. The database gets a
// pointer to that copy, so mBudget has to be initialised before mDatabase.
SQLiteContext::SQLiteContext(const char* path, OpenOnly, const Vantrell::SQLite::Budget* budget)
    : mBudget(budget != nullptr ? std::make_unique<Vantrell::SQLite::Budget>(*budget) : nullptr)
    , mDatabase(path, mBudget.get()) {
    Open();
}

SQLiteContext::SQLiteContext(const char* path, const Vantrell::SQLite::Budget& budget)
    : SQLiteContext(path, OpenOnly{}, &budget) {}

// The other constructor finishes before this body starts, and from then on the object counts as
// constructed. If making the initial data throws, the destructor therefore still runs and takes
// the observer off the database.
SQLiteContext::SQLiteContext(const char* path, bool createInitialData)
    : SQLiteContext(path, OpenOnly{}) {
    if (createInitialData) {
        CreateInitialData();
    }
}

void SQLiteContext::Open() {
    mChannels = std::make_unique<Channels>();
    mVisibilityChannel = std::make_unique<FocusedChannel<WishVisibilityMonitor>>();
    InitializeDatabase();
    // Set only once the data set is loaded. A rollback during the opening then does not call
    // RolledBack, which would read settings, chain and caches again for a context that is about to
    // fail to open.
    mDatabase.SetRollbackObserver(this);
    InitializeContext();
}

SQLiteContext::~SQLiteContext() {
    PrepareContextForDestruction();
    // The observer goes first, so that no rollback calls into a context being taken down. The
    // lists that hold references are then emptied by hand, while the caches and the database still
    // exist for the records they release; member destruction would follow the order of declaration
    // instead.
    mDatabase.SetRollbackObserver(nullptr);
    mHeldTasks.clear();
    mAlphabeticPlaces.clear();
    mWishes.mSetAside.clear();
    mPlaces.mSetAside.clear();
    mAppointments.mSetAside.clear();
    mSyncInfo.mSetAside.clear();
}

// Version 0 means a file without our tables, which get created; versions 1 and 2 are upgraded; any
// other version that Verify returns goes straight to loading. The transactions for creating and
// upgrading nest inside the opening one, so nothing of them is kept unless the loading succeeds
// too.
void SQLiteContext::InitializeDatabase() {
    // One transaction for the whole opening, so that its many reads share
    // one lock of the file instead of taking and giving one back each.
    Vantrell::SQLite::Transaction opening(mDatabase);
    // Nothing is written before the file passed the check.
    const int version = SQLiteSchema::Verify(mDatabase);
    if (version == 0) {
        // A version was read from the globals table, so only a file without
        // one needs it made; preparing the statement costs every opening.
        mDatabase.Execute(SQLiteSchema::kCreateGlobals);
        Vantrell::SQLite::Transaction transaction(mDatabase);
        SQLiteSchema::CreateTables(mDatabase);
        // Written in the same transaction as the tables, so that a file cannot be left with tables
        // but no version, which the next opening would take for a new file.
        SetGlobal(kSchemaVersion, kCurrentSchemaVersion);
        // A new file has nothing to mend: at level 2 IsRepairNecessary answers false and
        // PerformRepair returns at once.
        SetGlobal(kRepairLevel, 2);
        transaction.Commit();
    } else if (version == 1 || version == 2) {
        Vantrell::SQLite::Transaction transaction(mDatabase);
        if (version == 1) {
            SQLiteSchema::UpgradeFromVersion1(mDatabase);
        } else {
            SQLiteSchema::UpgradeFromVersion2(mDatabase);
        }
        SetGlobal(kSchemaVersion, kCurrentSchemaVersion);
        transaction.Commit();
    }
    // The settings come first because they set mFirstWishID, the task from which LoadTasks follows
    // the chain.
    LoadGlobals();
    LoadTasks();
    LoadAlphabeticPlaces();
    opening.Commit();
}

namespace {

// In the table's own order: ordering by the key would walk the key index
// and seek every row from it. The rows are sorted in memory instead.
constexpr char kAllTaskLinks[] = "SELECT wishID, nextID, prevID FROM wishes WHERE contextID = 0";
constexpr char kCountAllTaskRows[] = "SELECT count(*) FROM wishes";
constexpr char kStoreTaskLinks[] =
    "UPDATE wishes SET nextID = ?, prevID = ? WHERE wishID = ? AND contextID = 0";
constexpr char kStoreTaskTexts[] =
    "UPDATE wishes SET name = ?, notes = ? WHERE wishID = ? AND contextID = 0";

} // namespace

void SQLiteContext::LoadTasks() {
    // Read ahead of the rows, so that the version handed to HoldTasks cannot be later than the
    // tasks it is kept with.
    const std::int64_t version = ReadDataVersion();
    // Room for every row, annotations included, without rehashing. Counted,
    // not taken from the largest rowid: another program may have given a row
    // any rowid, and the room must stay in proportion to the file.
    {
        PreparedStatement statement(mDatabase, kCountAllTaskRows);
        if (statement->Step()) {
            const std::int64_t rows = sqlite3_column_int64(statement.GetHandle(), 0);
            mWishes.mRecords.Reserve(rows > 0 ? static_cast<std::size_t>(rows) : 0);
        }
    }
    std::vector<Wish> tasks;
    SQLiteWishRecord::LoadAllTasks(*this, tasks, mListedAnnotations);
    // The tasks were read with their stored links; where the chain is
    // broken, the links that reach every task replace them in memory.
    std::vector<ChainLink> links;
    links.reserve(tasks.size());
    for (const Wish& task : tasks) {
        // The links come from the records just read, which saves the second statement that
        // ReadWishChain would run over the same table.
        links.push_back({task->GetWishID(), task->GetNextWishID(), task->GetPrevWishID()});
    }
    FollowWishChain(std::move(links));
    // Only a broken chain needs this pass. The new links go into memory alone; the file keeps its
    // own until SanityCheck is allowed to store the repair.
    if (mChainProblem != nullptr) {
        for (const Wish& task : tasks) {
            WishID next = task->GetNextWishID();
            WishID prev = task->GetPrevWishID();
            AdjustReadLinks(task->GetWishID(), next, prev);
            static_cast<SQLiteWishRecord*>(task.Get())->SetLinksInMemory(next, prev);
        }
    }
    HoldTasks(std::move(tasks), version);
}

// Reads only the three link columns, for use after a rollback or a change of the file, when the
// tasks themselves are not all read again. The inner block ends the statement before the chain is
// followed.
void SQLiteContext::ReadWishChain() {
    std::vector<ChainLink> rows;
    {
        PreparedStatement statement(mDatabase, kAllTaskLinks);
        while (statement->Step()) {
            sqlite3_stmt* row = statement.GetHandle();
            rows.push_back({SQLiteValues::ReadID(row, 0), SQLiteValues::ReadID(row, 1),
                            SQLiteValues::ReadID(row, 2)});
        }
    }
    FollowWishChain(std::move(rows));
}

// Checks that the stored links form one chain through every task and, where they don't, works out
// a chain that does. Sound links leave mChainProblem null and mLinkRepairs empty. Otherwise
// mChainProblem names the trouble, mLinkRepairs holds the new links and the first and last task
// are set in memory. Nothing is written here. For example, with first task 1, links 1 to 2, and a
// separate run 3 to 4, the chain becomes 1, 2, 3, 4.
void SQLiteContext::FollowWishChain(std::vector<ChainLink> rows) {
    mLinkRepairs.clear();
    mChainProblem = nullptr;
    using Row = ChainLink;
    // By ID: a task is then found by binary search, and the runs the chain
    // missed are taken in ID order. The key index makes the IDs distinct;
    // where another program dropped it and stored a row twice, the row read
    // first stands for the task, as the record read first does.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.id < b.id; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const Row& a, const Row& b) { return a.id == b.id; }),
               rows.end());
    // Answers the index of a task, or rows.size() for an ID without a row. The walks below take
    // that value as their end, so a link of 0 and a link to a missing task end a walk the same
    // way.
    const auto find = [&](WishID id) {
        const auto found = std::lower_bound(
            rows.begin(), rows.end(), id, [](const Row& row, WishID key) { return row.id < key; });
        return found == rows.end() || found->id != id
                   ? rows.size()
                   : static_cast<std::size_t>(found - rows.begin());
    };
    // The stored chain from the first task, as far as it goes: to a link of
    // 0 or to no task, or back to a task it reached already, where a walk
    // along the stored links would go round for ever.
    std::vector<char> reached(rows.size(), 0);
    std::vector<std::size_t> order;
    order.reserve(rows.size());
    LinkWalk<std::size_t> chain(find(mFirstWishID), rows.size());
    for (; chain && reached[*chain] == 0; chain.MoveTo(find(rows[*chain].next))) {
        reached[*chain] = 1;
        order.push_back(*chain);
    }
    // The walk ended either at rows.size() or on a task reached before, and only the second leaves
    // an index below the size. With links 1 to 2, 2 to 3 and 3 back to 2, the order is 1, 2, 3 and
    // the walk rests on task 2.
    const bool circular = *chain < rows.size();
    const bool missed = order.size() < rows.size();
    // The last text is provisional: it stands only if the check of the previous links below fails,
    // and is reset to null when they agree. A circle is named ahead of missed tasks where both are
    // found.
    mChainProblem = circular ? "Circular next links"
                    : missed ? "Tasks missing from next chain"
                             : "Incorrect prev link";
    if (!missed && !circular) {
        // Every task reached, in order: the previous links must lead back
        // the same way, or a walk back could go round too.
        bool consistent = rows.empty() || rows[order.front()].prev == 0;
        for (std::size_t position = 1; consistent && position < order.size(); ++position) {
            consistent = rows[order[position]].prev == rows[order[position - 1]].id;
        }
        if (consistent) {
            mChainProblem = nullptr;
            return;
        }
    }
    // Each task the chain missed, in ID order, follows it with the run its
    // links reach, as the consistency check completes the chain: the tasks
    // its previous links lead back to, the task, then the tasks its next
    // links lead on to. Each walk stops at a task already placed, so the
    // task itself is placed whatever its neighbours' links say.
    std::vector<std::size_t> before;
    // Going by index means going by ID, so the same broken file gives the same repaired order each
    // time it is read.
    for (std::size_t start = 0; start < rows.size(); ++start) {
        if (reached[start] != 0) {
            continue;
        }
        reached[start] = 1;
        before.clear();
        for (LinkWalk<std::size_t> back(find(rows[start].prev), rows.size());
             back && reached[*back] == 0; back.MoveTo(find(rows[*back].prev))) {
            reached[*back] = 1;
            before.push_back(*back);
        }
        // The walk back collected the nearest task first, so the run is appended in reverse. If
        // task 4 names 9 as its previous one and 9 names 8, before holds 9, 8 and the order
        // receives 8, 9 and then 4.
        order.insert(order.end(), before.rbegin(), before.rend());
        order.push_back(start);
        for (LinkWalk<std::size_t> on(find(rows[start].next), rows.size()); on && reached[*on] == 0;
             on.MoveTo(find(rows[*on].next))) {
            reached[*on] = 1;
            order.push_back(*on);
        }
    }
    // The neighbours in the finished order give the links each task should have, with 0 at both
    // ends. Only rows that differ get an entry: in the order 1, 2, 3, 4 made from the runs 1, 2
    // and 3, 4, task 2 gets next 3 and task 3 gets previous 2, while 1 and 4 stay as stored.
    for (std::size_t position = 0; position < order.size(); ++position) {
        const Row& row = rows[order[position]];
        const WishID prev = position == 0 ? 0 : rows[order[position - 1]].id;
        const WishID next = position + 1 == order.size() ? 0 : rows[order[position + 1]].id;
        if (row.next != next || row.prev != prev) {
            mLinkRepairs[row.id] = {row.next, row.prev, next, prev};
        }
    }
    // The order cannot be empty here, since a table without tasks counts as consistent and has
    // returned above.
    mFirstWishID = rows[order.front()].id;
    mLastWishID = rows[order.back()].id;
}

// Swaps links as read from the file for the repaired ones, so that memory keeps a whole chain
// while the file still holds the broken one. If task 2 was found with next 0 and previous 1 and
// repaired to next 3, a read of 0 and 1 gives 3 and 1, but a read of 5 and 1 is left alone.
void SQLiteContext::AdjustReadLinks(WishID id, WishID& next, WishID& prev) const {
    const auto found = mLinkRepairs.find(id);
    // Only links still as they were found: the task may have been relinked
    // since.
    if (found != mLinkRepairs.end() && found->second.storedNext == next &&
        found->second.storedPrev == prev) {
        next = found->second.next;
        prev = found->second.prev;
    }
}

// Only remembers the task: the file is left as it is until SanityCheck has leave to write the
// replaced text.
void SQLiteContext::NoteUnreadableText(WishID id) {
    mUnreadableTexts.insert(id);
}

// Writes the links worked out by FollowWishChain together with the first and last task in one
// transaction, because new links with an old starting point would again be a broken chain.
void SQLiteContext::StoreChainRepair() {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    for (const auto& [id, links] : mLinkRepairs) {
        PreparedStatement statement(mDatabase, kStoreTaskLinks);
        SQLiteValues::BindID(*statement, 1, links.next);
        SQLiteValues::BindID(*statement, 2, links.prev);
        SQLiteValues::BindID(*statement, 3, id);
        statement->Step();
    }
    SetGlobal(kFirstWishID, std::uint64_t{mFirstWishID});
    SetGlobal(kLastWishID, std::uint64_t{mLastWishID});
    transaction.Commit();
    // Forgotten only after the commit: until then the file may still hold the old links, and
    // AdjustReadLinks needs the entries to correct them.
    mLinkRepairs.clear();
    mChainProblem = nullptr;
}

// Repairs what only this store can have wrong, namely duplicate rows, broken links and unreadable
// text, and then runs the engine's own check. Each repair is written only if the checker agrees to
// it, so a checker that merely reports leaves the file as it was.
void SQLiteContext::SanityCheck(SanityChecker& checker) {
    // First, so that every later repair writes one row per record.
    for (const SQLiteSchema::KeyTable* table : SQLiteSchema::TablesWithDuplicateKeys(mDatabase)) {
        const std::string_view name = table->mTable;
        const bool repair =
            name == "wishes"
                ? checker.RepairWishProblem("Task stored more than once")
                : checker.RepairProblem(name == "places" ? "Place stored more than once"
                                                         : "Event stored more than once");
        if (repair) {
            Vantrell::SQLite::Transaction transaction(mDatabase);
            SQLiteSchema::KeepOneRowPerKey(mDatabase, *table);
            transaction.Commit();
        }
    }
    if (mChainProblem != nullptr && checker.RepairWishProblem(mChainProblem)) {
        StoreChainRepair();
    }
    if (!mUnreadableTexts.empty() && checker.RepairWishProblem("Task text is not UTF-8")) {
        // The texts as read, with U+FFFD in place of the bad bytes.
        Vantrell::SQLite::Transaction transaction(mDatabase);
        for (const WishID id : mUnreadableTexts) {
            const Wish wish = FindWish(id);
            // The task may have been deleted since its text was noted; there is then no row to
            // mend.
            if (!wish) {
                continue;
            }
            PreparedStatement statement(mDatabase, kStoreTaskTexts);
            SQLiteValues::BindText(*statement, 1, wish->GetName());
            SQLiteValues::BindText(*statement, 2, wish->GetNotes());
            SQLiteValues::BindID(*statement, 3, id);
            statement->Step();
        }
        transaction.Commit();
        // Cleared after the commit, so that a write that fails leaves the tasks noted for the next
        // check.
        mUnreadableTexts.clear();
    }
    Context::SanityCheck(checker);
}

void SQLiteContext::CreateInitialData() {
    // Sample data goes only into a data set without tasks of its own, so asking for it again on a
    // file in use changes nothing. One transaction holds it all, so that a failure leaves no
    // half-made sample behind.
    if (CountWishes() != 0) {
        return;
    }
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Vantrell::Merrow::CreateSampleData(*this);
    transaction.Commit();
}

// Settings.

bool SQLiteContext::ReadGlobal(Global id, std::int64_t* integer, double* real,
                               std::uint32_t* stamp) {
    PreparedStatement statement(mDatabase, kSelectGlobal);
    statement->Bind(1, static_cast<std::int32_t>(id));
    // A setting without a row leaves the outputs untouched, which lets each caller tell a missing
    // setting from a stored zero and use its own default.
    if (!statement->Step()) {
        return false;
    }
    // Callers pass null for what they don't want. The value column may be read as an integer or as
    // a real whichever way it was stored, since SQLite converts: a duration written as 90.0 reads
    // as the integer 90.
    if (integer) {
        *integer = sqlite3_column_int64(statement.GetHandle(), 0);
    }
    if (real) {
        *real = sqlite3_column_double(statement.GetHandle(), 0);
    }
    if (stamp) {
        *stamp = ReadU32(statement.GetHandle(), 1);
    }
    return true;
}

// The value is read with 64 bits and cut to 32, as the int overload of SetGlobal stores it. The
// overloads for Minutes and Time go through here.
int SQLiteContext::GetGlobal(Global id, int missing) {
    std::int64_t value = 0;
    return ReadGlobal(id, &value, nullptr, nullptr) ? static_cast<std::int32_t>(value) : missing;
}

Minutes SQLiteContext::GetGlobal(Global id, Minutes missing) {
    return Minutes(GetGlobal(id, missing.GetValue()));
}

Time SQLiteContext::GetGlobal(Global id, Time missing) {
    return Time(GetGlobal(id, missing.GetValue()));
}

// SQLite integers are signed, so an ID with its top bit set is read as a negative number and the
// cast restores it: a stored -1 comes back as 18446744073709551615.
std::uint64_t SQLiteContext::GetGlobal(Global id, std::uint64_t missing) {
    std::int64_t value = 0;
    return ReadGlobal(id, &value, nullptr, nullptr) ? static_cast<std::uint64_t>(value) : missing;
}

double SQLiteContext::GetGlobal(Global id, double missing) {
    double value = 0;
    return ReadGlobal(id, nullptr, &value, nullptr) ? value : missing;
}

// Runs the statement itself, because ReadGlobal hands out numbers only.
MacFramework::String SQLiteContext::GetGlobal(Global id, const MacFramework::String& missing) {
    PreparedStatement statement(mDatabase, kSelectGlobal);
    statement->Bind(1, static_cast<std::int32_t>(id));
    if (!statement->Step()) {
        return missing;
    }
    return ReadText(statement.GetHandle(), 0);
}

bool SQLiteContext::GetGlobalAndModStamp(Global id, double& value, std::uint32_t& stamp) {
    return ReadGlobal(id, nullptr, &value, &stamp);
}

bool SQLiteContext::GetGlobalAndModStamp(Global id, Minutes& value, std::uint32_t& stamp) {
    std::int64_t integer = 0;
    std::uint32_t readStamp = 0;
    if (!ReadGlobal(id, &integer, nullptr, &readStamp)) {
        return false;
    }
    PreparedStatement statement(mDatabase, kSelectGlobal);
    statement->Bind(1, static_cast<std::int32_t>(id));
    statement->Step();
    // A real holding whole minutes reads through the 32-bit reader.
    value = Minutes(sqlite3_column_int(statement.GetHandle(), 0));
    stamp = readStamp;
    return true;
}

bool SQLiteContext::GetGlobalIfSet(Global id, Minutes& value) {
    std::int64_t integer = 0;
    if (!ReadGlobal(id, &integer, nullptr, nullptr)) {
        return false;
    }
    value = Minutes(static_cast<std::int32_t>(integer));
    return true;
}

namespace {

// Shared by the SetGlobal overloads. The ID and the stamp are bound here, and the function passed
// in binds parameter 2, the one place where the overloads differ.
template <typename Bind>
void WriteGlobal(Vantrell::SQLite::Database& database, int id, Bind bindValue,
                 const std::uint32_t* stamp) {
    PreparedStatement statement(database, kInsertGlobal);
    statement->Bind(1, static_cast<std::int32_t>(id));
    bindValue(*statement);
    if (stamp) {
        BindU32(*statement, 3, *stamp);
    } else {
        // A setting written without a stamp gets NULL rather than 0, so the row doesn't claim a
        // modification stamp.
        statement->BindNull(3);
    }
    statement->Step();
}

} // namespace

void SQLiteContext::SetGlobal(Global id, int value) {
    WriteGlobal(
        mDatabase, id, [&](auto& s) { s.Bind(2, static_cast<std::int32_t>(value)); }, nullptr);
}

void SQLiteContext::SetGlobal(Global id, Minutes value) {
    SetGlobal(id, static_cast<int>(value.GetValue()));
}

void SQLiteContext::SetGlobal(Global id, Time value) {
    SetGlobal(id, static_cast<int>(value.GetValue()));
}

// Callers spell out std::uint64_t for task, place and context IDs so that this overload is chosen
// and the ID keeps all its 64 bits; the int overload would cut it to 32.
void SQLiteContext::SetGlobal(Global id, std::uint64_t value) {
    WriteGlobal(
        mDatabase, id, [&](auto& s) { BindID(s, 2, value); }, nullptr);
}

void SQLiteContext::SetGlobal(Global id, double value) {
    WriteGlobal(
        mDatabase, id, [&](auto& s) { s.Bind(2, value); }, nullptr);
}

void SQLiteContext::SetGlobal(Global id, double value, std::uint32_t stamp) {
    WriteGlobal(
        mDatabase, id, [&](auto& s) { s.Bind(2, value); }, &stamp);
}

void SQLiteContext::SetGlobal(Global id, const MacFramework::String& value) {
    WriteGlobal(
        mDatabase, id, [&](auto& s) { BindText(s, 2, value); }, nullptr);
}

// Copies the stored settings into memory, at the opening and again whenever the file is read anew.
// The base class setters are named explicitly because this class's overrides would write each
// value straight back to the file. Most settings without a row leave what memory holds; the rest
// take the default given here.
void SQLiteContext::LoadGlobals() {
    MerrowPrefs::SetIncludeClosedPlaces(GetGlobal(kIncludeClosedPlaces, 1) != 0);
    double weight = 0;
    std::uint32_t stamp = 0;
    if (GetGlobalAndModStamp(kRebalanceWeight, weight, stamp)) {
        MerrowPrefs::SetRebalanceWeight(weight, stamp);
    }
    Minutes minutes;
    if (GetGlobalAndModStamp(kCreditHalfLife, minutes, stamp)) {
        MerrowPrefs::SetCreditHalfLife(minutes, stamp);
    }
    if (GetGlobalIfSet(kPurgeHorizon, minutes)) {
        MerrowPrefs::SetPurgeHorizon(minutes);
    }
    if (GetGlobalAndModStamp(kDefaultAppointmentStartTime, minutes, stamp)) {
        // As the setter takes it (an unchanged value keeps its stamp), but
        // without settling tasks that are not read yet.
        if (minutes != GetDefaultAppointmentStartTime()) {
            StoreDefaultAppointmentStartTime(minutes, stamp);
        }
    }
    if (GetGlobalAndModStamp(kDefaultAppointmentDuration, minutes, stamp)) {
        MerrowPrefs::SetDefaultAppointmentDuration(minutes, stamp);
    }
    mFirstWishID = GetGlobal(kFirstWishID, std::uint64_t{0});
    mLastWishID = GetGlobal(kLastWishID, std::uint64_t{0});
    // Stamps are unsigned but pass through the signed int overloads both ways. A stamp of
    // 2147483648 is stored as -2147483648, and this cast turns it back into 2147483648.
    mModificationStamp = static_cast<std::uint32_t>(GetGlobal(kModificationStamp, 1));
    MerrowPrefs::SetToDoListPlaceID(GetGlobal(kToDoListPlaceID, std::uint64_t{kPlaceAnyOpen}));
    const ContextID id = GetGlobal(kContextID, std::uint64_t{0});
    // An ID of 0 means that none has been stored, so the context keeps the one it has.
    if (id != 0) {
        Context::SetContextID(id);
    }
}

// The settings that follow share this pattern. An equal value returns early, which keeps the old
// stamp, so setting the same value again does not look like a newer change. Otherwise the file is
// written before memory, so that a write that throws leaves memory at the old value.
void SQLiteContext::SetRebalanceWeight(double weight, std::uint32_t stamp) {
    if (weight == GetRebalanceWeight()) {
        return;
    }
    SetGlobal(kRebalanceWeight, weight, stamp);
    MerrowPrefs::SetRebalanceWeight(weight, stamp);
}

void SQLiteContext::SetCreditHalfLife(Minutes halfLife, std::uint32_t stamp) {
    if (halfLife.GetValue() == GetCreditHalfLife().GetValue()) {
        return;
    }
    // Stored as a real although it is whole minutes; the reader for Minutes lets SQLite convert it
    // back, so 1440 minutes are written as 1440.0 and read as 1440.
    SetGlobal(kCreditHalfLife, static_cast<double>(halfLife.GetValue()), stamp);
    MerrowPrefs::SetCreditHalfLife(halfLife, stamp);
}

// Written without a comparison: this setting carries no stamp that an unchanged value would have
// to keep.
void SQLiteContext::SetPurgeHorizon(Minutes horizon) {
    SetGlobal(kPurgeHorizon, horizon);
    MerrowPrefs::SetPurgeHorizon(horizon);
}

void SQLiteContext::SetIncludeClosedPlaces(bool include) {
    if (include == GetIncludeClosedPlaces()) {
        return;
    }
    SetGlobal(kIncludeClosedPlaces, include ? 1 : 0);
    MerrowPrefs::SetIncludeClosedPlaces(include);
}

void SQLiteContext::SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) {
    if (start.GetValue() == GetDefaultAppointmentStartTime().GetValue()) {
        return;
    }
    SetGlobal(kDefaultAppointmentStartTime, static_cast<double>(start.GetValue()), stamp);
    // Goes through Context and not straight to MerrowPrefs, because the setter there also settles
    // the tasks. LoadGlobals avoids it for that reason.
    Context::SetDefaultAppointmentStartTime(start, stamp);
}

void SQLiteContext::SetDefaultAppointmentDuration(Minutes duration, std::uint32_t stamp) {
    if (duration.GetValue() == GetDefaultAppointmentDuration().GetValue()) {
        return;
    }
    SetGlobal(kDefaultAppointmentDuration, static_cast<double>(duration.GetValue()), stamp);
    MerrowPrefs::SetDefaultAppointmentDuration(duration, stamp);
}

void SQLiteContext::SetToDoListPlaceID(PlaceID place) {
    if (place == GetToDoListPlaceID()) {
        return;
    }
    SetGlobal(kToDoListPlaceID, std::uint64_t{place});
    MerrowPrefs::SetToDoListPlaceID(place);
}

void SQLiteContext::SetContextID(ContextID id) {
    if (id == GetContextID()) {
        return;
    }
    SetGlobal(kContextID, std::uint64_t{id});
    Context::SetContextID(id);
}

// While tasks are being copied, the first and last ID change with each task made, so only memory
// follows them; EndCopyingWishes writes the final pair once. SetLastWishID works the same way.
void SQLiteContext::SetFirstWishID(WishID id) {
    if (id == mFirstWishID) {
        return;
    }
    if (!mCopyingWishes) {
        SetGlobal(kFirstWishID, std::uint64_t{id});
    }
    mFirstWishID = id;
}

void SQLiteContext::SetLastWishID(WishID id) {
    if (id == mLastWishID) {
        return;
    }
    if (!mCopyingWishes) {
        SetGlobal(kLastWishID, std::uint64_t{id});
    }
    mLastWishID = id;
}

// The file gets the new stamp before memory counts on, so a write that throws does not leave
// memory a step ahead of the file.
void SQLiteContext::IncrementCurrentModificationStamp() {
    SetGlobal(kModificationStamp, static_cast<int>(mModificationStamp + 1));
    ++mModificationStamp;
}

// The flag tells whether the statement has a parameter at all, since 0 is a value that could be
// bound. The SQL must be a count, which yields one row even for an empty table; that is why the
// result of Step is not looked at.
std::uint32_t SQLiteContext::CountRows(const char* sql, std::int64_t parameter, bool bind) {
    PreparedStatement statement(mDatabase, sql);
    if (bind) {
        statement->Bind(1, parameter);
    }
    statement->Step();
    return static_cast<std::uint32_t>(sqlite3_column_int64(statement.GetHandle(), 0));
}

// Caches.

namespace {

// Builds the cache key of a record from the IDs it holds at the moment. The general template has
// no body, so each cached type needs its own version below.
template <typename Record>
SQLiteContext::Key KeyOf(const Record* record);

template <>
SQLiteContext::Key KeyOf(const SQLiteWishRecord* record) {
    return {record->GetWishID(), record->GetContextID()};
}
template <>
SQLiteContext::Key KeyOf(const SQLitePlaceRecord* record) {
    return {record->GetPlaceID(), record->GetContextID()};
}
template <>
SQLiteContext::Key KeyOf(const SQLiteAppointmentRecord* record) {
    return {record->GetAppointmentID(), record->GetContextID()};
}
// Sync partners are identified by their context ID alone; the second half of the key is 0 for all
// of them, as FindInCache and LookupSyncInfo expect.
template <>
SQLiteContext::Key KeyOf(const SQLiteSyncInfoRecord* record) {
    return {record->GetRemoteContextID(), 0};
}

} // namespace

// Keeps a reference to a record that leaves its cache inside a transaction, along with the key it
// had, so that ReloadCache can put the same object back after a rollback. Outside a transaction
// there is nothing to undo and the record is simply let go.
template <typename Record>
void SQLiteContext::SetAside(Cache<Record>& cache, Record* record, const Key& key) {
    // A record whose count is already zero is being destroyed: nothing can
    // come back to it.
    if (mDatabase.InTransaction() && record->GetReferenceCount() > 0) {
        cache.mSetAside.emplace_back(record, key);
    }
}

// The last parameter has no name and is not read. It tells the overloads for tasks, places and
// appointments apart, which otherwise take the same kind of arguments.
SQLiteWishRecord* SQLiteContext::FindInCache(WishID id, ContextID partner,
                                             const SQLiteWishRecord*) const {
    return mWishes.mRecords.Find({id, partner});
}
SQLitePlaceRecord* SQLiteContext::FindInCache(PlaceID id, ContextID partner,
                                              const SQLitePlaceRecord*) const {
    return mPlaces.mRecords.Find({id, partner});
}
SQLiteAppointmentRecord* SQLiteContext::FindInCache(AppointmentID id, ContextID partner,
                                                    const SQLiteAppointmentRecord*) const {
    return mAppointments.mRecords.Find({id, partner});
}
SQLiteSyncInfoRecord* SQLiteContext::FindInCache(ContextID partner) const {
    return mSyncInfo.mRecords.Find({partner, 0});
}

// Puts a record into its cache under its present key. Entering the same record twice changes
// nothing; a different record under the key is displaced, and the newer one answers lookups from
// then on.
template <typename Record>
void SQLiteContext::Enter(Cache<Record>& cache, Record* record) {
    const Key key = KeyOf(record);
    Record*& slot = cache.mRecords[key];
    if (!slot) {
        slot = record;
    } else if (slot != record) {
        // A new record for a row the running transaction removed (a copy
        // destroys a task, then makes it again): the record it displaces
        // stands for the row again if the transaction rolls back.
        SetAside(cache, slot, key);
        slot = record;
    }
}

void SQLiteContext::AddToCache(SQLiteWishRecord* record) {
    Enter(mWishes, record);
}
void SQLiteContext::AddToCache(SQLitePlaceRecord* record) {
    Enter(mPlaces, record);
}
void SQLiteContext::AddToCache(SQLiteAppointmentRecord* record) {
    Enter(mAppointments, record);
}
void SQLiteContext::AddToCache(SQLiteSyncInfoRecord* record) {
    Enter(mSyncInfo, record);
}

namespace {

// The record is passed along with its key because another record may stand under that key by now,
// after Enter displaced this one.
template <typename Record>
bool Erase(SQLiteRecordMap<Record>& records, Record* record) {
    return records.Erase(KeyOf(record), record);
}

} // namespace

// Sets the record aside only if it was in the cache, so a second call for the same record adds no
// second entry. The overloads below do the same for their own caches.
void SQLiteContext::RemoveFromCache(SQLiteWishRecord* record) {
    if (Erase(mWishes.mRecords, record)) {
        SetAside(mWishes, record, KeyOf(record));
    }
}
void SQLiteContext::RemoveFromCache(SQLitePlaceRecord* record) {
    if (Erase(mPlaces.mRecords, record)) {
        SetAside(mPlaces, record, KeyOf(record));
    }
}
void SQLiteContext::RemoveFromCache(SQLiteAppointmentRecord* record) {
    if (Erase(mAppointments.mRecords, record)) {
        SetAside(mAppointments, record, KeyOf(record));
    }
}
void SQLiteContext::RemoveFromCache(SQLiteSyncInfoRecord* record) {
    if (Erase(mSyncInfo.mRecords, record)) {
        SetAside(mSyncInfo, record, KeyOf(record));
    }
}

namespace {

// The cached lookup: the held record, or a new one loaded from its row.
template <typename Handle, typename Record>
Handle Lookup(SQLiteContext& context, const SQLiteRecordMap<Record>& records, std::uint64_t id,
              ContextID partner) {
    if (Record* cached = records.Find({id, partner})) {
        return Handle(cached);
    }
    // Held by a reference of its own while it loads, so that a record without a row is released on
    // return and the caller gets an empty handle.
    RefcountedReference<Record> record(new Record(context, id, partner));
    if (!record->LoadFromDatabase()) {
        return Handle();
    }
    return Handle(record.Get());
}

} // namespace

// Rollback: what memory holds is read from the file again.

namespace {

// Gives a set-aside record the key it had before the transaction. The stores are called on the
// base class, which changes memory alone; the overrides of the SQLite records would write to a
// file that is already back in its earlier state.
template <typename Record>
void Restore(Record* record, const SQLiteContext::Key& key);

template <>
void Restore(SQLiteWishRecord* record, const SQLiteContext::Key& key) {
    record->WishRecord::StoreWishID(key.first);
    record->WishRecord::StoreContextID(key.second);
}
template <>
void Restore(SQLitePlaceRecord* record, const SQLiteContext::Key& key) {
    record->PlaceRecord::StorePlaceID(key.first);
    record->PlaceRecord::StoreContextID(key.second);
}
template <>
void Restore(SQLiteAppointmentRecord* record, const SQLiteContext::Key& key) {
    record->AppointmentRecord::StoreAppointmentID(key.first);
    record->AppointmentRecord::StoreContextID(key.second);
}
template <>
void Restore(SQLiteSyncInfoRecord* record, const SQLiteContext::Key& key) {
    record->SyncInfoRecord::StoreRemoteContextID(key.first);
}

} // namespace

// Brings one cache into line with the file after a rollback or an outside change. Say a
// transaction removed task 7, held by record A, made it again as B and then as C. A and B are set
// aside in that order: A takes key 7 back, C is marked as having no row, and so is B, since the
// key is claimed by then.
template <typename Record>
void SQLiteContext::ReloadCache(Cache<Record>& cache, bool restoreSetAside) {
    // Records the transaction took out come back under the key they had,
    // when their row is back. The first one set aside under a key held it
    // when the transaction began: it takes the key back from any record
    // made meanwhile, so that a holder keeps the record a lookup returns.
    auto setAside = restoreSetAside ? std::move(cache.mSetAside) : decltype(cache.mSetAside)();
    // A vector that was moved from may hold anything valid, so it is emptied explicitly.
    if (restoreSetAside) {
        cache.mSetAside.clear();
    }
    std::set<Key> claimed;
    for (auto& [record, key] : setAside) {
        // Must come before Restore: it looks the record up by its present key, which Restore
        // replaces.
        Erase(cache.mRecords, record.Get());
        Restore(record.Get(), key);
        // Either an earlier record has claimed the key or the file has no such row, as for a
        // record made and removed within the same transaction. Whoever still holds the record then
        // has one marked as without a row.
        if (claimed.contains(key) || !record->LoadFromDatabase()) {
            record->MarkRowGone();
            continue;
        }
        claimed.insert(key);
        Record*& entry = cache.mRecords[key];
        if (entry && entry != record.Get()) {
            entry->MarkRowGone();
        }
        entry = record.Get();
    }
    // References are collected first because records without a row are erased below, which must
    // not happen while the map is being walked; the references also keep each record alive until
    // the loop is done with it.
    std::vector<RefcountedReference<Record>> held;
    cache.mRecords.ForEach([&](const Key&, Record* record) { held.emplace_back(record); });
    for (auto& record : held) {
        if (!record->LoadFromDatabase()) {
            record->MarkRowGone();
            Erase(cache.mRecords, record.Get());
        }
    }
}

// Called by the database after a rollback. Records the transaction took out of the caches are
// restored, unlike in ReadAgain without an argument, where no transaction was undone and set-aside
// records stay where they are.
void SQLiteContext::RolledBack() {
    ReadAgain(true);
}

void SQLiteContext::ReadAgain() {
    ReadAgain(false);
}

void SQLiteContext::ReadAgain(bool restoreSetAside) {
    AppointmentRowsChanged();
    // Only the records something else holds are read again; the next To Do
    // update reads the rest.
    mHeldTasks.clear();
    mListedAnnotations.clear();
    // The order matters from here on. The settings give the first task, the chain is followed from
    // it, and only then are records loaded, so that the link repairs are those of the file as it
    // is now. The list of places comes last, as it looks its places up in the reloaded cache.
    LoadGlobals();
    ReadWishChain();
    ReloadCache(mWishes, restoreSetAside);
    ReloadCache(mPlaces, restoreSetAside);
    ReloadCache(mAppointments, restoreSetAside);
    ReloadCache(mSyncInfo, restoreSetAside);
    LoadAlphabeticPlaces();
}

// No rollback can ask for these records any more, so the references go, and records nobody else
// holds go with them.
void SQLiteContext::TransactionEnded() {
    mWishes.mSetAside.clear();
    mPlaces.mSetAside.clear();
    mAppointments.mSetAside.clear();
    mSyncInfo.mSetAside.clear();
}

// Takes the cached annotations of one record out of memory once their rows are deleted. The
// references taken first keep the count above zero, without which SetAside would not keep the
// annotation for a rollback.
template <typename Record>
void SQLiteContext::PurgeAnnotations(Cache<Record>& cache, std::uint64_t id) {
    std::vector<RefcountedReference<Record>> annotations;
    for (Record* record : cache.mRecords.AnnotationsOf(id)) {
        annotations.emplace_back(record);
    }
    for (auto& annotation : annotations) {
        annotation->MarkRowGone();
        RemoveFromCache(annotation.Get());
    }
}

// The partner is the second half of the key, so the whole cache has to be walked. Matches are
// collected before any is removed, because removing changes the map being walked.
template <typename Record>
void SQLiteContext::DropPartner(Cache<Record>& cache, ContextID partner) {
    std::vector<RefcountedReference<Record>> annotations;
    cache.mRecords.ForEach([&](const Key& key, Record* record) {
        if (key.second == partner) {
            annotations.emplace_back(record);
        }
    });
    for (auto& annotation : annotations) {
        annotation->MarkRowGone();
        RemoveFromCache(annotation.Get());
    }
}

namespace {

void RunWithID(Vantrell::SQLite::Database& database, const char* sql, std::uint64_t id) {
    PreparedStatement statement(database, sql);
    BindID(*statement, 1, id);
    statement->Step();
}

void RunWithKey(Vantrell::SQLite::Database& database, const char* sql, std::uint64_t id,
                ContextID partner) {
    PreparedStatement statement(database, sql);
    BindID(*statement, 1, id);
    BindID(*statement, 2, partner);
    statement->Step();
}

// A count yields one row whatever the table holds, so the step needs no check. An ID without
// annotations gives 0 and so false.
bool RunCount(Vantrell::SQLite::Database& database, const char* sql, std::uint64_t id) {
    PreparedStatement statement(database, sql);
    BindID(*statement, 1, id);
    statement->Step();
    return sqlite3_column_int64(statement.GetHandle(), 0) > 0;
}

} // namespace

// Tasks.

Wish SQLiteContext::CreateBlankWish(WishID id) {
    return CreateBlankWishAtEnd(id, 1);
}

Wish SQLiteContext::CreateBlankWishAtEnd(WishID id, int level) {
    return MakeBlankWish(id, level, false);
}

Wish SQLiteContext::CreateBlankWishOutside(WishID id) {
    return MakeBlankWish(id, 1, true);
}

// Makes a task and, unless it is to stand outside, links it to the end of the outline. With tasks
// 1 and 2 stored, a new task 3 gets previous 2, task 2 gets next 3, and the last ID becomes 3. In
// an empty data set the new task becomes both first and last, with previous 0. One transaction
// holds these writes, so the chain in the file is not left half linked.
Wish SQLiteContext::MakeBlankWish(WishID id, int level, bool outside) {
    if (id == 0) {
        id = NewWishID();
    }
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Wish wish(new SQLiteWishRecord(*this, id, 0));
    // During a copy the row is held back and the task queued; EndCopyingWishes inserts it with its
    // final values, which saves an update for each value set in between. The queue's reference
    // keeps the task alive until then.
    if (mCopyingWishes) {
        static_cast<SQLiteWishRecord*>(wish.Get())->HoldRowBack();
        mCopiedWishes.push_back(wish);
    } else {
        // The row must exist before the setters below run, because they store into it.
        static_cast<SQLiteWishRecord*>(wish.Get())->InsertIntoDatabase();
    }
    wish->SetWishImportance(GetDefaultImportance());
    if (outside) {
        // The head of a section cut out of the outline names the section's
        // last record as its previous one.
        wish->SetPrevWish(id);
    } else {
        // Remembered before SetLastWishID replaces it: it is the new task's previous one, and the
        // task whose next link has to change.
        const WishID formerLast = GetLastWishID();
        wish->SetPrevWish(formerLast);
        Wish previous;
        if (formerLast != 0) {
            previous = FindWish(formerLast);
            if (previous) {
                previous->SetNextWish(id);
            }
        }
        if (GetFirstWishID() == 0) {
            SetFirstWishID(id);
        }
        SetLastWishID(id);
        WishRecord::JoinOutlineEnd(wish, previous, level);
    }
    transaction.Commit();
    // Sent after the commit, when all links are in place, so that a monitor walking the outline
    // finds the new task properly joined.
    GetWishDualChannel().Broadcast(&::WishMonitor::ChangedWishSectionExistence, wish,
                                   kRecordDestroyed, kRecordExists);
    return wish;
}

std::uint32_t SQLiteContext::CountWishes() const {
    return const_cast<SQLiteContext*>(this)->CountRows(kCountWishes, 0, false);
}

// The row is inserted before the values are copied, since the copying stores into it. The
// transaction joins the steps, so that an annotation is not kept with only part of the task's
// values.
Wish SQLiteContext::AddAnnotation(WishRecord* wish, ContextID partner) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Wish annotation(new SQLiteWishRecord(*this, wish->GetWishID(), partner));
    static_cast<SQLiteWishRecord*>(annotation.Get())->InsertIntoDatabase();
    annotation->CopyDataFrom(Wish(wish));
    annotation->CopyRawPlacementFrom(Wish(wish));
    transaction.Commit();
    return annotation;
}

bool SQLiteContext::HasAnnotations(WishID id) {
    return RunCount(mDatabase, kHasWishAnnotations, id);
}

bool SQLiteContext::HasAnyWishAnnotations() {
    return CountRows(kHasAnyWishAnnotations, 0, false) > 0;
}

Wish SQLiteContext::FindAnnotation(WishID id, ContextID partner) {
    if (id == 0) {
        return Wish();
    }
    return Lookup<Wish>(*this, mWishes.mRecords, id, partner);
}

// The rows go first and the cached annotations after them, so that a delete that fails leaves
// memory matching the file.
void SQLiteContext::RemoveAllAnnotationsFor(WishRecord* wish) {
    RunWithID(mDatabase, kDeleteWishAnnotations, wish->GetWishID());
    PurgeAnnotations(mWishes, wish->GetWishID());
}

void SQLiteContext::RemoveAnnotation(WishRecord* wish, ContextID partner) {
    RunWithKey(mDatabase, kDeleteWishAnnotation, wish->GetWishID(), partner);
}

// The data set's own task is the row with partner 0, so one cached lookup serves tasks and
// annotations alike.
Wish SQLiteContext::FindWish(WishID id) {
    return FindAnnotation(id, 0);
}

DualChannel<::WishMonitor>& SQLiteContext::GetWishDualChannel() {
    return mChannels->mWishes;
}

void SQLiteContext::RemoveReferencesTo(WishRecord* wish) {
    static_cast<SQLiteWishRecord*>(wish)->DeleteFromDatabase();
}

// From here until EndCopyingWishes, new tasks and the first and last ID stay in memory. Each call
// must be matched by an EndCopyingWishes, or those tasks would not reach the file.
void SQLiteContext::BeginCopyingWishes() {
    mCopyingWishes = true;
}

void SQLiteContext::EndCopyingWishes(bool completed) {
    // Taken first, so that a failing write leaves no copy running; the
    // caller's rollback then puts memory back as the file holds it.
    std::vector<Wish> copied = std::move(mCopiedWishes);
    mCopiedWishes.clear();
    mCopyingWishes = false;
    // A copy that was broken off writes none of its queued tasks; releasing the queue is all there
    // is to do here.
    if (!completed) {
        return;
    }
    Vantrell::SQLite::Transaction transaction(mDatabase);
    for (const Wish& wish : copied) {
        static_cast<SQLiteWishRecord*>(wish.Get())->InsertHeldRow();
    }
    // Written even where unchanged: SetFirstWishID and SetLastWishID kept to memory during the
    // copy, so the stored pair may be out of date.
    SetGlobal(kFirstWishID, std::uint64_t{mFirstWishID});
    SetGlobal(kLastWishID, std::uint64_t{mLastWishID});
    transaction.Commit();
}

// Toggles a task between expanded and collapsed. Any bullet other than the expanded one counts as
// closed and opens. Without an existing child nothing changes, nothing is broadcast and the answer
// is false.
bool SQLiteContext::CollapseExpand(Wish wish) {
    if (!wish->HasExistingChildren()) {
        return false;
    }
    if (wish->GetBulletType() != kBulletExpanded) {
        wish->SetWishBulletType(kBulletExpanded);
        mVisibilityChannel->Broadcast(&WishVisibilityMonitor::ExpandedWishes);
    } else {
        wish->SetWishBulletType(kBulletCollapsed);
        mVisibilityChannel->Broadcast(&WishVisibilityMonitor::CollapsedWishes);
    }
    return true;
}

FocusedChannel<WishVisibilityMonitor>& SQLiteContext::GetWishVisibilityChannel() {
    return *mVisibilityChannel;
}

// Places.

std::uint16_t SQLiteContext::CountExistingPlaces() const {
    return static_cast<std::uint16_t>(mAlphabeticPlaces.size());
}

// Walks the whole list, because it is ordered by name and cannot be searched by ID. An ID that
// isn't listed throws instead of giving an index.
std::uint16_t SQLiteContext::AlphabeticIndexOf(PlaceID id) {
    for (std::size_t i = 0; i < mAlphabeticPlaces.size(); ++i) {
        if (mAlphabeticPlaces[i]->GetPlaceID() == id) {
            return static_cast<std::uint16_t>(i);
        }
    }
    // Callers rely on the same answer as the desktop store gives.
    ThrowErrorCodeException(ErrorCodeException::kUnknown, 1003);
}

// Anywhere and any-open are fixed places that are not stored as rows, so either of those IDs asks
// for a new one. The row is inserted before the name is set, as the name is stored into it.
Place SQLiteContext::CreatePlace(const MacFramework::String& name, PlaceID id) {
    if (id == kPlaceAnywhere || id == kPlaceAnyOpen) {
        id = NewPlaceID();
    }
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Place place(new SQLitePlaceRecord(*this, id, 0));
    static_cast<SQLitePlaceRecord*>(place.Get())->InsertIntoDatabase();
    place->SetName(name);
    transaction.Commit();
    return place;
}

Place SQLiteContext::FindPlace(PlaceID id) {
    if (id == kPlaceAnywhere || id == kPlaceAnyOpen) {
        return Place();
    }
    return FindPlaceAnnotation(id, 0);
}

// The binary search gives the first name not less than the one asked for, which need not be equal.
// With Home and Office listed, "home" finds Home, while "Hotel" lands on Office and the comparison
// turns that into an empty result.
Place SQLiteContext::FindPlace(const MacFramework::String& name) {
    auto found = std::lower_bound(mAlphabeticPlaces.begin(), mAlphabeticPlaces.end(), name,
                                  Vantrell::Merrow::PlaceNameLessThan());
    if (found != mAlphabeticPlaces.end() &&
        Vantrell::Merrow::CaseInsensitiveUnicodeCompare((*found)->GetName(), name) == 0) {
        return *found;
    }
    return Place();
}

Place SQLiteContext::FindPlaceByAlphabeticIndex(std::uint16_t index) {
    return index < mAlphabeticPlaces.size() ? mAlphabeticPlaces[index] : Place();
}

Place SQLiteContext::FindPlaceAnnotation(PlaceID id, ContextID partner) {
    if (id == 0) {
        return Place();
    }
    return Lookup<Place>(*this, mPlaces.mRecords, id, partner);
}

DualChannel<PlaceMonitor>& SQLiteContext::GetPlaceDualChannel() {
    return mChannels->mPlaces;
}

// A place's annotations lie in two tables, its row and the places it includes, and both are
// emptied in one transaction. The cache follows only after that has succeeded.
void SQLiteContext::RemoveAllAnnotationsForPlace(PlaceRecord* place) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    RunWithID(mDatabase, kDeletePlaceAnnotations, place->GetPlaceID());
    RunWithID(mDatabase, kDeleteIncludedAnnotations, place->GetPlaceID());
    transaction.Commit();
    PurgeAnnotations(mPlaces, place->GetPlaceID());
}

Place SQLiteContext::AddAnnotation(PlaceRecord* place, ContextID partner) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Place annotation(new SQLitePlaceRecord(*this, place->GetPlaceID(), partner));
    static_cast<SQLitePlaceRecord*>(annotation.Get())->InsertIntoDatabase();
    annotation->CopyFrom(Place(place));
    annotation->MakeAnnotation(partner);
    transaction.Commit();
    return annotation;
}

void SQLiteContext::RemoveAnnotation(PlaceRecord* place, ContextID partner) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    RunWithKey(mDatabase, kDeletePlaceAnnotation, place->GetPlaceID(), partner);
    RunWithKey(mDatabase, kDeleteIncludedAnnotation, place->GetPlaceID(), partner);
    transaction.Commit();
}

// Replaces one place by another wherever places refer to it. Monitors hear of it twice: before
// anything changes, while the old place can still be found in the list, and again when no stored
// place refers to it any more.
void SQLiteContext::ReplaceDatabaseReferences(PlaceID from, PlaceID to) {
    GetPlaceDualChannel().Broadcast(&PlaceMonitor::DeletingPlace, from, to);
    auto found = std::find_if(mAlphabeticPlaces.begin(), mAlphabeticPlaces.end(),
                              [&](const Place& place) { return place->GetPlaceID() == from; });
    if (found != mAlphabeticPlaces.end()) {
        mAlphabeticPlaces.erase(found);
    }
    // Collected first: replacing writes rows while the walk's statement
    // would still be reading them.
    std::vector<Place> places;
    for (auto all = AllPlaces(); all->IsValid(); all->Next()) {
        places.emplace_back(all->GetPlace());
    }
    for (auto& place : places) {
        place->ReplaceReferences(from, to);
    }
    GetPlaceDualChannel().Broadcast(&PlaceMonitor::DeletedPlace, from, to);
}

void SQLiteContext::RemoveFromAnnotationIndex(PlaceRecord* place) {
    static_cast<SQLitePlaceRecord*>(place)->DeleteFromDatabase();
}

bool SQLiteContext::HasPlaceAnnotations(PlaceID id) {
    return RunCount(mDatabase, kHasPlaceAnnotations, id);
}

// Removed first, so that a place already listed is moved and not listed twice. The upper bound
// puts it behind places of an equal name.
void SQLiteContext::AddToAlphabeticPlaces(SQLitePlaceRecord* place) {
    RemoveFromAlphabeticPlaces(place);
    auto at = std::upper_bound(mAlphabeticPlaces.begin(), mAlphabeticPlaces.end(), place->GetName(),
                               Vantrell::Merrow::PlaceNameLessThan());
    mAlphabeticPlaces.insert(at, Place(place));
}

void SQLiteContext::RemoveFromAlphabeticPlaces(SQLitePlaceRecord* place) {
    auto found = std::find(mAlphabeticPlaces.begin(), mAlphabeticPlaces.end(), Place(place));
    if (found != mAlphabeticPlaces.end()) {
        mAlphabeticPlaces.erase(found);
    }
}

// Moves a place to where its new name belongs. It is taken out of the list in any case, but only
// an existing place of the data set goes back in; annotations and deleted places stay out.
void SQLiteContext::Rename(PlaceRecord* place, const MacFramework::String& name) {
    RemoveFromAlphabeticPlaces(static_cast<SQLitePlaceRecord*>(place));
    if (place->GetContextID() != 0 || place->GetRecordExistence() != kRecordExists) {
        return;
    }
    // Searched with the name passed in, because the record may still carry the old one. The list
    // is in order again once the record has the new name.
    auto at = std::upper_bound(mAlphabeticPlaces.begin(), mAlphabeticPlaces.end(), name,
                               Vantrell::Merrow::PlaceNameLessThan());
    mAlphabeticPlaces.insert(at, Place(place));
}

// The IDs are read to the end and the statement closed before the places are looked up, as each
// lookup may run a statement of its own to load the record.
void SQLiteContext::LoadAlphabeticPlaces() {
    std::vector<PlaceID> ids;
    {
        Vantrell::SQLite::Statement statement(mDatabase, kSelectAlphabeticPlaces);
        while (statement.Step()) {
            ids.push_back(ReadID(statement.GetHandle(), 0));
        }
    }
    std::vector<Place> places;
    // A place another program stored twice is listed once.
    std::unordered_set<PlaceID> listed;
    for (PlaceID id : ids) {
        Place place = FindPlace(id);
        if (!place || !listed.insert(id).second) {
            continue;
        }
        auto at = std::upper_bound(places.begin(), places.end(), place,
                                   Vantrell::Merrow::PlaceNameLessThan());
        places.insert(at, place);
    }
    // The new list replaces the old one only when complete, so a lookup that throws leaves the old
    // list standing. Its references also keep the listed places in memory.
    mAlphabeticPlaces = std::move(places);
}

// Completions.

Context::Completion SQLiteContext::CreateCompletion(std::uint32_t stamp, WishID wish) {
    RefcountedReference<SQLiteCompletionRecord> completion(
        new SQLiteCompletionRecord(*this, stamp, wish, Time::Now()));
    completion->InsertIntoDatabase();
    return Completion(completion.Get());
}

// Completions are not cached: each call reads the row and makes a new record, and a task without
// completions gives an empty one. Where several share the latest time, any of them may be
// returned.
Context::Completion SQLiteContext::FindMostRecentCompletion(WishID wish) {
    PreparedStatement statement(mDatabase, kMostRecentCompletion);
    BindID(*statement, 1, wish);
    if (!statement->Step()) {
        return Completion();
    }
    sqlite3_stmt* row = statement.GetHandle();
    return Completion(
        new SQLiteCompletionRecord(*this, ReadU32(row, 0), ReadID(row, 1), ReadTime(row, 2)));
}

// Copies the three values into a short-lived record bound to this context, so that the row goes
// into this database whichever context the completion came from. DetachCompletion removes a row in
// the same way.
void SQLiteContext::AttachCompletion(Completion completion) {
    SQLiteCompletionRecord(*this, completion->GetStamp(), completion->GetWishID(),
                           completion->GetTime())
        .InsertIntoDatabase();
}

void SQLiteContext::DetachCompletion(Completion completion) {
    SQLiteCompletionRecord(*this, completion->GetStamp(), completion->GetWishID(),
                           completion->GetTime())
        .DeleteFromDatabase();
}

void SQLiteContext::DestroyCompletionsOfWish(WishID id) {
    RunWithID(mDatabase, kDeleteCompletionsOfWish, id);
}

// Sync partners.

RefcountedReference<SyncInfoRecord> SQLiteContext::LookupSyncInfo(ContextID partner) {
    if (SQLiteSyncInfoRecord* cached = FindInCache(partner)) {
        return RefcountedReference<SyncInfoRecord>(cached);
    }
    RefcountedReference<SQLiteSyncInfoRecord> record(new SQLiteSyncInfoRecord(*this, partner));
    // A partner met for the first time gets a row at once, so callers receive a record and need
    // not handle a missing one.
    if (!record->LoadFromDatabase()) {
        record->InsertIntoDatabase();
    }
    return RefcountedReference<SyncInfoRecord>(record.Get());
}

// Bookkeeping.

Time SQLiteContext::GetCreationTime(int platform) {
    PreparedStatement statement(mDatabase, kSelectCreationTime);
    statement->Bind(1, static_cast<std::int32_t>(platform));
    // A platform without a row gives a default Time, so callers can ask before any creation time
    // was set.
    return statement->Step() ? ReadTime(statement.GetHandle(), 0) : Time();
}

void SQLiteContext::SetCreationTime(int platform, Time time) {
    PreparedStatement statement(mDatabase, kInsertCreationTime);
    statement->Bind(1, static_cast<std::int32_t>(platform));
    BindTime(*statement, 2, time);
    statement->Step();
}

std::unique_ptr<Vantrell::Merrow::Transaction> SQLiteContext::NewTransaction() {
    return std::make_unique<SQLiteTransaction>(mDatabase);
}

std::unique_ptr<Vantrell::Merrow::Checkpoint> SQLiteContext::NewCheckpoint() {
    return std::make_unique<SQLiteCheckpoint>(mDatabase);
}

// Runs the whole action in one transaction. If it throws, the commit is not reached and none of
// its writes are kept, so an action takes effect completely or not at all.
void SQLiteContext::Perform(std::unique_ptr<Action> action) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Context::Perform(std::move(action));
    transaction.Commit();
}

void SQLiteContext::Perform(MacFramework::String name, std::unique_ptr<Action> action) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Context::Perform(std::move(name), std::move(action));
    transaction.Commit();
}

void SQLiteContext::PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    Context::PurgeCompletedTasks(progress, mode);
    PreparedStatement statement(mDatabase, kPurgeCompletions);
    // The cutoff is the present less the purge horizon. The comparison is strict: a completion
    // exactly at the cutoff stays, one before it goes. It shares a transaction with the purge of
    // the tasks, so both happen or neither.
    BindTime(*statement, 1, Time::Now() - GetPurgeHorizon());
    statement->Step();
    transaction.Commit();
}

// Forgets what a sync partner knew of places, appointments and tasks; the partner's sync record is
// not touched. The partner must not be 0, because rows with context 0 are the data set's own
// records and these statements would delete them.
void SQLiteContext::DestroyAnnotationsForContext(ContextID partner) {
    {
        Vantrell::SQLite::Transaction transaction(mDatabase);
        for (const char* sql : kDestroyPartner) {
            Vantrell::SQLite::Statement statement(mDatabase, sql);
            BindID(statement, 1, partner);
            statement.Step();
        }
        transaction.Commit();
    }
    // Memory follows only after the block above has committed. If the deletes fail, the cached
    // annotations still match their rows.
    DropPartner(mPlaces, partner);
    DropPartner(mAppointments, partner);
    DropPartner(mWishes, partner);
}

// Appointments.

Context::Appointment SQLiteContext::CreateAppointment(WishID wish, Time start, bool specificTime,
                                                      AppointmentID id) {
    if (id == 0) {
        id = NewAppointmentID();
    }
    Appointment appointment(new SQLiteAppointmentRecord(id, *this, wish, start, specificTime));
    // The constructor has set all the values, so a single insert stores the appointment. The
    // broadcasts follow it, so that a monitor reading the database finds the row.
    static_cast<SQLiteAppointmentRecord*>(appointment.Get())->InsertIntoDatabase();
    BroadcastChangedWishSchedule(appointment);
    GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::CreatedAppointment, appointment);
    return appointment;
}

// Makes an independent appointment with the values of the source under its own ID. Context 0 makes
// it one of the data set's own, even when the source is an annotation.
Context::Appointment SQLiteContext::CopyAppointment(AppointmentID id, AppointmentRecord* source) {
    if (id == 0) {
        id = NewAppointmentID();
    }
    Appointment appointment(new SQLiteAppointmentRecord(*this, id, *source, 0));
    static_cast<SQLiteAppointmentRecord*>(appointment.Get())->InsertIntoDatabase();
    BroadcastChangedWishSchedule(appointment);
    GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::CreatedAppointment, appointment);
    return appointment;
}

Context::Appointment SQLiteContext::FindAppointment(AppointmentID id) {
    return FindAppointmentAnnotation(id, 0);
}

UIChannel<AppointmentMonitor>& SQLiteContext::GetAppointmentUIChannel() {
    return mChannels->mAppointments;
}

Context::Appointment SQLiteContext::FindAppointmentAnnotation(AppointmentID id, ContextID partner) {
    if (id == 0) {
        return Appointment();
    }
    return Lookup<Appointment>(*this, mAppointments.mRecords, id, partner);
}

// Exception dates lie in a table of their own and would be left behind without an appointment if
// only the first statement ran; hence the transaction around both.
void SQLiteContext::RemoveAllAnnotationsForAppointment(AppointmentRecord* appointment) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    RunWithID(mDatabase, kDeleteAppointmentAnnotations, appointment->GetAppointmentID());
    RunWithID(mDatabase, kDeleteExceptionAnnotations, appointment->GetAppointmentID());
    transaction.Commit();
    PurgeAnnotations(mAppointments, appointment->GetAppointmentID());
}

Context::Appointment SQLiteContext::AddAnnotation(AppointmentRecord* appointment,
                                                  ContextID partner) {
    // The constructor copies the source's values, so one insert is enough here; tasks and places
    // insert an empty annotation first and copy into it.
    Appointment annotation(
        new SQLiteAppointmentRecord(*this, appointment->GetAppointmentID(), *appointment, partner));
    static_cast<SQLiteAppointmentRecord*>(annotation.Get())->InsertIntoDatabase();
    return annotation;
}

bool SQLiteContext::HasAppointmentAnnotations(AppointmentID id) {
    return RunCount(mDatabase, kHasAppointmentAnnotations, id);
}

void SQLiteContext::RemoveAnnotation(AppointmentRecord* appointment, ContextID partner) {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    RunWithKey(mDatabase, kDeleteAppointmentAnnotation, appointment->GetAppointmentID(), partner);
    RunWithKey(mDatabase, kDeleteExceptionAnnotation, appointment->GetAppointmentID(), partner);
    transaction.Commit();
}

void SQLiteContext::Destroy(AppointmentRecord* appointment) {
    static_cast<SQLiteAppointmentRecord*>(appointment)->DeleteFromDatabase();
}

// Destroying removed the rows while the record kept its values, so inserting it again from memory
// brings the appointment back under the same ID.
void SQLiteContext::Undestroy(AppointmentRecord* appointment) {
    static_cast<SQLiteAppointmentRecord*>(appointment)->InsertIntoDatabase();
}

std::uint32_t SQLiteContext::CountAllAppointments() {
    return CountRows(kCountAppointments, 0, false);
}

// Repair.

bool SQLiteContext::IsRepairNecessary() {
    // A file that has no repair level yet counts as level 0 and so needs repair.
    return GetGlobal(kRepairLevel, 0) < 2;
}

// Brings a file up to repair level 2. The level is written in the same transaction as the repairs,
// so a repair that fails leaves the old level and is tried again the next time.
void SQLiteContext::PerformRepair() {
    const int level = GetGlobal(kRepairLevel, 0);
    if (level >= 2) {
        return;
    }
    Vantrell::SQLite::Transaction transaction(mDatabase);
    // A file never repaired gets the whole consistency check, repairing
    // every problem; the desired credits are normalised at levels 0 and 1.
    if (level == 0) {
        SanityChecker checker;
        // This class's check, which mends duplicate rows, links and text before the engine's own
        // check runs.
        SanityCheck(checker);
    }
    NormalizeDesiredCredits();
    SetGlobal(kRepairLevel, 2);
    transaction.Commit();
}
