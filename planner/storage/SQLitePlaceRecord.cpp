/*
 * Keeps a place in memory in step with its rows in places and includedPlaces. The overridden
 * stores write the database first and then call the PlaceRecord version, which changes memory, so
 * a failed write leaves memory as it was. Stores of plain values go through Update, which finds
 * the row by the key the record holds at that moment. mRowRemoved links the methods: once the row
 * is deleted or marked gone, stores change memory but no rows, until a load or an insert clears
 * it. Existence and owner also decide whether the place is on the context's alphabetic list.
 */
#include "storage/SQLitePlaceRecord.h"

#include "storage/SQLiteContext.h"
#include "storage/SQLiteValues.h"

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

// The columns stand in the order of the numbers InsertIntoDatabase binds, 1 to 13. There is no
// REPLACE, so the unique index on (placeID, contextID) refuses a second row under one key.
constexpr char kInsert[] =
    "INSERT INTO places (placeID, contextID, name, notes, hours, modificationStamp, existence, "
    "substitutePlace, creationStamp, deletionStamp, latitude, longitude, radius) VALUES (?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// LoadFromDatabase reads these columns by position, from name at 0 to radius at 10, so a column
// added or moved here shifts the indexes there.
constexpr char kSelect[] =
    "SELECT name, notes, hours, modificationStamp, existence, substitutePlace, creationStamp, "
    "deletionStamp, latitude, longitude, radius FROM places WHERE (placeID = ?) AND (contextID = "
    "?)";
constexpr char kSelectIncluded[] = "SELECT includedPlaceID FROM includedPlaces WHERE "
                                   "(parentPlaceID = ?) AND (parentContextID = ?)";
constexpr char kDelete[] = "DELETE FROM places WHERE (placeID = ?) AND (contextID = ?)";
constexpr char kDeleteIncluded[] =
    "DELETE FROM includedPlaces WHERE (parentPlaceID = ?) AND (parentContextID = ?)";
constexpr char kInsertIncluded[] = "INSERT INTO includedPlaces (parentPlaceID, parentContextID, "
                                   "includedPlaceID) VALUES (?, ?, ?)";
constexpr char kDeleteOneIncluded[] = "DELETE FROM includedPlaces WHERE (parentPlaceID = ?) AND "
                                      "(parentContextID = ?) AND (includedPlaceID = ?)";
constexpr char kMoveIncluded[] = "UPDATE includedPlaces SET parentPlaceID = ?, parentContextID = "
                                 "? WHERE (parentPlaceID = ?) AND (parentContextID = ?)";
// In the statements run through Update the new values come first and the two key columns last.
// Name and notes list placeID first, the others contextID first, and the placeFirst argument must
// agree: for place 5 of context 0, a wrong flag would look for place 0 of context 5.
constexpr char kUpdateName[] = "UPDATE places SET name = ? WHERE (placeID = ?) AND (contextID = ?)";
constexpr char kUpdateNotes[] =
    "UPDATE places SET notes = ? WHERE (placeID = ?) AND (contextID = ?)";
constexpr char kUpdateHours[] =
    "UPDATE places SET hours = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateModificationStamp[] =
    "UPDATE places SET modificationStamp = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateSubstitute[] =
    "UPDATE places SET substitutePlace = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateCreationStamp[] =
    "UPDATE places SET creationStamp = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateDeletionStamp[] =
    "UPDATE places SET deletionStamp = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateRadius[] =
    "UPDATE places SET radius = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateLocation[] =
    "UPDATE places SET latitude = ?, longitude = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateExistence[] =
    "UPDATE places SET existence = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdatePlaceID[] =
    "UPDATE places SET placeID = ? WHERE (contextID = ?) AND (placeID = ?)";
constexpr char kUpdateContextID[] =
    "UPDATE places SET contextID = ? WHERE (contextID = ?) AND (placeID = ?)";

} // namespace

