// The core keeps its texts in UTF-8; the toolbox calls that take or give
// CFStrings convert with these.
#pragma once

#include <CoreFoundation/CFString.h>

#include <string>

namespace Carbon::Internal {

// The text in UTF-8; "" for null.
inline std::string UTF8(CFStringRef text) {
    if (!text) {
        return std::string();
    }
    CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

// A new string, owned by the caller.
inline CFStringRef NewCFString(const std::string& text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

} // namespace Carbon::Internal
