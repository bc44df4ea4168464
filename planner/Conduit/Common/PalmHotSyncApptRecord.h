// PalmHotSyncApptRecord: an appointment of the handheld. Its link and
// bookkeeping live in the handheld application's appointment database
// ('Apt3'); its schedule, notes and alarm in an event of the handheld's Date
// Book, whose unique ID and checksum the record remembers, along with what
// of that event the planner does not model (description, alarm, category,
// private flag, location and Calendar blobs), so that they go back as read.
#pragma once

#include "Conduit/Common/ExternalRecord.h"
#include "STL/AppointmentRecord.h"

#include <cstdint>
#include <map>
#include <string>

class ByteInputStream;
class PalmDBHandle;
class PalmHotSyncAppointmentDatabase;
namespace VantConduit {
class PalmRecordOutputStream;
}
namespace Vantrell::Merrow {
class MerrowDataDocument;
}

// The 'Apt3' record as parsed: 42 bytes, big-endian.
struct AppointmentSlots {
    static constexpr std::uint32_t kSize = 42;

    AppointmentID mID = 0;
    // Rotated left by three bits as read: the existence in the low three.
    std::uint16_t mAttributes = 0;
    std::uint32_t mCreationStamp = 0;
    std::uint32_t mModificationStamp = 0;
    std::uint32_t mDeletionStamp = 0;
    WishID mWishID = 0;
    std::uint32_t mDateBookUniqueID = 0;
    std::uint32_t mDateBookCRC = 0;
    Minutes mDuration = 0;

    // Fewer than 42 bytes or an existence above 4 is the data-format error;
    // bits 0-12 of the stored word are ignored.
    void Read(ByteInputStream& stream);
    RecordExistence GetExistence() const { return static_cast<RecordExistence>(mAttributes & 7); }
};

class PalmHotSyncApptRecord : public AppointmentRecord, public ExternalRecord {
public:
    using BlobMap = std::map<std::uint32_t, std::string>;

    // The most note bytes a Date Book event holds (before the number tag)
    // and with the tag.
    static constexpr std::uint32_t kMaxNoteBytes = 4072;
    static constexpr std::uint32_t kMaxTaggedNoteBytes = 4096;
    // The most description bytes written.
    static constexpr std::uint32_t kMaxDescriptionBytes = 255;
    // The duration from which the Date Book cannot hold it (a day).
    static constexpr std::int32_t kLongDuration = 1440;

    // A new appointment, not on the handheld yet.
    PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database, AppointmentID id, WishID wish,
                          Time start, bool specificTime);
    // A copy under a new ID, not on the handheld yet.
    PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database, AppointmentID id,
                          const AppointmentRecord& source);
    // Read from the slots of the binary format.
    PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database, DataInputStream& stream);
    // From an 'Apt3' record with its handheld record ID; the existence as
    // read, the record marked changed unless it is 0.
    PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database, const AppointmentSlots& slots,
                          std::uint32_t recordID);
    ~PalmHotSyncApptRecord() override;

    PalmHotSyncAppointmentDatabase& GetDatabase() const { return mDatabase; }

    // Asks for the 'Apt3' record's deletion when it is on the handheld,
    // then destroys the appointment.
    void Destroy() override;
    // Starting on 2020-01-01.
    bool IsTemplate() const override;
    bool NoteIsMaximumLength() const override { return mNoteAtMaximum; }
    // A change marks the record changed.
    void SetRecordExistence(RecordExistence existence) override;

    // The 'Apt3' record: the stream gets the record ID, then the bytes.
    void WriteRawRecord(VantConduit::PalmRecordOutputStream& stream) const;
    void WriteRecordBytes(DataOutputStream& stream) const;
    // The duration the 'Apt3' record carries: the duration of an existing or
    // archived appointment of a day or more, else 0.
    std::int32_t GetStoredDuration() const;

    // The Date Book's time of day of the start, and of the start plus the
    // duration capped at 1439 minutes; 0xFFFF without a specific time.
    std::uint16_t GetPalmStartTime() const;
    std::uint16_t GetPalmEndTime() const;
    bool PalmCanRepresentDuration() const;

    // The Date Book category the appointment should have: its calendar's,
    // when the document pairs calendars with projects. Computed once.
    std::uint16_t GetNewPalmCategory(Vantrell::Merrow::MerrowDataDocument& document,
                                     PalmDBHandle& dateBook);

    // Store the value and mark the record changed when it differs.
    void SetDateBookUniqueID(std::uint32_t id);
    void SetDateBookCRC(std::uint32_t crc);

    // Inserts the blob or replaces the one with its tag.
    void SetBlobValue(std::uint32_t tag, const std::string& bytes);

    // Note setters of the number tagging: the notes from handheld text (null:
    // empty); the note as the Date Book holds it (null: unchanged).
    static void SetExternalNote(ExternalRecord* record, const char* text);
    static void SetInternalNote(ExternalRecord* record, const char* text);

    std::uint32_t GetDateBookUniqueID() const { return mDateBookUniqueID; }
    std::uint32_t GetDateBookCRC() const { return mDateBookCRC; }
    std::uint32_t GetRecordID() const { return mRecordID; }
    void SetRecordID(std::uint32_t id) { mRecordID = id; }
    bool IsChanged() const { return mChanged; }
    std::int8_t GetAlarmAdvance() const { return mAlarmAdvance; }
    std::uint32_t GetAlarmUnit() const { return mAlarmUnit; }
    void SetAlarm(std::int8_t advance, std::uint32_t unit) {
        mAlarmAdvance = advance;
        mAlarmUnit = unit;
    }
    const std::string& GetInternalNote() const { return mInternalNote; }
    const std::string& GetDateBookDescription() const { return mDateBookDescription; }
    void SetDateBookDescription(std::string text) { mDateBookDescription = std::move(text); }
    void SetNoteIsMaximumLength(bool atMaximum) { mNoteAtMaximum = atMaximum; }
    std::uint16_t GetDateBookCategory() const { return mDateBookCategory; }
    void SetDateBookCategory(std::uint16_t category) { mDateBookCategory = category; }
    bool IsPrivate() const { return mPrivate; }
    void SetPrivate(bool isPrivate) { mPrivate = isPrivate; }
    const std::string& GetLocation() const { return mLocation; }
    void SetLocation(std::string location) { mLocation = std::move(location); }
    const BlobMap& GetBlobs() const { return mBlobs; }
    void ClearBlobs() { mBlobs.clear(); }

private:
    PalmHotSyncAppointmentDatabase& mDatabase;
    std::uint32_t mDateBookUniqueID = 0;
    std::uint32_t mDateBookCRC = 0;
    std::uint32_t mRecordID = 0;
    std::int8_t mAlarmAdvance = -1;
    std::uint32_t mAlarmUnit = 0;
    std::string mInternalNote;
    std::string mDateBookDescription;
    bool mChanged = false;
    bool mNoteAtMaximum = false;
    std::uint16_t mDateBookCategory = 0;
    bool mPrivate = false;
    std::string mLocation;
    BlobMap mBlobs;
    std::int16_t mNewCategory = -1;
};
