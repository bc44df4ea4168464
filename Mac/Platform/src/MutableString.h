// MacFramework::MutableString: a String whose text can be edited in place.
// It always holds a mutable CFString of its own: every constructor makes a
// fresh copy, and assignment replaces the contents rather than the string.
#pragma once

#include "Platform/String.h"

namespace MacFramework {

class MutableString : public String {
public:
    MutableString();
    MutableString(CFStringRef text);
    MutableString(const String& text);
    MutableString(const MutableString& other);

    MutableString& operator=(CFStringRef text);
    MutableString& operator=(const String& text);
    MutableString& operator=(const MutableString& other);

    MutableString& operator+=(CFStringRef text);
    MutableString& operator+=(const String& text);
    MutableString& operator+=(const wchar_t* text);
    MutableString& operator+=(const std::wstring& text);
    MutableString& append(CFStringRef text);
    // A Pascal or C string in the encoding; bytes the encoding cannot decode
    // throw ErrorCodeException and leave the text as it was.
    MutableString& append(const unsigned char* pascalString, CFStringEncoding encoding);
    MutableString& append(const char* text, CFStringEncoding encoding);
    // Characters above U+FFFF become surrogate pairs.
    MutableString& append(const wchar_t* text);
    MutableString& append(const std::wstring& text);
    MutableString& prepend(CFStringRef text);
    // Deletes [start, start + length); a length of -1 means to the end.
    MutableString& erase(std::int32_t start, std::int32_t length = -1);

    // The held string, for CoreFoundation's editing calls; the MutableString
    // keeps its reference.
    CFMutableStringRef GetMutable() const { return const_cast<CFMutableStringRef>(mString.Get()); }
};

} // namespace MacFramework