// The included IDs go into a local set, and the record changes only after its row is found, so a
// return of false leaves it untouched. The set also merges an ID stored twice.
bool SQLitePlaceRecord::LoadFromDatabase() {
    std::set<PlaceID> included;
    {
        PreparedStatement statement(GetDatabase(), kSelectIncluded);
        BindID(*statement, 1, GetPlaceID());
        BindID(*statement, 2, GetContextID());
        while (statement->Step()) {
            included.insert(ReadID(statement.GetHandle(), 0));
        }
    }
    PreparedStatement statement(GetDatabase(), kSelect);
    BindID(*statement, 1, GetPlaceID());
    BindID(*statement, 2, GetContextID());
    if (!statement->Step()) {
        return false;
    }
    sqlite3_stmt* row = statement.GetHandle();
    const MacFramework::String name = ReadText(row, 0);
    const MacFramework::String notes = ReadText(row, 1);
    // A short blob leaves the missing slots closed; a long one gives its
    // first 42 bytes.
    const Hours hours(sqlite3_column_blob(row, 2),
                      static_cast<std::uint32_t>(sqlite3_column_bytes(row, 2)));
    // The qualified calls reach the base versions; the overrides would write each value straight
    // back to the row just read.
    PlaceRecord::StoreName(name);
    PlaceRecord::StoreNotes(notes);
    PlaceRecord::StoreHours(hours);
    PlaceRecord::StoreModificationStamp(ReadU32(row, 3));
    PlaceRecord::StoreExistence(static_cast<RecordExistence>(sqlite3_column_int(row, 4)));
    PlaceRecord::StoreSubstitutePlace(ReadID(row, 5));
    PlaceRecord::StoreCreationStamp(ReadU32(row, 6));
    PlaceRecord::StoreDeletionStamp(ReadU32(row, 7));
    PlaceRecord::StoreLocation(sqlite3_column_double(row, 8), sqlite3_column_double(row, 9));
    PlaceRecord::StoreRadius(sqlite3_column_double(row, 10));
    PlaceRecord::StoreIncludedPlaces(included);
    mRowRemoved = false;
    return true;
}

void SQLitePlaceRecord::InsertIntoDatabase() {
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    {
        PreparedStatement statement(GetDatabase(), kInsert);
        auto& s = *statement;
        BindID(s, 1, GetPlaceID());
        BindID(s, 2, GetContextID());
        BindText(s, 3, GetName());
        BindText(s, 4, GetNotes());
        s.Bind(5, GetHours().GetBytes().data(), static_cast<int>(Hours::kByteCount));
        BindU32(s, 6, GetModificationStamp());
        s.Bind(7, static_cast<std::int32_t>(GetRecordExistence()));
        BindID(s, 8, GetSubstitutePlace());
        BindU32(s, 9, GetCreationStamp());
        BindU32(s, 10, GetDeletionStamp());
        s.Bind(11, GetLatitude());
        s.Bind(12, GetLongitude());
        s.Bind(13, GetRadius());
        s.Step();
    }
    // Cleared before the included places are written: WriteIncludedPlaces does nothing while it is
    // set, so a record inserted again after a delete would lose them.
    mRowRemoved = false;
    WriteIncludedPlaces(GetIncludedPlaces());
    transaction.Commit();
}

void SQLitePlaceRecord::DeleteFromDatabase() {
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    // Both statements take the place ID first and the context second, so one loop can bind either.
    for (const char* sql : {kDelete, kDeleteIncluded}) {
        PreparedStatement statement(GetDatabase(), sql);
        BindID(*statement, 1, GetPlaceID());
        BindID(*statement, 2, GetContextID());
        statement->Step();
    }
    transaction.Commit();
    // Set only after the commit; set earlier, a failed delete would leave a row that later stores
    // skip.
    mRowRemoved = true;
}

// Runs no SQL, and takes the base StoreExistence because the override would also write the row and
// update the alphabetic list.
void SQLitePlaceRecord::MarkRowGone() {
    PlaceRecord::StoreExistence(kRecordDestroyed);
    mRowRemoved = true;
}

