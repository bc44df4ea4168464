/*
 * Keeps an appointment in memory in step with its row in appointments and its rows in
 * appointmentExceptions. Loading runs a select and hands the columns to ReadRow, which fills the
 * base class; a field's Store method goes the other way, through Update to the row and then to the
 * base class. Constructors enter the record in the context's cache and the destructor takes it
 * out, so a change of key has to enter it anew. While mRowRemoved is set, stores change memory
 * only, until InsertIntoDatabase or ReadRow clears it.
 */
#include "storage/SQLiteAppointmentRecord.h"

#include "storage/SQLiteContext.h"
#include "storage/SQLiteValues.h"

#include <algorithm>
#include <unordered_map>

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

// InsertIntoDatabase binds these by position, 1 to 18, so a column added or moved here needs its
// bind number changed there too.
constexpr char kInsert[] =
    "INSERT INTO appointments (appointmentID, contextID, wishID, startTime, duration, "
    "specificTime, repeatType, repeatLastTime, repeatFrequency, repeatDaysOfWeek, "
    "repeatStartOfWeek, repeatOccurrence, notes, modificationStamp, existence, creationStamp, "
    "deletionStamp, previousRepeatType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?)";
// ReadRow reads these columns by position, 0 to 15. kSelectAll has to begin with the same sixteen
// in the same order, since both selects feed it.
constexpr char kSelect[] =
    "SELECT wishID, startTime, duration, specificTime, repeatType, repeatLastTime, "
    "repeatFrequency, repeatDaysOfWeek, repeatStartOfWeek, repeatOccurrence, notes, "
    "modificationStamp, existence, creationStamp, deletionStamp, previousRepeatType FROM "
    "appointments WHERE (appointmentID = ?) AND (contextID = ?)";
// The columns of kSelect, then the key.
constexpr char kSelectAll[] =
    "SELECT wishID, startTime, duration, specificTime, repeatType, repeatLastTime, "
    "repeatFrequency, repeatDaysOfWeek, repeatStartOfWeek, repeatOccurrence, notes, "
    "modificationStamp, existence, creationStamp, deletionStamp, previousRepeatType, "
    "appointmentID FROM appointments WHERE contextID = 0";
// The sixteen columns shared with kSelect take positions 0 to 15, which puts the key's
// appointmentID at 16.
constexpr int kSelectAllID = 16;
constexpr char kSelectAllExceptions[] =
    "SELECT parentAppointmentID, exception FROM appointmentExceptions WHERE parentContextID = 0";
constexpr char kSelectExceptions[] = "SELECT exception FROM appointmentExceptions WHERE "
                                     "(parentAppointmentID = ?) AND (parentContextID = ?)";
constexpr char kDelete[] = "DELETE FROM appointments WHERE (appointmentID = ?) AND (contextID = ?)";
constexpr char kDeleteExceptions[] = "DELETE FROM appointmentExceptions WHERE "
                                     "(parentAppointmentID = ?) AND (parentContextID = ?)";
constexpr char kInsertException[] = "INSERT INTO appointmentExceptions (parentAppointmentID, "
                                    "parentContextID, exception) VALUES (?, ?, ?)";
// Takes a half-open range, so that one day's exceptions are found whatever time of day they carry.
constexpr char kDeleteExceptionDay[] =
    "DELETE FROM appointmentExceptions WHERE (parentAppointmentID = ?) AND (parentContextID = ?) "
    "AND (exception >= ?) AND (exception < ?)";
constexpr char kMoveExceptions[] =
    "UPDATE appointmentExceptions SET parentAppointmentID = ?, parentContextID = ? WHERE "
    "(parentAppointmentID = ?) AND (parentContextID = ?)";

// Parameter 1 is the new value; 2 and 3 are the key, which Update binds. The text is joined at
// compile time into constant arrays, as the statement cache needs: it looks statements up by the
// address of their text.
#define MERROW_APPOINTMENT_UPDATE(column)                                                          \
    "UPDATE appointments SET " column " = ? WHERE (appointmentID = ?) AND (contextID = ?)"

