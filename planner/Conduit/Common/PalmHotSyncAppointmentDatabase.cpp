/*
 * Loads the handheld's appointment records, completes them from Date Book events, and writes both
 * back. A record supplies the numbers, stamps and event link; the Date Book supplies the schedule,
 * so loading needs the records first. Writing goes the other way, events before records, because a
 * record stores its event's unique ID and CRC. Modification stamps, the records' own changed mark
 * and the delete list decide what is sent. Sync Manager failures in the write methods end in a
 * throw, while the results of the remote calls are ignored.
 */
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"

#include "Conduit/Common/ClassicDateBookDB.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDateBookRemoteCalls.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Conduit/Common/PalmRecordInputStream.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/VectorOutputStream.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kDatabaseName = "Merrow Appointments 3";
constexpr std::uint16_t kSortInfoVersion = 1;
// The handheld's data is of a version this conduit does not read.
constexpr std::int32_t kVersionMismatch = 0x400E;

Vantrell::HotSync::SyncManagerProtocol& Manager() {
    return Vantrell::HotSync::GetBestSyncManager();
}

// Gives null for an appointment of another record class, and a null pointer stays null, so callers
// test the result before using it.
PalmHotSyncApptRecord* HandheldRecord(const AppointmentDatabase::Appointment& appointment) {
    return dynamic_cast<PalmHotSyncApptRecord*>(appointment.Get());
}

} // namespace

PalmHotSyncAppointmentDatabase::PalmHotSyncAppointmentDatabase(Context& context,
                                                               PalmAppointmentHandheld& handheld)
    : PalmHotSyncDatabase(kDatabaseName, kCreator, kType, 0)
    , AppointmentDatabase(context)
    , mHandheld(handheld) {}

PalmHotSyncAppointmentDatabase::~PalmHotSyncAppointmentDatabase() = default;

// This and the two overloads below create PalmHotSyncApptRecord objects, which is what lets the
// appointments pass the HandheldRecord cast. The write loops skip records of another class.
AppointmentDatabase::Appointment
PalmHotSyncAppointmentDatabase::NewAppointmentRecord(AppointmentID id, WishID wish, Time start,
                                                     bool specificTime) {
    return Appointment(new PalmHotSyncApptRecord(*this, id, wish, start, specificTime));
}

AppointmentDatabase::Appointment
PalmHotSyncAppointmentDatabase::NewAppointmentRecord(AppointmentID id,
                                                     const AppointmentRecord& source) {
    return Appointment(new PalmHotSyncApptRecord(*this, id, source));
}

AppointmentDatabase::Appointment
PalmHotSyncAppointmentDatabase::NewAppointmentRecord(DataInputStream& stream) {
    return Appointment(new PalmHotSyncApptRecord(*this, stream));
}

// Called from PalmHotSyncApptRecord::Destroy with a nonzero ID; WriteRecords sends the deletions
// and then empties the list.
void PalmHotSyncAppointmentDatabase::RecordAppointmentToDestroy(std::uint32_t recordID) {
    mDeleteList.push_back(recordID);
}

PalmHotSyncAppointmentDatabase::HandheldState PalmHotSyncAppointmentDatabase::SaveHandheldState() {
    HandheldState state;
    // The delete list and the record IDs are saved together because Destroy moves an ID from the
    // record into the list. Restoring just one of them could leave an ID in both places or in
    // neither.
    state.mDeleteList = mDeleteList;
    state.mRecordIDs.reserve(CountAllAppointments());
    for (auto all = AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
        if (PalmHotSyncApptRecord* record = HandheldRecord(all->GetAppointment())) {
            state.mRecordIDs.emplace_back(Appointment(record), record->GetRecordID());
        }
    }
    return state;
}

void PalmHotSyncAppointmentDatabase::RestoreHandheldState(HandheldState&& state) noexcept {
    mDeleteList = std::move(state.mDeleteList);
    for (auto& [appointment, recordID] : state.mRecordIDs) {
        // The unchecked cast holds because SaveHandheldState stores only appointments that passed
        // the dynamic_cast. Appointments added since the save are not in the list and keep their
        // current ID.
        static_cast<PalmHotSyncApptRecord*>(appointment.Get())->SetRecordID(recordID);
    }
}

