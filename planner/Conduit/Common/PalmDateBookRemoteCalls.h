// The Date Book requests the conduit sends to the handheld application (creator
// 'Dara', type 'appl') through the Sync Manager's remote module call, and
// the records they carry, big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteInputStream;
class DataOutputStream;

namespace VantConduit {

// Marks a Date Book record the conduit rewrote as changed on the handheld.
inline constexpr std::uint16_t kDirtyDateBookAction = 0x8003;
// Stores a new Date Book record, matched against the handheld's events.
inline constexpr std::uint16_t kMatchEventAction = 0x8004;
// Adds a completed task to the handheld's journal application.
inline constexpr std::uint16_t kJournalExportAction = 0x8005;

// The parameter of kDirtyDateBookAction (4 bytes).
struct DirtyDateBookInput {
    std::uint32_t mRecordID = 0;

    void Write(DataOutputStream& stream) const;
};

// The answer to kMatchEventAction, read from the start of the result buffer.
struct MatchEventOutput {
    // The smallest result buffer the handheld may be offered.
    static constexpr std::uint32_t kMinimumSize = 12;

    std::uint32_t mRecordID = 0;
    std::uint32_t mCRC = 0;
    // Read and not used.
    std::uint16_t mValue = 0;
    bool mFlag = false;

    // Fields past the stream's end read as 0.
    void Read(ByteInputStream& stream);
};

// The parameter of kJournalExportAction: the completion time (minutes), the
// text in the handheld's encoding, at most kMaxTextBytes bytes, and one NUL.
struct JournalExportInput {
    static constexpr std::size_t kMaxTextBytes = 4096;

    std::int32_t mTime = 0;
    std::string mText;

    // Text past kMaxTextBytes is left out.
    void Write(DataOutputStream& stream) const;
};

// Sends the action with the parameter bytes to the handheld application;
// the result buffer (may be empty) is zeroed first and receives the answer.
// Returns the Sync Manager's result.
std::int32_t CallHandheldApplication(std::uint16_t action,
                                     const std::vector<unsigned char>& parameter,
                                     std::vector<unsigned char>& result);

} // namespace VantConduit
