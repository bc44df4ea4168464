/*
 * Writes a path as its native string and reads it back byte for byte through a buffer.
 */
#include "Engine/PathStreaming.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

#include <cstdint>
#include <string>
#include <vector>

DataOutputStream& operator<<(DataOutputStream& stream, const std::filesystem::path& path) {
    return stream << path.native();
}

DataInputStream& operator>>(DataInputStream& stream, std::filesystem::path& path) {
    std::uint32_t count = 0;
    stream >> count;
    // Checked before the buffer is allocated, so a damaged count cannot demand a huge one.
    stream.RequireRemaining(count);
    std::vector<unsigned char> bytes(count);
    if (count > 0)
        stream.ReadData(bytes.data(), count);
    path = std::filesystem::path(std::string(bytes.begin(), bytes.end()));
    return stream;
}
