// UTF-16 to byte strings, through 512-byte output buffers.
#include "Platform/FromUnicode.h"

#include "Platform/ErrorCodeException.h"

#include <CoreServices/TextEncodingConverter.h>

#include <algorithm>

namespace Vantrell {
namespace {

constexpr std::uint32_t kBufferSize = 512;

[[noreturn]] void Throw(OSStatus status) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
}

} // namespace

// The source side is fixed as 16-bit Unicode, which is why the Convert methods take UTF-16 as
// plain bytes and only the target encoding varies.
FromUnicode::FromUnicode(std::uint32_t to)
    : TextConverter(CreateTextEncoding(kTextEncodingUnicodeDefault, kTextEncodingDefaultVariant,
                                       kUnicode16BitFormat),
                    to) {}

// Converts in rounds of at most 512 output bytes, moving past the consumed input each time, until
// the converter no longer reports a full buffer. One-byte output of 1200 bytes, with each buffer
// filled, takes rounds of 512, 512 and 176. The flush then fetches what the converter still holds.
std::string FromUnicode::Convert(const unsigned char* bytes, std::uint32_t byteLength) {
    std::string result;
    char buffer[kBufferSize];
    OSStatus status;
    do {
        ByteCount consumed = 0;
        ByteCount produced = 0;
        status = TECConvertText(mConverter, bytes, byteLength, &consumed,
                                reinterpret_cast<UInt8*>(buffer), sizeof buffer, &produced);
        // A full buffer is no failure here; it only asks for another round.
        if (status != noErr && status != kTECOutputBufferFullStatus) {
            Throw(status);
        }
        result.append(buffer, produced);
        bytes += consumed;
        byteLength -= consumed;
    } while (status != noErr);
    ByteCount produced = 0;
    status = TECFlushText(mConverter, reinterpret_cast<UInt8*>(buffer), sizeof buffer, &produced);
    if (status != noErr) {
        Throw(status);
    }
    result.append(buffer, produced);
    return result;
}

// Each round offers the converter no more than the room left, so the result cannot outgrow
// maxLength. With maxLength 600 and long text of one-byte characters, the rounds get 512 and then
// 88 bytes; the next finds size 0 with input remaining and sets truncated.
std::string FromUnicode::Convert(const unsigned char* bytes, std::uint32_t byteLength,
                                 std::uint32_t maxLength, bool& truncated) {
    truncated = false;
    std::string result;
    char buffer[kBufferSize];
    auto chunk = [&] {
        // The result never exceeds maxLength, so this unsigned subtraction cannot wrap.
        const auto room = static_cast<std::uint32_t>(maxLength - result.size());
        return std::min(room, kBufferSize);
    };
    while (byteLength > 0) {
        const std::uint32_t size = chunk();
        if (size == 0) {
            truncated = true;
            break;
        }
        ByteCount consumed = 0;
        ByteCount produced = 0;
        const OSStatus status = TECConvertText(mConverter, bytes, byteLength, &consumed,
                                               reinterpret_cast<UInt8*>(buffer), size, &produced);
        if (status != noErr && status != kTECOutputBufferFullStatus) {
            Throw(status);
        }
        // Nothing fitted: the next character is larger than the room left.
        if (produced == 0 && status == kTECOutputBufferFullStatus) {
            truncated = true;
            break;
        }
        result.append(buffer, produced);
        bytes += consumed;
        byteLength -= consumed;
        // All input is taken in; anything not yet written is left for the flush below.
        if (status == noErr) {
            break;
        }
    }

    // What the converter still holds: a closing shift sequence, a character
    // that did not fit.
    const std::uint32_t size = chunk();
    ByteCount produced = 0;
    OSStatus status;
    // With no room left, the flush goes to scratch only to learn whether something is missing;
    // those bytes are never appended.
    if (size == 0) {
        char scratch[kBufferSize];
        status =
            TECFlushText(mConverter, reinterpret_cast<UInt8*>(scratch), sizeof scratch, &produced);
        if (status == kTECOutputBufferFullStatus || (status == noErr && produced > 0)) {
            truncated = true;
        }
    } else {
        status = TECFlushText(mConverter, reinterpret_cast<UInt8*>(buffer), size, &produced);
        // Whatever did fit is still appended below; the full status also starts the draining loop
        // at the end.
        if (status == kTECOutputBufferFullStatus) {
            truncated = true;
        } else if (status != noErr) {
            Throw(status);
        }
        result.append(buffer, produced);
    }
    // The converter takes in more than fits; what was left out must not
    // come out at the start of the next conversion.
    while (status == kTECOutputBufferFullStatus) {
        char scratch[kBufferSize];
        status =
            TECFlushText(mConverter, reinterpret_cast<UInt8*>(scratch), sizeof scratch, &produced);
    }
    return result;
}

// Counts units up to the zero, then passes bytes: 5 units make 10 bytes.
std::string FromUnicode::operator()(const unsigned short* text) {
    std::uint32_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return Convert(reinterpret_cast<const unsigned char*>(text), length * 2);
}

// The length comes from the string, so a zero unit inside it is converted rather than ending the
// text.
std::string FromUnicode::operator()(const UTF16String& text) {
    return Convert(reinterpret_cast<const unsigned char*>(text.data()),
                   static_cast<std::uint32_t>(text.size() * 2));
}

std::string FromUnicode::operator()(const UTF16String& text, std::uint32_t maxLength,
                                    bool& truncated) {
    return Convert(reinterpret_cast<const unsigned char*>(text.data()),
                   static_cast<std::uint32_t>(text.size() * 2), maxLength, truncated);
}

} // namespace Vantrell
