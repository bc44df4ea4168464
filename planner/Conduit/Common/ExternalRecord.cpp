/*
 * Keeps a record number inside a handheld note as a text tag, "MW" with digits and a newline.
 * Scanning walks the note token by token and yields the first valid tag with its bounds; deletion
 * uses those bounds to join the text on either side. Attaching picks a place after leading marker
 * text, and does not look for an earlier tag. Changed notes reach the record through the setter
 * passed in, called on this object.
 */
#include "Conduit/Common/ExternalRecord.h"

#include "Platform/String.h"

#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeConversion.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

bool IsSeparator(char c) {
    // The signed comparison makes bytes above 127 negative, so they separate tokens just as
    // spaces, control characters and the terminator do.
    return static_cast<signed char>(c) <= 32 || c == ']';
}

// The number of a token "MW" + digits; false for any other token and for
// digits that do not fit in 64 bits.
bool TagNumber(const char* begin, const char* end, unsigned long long& number) {
    if (end - begin < 3 || begin[0] != 'M' || begin[1] != 'W') {
        return false;
    }
    constexpr unsigned long long kMax = std::numeric_limits<std::uint64_t>::max();
    number = 0;
    for (const char* digit = begin + 2; digit != end; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return false;
        }
        const auto value = static_cast<unsigned long long>(*digit - '0');
        // Tests before multiplying, so nothing overflows. After 1844674407370955161 a digit 5
        // still fits, giving the 64-bit maximum, while a 6 is refused.
        if (number > (kMax - value) / 10) {
            return false;
        }
        number = number * 10 + value;
    }
    return true;
}

// The bytes cut to at most room bytes of whole characters of the encoding.
std::string CutToCharacters(const std::string& bytes, std::size_t room,
                            VantXML::TextEncoding encoding) {
    if (bytes.size() <= room) {
        return bytes;
    }
    // Goes through Unicode because a character may take several bytes in the encoding, and a plain
    // byte cut could split one.
    const VantXML::UnicodeString units = VantXML::ToUnicode(bytes, encoding);
    const MacFramework::String text(units.data(), static_cast<std::int32_t>(units.size()));
    bool truncated = false;
    return text.to_string(encoding.GetValue(), static_cast<std::uint32_t>(room), truncated);
}

} // namespace

char* ExternalRecord::FormatMWNumber(unsigned long long number, char* bufferEnd) {
    // Fills the buffer backwards from its end, so the result points into the caller's buffer and
    // lives no longer than it. The largest 64-bit number needs 24 bytes: 20 digits, "MW", newline
    // and terminator.
    char* out = bufferEnd;
    *--out = '\0';
    *--out = '\n';
    // Testing after the first digit makes zero come out as "MW0".
    do {
        *--out = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    *--out = 'W';
    *--out = 'M';
    return out;
}

unsigned long long ExternalRecord::ScanMWNumber(const char* text) {
    const char* tagStart = nullptr;
    const char* tagEnd = nullptr;
    return ScanMWNumber(text, tagStart, tagEnd);
}

// A result of 0 can mean no tag or the tag "MW0"; a null tagStart is what tells that none was
// found.
unsigned long long ExternalRecord::ScanMWNumber(const char* text, const char*& tagStart,
                                                const char*& tagEnd) {
    tagStart = nullptr;
    tagEnd = nullptr;
    if (text == nullptr) {
        return 0;
    }
    const char* position = text;
    while (*position != '\0') {
        if (IsSeparator(*position)) {
            ++position;
            continue;
        }
        const char* tokenEnd = position;
        while (*tokenEnd != '\0' && !IsSeparator(*tokenEnd)) {
            ++tokenEnd;
        }
        unsigned long long number = 0;
        if (TagNumber(position, tokenEnd, number)) {
            tagStart = position;
            // Takes in the one separator after the tag, so deleting the tag removes its newline
            // too.
            tagEnd = *tokenEnd == '\0' ? tokenEnd : tokenEnd + 1;
            return number;
        }
        position = tokenEnd;
    }
    return 0;
}

// Ownership depends on the outcome: without a tag the caller's own pointer comes back and must not
// be freed; with one, the result is a new copy for Free, or null when nothing else was in the
// note. "a\nMW5\nb" becomes "a\nb".
const char* ExternalRecord::DeleteMWNumber(const char* text, bool& found) {
    const char* tagStart = nullptr;
    const char* tagEnd = nullptr;
    ScanMWNumber(text, tagStart, tagEnd);
    found = tagStart != nullptr;
    if (!found) {
        return text;
    }
    const auto before = static_cast<std::size_t>(tagStart - text);
    const std::size_t after = std::strlen(tagEnd);
    if (before + after == 0) {
        return nullptr;
    }
    char* copy = new char[before + after + 1];
    std::memcpy(copy, text, before);
    std::memcpy(copy + before, tagEnd, after + 1);
    return copy;
}

void ExternalRecord::RemoveMWNumber(const char* text, NoteSetter setter) {
    bool found = false;
    const char* rest = DeleteMWNumber(text, found);
    if (found) {
        // The copy is freed right after the call, so the setter must not keep the pointer, and it
        // must accept null for a note that held just the tag.
        setter(this, rest);
        Free(rest);
    }
}

void ExternalRecord::AttachMWNumber(const char* text, unsigned long long number, NoteSetter setter,
                                    unsigned long maxBytes, VantXML::TextEncoding encoding) {
    char buffer[kMWNumberBufferSize];
    const std::string_view tag(FormatMWNumber(number, buffer + sizeof buffer));
    if (text == nullptr || *text == '\0') {
        setter(this, std::string(tag).c_str());
        return;
    }
    const std::string_view note(text);
    std::size_t insert = 0;
    // The insertion point only moves forward: past a first line starting with "##", past "#AN" and
    // its newline, then past the last ']' and a newline directly after it. For "##f\nab]\ncd" and
    // number 7 it goes from 4 to 8, giving "##f\nab]\nMW7\ncd".
    if (note.starts_with("##")) {
        const std::size_t lineEnd = note.find('\n');
        insert = lineEnd == std::string_view::npos ? note.size() : lineEnd + 1;
    }
    if (const std::size_t marker = note.find("#AN\n", insert); marker != std::string_view::npos) {
        insert = marker + 4;
    }
    for (std::size_t bracket = note.find(']', insert); bracket != std::string_view::npos;
         bracket = note.find(']', insert)) {
        insert = bracket + 1;
        if (insert < note.size() && note[insert] == '\n') {
            ++insert;
        }
    }

    std::string head(note.substr(0, insert));
    // Puts the tag at the start of a line when the text before it does not end with one.
    if (!head.empty() && head.back() != '\n') {
        head += '\n';
    }
    head += tag;
    std::string rest(note.substr(insert));
    // The text up to the tag is kept as it stands so that the tag always
    // survives; only what follows is cut, after a whole character.
    if (head.size() + rest.size() > maxBytes) {
        // The sizes are unsigned, so a head longer than the limit must give 0 here rather than
        // wrap to a huge room.
        const std::size_t room = maxBytes > head.size() ? maxBytes - head.size() : 0;
        rest = CutToCharacters(rest, room, encoding);
    }
    setter(this, (head + rest).c_str());
}

void ExternalRecord::Free(const char* copy) {
    // Matches the new[] in DeleteMWNumber; null is allowed.
    delete[] copy;
}
