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
#include <vector>

namespace {

constexpr char kClearToDoList[] =
    "UPDATE wishes SET priority = 0.0, priorityTime = 0, priorityOrder = 0";
// Annotations are never on the list; only rows that say otherwise change.
constexpr char kClearAnnotationPriorities[] =
    "UPDATE wishes SET priority = 0.0, priorityTime = 0, priorityOrder = 0 WHERE (contextID <> 0) "
    "AND ((priority <> 0.0) OR (priorityTime <> 0) OR (priorityOrder <> 0))";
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
    // its task's row again after the step before let it go.
    std::vector<Wish> tasks;
    SQLiteWishRecord::LoadAllTasks(*this, tasks);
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
    mDatabase.Execute(kClearAnnotationPriorities);
    transaction.Commit();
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
