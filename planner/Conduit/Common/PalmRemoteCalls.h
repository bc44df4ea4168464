// The requests the conduit sends to the handheld application (creator
// 'Dara', type 'appl') through the sync manager, and the records of the
// answers at a HotSync's start: the application's state (0x8000), a step of
// its own Date Book synchronization (0x8001) and the handheld's text
// encoding (0x8002). Records are big-endian, as the byte streams write
// them.
#pragma once

#include <cstdint>
#include <optional>

class ByteInputStream;
class ByteOutputStream;

// The handheld application's own Date Book synchronization: state 3 is
// complete; the two values are the application's, sent back unchanged.
struct DateBookSyncState {
    static constexpr std::uint16_t kComplete = 3;
    static constexpr std::uint32_t kSize = 6;

    std::uint16_t mState = 0;
    std::uint16_t mValue1 = 0;
    std::uint16_t mValue2 = 0;

    void Read(ByteInputStream& stream);
    void Write(ByteOutputStream& stream) const;
};

// The answer to 0x8000.
struct SyncCallbackOutput {
    static constexpr std::uint32_t kSize = 28;

    std::uint16_t mVersion = 0;
    std::uint64_t mContextID = 0;
    bool mDatabasesPresent = false;
    bool mSyncInterrupted = false;
    unsigned char mReserved[8] = {};
    bool mNeedsUpgrade = false;
    DateBookSyncState mDateBookState;

    void Read(ByteInputStream& stream);
};

// The request and answer of 0x8001.
struct SyncCallbackResumeState {
    static constexpr std::uint32_t kSize = 8;
    static constexpr std::uint16_t kResume = 1;

    std::uint16_t mRequest = kResume;
    DateBookSyncState mState;

    void Read(ByteInputStream& stream);
    void Write(ByteOutputStream& stream) const;
};

// The answer to 0x8002.
struct SyncCallbackEncodingOutput {
    static constexpr std::uint32_t kSize = 4;

    std::uint16_t mValid = 0;
    std::uint8_t mEncoding = 0;

    void Read(ByteInputStream& stream);
};

namespace PalmRemoteCalls {

inline constexpr std::uint32_t kApplicationCreator = 'Dara';
inline constexpr std::uint32_t kApplicationType = 'appl';

inline constexpr std::uint16_t kInitialCallback = 0x8000;
inline constexpr std::uint16_t kResumeDateBookSync = 0x8001;
inline constexpr std::uint16_t kTextEncoding = 0x8002;

// Sends one request to the handheld application with the parameter (none
// for a null one) and the result buffer (none for a null one), which the
// caller has prepared; answers the sync manager's result, and the bytes
// answered in resultBytes when asked.
std::int32_t Call(std::uint16_t action, const void* parameter, std::uint32_t parameterSize,
                  void* result, std::uint32_t resultSize, std::uint32_t* resultBytes = nullptr);

// The result buffer offered for 0x8000, set by the plug-in's entry layer:
// 28 bytes (the record), or more where the host's conduit offered more.
// Never below the record's size.
void SetInitialCallbackBufferSize(std::uint32_t bytes);
std::uint32_t GetInitialCallbackBufferSize();

// The handheld's Palm text-encoding number (0x8002); none when the call
// fails or the handheld does not say.
std::optional<std::uint8_t> AskTextEncoding();

} // namespace PalmRemoteCalls
