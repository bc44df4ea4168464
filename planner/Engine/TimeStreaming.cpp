/*
 * Writes and reads the time types as bare values, with no tag or length, so a reader must ask for
 * them in the order they were written.
 */
#include "Engine/TimeStreaming.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/Hours.h"
#include "Engine/Time.h"

DataOutputStream& operator<<(DataOutputStream& stream, Time time) {
    return stream << time.GetValue();
}

DataInputStream& operator>>(DataInputStream& stream, Time& time) {
    std::int32_t value = 0;
    stream >> value;
    time = Time(value);
    return stream;
}

DataOutputStream& operator<<(DataOutputStream& stream, Minutes minutes) {
    return stream << minutes.GetValue();
}

DataInputStream& operator>>(DataInputStream& stream, Minutes& minutes) {
    std::uint32_t value = 0;
    stream >> value;
    // The cast brings back the sign: 0xFFFFFFFF becomes -1.
    minutes = Minutes(static_cast<std::int32_t>(value));
    return stream;
}

DataOutputStream& operator<<(DataOutputStream& stream, const Hours& hours) {
    stream.WriteData(hours.GetBytes().data(), Hours::kByteCount);
    return stream;
}

DataInputStream& operator>>(DataInputStream& stream, Hours& hours) {
    unsigned char bytes[Hours::kByteCount];
    stream.ReadData(bytes, sizeof bytes);
    // The target is assigned only once the whole fixed-size block has been read.
    hours = Hours(bytes, sizeof bytes);
    return stream;
}
