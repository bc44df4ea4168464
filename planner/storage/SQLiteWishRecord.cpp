/*
 * Moves a task, or a partner's annotation of one, between memory and its row in the wishes table,
 * keyed by wishID and contextID; contextID 0 marks a task of the document itself. Rows come in
 * through ReadRow, for one record or the whole table, and go out through InsertIntoDatabase. Later
 * changes go through setters that run an UPDATE first and hand the value to the base class only
 * when it succeeds. Two flags tell whether the row is absent and whether its INSERT is still owed.
 * A few methods change memory alone, and the row then keeps its old values.
 */
#include "storage/SQLiteWishRecord.h"

#include "Engine/SanityChecker.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteValues.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

// The column order here fixes the parameter numbers in InsertIntoDatabase, 1 to 39. A column added
// in the middle shifts the numbers after it.
constexpr char kInsert[] =
    "INSERT INTO wishes (wishID, contextID, name, notes, nextID, prevID, importance, level, "
    "isDone, isStaged, bulletType, scheduleType, placeID, scheduledTime, lastDone, prevDone, "
    "leadTime, period, credits, creditsBaseTime, prevCredits, prevCreditsBaseTime, "
    "desiredCredits, parentID, nextSectionID, creditIncrement, hue, hueIsUserDefined, "
    "modificationStamp, existence, creationStamp, deletionStamp, structuralModificationStamp, "
    "dueFlag, priority, priorityTime, priorityOrder, dueIsDay, dueStatedFor) VALUES (?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";
// Has the columns of kInsert in the same order, without the two key columns in front. Parameters
// count from 1 and result columns from 0, so insert parameter n is read as column n - 3: name is 3
// and 0, dueStatedFor is 39 and 36.
constexpr char kSelect[] =
    "SELECT name, notes, nextID, prevID, importance, level, isDone, isStaged, bulletType, "
    "scheduleType, placeID, scheduledTime, lastDone, prevDone, leadTime, period, credits, "
    "creditsBaseTime, prevCredits, prevCreditsBaseTime, desiredCredits, parentID, nextSectionID, "
    "creditIncrement, hue, hueIsUserDefined, modificationStamp, existence, creationStamp, "
    "deletionStamp, structuralModificationStamp, dueFlag, priority, priorityTime, priorityOrder, "
    "dueIsDay, dueStatedFor FROM wishes WHERE (wishID = ?) AND (contextID = ?)";
// The columns of kSelect, then the key, of every row: the annotations'
// rows are walked for their priority columns only.
constexpr char kSelectAllRows[] =
    "SELECT name, notes, nextID, prevID, importance, level, isDone, isStaged, bulletType, "
    "scheduleType, placeID, scheduledTime, lastDone, prevDone, leadTime, period, credits, "
    "creditsBaseTime, prevCredits, prevCreditsBaseTime, desiredCredits, parentID, nextSectionID, "
    "creditIncrement, hue, hueIsUserDefined, modificationStamp, existence, creationStamp, "
    "deletionStamp, structuralModificationStamp, dueFlag, priority, priorityTime, priorityOrder, "
    "dueIsDay, dueStatedFor, wishID, contextID, (priority <> 0.0) OR (priorityTime <> 0) OR "
    "(priorityOrder <> 0) FROM wishes";
// The three extra columns follow the 37 of kSelect, which take 0 to 36. A column added to both
// SELECT lists moves these numbers up too.
constexpr int kSelectAllRowsID = 37;
constexpr int kSelectAllRowsContextID = 38;
// This column is 1 when at least one of the row's three priority columns is not zero.
constexpr int kSelectAllRowsListed = 39;
constexpr char kDelete[] = "DELETE FROM wishes WHERE (wishID = ?) AND (contextID = ?)";

// The column is pasted in as a string literal. The key follows the value as contextID, then
// wishID, the reverse of the order in kSelect and kDelete, so the binding code of one does not fit
// the other.
#define MERROW_WISH_UPDATE(column)                                                                 \
    "UPDATE wishes SET " column " = ? WHERE (contextID = ?) AND (wishID = ?)"

