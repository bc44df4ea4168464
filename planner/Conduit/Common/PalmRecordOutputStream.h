// VantConduit::PalmRecordOutputStream: builds one handheld record (at most
// 32767 bytes) in a buffer of its own and writes it to an open database.
#pragma once

#include "Engine/ByteIOStream.h"

#include <cstdint>
#include <memory>

class PalmDBHandle;

namespace VantConduit {

inline constexpr std::uint32_t kPalmRecordBufferSize = 32767;

namespace Detail {
// Holds the buffer so that it exists before the stream that writes into it.
struct PalmRecordBuffer {
    std::unique_ptr<unsigned char[]> mBytes{new unsigned char[kPalmRecordBufferSize]};
};
} // namespace Detail

class PalmRecordOutputStream : private Detail::PalmRecordBuffer, public ByteOutputStream {
public:
    // An empty record: ID 0 (a new record), attributes 0, category 0.
    PalmRecordOutputStream();

    // Writes the bytes written so far, with the dirty attribute added; a
    // new record gets its ID from the handheld, stored here. A failure
    // throws SyncErrorCodeException.
    void WriteToPalm(PalmDBHandle& database);

    std::uint32_t mRecordID = 0;
    std::uint8_t mAttributes = 0;
    std::uint16_t mCategory = 0;
};

} // namespace VantConduit
