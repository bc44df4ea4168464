/*
 * Reads and writes the handheld's sync bookkeeping: an information block with the data set's
 * identity, stamp and progress flag, and a record for each sync partner. Reading the block sets
 * the stamp and the context's identity, and writing takes both from there again. The partner's
 * record must have been entered before WriteRecords runs, since that looks it up and fails without
 * it. OpenAndWriteAppInfo stores the block without touching the records.
 */
#include "Conduit/Common/PalmHotSyncSyncDatabase.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmHotSyncSyncInfoRecord.h"
#include "Conduit/Common/PalmRecordInputStream.h"
#include "Conduit/Common/PalmSyncHandheld.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>
#include <vector>

namespace {
constexpr const char* kDatabaseName = "Merrow Sync 3";
} // namespace

PalmHotSyncSyncDatabase::PalmHotSyncSyncDatabase(Context& context, PalmSyncHandheld& handheld)
    : PalmHotSyncDatabase(kDatabaseName, kCreator, kType, 0)
    , SyncDatabase(context)
    , mHandheld(handheld) {}

PalmHotSyncSyncDatabase::~PalmHotSyncSyncDatabase() = default;

RefcountedReference<SyncInfoRecord> PalmHotSyncSyncDatabase::NewSyncInfoRecord(ContextID remote) {
    return new PalmHotSyncSyncInfoRecord(GetContext(), remote);
}

RefcountedReference<SyncInfoRecord>
PalmHotSyncSyncDatabase::NewSyncInfoRecord(DataInputStream& stream) {
    // The record can only be parsed from a byte stream, so callers must be ready for an empty
    // reference.
    auto* bytes = dynamic_cast<ByteInputStream*>(&stream);
    if (bytes == nullptr) {
        return {};
    }
    return new PalmHotSyncSyncInfoRecord(GetContext(), *bytes, mHandheld.GetHandheldEncoding());
}

void PalmHotSyncSyncDatabase::ConvertAppInfo(CDbGenInfo& info) {
    // Limits the stream to the bytes that were both read and part of the block, so that the unused
    // rest of the buffer is not parsed.
    ByteInputStream stream(info.m_pBytes, std::min(info.m_BytesRead, info.m_TotalBytes));
    stream.RequireRemaining(kInfoSizeV1);
    std::uint16_t infoVersion = 0;
    std::uint16_t secondVersion = 0;
    std::uint32_t stamp = 0;
    ContextID id = 0;
    stream >> infoVersion >> secondVersion >> stamp >> id;
    bool inProgress = false;
    // Version 1 blocks end after 2 + 2 + 4 + 8 = 16 bytes and count as having no sync in progress.
    // Later versions add the flag as a 17th byte.
    if (infoVersion > 1) {
        stream.RequireRemaining(1);
        std::uint8_t flag = 0;
        stream >> flag;
        inProgress = flag != 0;
    }
    // Members are set only once everything has been read, so a block that is too short throws and
    // leaves the earlier values in place.
    mInfoVersion = infoVersion;
    mSecondVersion = secondVersion;
    mSyncInProgress = inProgress;
    SetCurrentModificationStamp(stamp);
    // No data set has the identity 0: the handheld's data set keeps the one
    // it has and writes it back.
    if (id != 0) {
        GetContext().SetContextID(id);
    }
}

void PalmHotSyncSyncDatabase::ConvertRawRecord(CRawRecordInfo& record) {
    VantConduit::PalmRecordInputStream stream(record);
    RefcountedReference<SyncInfoRecord> read = NewSyncInfoRecord(stream);
    auto* palm = dynamic_cast<PalmHotSyncSyncInfoRecord*>(read.Get());
    if (palm == nullptr) {
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
    // The record ID comes with the transfer and not in the record's bytes. It is kept so that
    // WriteRecords replaces this record.
    palm->SetRecordID(record.m_RecId);
    EnterSyncInfo(read);
}

void PalmHotSyncSyncDatabase::WriteAppInfo(ByteOutputStream& stream) {
    stream << mInfoVersion << mSecondVersion << GetCurrentModificationStamp()
           << GetContext().GetContextID();
    // Follows the same version rule as ConvertAppInfo: a block read as version 1 is written back
    // without the flag, in its 16 bytes.
    if (mInfoVersion >= 2) {
        stream << static_cast<std::uint8_t>(mSyncInProgress ? 1 : 0);
    }
}

void PalmHotSyncSyncDatabase::WriteRecords(PalmDBHandle& database) {
    RefcountedReference<SyncInfoRecord> partner = LookupSyncInfo(mHandheld.GetPartnerContextID());
    auto* record = dynamic_cast<PalmHotSyncSyncInfoRecord*>(partner.Get());
    if (record == nullptr) {
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
    std::vector<unsigned char> buffer(kPalmTransferBufferSize);
    ByteOutputStream stream(buffer.data(), kPalmTransferBufferSize);
    record->WriteRawRecord(stream, mHandheld.GetHandheldEncoding());
    CRawRecordInfo raw{};
    raw.m_FileHandle = database.GetHandle();
    raw.m_RecId = record->GetRecordID();
    raw.m_pBytes = buffer.data();
    // Only the part of the buffer that was filled is sent, not its full size.
    raw.m_RecSize = stream.GetHighWaterMark();
    raw.m_TotalBytes = stream.GetHighWaterMark();
    ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncWriteRec(raw));
    // The handheld's ID for a new record, so that a later write replaces it.
    record->SetRecordID(raw.m_RecId);
    VantConduit::ConduitInterface::YieldCycles();
}

// Writes the flag as it stands, so SetSyncInProgress has to be called before this for the handheld
// to see a change.
void PalmHotSyncSyncDatabase::OpenAndWriteAppInfo() {
    PalmDBHandle database(GetName(), GetCreator(), GetType(), GetVersion());
    std::vector<unsigned char> buffer(kPalmTransferBufferSize);
    CDbGenInfo info{};
    info.m_TotalBytes = kPalmTransferBufferSize;
    info.m_pBytes = buffer.data();
    WriteAppInfo(database, info);
    database.CloseAfterChanges();
}
