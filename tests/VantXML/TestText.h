// Helpers for the XML library's tests: UTF-16 literals as the library's
// text type.
#pragma once

#include <VantXML/UnicodeString.h>

#include <string>

inline VantXML::UnicodeString U(const std::u16string& text) {
    return VantXML::UnicodeString(text.begin(), text.end());
}

inline std::u16string AsU16(const VantXML::UnicodeString& text) {
    return std::u16string(text.begin(), text.end());
}
