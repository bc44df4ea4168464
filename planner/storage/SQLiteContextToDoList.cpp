// The To Do list a SQLite document carries: the computed order stored in
// three columns of every task row, read back with one ordered SELECT.
#include "Engine/IncludedPlaceFilter.h"
#include "Engine/Prioritizer.h"
#include "Engine/ProgressMonitor.h"
#include "storage/SQLiteAppointmentRecord.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLitePrioritizerClient.h"
#include "storage/SQLiteValues.h"
#include "storage/SQLiteWishRecord.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kClearToDoList[] =
    "UPDATE wishes SET priority = 0.0, priorityTime = 0, priorityOrder = 0";
// Annotations are never on the list: those whose row says otherwise are
// cleared one by one.
constexpr char kClearAnnotationPriority[] =
    "UPDATE wishes SET priority = 0.0, priorityTime = 0, "
    "priorityOrder = 0 WHERE (wishID = ?) AND (contextID = ?)";
// The keys of every row, and whether an annotation's is on the list: what an
// update reads while it holds the tasks from the one before.
constexpr char kAllKeys[] = "SELECT wishID, contextID, (priority <> 0.0) OR (priorityTime <> 0) OR "
                            "(priorityOrder <> 0) FROM wishes";
// Changes whenever another connection committed a change to the file.
constexpr char kDataVersion[] = "PRAGMA data_version";
constexpr char kUpdatePriority[] = "UPDATE wishes SET priority = ?, priorityTime = ?, "
                                   "priorityOrder = ? WHERE (contextID = 0) AND (wishID = ?)";

struct StoredPriority {
    double mPriority;
    Time mTime;
    std::int32_t mOrder;

    bool operator==(const StoredPriority&) const = default;
};

StoredPriority PriorityOf(const WishRecord& task) {
    return {task.GetPriority(), task.GetPriorityTime(), task.GetPriorityOrder()};
}

} // namespace

void SQLiteContext::UpdateToDoList() {
    Vantrell::SQLite::Transaction transaction(mDatabase);
    const Time now = Time::Now();
    // The computation walks the whole outline: every task is read with one
    // statement and held until it ends, so that no step of the walk reads
    // its task's row again after the step before let it go. The tasks stay
    // held for the next update (the opening holds them too). While no row
    // changed since, they are still every task; otherwise the next update
    // reads only the rows of tasks nothing holds, since every other row
    // changes through its held record. Once another connection changed the
    // file, they are all read again.
    // Read within the update's transaction: no other connection commits
    // while it reads.
    const std::int64_t version = ReadDataVersion();
    if (version != mHeldTasksVersion) {
        mHeldTasks.clear();
        mListedAnnotations.clear();
    }
    std::vector<Wish> tasks;
    std::vector<std::pair<WishID, ContextID>> listedAnnotations;
    if (mHeldTasks.empty()) {
        SQLiteWishRecord::LoadAllTasks(*this, tasks, listedAnnotations);
    } else if (sqlite3_total_changes(mDatabase.GetHandle()) == mHeldTasksChanges) {
        tasks = mHeldTasks;
        listedAnnotations = std::move(mListedAnnotations);
        mListedAnnotations.clear();
    } else {
        std::vector<WishID> unheld;
        {
            Vantrell::SQLite::PreparedStatement statement(mDatabase, kAllKeys);
            while (statement->Step()) {
                sqlite3_stmt* row = statement.GetHandle();
                const WishID id = SQLiteValues::ReadID(row, 0);
                if (const ContextID partner = SQLiteValues::ReadID(row, 1); partner != 0) {
                    if (sqlite3_column_int(row, 2) != 0) {
                        listedAnnotations.emplace_back(id, partner);
                    }
                } else if (SQLiteWishRecord* held = mWishes.mRecords.Find({id, 0})) {
                    tasks.emplace_back(held);
                } else {
                    unheld.push_back(id);
                }
            }
        }
        for (const WishID id : unheld) {
            if (Wish task = FindWish(id)) {
                tasks.push_back(std::move(task));
            }
        }
    }
    // The list is computed in memory from a cleared one; then only the
    // tasks whose stored values differ are written, with one statement.
    std::vector<StoredPriority> stored;
    stored.reserve(tasks.size());
    for (const Wish& task : tasks) {
        stored.push_back(PriorityOf(*task));
    }
    mWishes.mRecords.ForEach([](const Key&, SQLiteWishRecord* record) { record->ClearPriority(); });
    {
        IndexAppointmentsByWish();
        struct Unindex {
            std::unique_ptr<AppointmentsByWish>& mIndex;
            ~Unindex() { mIndex.reset(); }
        } unindex{mAppointmentsByWish};
        SQLitePrioritizerClient client(*this);
        Prioritizer prioritizer(*this, client);
        ProgressMonitor quiet;
        prioritizer.UpdatePrioritiesNow(quiet, now, true);
    }

    Vantrell::SQLite::PreparedStatement statement(mDatabase, kUpdatePriority);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const StoredPriority computed = PriorityOf(*tasks[i]);
        if (computed == stored[i]) {
            continue;
        }
        statement->Reset();
        statement->Bind(1, computed.mPriority);
        SQLiteValues::BindTime(*statement, 2, computed.mTime);
        statement->Bind(3, computed.mOrder);
        SQLiteValues::BindID(*statement, 4, tasks[i]->GetWishID());
        statement->Step();
    }
    if (!listedAnnotations.empty()) {
        Vantrell::SQLite::PreparedStatement clear(mDatabase, kClearAnnotationPriority);
        for (const auto& [id, partner] : listedAnnotations) {
            clear->Reset();
            SQLiteValues::BindID(*clear, 1, id);
            SQLiteValues::BindID(*clear, 2, partner);
            clear->Step();
        }
    }
    transaction.Commit();
    HoldTasks(std::move(tasks), version);
}