// The key column is both set and searched for here: parameter 1 is the new ID, parameter 2 the one
// the row still has.
constexpr char kUpdateAppointmentID[] = MERROW_APPOINTMENT_UPDATE("appointmentID");
constexpr char kUpdateContextID[] = MERROW_APPOINTMENT_UPDATE("contextID");
constexpr char kUpdateWishID[] = MERROW_APPOINTMENT_UPDATE("wishID");
constexpr char kUpdateStartTime[] = MERROW_APPOINTMENT_UPDATE("startTime");
constexpr char kUpdateDuration[] = MERROW_APPOINTMENT_UPDATE("duration");
constexpr char kUpdateSpecificTime[] = MERROW_APPOINTMENT_UPDATE("specificTime");
constexpr char kUpdateRepeatType[] = MERROW_APPOINTMENT_UPDATE("repeatType");
constexpr char kUpdateRepeatLastTime[] = MERROW_APPOINTMENT_UPDATE("repeatLastTime");
constexpr char kUpdateRepeatFrequency[] = MERROW_APPOINTMENT_UPDATE("repeatFrequency");
constexpr char kUpdateRepeatDaysOfWeek[] = MERROW_APPOINTMENT_UPDATE("repeatDaysOfWeek");
constexpr char kUpdateRepeatStartOfWeek[] = MERROW_APPOINTMENT_UPDATE("repeatStartOfWeek");
constexpr char kUpdateRepeatOccurrence[] = MERROW_APPOINTMENT_UPDATE("repeatOccurrence");
constexpr char kUpdateNotes[] = MERROW_APPOINTMENT_UPDATE("notes");
constexpr char kUpdateModificationStamp[] = MERROW_APPOINTMENT_UPDATE("modificationStamp");
constexpr char kUpdateExistence[] = MERROW_APPOINTMENT_UPDATE("existence");
constexpr char kUpdateCreationStamp[] = MERROW_APPOINTMENT_UPDATE("creationStamp");
constexpr char kUpdateDeletionStamp[] = MERROW_APPOINTMENT_UPDATE("deletionStamp");
constexpr char kUpdatePreviousRepeatType[] = MERROW_APPOINTMENT_UPDATE("previousRepeatType");

#undef MERROW_APPOINTMENT_UPDATE