constexpr char kUpdateName[] = MERROW_WISH_UPDATE("name");
constexpr char kUpdateNotes[] = MERROW_WISH_UPDATE("notes");
// Sets the column it also searches by: the value is the new identity, the last parameter the old
// one. kUpdateContextID does the same with the other half of the key.
constexpr char kUpdateWishID[] = MERROW_WISH_UPDATE("wishID");
constexpr char kUpdateNextID[] = MERROW_WISH_UPDATE("nextID");
constexpr char kUpdatePrevID[] = MERROW_WISH_UPDATE("prevID");
constexpr char kUpdateImportance[] = MERROW_WISH_UPDATE("importance");
constexpr char kUpdateLevel[] = MERROW_WISH_UPDATE("level");
constexpr char kUpdateBulletType[] = MERROW_WISH_UPDATE("bulletType");
constexpr char kUpdateIsDone[] = MERROW_WISH_UPDATE("isDone");
constexpr char kUpdateIsStaged[] = MERROW_WISH_UPDATE("isStaged");
constexpr char kUpdateScheduleType[] = MERROW_WISH_UPDATE("scheduleType");
constexpr char kUpdatePlaceID[] = MERROW_WISH_UPDATE("placeID");
// A due form holds while dueStatedFor is the scheduled time: an older
// program that changes the time alone leaves the form unsaid.
constexpr char kUpdateScheduledTime[] = "UPDATE wishes SET scheduledTime = ?, dueStatedFor = ? "
                                        "WHERE (contextID = ?) AND (wishID = ?)";
constexpr char kUpdateDueForm[] = "UPDATE wishes SET dueIsDay = ?, dueStatedFor = ? WHERE "
                                  "(contextID = ?) AND (wishID = ?)";
constexpr char kUpdateLastDone[] = MERROW_WISH_UPDATE("lastDone");
constexpr char kUpdatePrevDone[] = MERROW_WISH_UPDATE("prevDone");
constexpr char kUpdateLeadTime[] = MERROW_WISH_UPDATE("leadTime");
constexpr char kUpdatePeriod[] = MERROW_WISH_UPDATE("period");
constexpr char kUpdateDesiredCredits[] = MERROW_WISH_UPDATE("desiredCredits");
constexpr char kUpdateParentID[] = MERROW_WISH_UPDATE("parentID");
constexpr char kUpdateNextSectionID[] = MERROW_WISH_UPDATE("nextSectionID");
constexpr char kUpdateCreditIncrement[] = MERROW_WISH_UPDATE("creditIncrement");
constexpr char kUpdateHue[] = MERROW_WISH_UPDATE("hue");
constexpr char kUpdateHueIsUserDefined[] = MERROW_WISH_UPDATE("hueIsUserDefined");
constexpr char kUpdateModificationStamp[] = MERROW_WISH_UPDATE("modificationStamp");
constexpr char kUpdateExistence[] = MERROW_WISH_UPDATE("existence");
constexpr char kUpdateCreationStamp[] = MERROW_WISH_UPDATE("creationStamp");
constexpr char kUpdateDeletionStamp[] = MERROW_WISH_UPDATE("deletionStamp");
constexpr char kUpdateStructuralStamp[] = MERROW_WISH_UPDATE("structuralModificationStamp");
constexpr char kUpdateContextID[] = MERROW_WISH_UPDATE("contextID");
constexpr char kUpdateDueFlag[] = MERROW_WISH_UPDATE("dueFlag");
// An amount and its base time change in one statement, so the row cannot be left with a new amount
// beside an old time.
constexpr char kUpdateCredits[] =
    "UPDATE wishes SET credits = ?, creditsBaseTime = ? WHERE (contextID = ?) AND (wishID = ?)";
constexpr char kUpdatePrevCredits[] = "UPDATE wishes SET prevCredits = ?, prevCreditsBaseTime = ? "
                                      "WHERE (contextID = ?) AND (wishID = ?)";
constexpr char kUpdatePriority[] = "UPDATE wishes SET priority = ?, priorityTime = ?, "
                                   "priorityOrder = ? WHERE (contextID = ?) AND (wishID = ?)";

#undef MERROW_WISH_UPDATE

