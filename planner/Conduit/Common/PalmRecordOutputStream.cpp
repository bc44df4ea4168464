/*
 * Sends the record built in the stream's buffer to an open handheld database and keeps the ID that
 * comes back, so that writing the same stream again addresses the same record.
 */
#include "Conduit/Common/PalmRecordOutputStream.h"

#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

namespace VantConduit {

PalmRecordOutputStream::PalmRecordOutputStream()
    : ByteOutputStream(mBytes.get(), kPalmRecordBufferSize) {}

void PalmRecordOutputStream::WriteToPalm(PalmDBHandle& database) {
    CRawRecordInfo record{};
    record.m_FileHandle = database.GetHandle();
    record.m_RecId = mRecordID;
    record.m_Attribs = static_cast<std::uint8_t>(mAttributes | kSyncRecordDirty);
    record.m_CatId = static_cast<std::int16_t>(mCategory);
    record.m_pBytes = mBytes.get();
    // The bytes written so far, not the size of the buffer.
    record.m_RecSize = GetHighWaterMark();
    record.m_TotalBytes = GetHighWaterMark();
    ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncWriteRec(record));
    // A failed write throws above and leaves the old ID.
    mRecordID = record.m_RecId;
}

} // namespace VantConduit
