// The core keeps its texts in UTF-8 (the text kinds edit UTF-16 units); the
// toolbox calls that take or give CFStrings convert with these.
#pragma once

#include <CoreFoundation/CFString.h>

#include <cstddef>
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

// The text's UTF-16 units; none for null.
inline std::u16string UTF16(CFStringRef text) {
    if (!text) {
        return std::u16string();
    }
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(text)), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, CFStringGetLength(text)),
                          reinterpret_cast<UniChar*>(units.data()));
    return units;
}

// A new string of the units, owned by the caller.
inline CFStringRef NewCFString(const std::u16string& units) {
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                        static_cast<CFIndex>(units.size()));
}

// UTF-8 text as UTF-16 units (none for bytes that are not UTF-8), and back.
inline std::u16string UTF16(const std::string& text) {
    CFStringRef string = NewCFString(text);
    std::u16string units = UTF16(string);
    if (string) {
        CFRelease(string);
    }
    return units;
}

inline std::string UTF8(const std::u16string& units) {
    CFStringRef string = NewCFString(units);
    std::string text = UTF8(string);
    if (string) {
        CFRelease(string);
    }
    return text;
}

} // namespace Carbon::Internal