// The scheduled time a stated form is said of; 0, which no due time is,
// for a form left unsaid.
Time DueStatedFor(DueForm form, Time scheduled) {
    return form == kDueFormUnstated ? Time() : scheduled;
}

} // namespace

bool SQLiteWishRecord::LoadFromDatabase() {
    PreparedStatement statement(GetDatabase(), kSelect);
    BindID(*statement, 1, GetWishID());
    BindID(*statement, 2, GetContextID());
    // With no such row the record in memory stays as it was, and the caller learns it from the
    // result.
    if (!statement->Step()) {
        return false;
    }
    ReadRow(statement.GetHandle());
    return true;
}

// Walks the table once. Rows of the document's own tasks become entries in `tasks`, in the order
// SQLite returns them, which the query does not fix. Both vectors are appended to, not cleared
// first.
void SQLiteWishRecord::LoadAllTasks(SQLiteContext& context, std::vector<Wish>& tasks,
                                    std::vector<std::pair<WishID, ContextID>>& listedAnnotations) {
    PreparedStatement statement(context.GetDatabase(), kSelectAllRows);
    while (statement->Step()) {
        sqlite3_stmt* row = statement.GetHandle();
        const WishID id = ReadID(row, kSelectAllRowsID);
        // A partner's row makes no record here. Only its key is passed on, and only when it has a
        // priority value to look at, so annotations without one cost no object.
        if (const ContextID partner = ReadID(row, kSelectAllRowsContextID); partner != 0) {
            if (sqlite3_column_int(row, kSelectAllRowsListed) != 0) {
                listedAnnotations.emplace_back(id, partner);
            }
            continue;
        }
        // A record already in memory is used as it stands and not read again, so callers that hold
        // it keep the same object and its values are not overwritten. The null pointer only picks
        // the overload of FindInCache by its type.
        if (SQLiteWishRecord* cached =
                context.FindInCache(id, 0, static_cast<const SQLiteWishRecord*>(nullptr))) {
            tasks.emplace_back(cached);
            continue;
        }
        Wish task(new SQLiteWishRecord(context, id, 0));
        // The cast is sound because the line above has just made the object with this type.
        // ReadRow can take this longer row since the first 37 columns are those of kSelect.
        static_cast<SQLiteWishRecord*>(task.Get())->ReadRow(row);
        tasks.push_back(std::move(task));
    }
}

