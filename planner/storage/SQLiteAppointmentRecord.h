// An appointment, or a sync partner's annotation of one, kept in one row of
// the appointments table with its exception dates in rows of
// appointmentExceptions. Every raw store writes the file before memory
// changes.
#pragma once

#include "STL/AppointmentRecord.h"

#include <vector>

struct sqlite3_stmt;

class SQLiteContext;
namespace Vantrell::SQLite {
class Database;
}

class SQLiteAppointmentRecord : public AppointmentRecord {
public:
    SQLiteAppointmentRecord(SQLiteContext& context, AppointmentID id, ContextID partner);
    SQLiteAppointmentRecord(SQLiteContext& context, DataInputStream& stream);
    SQLiteAppointmentRecord(AppointmentID id, SQLiteContext& context, WishID wish);
    SQLiteAppointmentRecord(AppointmentID id, SQLiteContext& context, WishID wish, Time start,
                            bool specificTime);
    SQLiteAppointmentRecord(SQLiteContext& context, AppointmentID id,
                            const AppointmentRecord& source, ContextID partner);
    ~SQLiteAppointmentRecord() override;

    SQLiteContext& GetContext() const;
    Vantrell::SQLite::Database& GetDatabase() const;

    bool LoadFromDatabase();
    // Every appointment of the data set (not the annotations), with their
    // exceptions, read with two statements where not held already; each
    // appended to appointments in table order.
    static void LoadAll(SQLiteContext& context,
                        std::vector<RefcountedReference<AppointmentRecord>>& appointments);
    void InsertIntoDatabase();
    void DeleteFromDatabase();
    void StoreAllExceptions();
    void MarkRowGone();

    void StoreAppointmentID(AppointmentID id) override;
    void StoreWishID(WishID wish) override;
    void StoreContextID(ContextID id) override;
    void StoreStartTime(Time start) override;
    void StoreDuration(Minutes duration) override;
    void StoreSpecificTime(bool specificTime) override;
    void StoreRepeatType(RepeatType type) override;
    void StoreRepeatLastTime(Time last) override;
    void StoreRepeatFrequency(std::uint16_t frequency) override;
    void StoreRepeatDaysOfWeek(std::uint8_t days) override;
    void StoreRepeatStartOfWeek(std::uint8_t day) override;
    void StoreRepeatOccurrence(std::int8_t occurrence) override;
    void StoreAdditionalException(Time exception) override;
    // Removes every row of the time's day, as memory removes the date.
    void StoreRemovedException(Time exception) override;
    void StoreExceptions(const std::vector<Time>& exceptions) override;
    void StoreRemovedAllExceptions() override;
    void StoreNotes(const MacFramework::String& notes) override;
    void StoreModificationStamp(std::uint32_t stamp) override;
    void StoreExistence(RecordExistence existence) override;
    void StoreCreationStamp(std::uint32_t stamp) override;
    void StoreDeletionStamp(std::uint32_t stamp) override;
    void StorePreviousRepeatType(RepeatType type) override;

private:
    // The values of kSelect's columns, from the row's column 0 on, and the
    // exception dates.
    void ReadRow(sqlite3_stmt* row, const std::vector<Time>& exceptions);
    template <typename Bind>
    void Update(const char* sql, Bind bind);
    void WriteExceptions(const std::vector<Time>& exceptions);
    void ChangeKey(const char* sql, AppointmentID id, ContextID partner);

    bool mRowRemoved = false;
};