// Brings flags, enums and small integers to the one type that selects the 32-bit overload of Bind.
std::int32_t AsInt(auto value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

SQLiteAppointmentRecord::SQLiteAppointmentRecord(SQLiteContext& context, AppointmentID id,
                                                 ContextID partner)
    : AppointmentRecord(context, id, partner) {
    context.AddToCache(this);
}

SQLiteAppointmentRecord::SQLiteAppointmentRecord(SQLiteContext& context, DataInputStream& stream)
    : AppointmentRecord(context, stream) {
    context.AddToCache(this);
}

SQLiteAppointmentRecord::SQLiteAppointmentRecord(AppointmentID id, SQLiteContext& context,
                                                 WishID wish)
    : AppointmentRecord(id, context, wish) {
    context.AddToCache(this);
}

SQLiteAppointmentRecord::SQLiteAppointmentRecord(AppointmentID id, SQLiteContext& context,
                                                 WishID wish, Time start, bool specificTime)
    : AppointmentRecord(id, context, wish, start, specificTime) {
    context.AddToCache(this);
}

SQLiteAppointmentRecord::SQLiteAppointmentRecord(SQLiteContext& context, AppointmentID id,
                                                 const AppointmentRecord& source, ContextID partner)
    : AppointmentRecord(context, id, source, partner) {
    context.AddToCache(this);
}

SQLiteAppointmentRecord::~SQLiteAppointmentRecord() {
    // The base part is destroyed only after this body, so the record's context can still be
    // reached here.
    GetContext().RemoveFromCache(this);
}

SQLiteContext& SQLiteAppointmentRecord::GetContext() const {
    // The cast is unchecked. It holds because every constructor of this class takes a
    // SQLiteContext and passes it to the base.
    return static_cast<SQLiteContext&>(AppointmentRecord::GetContext());
}

Vantrell::SQLite::Database& SQLiteAppointmentRecord::GetDatabase() const {
    return GetContext().GetDatabase();
}

// Runs one of the MERROW_APPOINTMENT_UPDATE texts. The caller's bind sets parameter 1 and this
// method adds the record's present key, so it must run before the key changes in memory.
template <typename Bind>
void SQLiteAppointmentRecord::Update(const char* sql, Bind bind) {
    // With its row deleted, the record has nothing to update, and the check for one changed row
    // below could not be met.
    if (mRowRemoved) {
        return;
    }
    PreparedStatement statement(GetDatabase(), sql);
    bind(*statement);
    BindID(*statement, 2, GetAppointmentID());
    BindID(*statement, 3, GetContextID());
    statement->Step();
    // SQLite's count of changed rows belongs to the connection's latest write, so no other write
    // may come between the step and this check.
    RequireOneChange(GetDatabase());
}

bool SQLiteAppointmentRecord::LoadFromDatabase() {
    // Gathered before the appointment's row is read, because ReadRow stores the fields and the
    // exceptions together.
    std::vector<Time> exceptions;
    {
        PreparedStatement statement(GetDatabase(), kSelectExceptions);
        BindID(*statement, 1, GetAppointmentID());
        BindID(*statement, 2, GetContextID());
        while (statement->Step()) {
            exceptions.push_back(ReadTime(statement.GetHandle(), 0).DateOnly());
        }
    }
    PreparedStatement statement(GetDatabase(), kSelect);
    BindID(*statement, 1, GetAppointmentID());
    BindID(*statement, 2, GetContextID());
    // No field has been stored yet, so a missing row leaves the record's values as they were.
    if (!statement->Step()) {
        return false;
    }
    ReadRow(statement.GetHandle(), exceptions);
    return true;
}

// Loads the records of context 0 with two selects in all, rather than two for each appointment as
// LoadFromDatabase would need. The exceptions are grouped by appointment first and matched up
// while the second select runs.
void SQLiteAppointmentRecord::LoadAll(
    SQLiteContext& context, std::vector<RefcountedReference<AppointmentRecord>>& appointments) {
    // An appointment's exception rows in table order, as the lookup by its
    // key reads them.
    std::unordered_map<AppointmentID, std::vector<Time>> exceptions;
    {
        PreparedStatement statement(context.GetDatabase(), kSelectAllExceptions);
        while (statement->Step()) {
            sqlite3_stmt* row = statement.GetHandle();
            exceptions[ReadID(row, 0)].push_back(ReadTime(row, 1).DateOnly());
        }
    }
    const std::vector<Time> none;
    PreparedStatement statement(context.GetDatabase(), kSelectAll);
    while (statement->Step()) {
        sqlite3_stmt* row = statement.GetHandle();
        const AppointmentID id = ReadID(row, kSelectAllID);
        // A record already in the cache is used as it stands and its row is not read again, so
        // there stays one object for each key.
        if (SQLiteAppointmentRecord* cached =
                context.FindInCache(id, 0, static_cast<const SQLiteAppointmentRecord*>(nullptr))) {
            appointments.emplace_back(cached);
            continue;
        }
        // The constructor enters the record in the cache at once. Holding it by reference before
        // ReadRow means a throw there does not leave it without an owner.
        RefcountedReference<SQLiteAppointmentRecord> appointment(
            new SQLiteAppointmentRecord(context, id, 0));
        const auto found = exceptions.find(id);
        // An appointment without exception rows has no entry in the map and gets the empty list.
        appointment->ReadRow(row, found == exceptions.end() ? none : found->second);
        appointments.emplace_back(appointment.Get());
    }
}

// The qualified calls skip this class's overrides; without the qualifier, each value just read
// would be written back to its row.
void SQLiteAppointmentRecord::ReadRow(sqlite3_stmt* row, const std::vector<Time>& exceptions) {
    // Converted before the first field is stored, so if this throws the record keeps its old
    // values.
    const MacFramework::String notes = ReadText(row, 10);
    AppointmentRecord::StoreWishID(ReadID(row, 0));
    AppointmentRecord::StoreStartTime(ReadTime(row, 1));
    AppointmentRecord::StoreDuration(Minutes(sqlite3_column_int(row, 2)));
    AppointmentRecord::StoreSpecificTime(sqlite3_column_int(row, 3) != 0);
    AppointmentRecord::StoreRepeatType(static_cast<RepeatType>(sqlite3_column_int(row, 4)));
    AppointmentRecord::StoreRepeatLastTime(ReadTime(row, 5));
    AppointmentRecord::StoreRepeatFrequency(static_cast<std::uint16_t>(sqlite3_column_int(row, 6)));
    AppointmentRecord::StoreRepeatDaysOfWeek(static_cast<std::uint8_t>(sqlite3_column_int(row, 7)));
    AppointmentRecord::StoreRepeatStartOfWeek(
        static_cast<std::uint8_t>(sqlite3_column_int(row, 8)));
    // The type is signed: -1 is widened by AsInt to -1 when written and narrowed back to -1 here.
    AppointmentRecord::StoreRepeatOccurrence(static_cast<std::int8_t>(sqlite3_column_int(row, 9)));
    AppointmentRecord::StoreNotes(notes);
    AppointmentRecord::StoreModificationStamp(ReadU32(row, 11));
    AppointmentRecord::StoreExistence(static_cast<RecordExistence>(sqlite3_column_int(row, 12)));
    AppointmentRecord::StoreCreationStamp(ReadU32(row, 13));
    AppointmentRecord::StoreDeletionStamp(ReadU32(row, 14));
    AppointmentRecord::StorePreviousRepeatType(
        static_cast<RepeatType>(sqlite3_column_int(row, 15)));
    // The rows come in table order; sorted once here rather than each put
    // in its place, which takes the square of their number when they come
    // in reverse.
    std::vector<Time> sorted = exceptions;
    // unique drops only equal neighbours, so the sort has to come first: days 9, 3, 9 become 3, 9,
    // 9 and then 3, 9.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    AppointmentRecord::StoreExceptions(sorted);
    // The row was just read, so later stores may update it again.
    mRowRemoved = false;
}

void SQLiteAppointmentRecord::InsertIntoDatabase() {
    // The context is told whenever rows are added or removed or an appointment's key or wish
    // changes; stores of the other fields do not tell it.
    GetContext().AppointmentRowsChanged();
    // The appointment row and its exception rows are written together or not at all. Inside a
    // caller's transaction this one only nests, and the outermost decides.
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    {
        PreparedStatement statement(GetDatabase(), kInsert);
        auto& s = *statement;
        BindID(s, 1, GetAppointmentID());
        BindID(s, 2, GetContextID());
        BindID(s, 3, GetWishID());
        BindTime(s, 4, GetStartTime());
        s.Bind(5, GetDuration().GetValue());
        s.Bind(6, AsInt(IsSpecificTime()));
        s.Bind(7, AsInt(GetRepeatType()));
        BindTime(s, 8, GetRepeatLastTime());
        s.Bind(9, AsInt(GetRepeatFrequency()));
        s.Bind(10, AsInt(GetRepeatDaysOfWeek()));
        s.Bind(11, AsInt(GetRepeatStartOfWeek()));
        s.Bind(12, AsInt(GetRepeatOccurrence()));
        BindText(s, 13, GetNotes());
        BindU32(s, 14, GetModificationStamp());
        s.Bind(15, AsInt(GetExistence()));
        BindU32(s, 16, GetCreationStamp());
        BindU32(s, 17, GetDeletionStamp());
        s.Bind(18, AsInt(GetPreviousRepeatType()));
        s.Step();
    }
    // Has to come before WriteExceptions, which writes nothing while the flag is set.
    mRowRemoved = false;
    WriteExceptions(GetExceptions());
    transaction.Commit();
}

void SQLiteAppointmentRecord::DeleteFromDatabase() {
    GetContext().AppointmentRowsChanged();
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    // Both texts take the appointment ID and the context ID in the same order, so one loop body
    // serves them.
    for (const char* sql : {kDelete, kDeleteExceptions}) {
        PreparedStatement statement(GetDatabase(), sql);
        BindID(*statement, 1, GetAppointmentID());
        BindID(*statement, 2, GetContextID());
        statement->Step();
    }
    transaction.Commit();
    // Set only once Commit has returned: if the delete throws, later stores still go to the row.
    mRowRemoved = true;
}

// Changes memory only. The base call is qualified because this class's StoreExistence would try to
// update the row that is gone.
void SQLiteAppointmentRecord::MarkRowGone() {
    AppointmentRecord::StoreExistence(kRecordDestroyed);
    mRowRemoved = true;
}

// Replaces the record's exception rows: the old ones are deleted, then the list is inserted. Every
// caller in this class opens a Transaction around it, so a failure between the two steps does not
// lose the old rows.
void SQLiteAppointmentRecord::WriteExceptions(const std::vector<Time>& exceptions) {
    if (mRowRemoved) {
        return;
    }
    {
        PreparedStatement statement(GetDatabase(), kDeleteExceptions);
        BindID(*statement, 1, GetAppointmentID());
        BindID(*statement, 2, GetContextID());
        statement->Step();
    }
    if (exceptions.empty()) {
        return;
    }
    PreparedStatement statement(GetDatabase(), kInsertException);
    BindID(*statement, 1, GetAppointmentID());
    BindID(*statement, 2, GetContextID());
    for (Time exception : exceptions) {
        // SQLite refuses a new binding on a statement that was stepped and not reset. A reset
        // keeps the bindings, so the key in 1 and 2 is bound once for all the rows.
        statement->Reset();
        BindTime(*statement, 3, exception);
        statement->Step();
    }
}

void SQLiteAppointmentRecord::StoreAllExceptions() {
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    WriteExceptions(GetExceptions());
    transaction.Commit();
}

// The rows change first, in one transaction; memory follows only when they
// did, so a failure leaves both as they were.
void SQLiteAppointmentRecord::StoreExceptions(const std::vector<Time>& exceptions) {
    // StoreAllExceptions writes what GetExceptions returns, so the base class has to take the new
    // list before the rows are written. This copy is what the catch block puts back when the write
    // throws.
    const std::vector<Time> before = GetExceptions();
    AppointmentRecord::StoreExceptions(exceptions);
    try {
        StoreAllExceptions();
    } catch (...) {
        AppointmentRecord::StoreExceptions(before);
        throw;
    }
}

void SQLiteAppointmentRecord::StoreRemovedAllExceptions() {
    Vantrell::SQLite::Transaction transaction(GetDatabase());
    // An empty list makes WriteExceptions stop after its delete.
    WriteExceptions({});
    transaction.Commit();
    AppointmentRecord::StoreRemovedAllExceptions();
}

void SQLiteAppointmentRecord::StoreAdditionalException(Time exception) {
    // A single insert is atomic in SQLite, so no Transaction is opened. If it throws, the base
    // class below is not reached and memory keeps its old list.
    if (!mRowRemoved) {
        PreparedStatement statement(GetDatabase(), kInsertException);
        BindID(*statement, 1, GetAppointmentID());
        BindID(*statement, 2, GetContextID());
        BindTime(*statement, 3, exception);
        statement->Step();
    }
    AppointmentRecord::StoreAdditionalException(exception);
}

void SQLiteAppointmentRecord::StoreRemovedException(Time exception) {
    if (!mRowRemoved) {
        // StoreAdditionalException binds the time it is given, so a row may carry a time of day.
        // Removing 14 May 09:30 therefore deletes from 14 May 00:00 up to, but not including, 15
        // May 00:00, which is 1440 minutes later.
        const Time day = exception.DateOnly();
        PreparedStatement statement(GetDatabase(), kDeleteExceptionDay);
        BindID(*statement, 1, GetAppointmentID());
        BindID(*statement, 2, GetContextID());
        BindTime(*statement, 3, day);
        BindTime(*statement, 4, day + Minutes(1440));
        statement->Step();
    }
    AppointmentRecord::StoreRemovedException(exception);
}

// Defines a setter that writes the column first and memory second, so a throw from Update leaves
// the old value in memory. The bindValue argument is pasted into the lambda and has to use the
// names s and value.
#define MERROW_STORE(Operation, Type, sql, bindValue)                                              \
    void SQLiteAppointmentRecord::Operation(Type value) {                                          \
        Update(sql, [&](Vantrell::SQLite::Statement& s) { bindValue; });                           \
        AppointmentRecord::Operation(value);                                                       \
    }

// For example, StoreStartTime binds the new time as parameter 1, Update adds the key as 2 and 3
// and checks that one row changed, and then the base class takes the time.
MERROW_STORE(StoreStartTime, Time, kUpdateStartTime, BindTime(s, 1, value))
MERROW_STORE(StoreDuration, Minutes, kUpdateDuration, s.Bind(1, value.GetValue()))
MERROW_STORE(StoreSpecificTime, bool, kUpdateSpecificTime, s.Bind(1, AsInt(value)))
MERROW_STORE(StoreRepeatType, RepeatType, kUpdateRepeatType, s.Bind(1, AsInt(value)))
MERROW_STORE(StoreRepeatLastTime, Time, kUpdateRepeatLastTime, BindTime(s, 1, value))
MERROW_STORE(StoreRepeatFrequency, std::uint16_t, kUpdateRepeatFrequency, s.Bind(1, AsInt(value)))
MERROW_STORE(StoreRepeatDaysOfWeek, std::uint8_t, kUpdateRepeatDaysOfWeek, s.Bind(1, AsInt(value)))
MERROW_STORE(StoreRepeatStartOfWeek, std::uint8_t, kUpdateRepeatStartOfWeek,
             s.Bind(1, AsInt(value)))
MERROW_STORE(StoreRepeatOccurrence, std::int8_t, kUpdateRepeatOccurrence, s.Bind(1, AsInt(value)))
MERROW_STORE(StoreNotes, const MacFramework::String&, kUpdateNotes, BindText(s, 1, value))
MERROW_STORE(StoreModificationStamp, std::uint32_t, kUpdateModificationStamp, BindU32(s, 1, value))
MERROW_STORE(StoreExistence, RecordExistence, kUpdateExistence, s.Bind(1, AsInt(value)))
MERROW_STORE(StoreCreationStamp, std::uint32_t, kUpdateCreationStamp, BindU32(s, 1, value))
MERROW_STORE(StoreDeletionStamp, std::uint32_t, kUpdateDeletionStamp, BindU32(s, 1, value))
MERROW_STORE(StorePreviousRepeatType, RepeatType, kUpdatePreviousRepeatType,
             s.Bind(1, AsInt(value)))

#undef MERROW_STORE

void SQLiteAppointmentRecord::StoreWishID(WishID wish) {
    // This setter is written out because, unlike the generated ones, it must also tell the
    // context.
    GetContext().AppointmentRowsChanged();
    Update(kUpdateWishID, [&](Vantrell::SQLite::Statement& s) { BindID(s, 1, wish); });
    AppointmentRecord::StoreWishID(wish);
}

// The appointment row and its exception rows move to the new key in one
// transaction; the record moves in the cache only once they have.
void SQLiteAppointmentRecord::ChangeKey(const char* sql, AppointmentID id, ContextID partner) {
    // The context is told even when the row is already removed, since the record's key changes in
    // memory all the same.
    GetContext().AppointmentRowsChanged();
    if (!mRowRemoved) {
        Vantrell::SQLite::Transaction transaction(GetDatabase());
        Update(sql, [&](Vantrell::SQLite::Statement& s) {
            // Compares addresses, not text, so callers must pass the constants themselves. It
            // picks the half of the key that changes: moving appointment 12 from context 0 to 5
            // uses kUpdateContextID and binds 5.
            BindID(s, 1, sql == kUpdateAppointmentID ? id : partner);
        });
        PreparedStatement move(GetDatabase(), kMoveExceptions);
        BindID(*move, 1, id);
        BindID(*move, 2, partner);
        // Memory still has the old key here, so these find the exception rows as they were stored.
        // In the example above, rows under (12, 0) move to (12, 5).
        BindID(*move, 3, GetAppointmentID());
        BindID(*move, 4, GetContextID());
        // The number of changed rows is not checked, because an appointment may have no exceptions
        // or several.
        move->Step();
        transaction.Commit();
    }
    // Taken out while the record still has its old key and entered again under the new one;
    // changing the key in between would leave the cache entry under a key the record no longer
    // has.
    GetContext().RemoveFromCache(this);
    AppointmentRecord::StoreAppointmentID(id);
    AppointmentRecord::StoreContextID(partner);
    GetContext().AddToCache(this);
}

void SQLiteAppointmentRecord::StoreAppointmentID(AppointmentID id) {
    // The half of the key that stays is passed as it is, since ChangeKey stores both halves.
    ChangeKey(kUpdateAppointmentID, id, GetContextID());
}

void SQLiteAppointmentRecord::StoreContextID(ContextID id) {
    ChangeKey(kUpdateContextID, GetAppointmentID(), id);
}