bool PalmHotSyncAppointmentDatabase::HasWish(const AppointmentRecord& appointment) const {
    return static_cast<bool>(GetContext().FindWish(appointment.GetWishID()));
}

void PalmHotSyncAppointmentDatabase::ReadAppInfo(ByteInputStream& stream) {
    stream.RequireRemaining(AppointmentAppInfo::kSize);
    // The block is read into a local and copied to mInfo only after both versions pass, so a
    // rejected block leaves the earlier values in place.
    AppointmentAppInfo info;
    stream >> info.mVersion >> info.mDataVersion >> info.mReserved;
    if (info.mVersion != 1) {
        LogVersionMismatch("Appointment DB AppInfo", info.mVersion, 1);
        ThrowSyncErrorCodeException(kVersionMismatch);
    }
    if (info.mDataVersion != 1) {
        LogVersionMismatch("Appointment DB DataVersion", info.mDataVersion, 1);
        ThrowSyncErrorCodeException(kVersionMismatch);
    }
    mInfo = info;
}

void PalmHotSyncAppointmentDatabase::ReadRecord(ByteInputStream& stream, std::uint32_t recordID) {
    AppointmentSlots slots;
    // The slots are read and checked before the appointment is created, so a malformed record
    // throws without entering any index.
    slots.Read(stream);
    AddToAllIndexes(Appointment(new PalmHotSyncApptRecord(*this, slots, recordID)));
}

void PalmHotSyncAppointmentDatabase::ConvertAppInfo(CDbGenInfo& info) {
    // The stream ends at the smaller of the two counts; if that is below 8 bytes, RequireRemaining
    // rejects the block.
    ByteInputStream stream(info.m_pBytes, std::min(info.m_BytesRead, info.m_TotalBytes));
    ReadAppInfo(stream);
}

void PalmHotSyncAppointmentDatabase::ConvertRawRecord(CRawRecordInfo& record) {
    VantConduit::PalmRecordInputStream stream(record);
    ReadRecord(stream, record.m_RecId);
}

void PalmHotSyncAppointmentDatabase::LoadFromPalm() {
    // The records have to be in the indexes before the events are read, since the loop below fills
    // in appointments that already exist.
    PalmHotSyncDatabase::LoadFromPalm();
    VantConduit::ClassicDateBookDB dateBook(mHandheld);
    mCategories.ReadCategoriesFromPalm(dateBook.GetHandle());
    // Loading an event may delete its appointment, which changes no index.
    std::vector<Appointment> appointments;
    // The appointments are collected first, so no enumerator is in use while
    // LoadDataIntoAppointment alters them.
    for (auto all = AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
        appointments.push_back(all->GetAppointment());
    }
    for (const Appointment& appointment : appointments) {
        VantConduit::ConduitInterface::YieldCycles();
        if (PalmHotSyncApptRecord* record = HandheldRecord(appointment)) {
            dateBook.LoadDataIntoAppointment(record);
        }
    }
    dateBook.GetHandle().Close();
}

// Walks the Date Book by index and turns an event into a temporary appointment, whose appointment
// number is then looked up in this database. Events that yield no temporary, or whose number is
// unknown here, are left alone.
void PalmHotSyncAppointmentDatabase::FetchDatebookIDs() {
    VantConduit::ClassicDateBookDB dateBook(mHandheld);
    mCategories.ReadCategoriesFromPalm(dateBook.GetHandle());
    const std::uint16_t count = dateBook.CountRecords();
    // Deleting a duplicate leaves the other events at their indexes.
    bool deleted = false;
    for (std::uint32_t index = 0; index < count; ++index) {
        const RefcountedReference<PalmHotSyncApptRecord> temporary =
            dateBook.CreateTemporaryAppointment(this, index);
        if (temporary) {
            PalmHotSyncApptRecord* appointment =
                HandheldRecord(Find(temporary->GetAppointmentID()));
            if (appointment != nullptr) {
                // The first event found for an appointment gives it a unique ID, so a later one
                // with the same number finds that ID nonzero and is removed. With events at
                // indexes 4 and 9 both carrying number 12, index 4 is linked and index 9 deleted.
                if (appointment->GetDateBookUniqueID() != 0) {
                    dateBook.DeleteRecord(temporary.Get());
                    deleted = true;
                } else {
                    // Setting a new unique ID or CRC also marks the record as changed, so
                    // WriteRecords stores the link even when the modification stamp is old.
                    appointment->SetDateBookUniqueID(temporary->GetDateBookUniqueID());
                    appointment->SetDateBookCRC(temporary->GetDateBookCRC());
                    appointment->SetAlarm(temporary->GetAlarmAdvance(), temporary->GetAlarmUnit());
                    appointment->SetDateBookCategory(temporary->GetDateBookCategory());
                    appointment->SetPrivate(temporary->IsPrivate());
                }
            }
        }
        VantConduit::ConduitInterface::YieldCycles();
    }
    // Linking alters the appointments but not the Date Book, so CloseAfterChanges is needed only
    // when an event was deleted.
    if (deleted) {
        dateBook.GetHandle().CloseAfterChanges();
    }
}

