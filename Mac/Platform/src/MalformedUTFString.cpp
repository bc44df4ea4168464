// Whole-string UTF conversions in buffers of 512 code points or bytes.
#include "Platform/MalformedUTFString.h"

#include "Platform/ConvertUTF.h"

#include <array>

namespace Vantrell {
namespace {
// Must be at least four, the longest UTF-8 sequence; with less room a pass could convert nothing
// and the loops would never end.
constexpr std::size_t kBufferSize = 512;
} // namespace

const char* MalformedUTFString::what() const noexcept {
    return "Malformed UTF string";
}

// Each pass moves source past what it converted: 1300 ASCII bytes take three passes, of 512, 512
// and 276. Empty text skips the loop and gives an empty string.
std::wstring utf8_to_wstring(const std::string& text) {
    std::wstring result;
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    const UTF8* sourceEnd = source + text.size();
    std::array<UTF32, kBufferSize> buffer;
    while (source < sourceEnd) {
        UTF32* target = buffer.data();
        const ConversionResult status = ConvertUTF8toUTF32(
            &source, sourceEnd, &target, buffer.data() + buffer.size(), kStrictConversion);
        // A full buffer is no error, since source then stands at the first sequence not yet
        // converted and the next pass resumes there. A sequence cut off by the end of the text
        // does throw.
        if (status != kConversionOK && status != kTargetExhausted) {
            throw MalformedUTFString();
        }
        for (const UTF32* c = buffer.data(); c < target; ++c) {
            result.push_back(static_cast<wchar_t>(*c));
        }
    }
    return result;
}

// The outer loop gathers up to 512 code points and the inner one drains them, as they may need
// more than one byte buffer. With three bytes each, 170 fit in a pass (510 bytes), so 512 of them
// take four passes.
std::string wstring_to_utf8(const std::wstring& text) {
    std::string result;
    std::size_t next = 0;
    std::array<UTF32, kBufferSize> codePoints;
    std::array<UTF8, kBufferSize> bytes;
    while (next < text.size()) {
        // A value beyond Unicode becomes U+FFFD here, so that only surrogates
        // make the strict conversion fail.
        std::size_t count = 0;
        for (; count < codePoints.size() && next < text.size(); ++count, ++next) {
            // The unsigned cast turns a negative wchar_t into a huge value, which the limit test
            // then replaces too.
            const auto c = static_cast<UTF32>(text[next]);
            codePoints[count] = c > kMaximumLegalCharacter ? kReplacementCharacter : c;
        }
        const UTF32* source = codePoints.data();
        const UTF32* sourceEnd = source + count;
        while (source < sourceEnd) {
            UTF8* target = bytes.data();
            const ConversionResult status = ConvertUTF32toUTF8(
                &source, sourceEnd, &target, bytes.data() + kBufferSize, kStrictConversion);
            if (status != kConversionOK && status != kTargetExhausted) {
                throw MalformedUTFString();
            }
            result.append(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::size_t>(target - bytes.data()));
        }
    }
    return result;
}

} // namespace Vantrell
