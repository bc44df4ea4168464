// VantConduit::ClassicDateBookDB: the handheld's Date Book ("DatebookDB") or,
// on handhelds with the newer Calendar application, "CalendarDB-PDat", whose
// events extend the Date Book's with a location and tagged blobs. It
// converts between one packed event and one handheld appointment and writes
// changed appointments back.
#pragma once

#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDateBookDB.h"

#include <HotSync/SyncMgr.h>

#include <cstdint>

class ByteOutputStream;
class PalmAppointmentHandheld;

namespace VantConduit {

class ClassicDateBookDB : public PalmDateBookDB {
public:
    enum Format : std::uint8_t {
        kDateBookFormat = 0,
        kCalendarFormat = 1,
    };

    // Opens the date book (failures throw SyncErrorCodeException) and reads
    // its default alarm.
    explicit ClassicDateBookDB(PalmAppointmentHandheld& handheld);
    ~ClassicDateBookDB() override;

    // Whether the Calendar application and its database are on the handheld.
    static bool HasPalmOneCalendar();
    static std::uint32_t GetDatabaseCreator();
    static std::uint32_t GetDatabaseType();
    static const char* GetDatabaseName();
    // The result buffer offered to the handheld application for a new
    // event's answer: 12 bytes, or 14 as one host's conduit offers; at
    // least 12.
    static void SetMatchEventResultSize(std::uint32_t size);

    // Fills the appointment from a packed event. A value out of range, a
    // count or a string running past the record's end is the data-format
    // error (StorableObject::DataFormatError).
    static void ConvertDatebookRecord(CRawRecordInfo& raw, PalmHotSyncApptRecord* appointment,
                                      Format format);
    // Packs the appointment as an event of this date book; false, with a
    // line in the HotSync log, when one of its dates lies outside 1904 to
    // 2031, which the Date Book cannot hold.
    bool PackAppointment(PalmHotSyncApptRecord& appointment,
                         Vantrell::Merrow::MerrowDataDocument& document, ByteOutputStream& stream);

    void LoadDataIntoAppointment(PalmHotSyncApptRecord* appointment) override;
    RefcountedReference<PalmHotSyncApptRecord>
    CreateTemporaryAppointment(PalmHotSyncAppointmentDatabase* database,
                               std::uint32_t index) override;
    void DeleteRecord(PalmHotSyncApptRecord* appointment) override;
    bool WriteAppointmentToHandheld(PalmHotSyncApptRecord* appointment,
                                    Vantrell::Merrow::MerrowDataDocument& document) override;
    std::uint16_t CountRecords() override;

    // Has the handheld application store a new event (the database closed
    // meanwhile); the record gets the event's unique ID and crc its
    // checksum. When the application cannot, the record is written
    // directly.
    void MatchEvent(CRawRecordInfo& raw, std::uint32_t& crc);

    PalmDBHandle& GetHandle() { return mDatabase; }
    Format GetFormat() const { return mFormat; }
    std::int8_t GetDefaultAlarmAdvance() const { return mDefaultAlarmAdvance; }
    std::uint32_t GetDefaultAlarmUnit() const { return mDefaultAlarmUnit; }

private:
    // Writes the record itself; a failure is logged and thrown as its code.
    static void WriteRecord(CRawRecordInfo& raw);

    Format mFormat;
    PalmDBHandle mDatabase;
    PalmAppointmentHandheld& mHandheld;
    std::int8_t mDefaultAlarmAdvance = -1;
    std::uint32_t mDefaultAlarmUnit = 0;
};

// The standard CRC-32 (IEEE 802.3) of the bytes.
std::uint32_t DateBookCRC(const unsigned char* bytes, std::size_t size);

} // namespace VantConduit