// Replaces the whole set: deletes the rows under the key, then inserts one for each ID. For place
// 5 of context 0 and the set {3, 7} it leaves (5, 0, 3) and (5, 0, 7). It opens no transaction
// itself, so callers must hold one, or a failure between the two steps would lose the old rows.
void SQLitePlaceRecord::WriteIncludedPlaces(const std::set<PlaceID>& places) {
    if (mRowRemoved) {
        return;
    }
    {
        PreparedStatement statement(GetDatabase(), kDeleteIncluded);
        BindID(*statement, 1, GetPlaceID());
        BindID(*statement, 2, GetContextID());
        statement->Step();
    }
    if (places.empty()) {
        return;
    }
    PreparedStatement statement(GetDatabase(), kInsertIncluded);
    BindID(*statement, 1, GetPlaceID());
    BindID(*statement, 2, GetContextID());
    for (PlaceID id : places) {
        // Resetting a SQLite statement keeps its bindings, so the parent key bound above serves
        // each row and only the third value changes.
        statement->Reset();
        BindID(*statement, 3, id);
        statement->Step();
    }
}

void SQLitePlaceRecord::StoreAllIncludedPlaces() {
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    WriteIncludedPlaces(GetIncludedPlaces());
    transaction.Commit();
}

void SQLitePlaceRecord::StoreIncludedPlaces(const std::set<PlaceID>& places) {
    // The rows first, in one transaction: a failure leaves rows and memory
    // as they were.
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    WriteIncludedPlaces(places);
    transaction.Commit();
    PlaceRecord::StoreIncludedPlaces(places);
}

// A single statement needs no transaction. includedPlaces has no unique index, so adding an ID
// already there makes a second row; loading reads the two as one, and StoreRemovedIncludedPlace
// deletes both.
void SQLitePlaceRecord::StoreAdditionalIncludedPlace(PlaceID id) {
    if (!mRowRemoved) {
        PreparedStatement statement(GetDatabase(), kInsertIncluded);
        BindID(*statement, 1, GetPlaceID());
        BindID(*statement, 2, GetContextID());
        BindID(*statement, 3, id);
        statement->Step();
    }
    PlaceRecord::StoreAdditionalIncludedPlace(id);
}

void SQLitePlaceRecord::StoreRemovedIncludedPlace(PlaceID id) {
    if (!mRowRemoved) {
        PreparedStatement statement(GetDatabase(), kDeleteOneIncluded);
        BindID(*statement, 1, GetPlaceID());
        BindID(*statement, 2, GetContextID());
        BindID(*statement, 3, id);
        statement->Step();
    }
    PlaceRecord::StoreRemovedIncludedPlace(id);
}

void SQLitePlaceRecord::Destroy() {
    // Held to the end of the method, because DeleteFromDatabase still uses the record after the
    // base's Destroy has run.
    Place self(this);
    PlaceRecord::Destroy();
    DeleteFromDatabase();
}

void SQLitePlaceRecord::Undelete() {
    SetRecordExistence(kRecordExists);
    // Goes through the override, so the stamp in the row is cleared along with the one in memory.
    StoreDeletionStamp(0);
}

void SQLitePlaceRecord::StoreName(MacFramework::String name) {
    Update(kUpdateName, 1, true, [&](Vantrell::SQLite::Statement& s) { BindText(s, 1, name); });
    // The list moves only once the name is stored, so a failure leaves it
    // ordered by the name the place keeps.
    GetContext().Rename(this, name);
    // Memory comes last: while Rename runs, the record still gives its old name beside the new one
    // passed in.
    PlaceRecord::StoreName(name);
}

void SQLitePlaceRecord::StoreNotes(MacFramework::String notes) {
    Update(kUpdateNotes, 1, true, [&](Vantrell::SQLite::Statement& s) { BindText(s, 1, notes); });
    PlaceRecord::StoreNotes(notes);
}

void SQLitePlaceRecord::StoreHours(const Hours& hours) {
    Update(kUpdateHours, 1, false, [&](Vantrell::SQLite::Statement& s) {
        // Bound at full length, so a row whose blob was short holds all the slots after this
        // write.
        s.Bind(1, hours.GetBytes().data(), static_cast<int>(Hours::kByteCount));
    });
    PlaceRecord::StoreHours(hours);
}

void SQLitePlaceRecord::StoreModificationStamp(std::uint32_t stamp) {
    Update(kUpdateModificationStamp, 1, false,
           [&](Vantrell::SQLite::Statement& s) { BindU32(s, 1, stamp); });
    PlaceRecord::StoreModificationStamp(stamp);
}

