// PalmHotSyncAppointmentDatabase: the handheld's appointment database
// ("Merrow Appointments 3"), one small record per appointment with its link
// to the Date Book event that holds the schedule, loaded into an engine
// appointment database so that the synchronizers treat it like any other.
// Loading reads the records, then completes each appointment from its Date
// Book event; writing writes changed appointments into the Date Book first,
// then the records.
#pragma once

#include "Conduit/Common/CategoryManager.h"
#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Engine/AppointmentDatabase.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class ByteInputStream;
class DataOutputStream;
class PalmAppointmentHandheld;
namespace Vantrell::Merrow {
class MerrowDataDocument;
}

// The application info block: 8 bytes.
struct AppointmentAppInfo {
    static constexpr std::uint32_t kSize = 8;

    std::uint16_t mVersion = 1;
    std::uint16_t mDataVersion = 1;
    // Kept as read.
    std::uint32_t mReserved = 0;
};

class PalmHotSyncAppointmentDatabase : public PalmHotSyncDatabase, public AppointmentDatabase {
public:
    static constexpr std::uint32_t kCreator = 'Dara';
    static constexpr std::uint32_t kType = 'Apt3';

    PalmHotSyncAppointmentDatabase(Context& context, PalmAppointmentHandheld& handheld);
    ~PalmHotSyncAppointmentDatabase() override;

    PalmAppointmentHandheld& GetHandheld() const { return mHandheld; }
    const AppointmentAppInfo& GetAppInfo() const { return mInfo; }
    // The Date Book's categories, read with it.
    Vantrell::HotSync::CategoryManager& GetCategories() { return mCategories; }
    const std::vector<std::uint32_t>& GetDeleteList() const { return mDeleteList; }

    // Reads the records, then the Date Book's categories and every
    // appointment's event.
    void LoadFromPalm() override;
    // Links the appointments without a Date Book event to the events that
    // carry their number; a second event of an appointment is deleted.
    void FetchDatebookIDs();
    // Writes the appointments whose event changed into the Date Book, marks
    // the events rewritten as changed on the handheld, then writes this
    // database. Returns 0; failures are thrown.
    std::int32_t WriteAppointmentsToPalm(Vantrell::Merrow::MerrowDataDocument& document);
    // The handheld record of a destroyed appointment is deleted on the next
    // write.
    void RecordAppointmentToDestroy(std::uint32_t recordID);

    // What ties the records to the handheld's: the records to delete and
    // every record's handheld record ID, for a checkpoint.
    struct HandheldState {
        std::vector<std::uint32_t> mDeleteList;
        std::vector<std::pair<Appointment, std::uint32_t>> mRecordIDs;
    };
    HandheldState SaveHandheldState();
    // Records stamped from this stamp on are written back: those the
    // HotSync changed, its checks' repairs before the sync included. Unset,
    // those the last sync stamped.
    void SetWriteSince(std::uint32_t stamp) { mWriteSince = stamp; }
    void RestoreHandheldState(HandheldState&& state) noexcept;

    // Handheld records, entered into no index.
    Appointment NewAppointmentRecord(AppointmentID id, WishID wish, Time start,
                                     bool specificTime) override;
    Appointment NewAppointmentRecord(AppointmentID id, const AppointmentRecord& source) override;
    Appointment NewAppointmentRecord(DataInputStream& stream) override;

    // The application info block as stored; a version or data version other
    // than 1 logs the mismatch and throws SyncErrorCodeException 0x400E, a
    // short block is the data-format error.
    void ReadAppInfo(ByteInputStream& stream);
    // Enters the appointment of an 'Apt3' record of the handheld record ID.
    void ReadRecord(ByteInputStream& stream, std::uint32_t recordID);

protected:
    void ConvertAppInfo(CDbGenInfo& info) override;
    void ConvertRawRecord(CRawRecordInfo& record) override;
    void WriteAppInfo(PalmDBHandle& database, CDbGenInfo info) override;
    void WriteAppInfo(ByteOutputStream& stream) override;
    void WriteSortInfo(PalmDBHandle& database, CDbGenInfo info) override;
    void WriteSortInfo(ByteOutputStream& stream) override;
    void WriteRecords(PalmDBHandle& database) override;

private:
    // The sort info block: the version, the count, and (task, appointment)
    // pairs in task order.
    void WriteSortPairs(DataOutputStream& stream);
    // Whether the appointment's task is in the handheld's data set.
    bool HasWish(const AppointmentRecord& appointment) const;

    PalmAppointmentHandheld& mHandheld;
    AppointmentAppInfo mInfo;
    std::vector<std::uint32_t> mDeleteList;
    Vantrell::HotSync::CategoryManager mCategories;
    std::optional<std::uint32_t> mWriteSince;
};
