/*
 * Writes a page format to a stream as a counted block and reads it back, using a temporary handle
 * for the flattened bytes.
 */
#include "Interface/Documents/PageFormatStreaming.h"

#include "Platform/DataInputStream.h"
#include "Platform/DataOutputStream.h"

#include <CoreServices/MacMemory.h>

#include <cstdint>

DataOutputStream& operator<<(DataOutputStream& stream, PMPageFormat format) {
    Handle flat = nullptr;
    if (!format || PMFlattenPageFormat(format, &flat) != noErr || !flat) {
        return stream << static_cast<std::uint32_t>(0);
    }
    const auto count = static_cast<std::uint32_t>(GetHandleSize(flat));
    stream << count;
    stream.WriteData(reinterpret_cast<const unsigned char*>(*flat), count);
    DisposeHandle(flat);
    return stream;
}

DataInputStream& operator>>(DataInputStream& stream, PMPageFormat& format) {
    format = nullptr;
    std::uint32_t count = 0;
    stream >> count;
    if (count == 0) {
        return stream;
    }
    const std::uint32_t remaining = stream.RemainingBytes();
    // With a count of 500 and 120 bytes left, the marker moves on by 120 to the end and the format
    // stays null.
    if (count > remaining) {
        stream.SetMarker(stream.GetMarker() + remaining);
        return stream;
    }
    Handle flat = NewHandle(static_cast<Size>(count));
    if (!flat) {
        // The block is skipped even without memory for it, so that the next read starts at the
        // data behind it.
        stream.SetMarker(stream.GetMarker() + count);
        return stream;
    }
    try {
        stream.ReadData(reinterpret_cast<unsigned char*>(*flat), count);
    } catch (...) {
        // The handle has no owner object, so it must be freed before the exception goes on.
        DisposeHandle(flat);
        throw;
    }
    PMPageFormat read = nullptr;
    if (PMUnflattenPageFormat(flat, &read) == noErr) {
        format = read;
    }
    DisposeHandle(flat);
    return stream;
}
