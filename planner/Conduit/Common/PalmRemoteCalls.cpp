/*
 * Carries requests to the handheld application through the sync manager and decodes its answers.
 * AskTextEncoding makes the whole trip: Call fills a byte buffer, a stream is laid over it and the
 * record's Read takes it apart. For other requests the caller prepares the buffers. The one piece
 * of shared state is the callback buffer size, held in an atomic.
 */
#include "Conduit/Common/PalmRemoteCalls.h"

#include "Engine/ByteIOStream.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <HotSync/SyncMgr.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

std::atomic<std::uint32_t> sInitialCallbackBufferSize{SyncCallbackOutput::kSize};

} // namespace

void DateBookSyncState::Read(ByteInputStream& stream) {
    stream >> mState >> mValue1 >> mValue2;
}

void DateBookSyncState::Write(ByteOutputStream& stream) const {
    stream << mState << mValue1 << mValue2;
}

// The reads add up to kSize: 2 + 8 + 1 + 1 + 8 + 1 + 1 + 6 = 28 bytes.
void SyncCallbackOutput::Read(ByteInputStream& stream) {
    unsigned char present = 0;
    unsigned char interrupted = 0;
    unsigned char upgrade = 0;
    unsigned char ignored = 0;
    stream >> mVersion >> mContextID >> present >> interrupted;
    stream.ReadData(mReserved, sizeof mReserved);
    stream >> upgrade >> ignored;
    mDateBookState.Read(stream);
    mDatabasesPresent = present != 0;
    mSyncInterrupted = interrupted != 0;
    mNeedsUpgrade = upgrade != 0;
}

void SyncCallbackResumeState::Read(ByteInputStream& stream) {
    stream >> mRequest;
    mState.Read(stream);
}

void SyncCallbackResumeState::Write(ByteOutputStream& stream) const {
    stream << mRequest;
    mState.Write(stream);
}

void SyncCallbackEncodingOutput::Read(ByteInputStream& stream) {
    unsigned char unused = 0;
    stream >> mValid >> mEncoding >> unused;
}

namespace PalmRemoteCalls {

std::int32_t Call(std::uint16_t action, const void* parameter, std::uint32_t parameterSize,
                  void* result, std::uint32_t resultSize, std::uint32_t* resultBytes) {
    CCallModuleParams call{};
    call.m_dwCreatorID = kApplicationCreator;
    call.m_dwTypeID = kApplicationType;
    call.m_wActionCode = action;
    // A null pointer forces the size to 0, whatever size was passed.
    call.m_dwParamSize = parameter != nullptr ? parameterSize : 0;
    call.m_pParam = parameter;
    call.m_dwResultBufSize = result != nullptr ? resultSize : 0;
    call.m_pResultBuf = result;
    const std::int32_t status = Vantrell::HotSync::GetBestSyncManager().SyncCallRemoteModule(&call);
    // Capped at the buffer offered: an answer of 40 bytes to a buffer of 28 is reported as 28.
    if (resultBytes != nullptr) {
        *resultBytes = std::min(call.m_dwActResultSize, call.m_dwResultBufSize);
    }
    return status;
}

void SetInitialCallbackBufferSize(std::uint32_t bytes) {
    // A request for 16 bytes is stored as 28, one for 64 as 64.
    sInitialCallbackBufferSize = std::max(bytes, SyncCallbackOutput::kSize);
}

std::uint32_t GetInitialCallbackBufferSize() {
    return sInitialCallbackBufferSize;
}

std::optional<std::uint8_t> AskTextEncoding() {
    // Zeroed, so that a call that succeeds without filling the buffer leaves mValid 0 and yields
    // none.
    unsigned char buffer[SyncCallbackEncodingOutput::kSize] = {};
    if (Call(kTextEncoding, nullptr, 0, buffer, sizeof buffer) != 0) {
        return std::nullopt;
    }
    ByteInputStream stream(buffer, sizeof buffer);
    SyncCallbackEncodingOutput output;
    output.Read(stream);
    if (output.mValid == 0) {
        return std::nullopt;
    }
    return output.mEncoding;
}

} // namespace PalmRemoteCalls
