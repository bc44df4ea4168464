// Keeping apart the records of a SQLite data set that share an identity
// with records of another data set it never met: one identity then names
// two different records, and a merge would take them for one.
#include "Engine/MerrowPrefs.h"
#include "Engine/PlaceRecord.h"
#include "STL/AppointmentRecord.h"
#include "storage/SQLiteContext.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A kind of record a document keys by an identity of its own: its table,
// its key and the column that names a record for the log, and every
// statement that makes a row naming the identity (?2) name the new one
// (?1): the record's own rows (its partners' copies with it), the links of
// other rows to it, and the settings that hold one.
struct RecordKind {
    const char* mTable;
    const char* mKey;
    // The record's name, as an expression on its row.
    const char* mName;
    // The record named, then the kind.
    const char* mNamed;
    const char* mWord;
    std::vector<const char*> mReferences;
};

const RecordKind kTasks{"wishes",
                        "wishID",
                        "name",
                        "task",
                        "task",
                        {"UPDATE wishes SET wishID = ?1 WHERE wishID = ?2",
                         "UPDATE wishes SET nextID = ?1 WHERE nextID = ?2",
                         "UPDATE wishes SET prevID = ?1 WHERE prevID = ?2",
                         "UPDATE wishes SET parentID = ?1 WHERE parentID = ?2",
                         "UPDATE wishes SET nextSectionID = ?1 WHERE nextSectionID = ?2",
                         "UPDATE appointments SET wishID = ?1 WHERE wishID = ?2",
                         "UPDATE completions SET wishID = ?1 WHERE wishID = ?2",
                         // The outline's first and last task, a new task's parent.
                         "UPDATE globals SET value = ?1 WHERE id IN (8, 9, 16) AND value = ?2"}};

const RecordKind kPlaces{
    "places",
    "placeID",
    "name",
    "place",
    "place",
    {"UPDATE places SET placeID = ?1 WHERE placeID = ?2",
     "UPDATE places SET substitutePlace = ?1 WHERE substitutePlace = ?2",
     "UPDATE includedPlaces SET parentPlaceID = ?1 WHERE parentPlaceID = ?2",
     "UPDATE includedPlaces SET includedPlaceID = ?1 WHERE includedPlaceID = ?2",
     "UPDATE wishes SET placeID = ?1 WHERE placeID = ?2",
     // The To Do list's place, a new task's place.
     "UPDATE globals SET value = ?1 WHERE id IN (11, 18) AND value = ?2"}};

const RecordKind kEvents{
    "appointments",
    "appointmentID",
    "(SELECT name FROM wishes WHERE wishes.wishID = appointments.wishID AND wishes.contextID = 0)",
    "event of the task",
    "event",
    {"UPDATE appointments SET appointmentID = ?1 WHERE appointmentID = ?2",
     "UPDATE appointmentExceptions SET parentAppointmentID = ?1 WHERE parentAppointmentID = ?2"}};

// Gives each record of the kind whose identity the other data set has
// (`shared`) a new one, which no row of the kind here and no record there
// has; returns the identities changed, old and new.
std::vector<std::pair<std::int64_t, std::int64_t>>
GiveNewIdentities(Vantrell::SQLite::Database& database, const RecordKind& kind,
                  const std::function<bool(std::int64_t)>& shared) {
    std::vector<std::pair<std::int64_t, std::string>> records;
    {
        const std::string sql = std::string("SELECT ") + kind.mKey + ", " + kind.mName + " FROM " +
                                kind.mTable + " WHERE contextID = 0 ORDER BY rowid";
        Vantrell::SQLite::Statement statement(database, sql.c_str());
        while (statement.Step()) {
            const std::int64_t id = sqlite3_column_int64(statement.GetHandle(), 0);
            if (shared(id)) {
                const auto* name = sqlite3_column_text(statement.GetHandle(), 1);
                records.emplace_back(id,
                                     name != nullptr ? reinterpret_cast<const char*>(name) : "");
            }
        }
    }
    const std::string takenSQL =
        std::string("SELECT 1 FROM ") + kind.mTable + " WHERE " + kind.mKey + " = ?";
    std::vector<std::pair<std::int64_t, std::int64_t>> changed;
    for (const auto& [old, name] : records) {
        std::int64_t id = 0;
        for (;;) {
            id = static_cast<std::int64_t>(MerrowPrefs::GetRandomNumber());
            // 0 names no record, 1 "any open place".
            if (id == 0 || id == 1 || shared(id)) {
                continue;
            }
            Vantrell::SQLite::Statement taken(database, takenSQL.c_str());
            taken.Bind(1, id);
            if (!taken.Step()) {
                break;
            }
        }
        for (const char* sql : kind.mReferences) {
            Vantrell::SQLite::Statement update(database, sql);
            update.Bind(1, id);
            update.Bind(2, old);
            update.Step();
        }
        std::fprintf(stderr,
                     "Merrow: the %s \u201C%s\u201D had the identity %lld of another %s of the "
                     "document it was merged with; it is kept under a new one\n",
                     kind.mNamed, name.c_str(), static_cast<long long>(old), kind.mWord);
        changed.emplace_back(old, id);
    }
    return changed;
}

} // namespace

std::unordered_map<WishID, WishID> SQLiteContext::KeepApartFrom(Context& other) {
    const auto tasks = GiveNewIdentities(mDatabase, kTasks, [&other](std::int64_t id) {
        return static_cast<bool>(other.FindWish(static_cast<WishID>(id)));
    });
    const auto places = GiveNewIdentities(mDatabase, kPlaces, [&other](std::int64_t id) {
        return id != kPlaceAnywhere && id != kPlaceAnyOpen &&
               static_cast<bool>(other.FindPlace(static_cast<PlaceID>(id)));
    });
    const auto events = GiveNewIdentities(mDatabase, kEvents, [&other](std::int64_t id) {
        return static_cast<bool>(other.FindAppointment(static_cast<AppointmentID>(id)));
    });
    std::unordered_map<WishID, WishID> renumbered;
    for (const auto& [old, id] : tasks) {
        renumbered.emplace(static_cast<WishID>(old), static_cast<WishID>(id));
    }
    if (!tasks.empty() || !places.empty() || !events.empty()) {
        ReadAgain();
    }
    return renumbered;
}
