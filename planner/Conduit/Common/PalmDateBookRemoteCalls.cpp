#include "Conduit/Common/PalmDateBookRemoteCalls.h"

#include "Engine/ByteIOStream.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <HotSync/SyncMgr.h>

#include <algorithm>

namespace VantConduit {

namespace {

constexpr std::uint32_t kApplicationCreator = 'Dara';
constexpr std::uint32_t kApplicationType = 'appl';

} // namespace

void DirtyDateBookInput::Write(DataOutputStream& stream) const {
    stream << mRecordID;
}

void MatchEventOutput::Read(ByteInputStream& stream) {
    *this = MatchEventOutput{};
    if (stream.RemainingBytes() >= 4) {
        stream >> mRecordID;
    }
    if (stream.RemainingBytes() >= 4) {
        stream >> mCRC;
    }
    if (stream.RemainingBytes() >= 2) {
        stream >> mValue;
    }
    if (stream.RemainingBytes() >= 1) {
        std::uint8_t flag = 0;
        stream >> flag;
        mFlag = flag != 0;
    }
}

void JournalExportInput::Write(DataOutputStream& stream) const {
    stream << mTime;
    const std::size_t length = std::min(mText.size(), kMaxTextBytes);
    stream.WriteData(reinterpret_cast<const unsigned char*>(mText.data()),
                     static_cast<std::uint32_t>(length));
    stream << static_cast<std::uint8_t>(0);
}

std::int32_t CallHandheldApplication(std::uint16_t action,
                                     const std::vector<unsigned char>& parameter,
                                     std::vector<unsigned char>& result) {
    std::fill(result.begin(), result.end(), 0);
    CCallModuleParams params{};
    params.m_dwCreatorID = kApplicationCreator;
    params.m_dwTypeID = kApplicationType;
    params.m_wActionCode = action;
    params.m_dwParamSize = static_cast<std::uint32_t>(parameter.size());
    params.m_pParam = parameter.empty() ? nullptr : parameter.data();
    params.m_dwResultBufSize = static_cast<std::uint32_t>(result.size());
    params.m_pResultBuf = result.empty() ? nullptr : result.data();
    return Vantrell::HotSync::GetBestSyncManager().SyncCallRemoteModule(&params);
}

} // namespace VantConduit