// Fills the record from columns 0 to 36 of the current row, which must be laid out as kSelect. The
// base class setters are named throughout, because the overrides would run an UPDATE for each
// value just read. Numbers outside a field's range are brought into it: a stored level of 70000 is
// held as 32767.
void SQLiteWishRecord::ReadRow(sqlite3_stmt* row) {
    // Decode the texts first: a bad one throws before anything changed.
    bool replaced = false;
    const MacFramework::String name = ReadText(row, 0, &replaced);
    const MacFramework::String notes = ReadText(row, 1, &replaced);
    SQLiteContext& context = GetContext();
    // One flag serves both texts, so a task with bad bytes in its name and its notes is noted
    // once. Annotations are not noted.
    if (replaced && GetContextID() == 0) {
        context.NoteUnreadableText(GetWishID());
    }
    WishRecord::StoreName(name);
    WishRecord::StoreNotes(notes);
    WishID next = ReadID(row, 2);
    WishID prev = ReadID(row, 3);
    // The context may correct the two links of an own task before they are stored, which is why
    // they are not const. The links of an annotation are taken as read.
    if (GetContextID() == 0) {
        context.AdjustReadLinks(GetWishID(), next, prev);
    }
    WishRecord::StoreNextWishID(next);
    WishRecord::StorePrevWishID(prev);
    WishRecord::StoreImportance(sqlite3_column_double(row, 4));
    // The level is a 16-bit field in every kind of document: a larger number
    // is read as the deepest level the field holds, never wrapped round (the
    // check counts the true depth from the parent links).
    WishRecord::StoreLevel(static_cast<int>(std::clamp<sqlite3_int64>(
        sqlite3_column_int64(row, 5), std::numeric_limits<std::int16_t>::min(),
        std::numeric_limits<std::int16_t>::max())));
    WishRecord::StoreIsDone(sqlite3_column_int(row, 6) != 0);
    WishRecord::StoreIsStaged(sqlite3_column_int(row, 7) != 0);
    WishRecord::StoreBulletType(static_cast<BulletType>(sqlite3_column_int(row, 8)));
    WishRecord::StoreScheduleType(static_cast<ScheduleType>(sqlite3_column_int(row, 9)));
    WishRecord::StorePlaceID(ReadID(row, 10));
    WishRecord::StoreScheduledTime(ReadTime(row, 11));
    WishRecord::StoreLastDone(ReadTime(row, 12));
    WishRecord::StorePrevDone(ReadTime(row, 13));
    WishRecord::StoreLeadTime(Minutes(sqlite3_column_int(row, 14)));
    WishRecord::StorePeriod(Minutes(sqlite3_column_int(row, 15)));
    WishRecord::StoreCredits(Credits(sqlite3_column_double(row, 16), ReadTime(row, 17)));
    WishRecord::StorePrevCredits(Credits(sqlite3_column_double(row, 18), ReadTime(row, 19)));
    WishRecord::StoreDesiredCredits(sqlite3_column_double(row, 20));
    WishRecord::StoreParentID(ReadID(row, 21));
    WishRecord::StoreNextSectionID(ReadID(row, 22));
    WishRecord::StoreCreditIncrement(sqlite3_column_double(row, 23));
    // Keeps the low 16 bits. StoreHue writes 0 to 65535 as a positive integer, which comes back
    // unchanged; a 65536 in the row would read as 0.
    WishRecord::StoreHue(static_cast<std::uint16_t>(sqlite3_column_int(row, 24)));
    WishRecord::StoreHueIsUserDefined(sqlite3_column_int(row, 25) != 0);
    WishRecord::StoreModificationStamp(ReadU32(row, 26));
    WishRecord::StoreRecordExistence(static_cast<RecordExistence>(sqlite3_column_int(row, 27)));
    WishRecord::StoreCreationStamp(ReadU32(row, 28));
    WishRecord::StoreDeletionStamp(ReadU32(row, 29));
    WishRecord::StoreStructuralModificationStamp(ReadU32(row, 30));
    WishRecord::StoreDueFlag(static_cast<DueFlag>(sqlite3_column_int(row, 31)));
    WishRecord::StorePriority(sqlite3_column_double(row, 32), ReadTime(row, 33),
                              sqlite3_column_int(row, 34));
    // Must come after the scheduled time is stored above, since the form counts only while both
    // times agree. With scheduledTime 500 and dueStatedFor 500, dueIsDay 1 gives the day form and
    // 0 the time form. With dueStatedFor 400 or 0 the form is unstated, whatever dueIsDay says.
    const Time statedFor = ReadTime(row, 36);
    WishRecord::StoreDueForm(!statedFor.IsSet() || statedFor != GetScheduledTime()
                                 ? kDueFormUnstated
                             : sqlite3_column_int(row, 35) != 0 ? kDueFormDay
                                                                : kDueFormTime);
    mRowRemoved = false;
}

