#include "Mac/Sources/VersionComparison.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

constexpr long kFinalStage = 5;

// A decimal number as strtol reads one (leading blanks, an optional sign,
// digits), clamped to 32 bits; p moves behind it, or stays when there are no
// digits (the number is then 0).
long ReadNumber(std::string_view text, std::size_t& p) {
    std::size_t at = p;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
        return 0;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > kLimit + 1) {
            value = kLimit + 1;
        }
    }
    p = at;
    if (negative) {
        return static_cast<long>(-value);
    }
    return static_cast<long>(value > kLimit ? kLimit : value);
}

} // namespace

void ParseVersion(std::string_view text, long parts[5]) {
    for (int i = 0; i < 5; ++i) {
        parts[i] = 0;
    }
    std::size_t p = 0;
    parts[0] = ReadNumber(text, p);
    // The text ending anywhere before the stage makes it a final version.
    if (p >= text.size()) {
        parts[3] = kFinalStage;
        return;
    }
    ++p; // the separator after the major number
    parts[1] = ReadNumber(text, p);
    if (p < text.size() && text[p] == '.') {
        ++p;
        parts[2] = ReadNumber(text, p);
    }
    if (p >= text.size()) {
        parts[3] = kFinalStage;
        return;
    }
    switch (text[p]) {
    case 'd':
        parts[3] = 1;
        break;
    case 'a':
        parts[3] = 2;
        break;
    case 'b':
        parts[3] = 3;
        break;
    case 'f':
    case 'r':
        if (p + 1 < text.size() && text[p + 1] == 'c') {
            parts[3] = 4;
            ++p;
        } else {
            parts[3] = kFinalStage;
        }
        break;
    case '.':
        ++p;
        parts[3] = ReadNumber(text, p);
        break;
    default:
        break;
    }
    // Past the stage letter, the 'c' of "fc"/"rc", or the character behind a
    // dotted stage number.
    if (p >= text.size()) {
        return;
    }
    ++p;
    if (p >= text.size()) {
        return;
    }
    parts[4] = ReadNumber(text, p);
}

int CompareVersions(std::string_view a, std::string_view b) {
    long left[5];
    long right[5];
    ParseVersion(a, left);
    ParseVersion(b, right);
    for (int i = 0; i < 5; ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i] ? -1 : 1;
        }
    }
    return 0;
}