void SQLitePlaceRecord::StoreSubstitutePlace(PlaceID id) {
    Update(kUpdateSubstitute, 1, false, [&](Vantrell::SQLite::Statement& s) { BindID(s, 1, id); });
    PlaceRecord::StoreSubstitutePlace(id);
}

void SQLitePlaceRecord::StoreCreationStamp(std::uint32_t stamp) {
    Update(kUpdateCreationStamp, 1, false,
           [&](Vantrell::SQLite::Statement& s) { BindU32(s, 1, stamp); });
    PlaceRecord::StoreCreationStamp(stamp);
}

void SQLitePlaceRecord::StoreDeletionStamp(std::uint32_t stamp) {
    Update(kUpdateDeletionStamp, 1, false,
           [&](Vantrell::SQLite::Statement& s) { BindU32(s, 1, stamp); });
    PlaceRecord::StoreDeletionStamp(stamp);
}

void SQLitePlaceRecord::StoreRadius(double radius) {
    Update(kUpdateRadius, 1, false, [&](Vantrell::SQLite::Statement& s) { s.Bind(1, radius); });
    PlaceRecord::StoreRadius(radius);
}

void SQLitePlaceRecord::StoreLocation(double latitude, double longitude) {
    // Two values come first, so Update binds the key at 3 and 4. A count of 1 would put the
    // context at 2, over the longitude.
    Update(kUpdateLocation, 2, false, [&](Vantrell::SQLite::Statement& s) {
        s.Bind(1, latitude);
        s.Bind(2, longitude);
    });
    PlaceRecord::StoreLocation(latitude, longitude);
}

void SQLitePlaceRecord::StoreExistence(RecordExistence existence) {
    Update(kUpdateExistence, 1, false, [&](Vantrell::SQLite::Statement& s) {
        s.Bind(1, static_cast<std::int32_t>(existence));
    });
    PlaceRecord::StoreExistence(existence);
    // Follows the base store, as the list update reads the existence from memory.
    UpdateAlphabeticList();
}

// Lists only places that exist and belong to context 0; one of context 7 stays out whatever its
// existence.
void SQLitePlaceRecord::UpdateAlphabeticList() {
    if (GetRecordExistence() == kRecordExists && GetContextID() == 0) {
        GetContext().AddToAlphabeticPlaces(this);
    } else {
        GetContext().RemoveFromAlphabeticPlaces(this);
    }
}

// The place row and its included-place rows move to the new key in one
// transaction; the record moves in the cache only once they have.
void SQLitePlaceRecord::ChangeKey(const char* sql, PlaceID id, ContextID partner) {
    if (!mRowRemoved) {
        Vantrell::SQLite::Transaction transaction(GetDatabase());
        // Memory still holds the old key, by which Update finds the row: StorePlaceID(9) on (5, 0)
        // sets placeID to 9 where contextID is 0 and placeID is 5. If another row has the new key,
        // the unique index refuses the change and neither table moves.
        Update(sql, 1, false, [&](Vantrell::SQLite::Statement& s) {
            // Compares addresses, not text, so a caller changing the place ID must pass
            // kUpdatePlaceID itself; with another pointer the partner is bound.
            BindID(s, 1, sql == kUpdatePlaceID ? id : partner);
        });
        // Only the parent columns move; rows of other places that include this one keep its old
        // ID.
        PreparedStatement move(GetDatabase(), kMoveIncluded);
        BindID(*move, 1, id);
        BindID(*move, 2, partner);
        BindID(*move, 3, GetPlaceID());
        BindID(*move, 4, GetContextID());
        move->Step();
        transaction.Commit();
    }
    // RemoveFromCache is given only the record, so it must run while the record still has the key
    // it is filed under.
    GetContext().RemoveFromCache(this);
    PlaceRecord::StorePlaceID(id);
    PlaceRecord::StoreContextID(partner);
    GetContext().AddToCache(this);
}

void SQLitePlaceRecord::StorePlaceID(PlaceID id) {
    ChangeKey(kUpdatePlaceID, id, GetContextID());
}

void SQLitePlaceRecord::StoreContextID(ContextID id) {
    ChangeKey(kUpdateContextID, GetPlaceID(), id);
    // The owner has changed: a place moved from context 0 to a partner leaves the list, and one
    // moved to 0 joins it if it exists.
    UpdateAlphabeticList();
}