// Writes the whole record as memory holds it now, so changes made before the row existed go in
// with it. The flags are cleared after the Step: an insert that throws leaves a held row still
// owed.
void SQLiteWishRecord::InsertIntoDatabase() {
    PreparedStatement statement(GetDatabase(), kInsert);
    auto& s = *statement;
    BindID(s, 1, GetWishID());
    BindID(s, 2, GetContextID());
    BindText(s, 3, GetName());
    BindText(s, 4, GetNotes());
    BindID(s, 5, GetNextWishID());
    BindID(s, 6, GetPrevWishID());
    s.Bind(7, GetImportance());
    s.Bind(8, static_cast<std::int32_t>(GetLevel()));
    s.Bind(9, static_cast<std::int32_t>(IsDone()));
    s.Bind(10, static_cast<std::int32_t>(IsStaged()));
    s.Bind(11, static_cast<std::int32_t>(GetBulletType()));
    s.Bind(12, static_cast<std::int32_t>(GetScheduleType()));
    BindID(s, 13, GetPlaceID());
    BindTime(s, 14, GetScheduledTime());
    BindTime(s, 15, GetLastDone());
    BindTime(s, 16, GetPrevDone());
    s.Bind(17, GetLeadTime().GetValue());
    s.Bind(18, GetPeriod().GetValue());
    s.Bind(19, GetCredits().GetAmount());
    BindTime(s, 20, GetCredits().GetStamp());
    s.Bind(21, GetPrevCredits().GetAmount());
    BindTime(s, 22, GetPrevCredits().GetStamp());
    s.Bind(23, GetDesiredCredits());
    BindID(s, 24, GetParentID());
    BindID(s, 25, GetNextSectionID());
    s.Bind(26, GetCreditIncrement());
    s.Bind(27, static_cast<std::int32_t>(GetHue()));
    s.Bind(28, static_cast<std::int32_t>(GetHueIsUserDefined()));
    // Stamps keep their 32 bits but not their sign: 4000000000 is stored as -294967296, and
    // ReadU32 turns it back. Comparing stamps in SQL would therefore order the large ones before
    // the small.
    BindU32(s, 29, GetModificationStamp());
    s.Bind(30, static_cast<std::int32_t>(GetRecordExistence()));
    BindU32(s, 31, GetCreationStamp());
    BindU32(s, 32, GetDeletionStamp());
    BindU32(s, 33, GetStructuralModificationStamp());
    s.Bind(34, static_cast<std::int32_t>(GetDueFlag()));
    s.Bind(35, GetPriority());
    BindTime(s, 36, GetPriorityTime());
    s.Bind(37, GetPriorityOrder());
    // The unstated form and the time form both write 0 here; the next column tells them apart. For
    // a task scheduled at 500 the pair is 1 and 500 for a day, 0 and 500 for a time, 0 and 0 for
    // unstated.
    s.Bind(38, static_cast<std::int32_t>(GetDueForm() == kDueFormDay));
    BindTime(s, 39, DueStatedFor(GetDueForm(), GetScheduledTime()));
    s.Step();
    mRowRemoved = false;
    mRowHeldBack = false;
}

// Marks the row as absent and its INSERT as owed, without touching the file. InsertHeldRow later
// writes the values the record has by then, in one statement.
void SQLiteWishRecord::HoldRowBack() {
    mRowRemoved = true;
    mRowHeldBack = true;
}

// Acts once for each HoldRowBack, because the insert clears the flag. A delete or MarkRowGone in
// between cancels it, and calling it for a record that was not held does nothing.
void SQLiteWishRecord::InsertHeldRow() {
    if (mRowHeldBack) {
        InsertIntoDatabase();
    }
}

void SQLiteWishRecord::DeleteFromDatabase() {
    // Cleared first, so that a later InsertHeldRow cannot bring the deleted record back.
    mRowHeldBack = false;
    PreparedStatement statement(GetDatabase(), kDelete);
    BindID(*statement, 1, GetWishID());
    BindID(*statement, 2, GetContextID());
    // Unlike an UPDATE, this is not checked for a changed row: a record that was held back has no
    // row yet, and deleting it is no error.
    statement->Step();
    mRowRemoved = true;
}

// Changes memory alone. The row keeps its priority columns, so reading it again brings the old
// values back.
void SQLiteWishRecord::ClearPriority() {
    WishRecord::StorePriority(0.0, Time(), 0);
}

// Skips the override of StorePriority, which would run an UPDATE. What is set here reaches the
// file only through a later StorePriority or a full insert.
void SQLiteWishRecord::SetPriorityInMemory(double priority, Time time, std::int32_t order) {
    WishRecord::StorePriority(priority, time, order);
}

// Sets both links without an UPDATE for either, so the row can hold other links than memory until
// StoreNextWishID and StorePrevWishID or an insert write them.
void SQLiteWishRecord::SetLinksInMemory(WishID next, WishID prev) {
    WishRecord::StoreNextWishID(next);
    WishRecord::StorePrevWishID(prev);
}

