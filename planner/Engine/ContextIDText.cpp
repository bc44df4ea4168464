/*
 * Converts a ContextID to decimal text and back, so that a number written by the first function is
 * read back unchanged by the second.
 */
#include "Engine/ContextIDText.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <limits>
#include <string>

MacFramework::String ContextIDAsString(ContextID id) {
    return MacFramework::String::UTF8(std::to_string(id));
}

ContextID ContextIDFromString(const MacFramework::String& text) {
    const std::string bytes = text.to_utf8();
    std::size_t at = 0;
    while (at < bytes.size() && (bytes[at] == ' ' || (bytes[at] >= '\t' && bytes[at] <= '\r'))) {
        ++at;
    }
    if (at == bytes.size() || bytes[at] < '0' || bytes[at] > '9') {
        ThrowErrorCodeException(ErrorCodeException::kVant, 1);
    }
    ContextID value = 0;
    constexpr ContextID kLargest = std::numeric_limits<ContextID>::max();
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
        const auto digit = static_cast<ContextID>(bytes[at] - '0');
        // Tested before multiplying, so the value cannot wrap. At 1844674407370955161 a further 5
        // gives the largest 64-bit number and passes, while a 6 lowers the bound to
        // 1844674407370955160 and throws.
        if (value > (kLargest - digit) / 10) {
            ThrowErrorCodeException(ErrorCodeException::kVant, 1);
        }
        value = value * 10 + digit;
    }
    return value;
}
