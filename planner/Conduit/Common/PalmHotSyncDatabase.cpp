/*
 * Frames every transfer of one handheld database around Sync Manager calls and leaves the content
 * to virtual hooks. A load hands the application info block to ConvertAppInfo before the first
 * record goes to ConvertRawRecord, so a record parser can rely on what the block said. A write
 * calls the info hooks and then WriteRecords on one open handle, which is closed with
 * CloseAfterChanges. The fixed-point helpers at the end use no state of the class.
 */
#include "Conduit/Common/PalmHotSyncDatabase.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <cmath>
#include <vector>

namespace {

Vantrell::HotSync::SyncManagerProtocol& Manager() {
    return Vantrell::HotSync::GetBestSyncManager();
}

} // namespace

// Keeps the pointer and not a copy of the text, so the name must outlive the object, as a string
// literal does.
PalmHotSyncDatabase::PalmHotSyncDatabase(const char* name, std::uint32_t creator,
                                         std::uint32_t type, std::uint16_t version)
    : mName(name)
    , mCreator(creator)
    , mType(type)
    , mVersion(version) {}

PalmHotSyncDatabase::~PalmHotSyncDatabase() = default;

bool PalmHotSyncDatabase::Exists() {
    unsigned char handle = 0;
    if (Manager().SyncOpenDB(mName, 0, handle, kSyncModeRead) != 0) {
        return false;
    }
    // Only the outcome of the open matters here, so the handle is given back at once instead of
    // staying open past the check.
    Manager().SyncCloseDB(handle);
    return true;
}

void PalmHotSyncDatabase::LoadFromPalm() {
    PalmDBHandle database(mName);
    // One buffer serves the info block and then each record in turn, so a hook must copy what it
    // wants to keep before it returns: the next read overwrites the bytes.
    std::vector<unsigned char> buffer(kPalmTransferBufferSize);
    CDbGenInfo info{};
    info.m_TotalBytes = kPalmTransferBufferSize;
    info.m_pBytes = buffer.data();
    const std::int32_t infoResult = Manager().SyncReadDBAppInfoBlock(database.GetHandle(), info);
    if (infoResult == kSyncErrNotFound && MayLackAppInfo()) {
        info.m_BytesRead = 0;
    } else {
        ThrowIfSyncError(infoResult);
    }
    ConvertAppInfo(info);

    const std::uint16_t count = database.CountRecords();
    for (std::uint16_t index = 0; index < count; ++index) {
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_RecIndex = index;
        record.m_pBytes = buffer.data();
        record.m_TotalBytes = kPalmTransferBufferSize;
        const std::int32_t result = Manager().SyncReadRecordByIndex(record);
        if (result == 0) {
            ConvertRawRecord(record);
        } else if (result != kSyncErrNotFound) {
            ThrowSyncErrorCodeException(result);
        }
        VantConduit::ConduitInterface::YieldCycles();
    }
    database.Close();
}

std::int32_t PalmHotSyncDatabase::WriteToPalm() {
    PalmDBHandle database(mName, mCreator, mType, mVersion);
    std::vector<unsigned char> buffer(kPalmTransferBufferSize);
    CDbGenInfo info{};
    info.m_TotalBytes = kPalmTransferBufferSize;
    info.m_pBytes = buffer.data();
    // The info goes by value, so the lengths WriteAppInfo sets in its copy do not shrink the
    // buffer that WriteSortInfo is given.
    WriteAppInfo(database, info);
    WriteSortInfo(database, info);
    WriteRecords(database);
    database.CloseAfterChanges();
    return 0;
}

void PalmHotSyncDatabase::Purge() {
    PalmDBHandle database(mName, mCreator, mType, mVersion);
    const std::int32_t result = Manager().SyncPurgeAllRecs(database.GetHandle());
    if (result != 0) {
        Manager().LogAddEntry("Unexpected error purging records.", kActivityText, 0);
        // Thrown as a plain std::int32_t, so a handler for SyncErrorCodeException does not catch
        // it.
        throw result;
    }
    database.CloseAfterChanges();
}

void PalmHotSyncDatabase::WriteAppInfo(PalmDBHandle& database, CDbGenInfo info) {
    ByteOutputStream stream(info.m_pBytes, info.m_TotalBytes);
    WriteAppInfo(stream);
    // Cuts the length from the whole buffer to the part the hook wrote, so the unused rest is not
    // sent as part of the block.
    info.m_TotalBytes = stream.GetHighWaterMark();
    info.m_BytesRead = stream.GetHighWaterMark();
    const std::int32_t result = Manager().SyncWriteDBAppInfoBlock(database.GetHandle(), info);
    if (result != 0) {
        Manager().LogAddEntry("Unexpected error writing Application info.", kActivityText, 0);
        throw result;
    }
}

void PalmHotSyncDatabase::WriteAppInfo(ByteOutputStream&) {}

void PalmHotSyncDatabase::WriteSortInfo(PalmDBHandle&, CDbGenInfo) {}

void PalmHotSyncDatabase::WriteSortInfo(ByteOutputStream&) {}

void PalmHotSyncDatabase::LogVersionMismatch(const char*, std::uint16_t, std::uint16_t) {
    auto& manager = Manager();
    manager.LogAddEntry("Your Merrow data appears to be of an old version.", kActivityText, 0);
    manager.LogAddEntry(
        "If this is the first time you have synced after installing Merrow on the Palm, you may "
        "need to run Merrow on the Palm first and then try syncing again, or you may need to "
        "upgrade Merrow to version 3.0 or higher.",
        kActivityText, 0);
}

std::uint32_t ToPalmFixedPoint(double value) {
    const double scaled = value * 512.0;
    // NaN needs its own test because every ordered comparison with it is false; it would pass both
    // range checks and reach llround.
    if (std::isnan(scaled) || scaled <= 0.0) {
        return 0;
    }
    if (scaled >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    // In range by now: 1.5 gives 768, and 0.001 gives 0.512, which rounds to 1.
    return static_cast<std::uint32_t>(std::llround(scaled));
}

double FromPalmFixedPoint(std::uint32_t value) {
    // The double divisor keeps the fraction: 768 gives 1.5, where integer division would give 1.
    return value / 512.0;
}