// For a row that is already gone from the file: no DELETE runs, and the existence is set through
// the base class because there is no row to update. Dropping the held flag keeps InsertHeldRow
// from writing the destroyed record.
void SQLiteWishRecord::MarkRowGone() {
    WishRecord::StoreRecordExistence(kRecordDestroyed);
    mRowRemoved = true;
    mRowHeldBack = false;
}

// Adds to the base class's checks the rule that a task has the no-children bullet exactly when it
// has no existing children. The base class goes first, so this looks at the record as those checks
// leave it. A bullet is changed only when the checker answers that the problem is to be repaired.
void SQLiteWishRecord::SanityCheck(SanityChecker& checker) {
    WishRecord::SanityCheck(checker);
    const bool hasChildren = HasExistingChildren();
    if (hasChildren && GetBulletType() == kBulletNoChildren) {
        if (checker.RepairWishProblem("Parent task has round bullet")) {
            SetWishBulletType(kBulletCollapsed);
        }
    } else if (!hasChildren && GetBulletType() != kBulletNoChildren) {
        if (checker.RepairWishProblem("Single task has triangular bullet")) {
            SetWishBulletType(kBulletNoChildren);
        }
    }
}

// Makes the setter of a single column: the row is written first, and if that throws, memory keeps
// the old value. bindValue is pasted into the lambda, so it has to use the names `s` and `value`.
// Its commas do not split the macro's arguments because they stand inside the call's parentheses.
// The 1 is the number of values bound ahead of the key. Fields that must change together have
// written-out setters below.
#define MERROW_STORE(Operation, Type, sql, bindValue)                                              \
    void SQLiteWishRecord::Operation(Type value) {                                                 \
        Update(sql, 1, [&](Vantrell::SQLite::Statement& s) { bindValue; });                        \
        WishRecord::Operation(value);                                                              \
    }

MERROW_STORE(StoreName, const MacFramework::String&, kUpdateName, BindText(s, 1, value))
MERROW_STORE(StoreNotes, const MacFramework::String&, kUpdateNotes, BindText(s, 1, value))
MERROW_STORE(StoreNextWishID, WishID, kUpdateNextID, BindID(s, 1, value))
MERROW_STORE(StorePrevWishID, WishID, kUpdatePrevID, BindID(s, 1, value))
MERROW_STORE(StoreImportance, double, kUpdateImportance, s.Bind(1, value))
MERROW_STORE(StoreLevel, int, kUpdateLevel, s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreBulletType, BulletType, kUpdateBulletType,
             s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreIsDone, bool, kUpdateIsDone, s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreIsStaged, bool, kUpdateIsStaged, s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreScheduleType, ScheduleType, kUpdateScheduleType,
             s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StorePlaceID, PlaceID, kUpdatePlaceID, BindID(s, 1, value))
MERROW_STORE(StoreLastDone, Time, kUpdateLastDone, BindTime(s, 1, value))
MERROW_STORE(StorePrevDone, Time, kUpdatePrevDone, BindTime(s, 1, value))
MERROW_STORE(StoreLeadTime, Minutes, kUpdateLeadTime, s.Bind(1, value.GetValue()))
MERROW_STORE(StorePeriod, Minutes, kUpdatePeriod, s.Bind(1, value.GetValue()))
MERROW_STORE(StoreDesiredCredits, double, kUpdateDesiredCredits, s.Bind(1, value))
MERROW_STORE(StoreParentID, WishID, kUpdateParentID, BindID(s, 1, value))
MERROW_STORE(StoreNextSectionID, WishID, kUpdateNextSectionID, BindID(s, 1, value))
MERROW_STORE(StoreCreditIncrement, double, kUpdateCreditIncrement, s.Bind(1, value))
MERROW_STORE(StoreHue, std::uint16_t, kUpdateHue, s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreHueIsUserDefined, bool, kUpdateHueIsUserDefined,
             s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreModificationStamp, std::uint32_t, kUpdateModificationStamp, BindU32(s, 1, value))
MERROW_STORE(StoreRecordExistence, RecordExistence, kUpdateExistence,
             s.Bind(1, static_cast<std::int32_t>(value)))
