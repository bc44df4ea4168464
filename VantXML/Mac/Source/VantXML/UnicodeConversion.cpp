// Whole-string conversions, in chunks of 256 units or bytes.
#include "VantXML/UnicodeConversion.h"

#include <VantXML/ConvertFromUnicode.h>
#include <VantXML/ConvertToUnicode.h>

#include <CoreFoundation/CFString.h>

#include <cstring>

namespace VantXML {
namespace {
// Converts whole strings by running a piecewise converter over a small stack buffer and appending
// each filled part to the result. The overloads for strings and zero-terminated text pass their
// bounds to the version with begin and end. There one loop feeds the input and a second flushes
// what the converter still holds.
constexpr std::size_t kChunk = 256;
} // namespace

UnicodeString ToUnicode(const char* begin, const char* end, TextEncoding encoding) {
    ConvertToUnicode converter(encoding);
    UnicodeString result;
    unsigned short chunk[kChunk];
    bool done;
    do {
        const char* before = begin;
        unsigned short* out = chunk;
        // Convert moves begin itself, so the next round resumes there: 600 ASCII bytes come out as
        // 256, 256 and 88 units.
        done = converter.Convert(begin, end, out, chunk + kChunk);
        result.append(chunk, out);
        if (!done && begin == before && out == chunk) {
            break; // no progress: nothing more will come
        }
    } while (!done);
    // Has to follow the last Convert, since only then is a character cut off by the end of the
    // input known to be incomplete.
    do {
        unsigned short* out = chunk;
        done = converter.Flush(out, chunk + kChunk);
        result.append(chunk, out);
        if (out == chunk) {
            break;
        }
    } while (!done);
    return result;
}

UnicodeString ToUnicode(const std::string& text, TextEncoding encoding) {
    return ToUnicode(text.data(), text.data() + text.size(), encoding);
}

// Stops at the first zero byte; text that contains zeros needs one of the other overloads.
UnicodeString ToUnicode(const char* text, TextEncoding encoding) {
    return ToUnicode(text, text + std::strlen(text), encoding);
}

std::string FromUnicode(const unsigned short* begin, const unsigned short* end,
                        TextEncoding encoding) {
    ConvertFromUnicode converter(encoding);
    std::string result;
    char chunk[kChunk];
    bool done;
    do {
        const unsigned short* before = begin;
        char* out = chunk;
        done = converter.Convert(begin, end, out, chunk + kChunk);
        result.append(chunk, out);
        // A round that reports a full buffer yet reads and writes nothing would repeat for ever.
        if (!done && begin == before && out == chunk) {
            break;
        }
    } while (!done);
    do {
        char* out = chunk;
        done = converter.Flush(out, chunk + kChunk);
        result.append(chunk, out);
        // An empty round ends the loop whatever Flush returned.
        if (out == chunk) {
            break;
        }
    } while (!done);
    return result;
}

std::string FromUnicode(const UnicodeString& text, TextEncoding encoding) {
    return FromUnicode(text.data(), text.data() + text.size(), encoding);
}

std::string FromUnicode(const unsigned short* text, TextEncoding encoding) {
    return FromUnicode(text, text + UnicodeStringLength(text), encoding);
}

std::uint32_t EncodeCharacter(std::uint32_t character, unsigned short* out) {
    UniChar units[2] = {};
    const bool pair = CFStringGetSurrogatePairForLongCharacter(character, units);
    // U+1F600 gives 0xD83D and 0xDE00 and returns 2; U+0041 gives one unit, and out[1] is left
    // untouched.
    out[0] = units[0];
    if (pair)
        out[1] = units[1];
    return pair ? 2 : 1;
}

void AppendCharacter(UnicodeString& text, std::uint32_t character) {
    unsigned short units[2] = {};
    // The count is worked out before append runs, so units is filled by the time it is read.
    text.append(units, units + EncodeCharacter(character, units));
}

} // namespace VantXML
