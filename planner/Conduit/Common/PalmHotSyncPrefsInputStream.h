// PalmHotSyncPrefsInputStream: one preference of a handheld application,
// read whole when the stream is made and then read as a byte stream.
#pragma once

#include "Engine/ByteIOStream.h"

#include <cstdint>
#include <vector>

namespace Detail {
// Holds the bytes so that they exist before the stream that reads them.
struct PalmPreferenceBytes {
    std::vector<unsigned char> mBytes;
    std::uint16_t mVersion = 0;
};
} // namespace Detail

class PalmHotSyncPrefsInputStream : private Detail::PalmPreferenceBytes, public ByteInputStream {
public:
    // Reads the preference of the creator, saved or not, and ID. Throws
    // SyncErrorCodeException: 0x4003 when there is no such preference.
    PalmHotSyncPrefsInputStream(std::uint32_t creator, bool saved, std::uint16_t id);

    std::uint16_t GetVersion() const { return mVersion; }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(mBytes.size()); }

private:
    explicit PalmHotSyncPrefsInputStream(Detail::PalmPreferenceBytes bytes);
};