MERROW_STORE(StoreCreationStamp, std::uint32_t, kUpdateCreationStamp, BindU32(s, 1, value))
MERROW_STORE(StoreDeletionStamp, std::uint32_t, kUpdateDeletionStamp, BindU32(s, 1, value))
MERROW_STORE(StoreStructuralModificationStamp, std::uint32_t, kUpdateStructuralStamp,
             BindU32(s, 1, value))
MERROW_STORE(StoreDueFlag, DueFlag, kUpdateDueFlag, s.Bind(1, static_cast<std::int32_t>(value)))

#undef MERROW_STORE

void SQLiteWishRecord::StoreScheduledTime(Time time) {
    // The stated time moves along with the scheduled one, so a form once stated stays valid.
    // Moving a day-form task from 500 to 600 writes 600 to both columns; had only scheduledTime
    // changed, the 500 left behind would make ReadRow take the form as unstated. The lambda uses
    // `time`, since memory still holds the old value here.
    Update(kUpdateScheduledTime, 2, [&](Vantrell::SQLite::Statement& s) {
        BindTime(s, 1, time);
        BindTime(s, 2, DueStatedFor(GetDueForm(), time));
    });
    WishRecord::StoreScheduledTime(time);
}

void SQLiteWishRecord::StoreDueForm(DueForm form) {
    // Ties the form to the scheduled time now in memory. For a task at 500 the day form writes 1
    // and 500, and the unstated form writes 0 and 0.
    Update(kUpdateDueForm, 2, [&](Vantrell::SQLite::Statement& s) {
        s.Bind(1, static_cast<std::int32_t>(form == kDueFormDay));
        BindTime(s, 2, DueStatedFor(form, GetScheduledTime()));
    });
    WishRecord::StoreDueForm(form);
}

void SQLiteWishRecord::StoreCredits(const Credits& credits) {
    // The 2 counts the values before the key, so contextID and wishID are parameters 3 and 4 of
    // this statement.
    Update(kUpdateCredits, 2, [&](Vantrell::SQLite::Statement& s) {
        s.Bind(1, credits.GetAmount());
        BindTime(s, 2, credits.GetStamp());
    });
    WishRecord::StoreCredits(credits);
}

void SQLiteWishRecord::StorePrevCredits(const Credits& credits) {
    Update(kUpdatePrevCredits, 2, [&](Vantrell::SQLite::Statement& s) {
        s.Bind(1, credits.GetAmount());
        BindTime(s, 2, credits.GetStamp());
    });
    WishRecord::StorePrevCredits(credits);
}

// Writes the three columns that LoadAllTasks tests for annotations. Setting all of them to zero
// takes a partner's row off that list at the next load.
void SQLiteWishRecord::StorePriority(double priority, Time time, std::int32_t order) {
    Update(kUpdatePriority, 3, [&](Vantrell::SQLite::Statement& s) {
        s.Bind(1, priority);
        BindTime(s, 2, time);
        s.Bind(3, order);
    });
    WishRecord::StorePriority(priority, time, order);
}

// A key change writes the row first; only then does the record move in the
// cache, so a failed write leaves it findable under its old key.
void SQLiteWishRecord::StoreWishID(WishID id) {
    Update(kUpdateWishID, 1, [&](Vantrell::SQLite::Statement& s) { BindID(s, 1, id); });
    // The UPDATE above had to run while memory held the old identity, which its WHERE needs:
    // changing 7 to 12 sets wishID to 12 where wishID is 7. The record then leaves the cache under
    // 7 and enters it under 12; storing the new identity before the removal would have the cache
    // look under the wrong key.
    GetContext().RemoveFromCache(this);
    WishRecord::StoreWishID(id);
    GetContext().AddToCache(this);
}

// Changes the other half of the key by the same steps in the same order as StoreWishID. If the
// UPDATE throws, the cache and the record both still have the old owner.
void SQLiteWishRecord::StoreContextID(ContextID owner) {
    Update(kUpdateContextID, 1, [&](Vantrell::SQLite::Statement& s) { BindID(s, 1, owner); });
    GetContext().RemoveFromCache(this);
    WishRecord::StoreContextID(owner);
    GetContext().AddToCache(this);
}