std::int64_t SQLiteContext::ReadDataVersion() {
    Vantrell::SQLite::PreparedStatement statement(mDatabase, kDataVersion);
    statement->Step();
    return sqlite3_column_int64(statement.GetHandle(), 0);
}

void SQLiteContext::HoldTasks(std::vector<Wish> tasks, std::int64_t version) {
    mHeldTasksVersion = version;
    mHeldTasksChanges = sqlite3_total_changes(mDatabase.GetHandle());
    mHeldTasks = std::move(tasks);
}

void SQLiteContext::IndexAppointmentsByWish() {
    std::vector<Appointment> appointments;
    SQLiteAppointmentRecord::LoadAll(*this, appointments);
    auto index = std::make_unique<AppointmentsByWish>();
    for (Appointment& appointment : appointments) {
        index->mByWish[appointment->GetWishID()].push_back(std::move(appointment));
    }
    mAppointmentsByWish = std::move(index);
}

void SQLiteContext::AppointmentRowsChanged() {
    mAppointmentsByWish.reset();
}

void SQLiteContext::ClearToDoList() {
    mDatabase.Execute(kClearToDoList);
    mWishes.mRecords.ForEach([](const Key&, SQLiteWishRecord* record) { record->ClearPriority(); });
}

void SQLiteContext::RetrieveToDoList(std::vector<WishID>& out) {
    // The text holds only numbers the data set formats itself.
    std::string sql = "SELECT wishID FROM wishes WHERE (contextID = 0) AND (priority > 0.0)";
    const PlaceID place = GetToDoListPlaceID();
    const bool includeClosed = GetIncludeClosedPlaces();
    if (place == kPlaceAnywhere) {
        sql += " AND (placeID = 0)";
    } else if (!(place == kPlaceAnyOpen && includeClosed)) {
        const Time filterTime = GetToDoListFilterTime();
        Vantrell::Merrow::IncludedPlaceFilter filter(*this, place, includeClosed, filterTime,
                                                     filterTime);
        sql += " AND (placeID IN (";
        bool first = true;
        for (PlaceID id : filter.GetIncludedPlaces()) {
            if (!first) {
                sql += ", ";
            }
            sql += std::to_string(static_cast<std::int64_t>(id));
            first = false;
        }
        sql += "))";
    }
    sql += " ORDER BY priority DESC, priorityTime, priorityOrder";
    Vantrell::SQLite::Statement statement(mDatabase, sql.c_str());
    out.clear();
    while (statement.Step()) {
        out.push_back(SQLiteValues::ReadID(statement.GetHandle(), 0));
    }
}
