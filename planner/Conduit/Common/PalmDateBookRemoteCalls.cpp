/*
 * Packs the parameters of calls to the handheld application into bytes, unpacks a reply and makes
 * the call. The fields have no tags, so their order here is the format.
 */
#include "Conduit/Common/PalmDateBookRemoteCalls.h"

#include "Conduit/Common/PalmRemoteCalls.h"

#include "Engine/ByteIOStream.h"

#include <algorithm>

namespace VantConduit {

void DirtyDateBookInput::Write(DataOutputStream& stream) const {
    stream << mRecordID;
}

// Starts from defaults, so an earlier reply leaves nothing behind. A field is read only if enough
// bytes remain: 8 bytes fill the record ID and the CRC and leave the other two at their defaults.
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
    // The limit does not count the closing NUL, which is written even for empty text.
    const std::size_t length = std::min(mText.size(), kMaxTextBytes);
    stream.WriteData(reinterpret_cast<const unsigned char*>(mText.data()),
                     static_cast<std::uint32_t>(length));
    stream << static_cast<std::uint8_t>(0);
}

std::int32_t CallHandheldApplication(std::uint16_t action,
                                     const std::vector<unsigned char>& parameter,
                                     std::vector<unsigned char>& result) {
    // The caller sizes the vector beforehand, and that size is the room offered for the reply. It
    // is not shrunk afterwards, so bytes the call does not fill stay 0.
    std::fill(result.begin(), result.end(), 0);
    return PalmRemoteCalls::Call(action, parameter.empty() ? nullptr : parameter.data(),
                                 static_cast<std::uint32_t>(parameter.size()),
                                 result.empty() ? nullptr : result.data(),
                                 static_cast<std::uint32_t>(result.size()));
}

} // namespace VantConduit