std::int32_t PalmHotSyncAppointmentDatabase::WriteAppointmentsToPalm(
    Vantrell::Merrow::MerrowDataDocument& document) {
    std::vector<std::uint32_t> dirty;
    {
        // dateBook lives in this block so that it is closed and destroyed before the remote calls
        // below reach the handheld application.
        VantConduit::ClassicDateBookDB dateBook(mHandheld);
        // Without mWriteSince the limit is the current stamp less one: at stamp 57, appointments
        // stamped 56 or 57 qualify and one stamped 55 does not.
        const std::uint32_t since =
            mWriteSince.value_or(GetContext().GetCurrentModificationStamp() - 1);
        for (auto all = AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
            VantConduit::ConduitInterface::YieldCycles();
            PalmHotSyncApptRecord* record = HandheldRecord(all->GetAppointment());
            // Appointments that are deleted, archived or otherwise not existing get no event
            // written here; WriteRecords still stores their records.
            if (record == nullptr || record->GetExistence() != kRecordExists || !HasWish(*record)) {
                continue;
            }
            // An old appointment is still written when its task's sync group now calls for another
            // category. The category is worked out only for old stamps, as the stamp test comes
            // first.
            if (record->GetModificationStamp() < since &&
                record->GetNewPalmCategory(document, dateBook.GetHandle()) ==
                    record->GetDateBookCategory()) {
                continue;
            }
            if (dateBook.WriteAppointmentToHandheld(record, document)) {
                // The unique ID is taken after the write, so the list holds the ID the record has
                // once its event is written.
                dirty.push_back(record->GetDateBookUniqueID());
            }
        }
        mCategories.WriteCategoriesToPalm(dateBook.GetHandle());
        dateBook.GetHandle().CloseAfterChanges();
    }

    // The handheld application learns of the events rewritten; it may fail
    // without harm to the write.
    for (const std::uint32_t id : dirty) {
        VectorOutputStream parameter;
        VantConduit::DirtyDateBookInput{id}.Write(parameter);
        std::vector<unsigned char> none;
        VantConduit::CallHandheldApplication(VantConduit::kDirtyDateBookAction, parameter.GetData(),
                                             none);
    }

    // This comes last so that a unique ID or CRC changed during the Date Book pass reaches the
    // stored records.
    const std::int32_t result = WriteToPalm();
    if (result != 0) {
        Manager().LogAddEntry("Failed to write Appointment DB.", kActivityWarning, 0);
        // What is thrown is the bare std::int32_t code, so a handler for std::exception does not
        // catch it. WriteAppInfo and WriteSortInfo throw the same way.
        throw result;
    }
    return 0;
}

void PalmHotSyncAppointmentDatabase::WriteAppInfo(PalmDBHandle& database, CDbGenInfo info) {
    ByteOutputStream stream(info.m_pBytes, info.m_TotalBytes);
    WriteAppInfo(stream);
    // Both counts shrink from the buffer's size to the bytes just written. info is a copy, so the
    // caller's counts stay as they were although its buffer is overwritten.
    info.m_TotalBytes = stream.GetHighWaterMark();
    info.m_BytesRead = stream.GetHighWaterMark();
    const std::int32_t result = Manager().SyncWriteDBAppInfoBlock(database.GetHandle(), info);
    if (result != 0) {
        Manager().LogAddEntry("Unexpected error writing Appointment Application info.",
                              kActivityWarning, 0);
        throw result;
    }
}

