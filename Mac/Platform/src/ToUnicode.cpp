// Byte strings to UTF-16, through a 1024-byte output buffer.
#include "Platform/ToUnicode.h"

#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"

#include <CoreServices/TextEncodingConverter.h>

#include <cstring>

namespace Vantrell {
namespace {

constexpr std::size_t kBufferSize = 1024;

void AppendUnits(UTF16String& result, const UInt8* bytes, ByteCount count) {
    // Whole units only: an odd last byte is dropped.
    const std::size_t units = count / sizeof(unsigned short);
    // The old length marks where the new units go; it must be read before resize changes it.
    const std::size_t start = result.size();
    result.resize(start + units);
    std::memcpy(result.data() + start, bytes, units * sizeof(unsigned short));
}

} // namespace

ToUnicode::ToUnicode(std::uint32_t from)
    : TextConverter(from, CreateTextEncoding(kTextEncodingUnicodeDefault,
                                             kTextEncodingDefaultVariant, kUnicode16BitFormat)) {}

UTF16String ToUnicode::Convert(const unsigned char* bytes, std::uint32_t length) {
    DebugBlock block('ToUn', "ToUnicode::Convert");
    UTF16String result;
    UInt8 buffer[kBufferSize];
    OSStatus status;
    // Each pass converts as much as fits in the buffer, at most 512 units, then moves past the
    // bytes consumed. A full buffer means input remains, so the loop ends only on noErr.
    do {
        ByteCount consumed = 0;
        ByteCount produced = 0;
        status =
            TECConvertText(mConverter, bytes, length, &consumed, buffer, sizeof buffer, &produced);
        // A full buffer is the one status besides noErr that lets the loop go on; any other
        // throws, and the units gathered so far are lost.
        if (status != noErr && status != kTECOutputBufferFullStatus) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
        }
        AppendUnits(result, buffer, produced);
        bytes += consumed;
        length -= consumed;
    } while (status != noErr);
    // The converter may hold back output until it knows the input has ended. Without the flush the
    // end of the text could be missing, so what it yields is appended last.
    ByteCount produced = 0;
    status = TECFlushText(mConverter, buffer, sizeof buffer, &produced);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    AppendUnits(result, buffer, produced);
    return result;
}

// The first byte is the length, 0 to 255, so the text starts one byte further on.
UTF16String ToUnicode::operator()(const unsigned char* pascalString) {
    return Convert(pascalString + 1, pascalString[0]);
}

UTF16String ToUnicode::operator()(const char* bytes, std::uint32_t length) {
    return Convert(reinterpret_cast<const unsigned char*>(bytes), length);
}

UTF16String ToUnicode::operator()(const char* text) {
    return (*this)(text, static_cast<std::uint32_t>(std::strlen(text)));
}

UTF16String ToUnicode::operator()(const std::string& bytes) {
    return (*this)(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

} // namespace Vantrell