void PalmHotSyncAppointmentDatabase::WriteAppInfo(ByteOutputStream& stream) {
    // The fields go out in the order ReadAppInfo reads them, and mReserved returns to the handheld
    // unchanged.
    stream << mInfo.mVersion << mInfo.mDataVersion << mInfo.mReserved;
}

void PalmHotSyncAppointmentDatabase::WriteSortInfo(PalmDBHandle& database, CDbGenInfo) {
    // Sized for every appointment: the transfer buffer holds only some two
    // thousand pairs.
    VectorOutputStream stream;
    WriteSortPairs(stream);
    std::vector<unsigned char> bytes = stream.GetData();
    CDbGenInfo block{};
    // The block only points into bytes, so the vector must stay alive and unresized until the Sync
    // Manager call returns.
    block.m_pBytes = bytes.data();
    block.m_TotalBytes = static_cast<std::uint32_t>(bytes.size());
    block.m_BytesRead = block.m_TotalBytes;
    const std::int32_t result = Manager().SyncWriteDBSortInfoBlock(database.GetHandle(), block);
    if (result != 0) {
        Manager().LogAddEntry("Unexpected error writing Sort info.", kActivityWarning, 0);
        throw result;
    }
}

void PalmHotSyncAppointmentDatabase::WriteSortInfo(ByteOutputStream& stream) {
    WriteSortPairs(stream);
}

void PalmHotSyncAppointmentDatabase::WriteSortPairs(DataOutputStream& stream) {
    std::uint32_t count = 0;
    // The count precedes the pairs in the stream, so a first pass counts and a second one writes.
    for (auto all = AllAppointmentsByWishID(); all->IsValid(); all->Next()) {
        ++count;
    }
    // The block counts in 16 bits; pairs past that are left out.
    count = std::min<std::uint32_t>(count, 0xFFFF);
    stream << kSortInfoVersion << static_cast<std::uint16_t>(count);
    auto all = AllAppointmentsByWishID();
    for (std::uint32_t i = 0; i < count && all->IsValid(); ++i, all->Next()) {
        VantConduit::ConduitInterface::YieldCycles();
        const Appointment& appointment = all->GetAppointment();
        stream << appointment->GetWishID() << appointment->GetAppointmentID();
    }
}

void PalmHotSyncAppointmentDatabase::WriteRecords(PalmDBHandle& database) {
    // Deletions go out before any record is written. The list is cleared only after the loop, so
    // an error thrown midway leaves all of it in place.
    for (const std::uint32_t recordID : mDeleteList) {
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_RecId = recordID;
        ThrowIfSyncError(Manager().SyncDeleteRec(record));
    }
    mDeleteList.clear();

    const std::uint32_t since =
        mWriteSince.value_or(GetContext().GetCurrentModificationStamp() - 1);
    for (auto all = AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
        VantConduit::ConduitInterface::YieldCycles();
        PalmHotSyncApptRecord* record = HandheldRecord(all->GetAppointment());
        if (record == nullptr || !HasWish(*record)) {
            continue;
        }
        // A record is skipped only when nothing calls for a write: both stamps are older than the
        // limit, it already has a handheld record, and it is not marked as changed. With a limit
        // of 56, a record stamped 40 still goes out if FetchDatebookIDs has just given it a new
        // link.
        if (record->GetModificationStamp() < since && record->GetDeletionStamp() < since &&
            record->GetRecordID() != 0 && !record->IsChanged()) {
            continue;
        }
        VantConduit::PalmRecordOutputStream out;
        record->WriteRawRecord(out);
        out.WriteToPalm(database);
        // A new appointment goes in with ID 0. Keeping the ID found after the write ties it to its
        // handheld record, and Destroy queues a deletion only for a nonzero ID.
        record->SetRecordID(out.mRecordID);
    }
}
