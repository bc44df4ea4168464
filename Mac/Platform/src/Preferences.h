// MacFramework::Preferences: typed access to one preferences domain. Values
// go to the current user on any host unless a user and host are named. Keys
// are ASCII. A typed read answers false, and leaves the output alone, when
// nothing of the type is stored.
#pragma once

#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <string>

namespace Vantrell {
class CFArray;
}

namespace MacFramework {

class Dictionary;

class Preferences {
public:
    explicit Preferences(CFStringRef applicationID);

    // Writes the domain's pending changes; whether that succeeded.
    bool Synchronize();

    // The text as an ASCII string.
    void Set(const char* key, const char* value);
    void Set(const char* key, CFStringRef value);
    void Set(const char* key, CFArrayRef value);
    void Set(const char* key, CFDictionaryRef value);
    void Set(const char* key, bool value);
    void Set(const char* key, std::int16_t value);
    void Set(const char* key, std::int32_t value);
    // For the user and host, synchronized at once; when that fails, the
    // value is written as the current user's application value instead.
    void Set(const char* key, const char* value, CFStringRef user, CFStringRef host);
    void Set(const char* key, CFStringRef value, CFStringRef user, CFStringRef host);
    void Set(const char* key, bool value, CFStringRef user, CFStringRef host);
    void Set(const char* key, std::int32_t value, CFStringRef user, CFStringRef host);

    bool Get(const char* key, String& value) const;
    bool Get(const char* key, Vantrell::CFArray& value) const;
    bool Get(const char* key, Dictionary& value) const;
    // True only for a number that fits; one that does not is still stored,
    // converted, and false returned.
    bool Get(const char* key, std::int16_t& value) const;
    bool Get(const char* key, std::int32_t& value) const;
    // A CFBoolean, or a CFNumber (non-zero is true).
    bool Get(const char* key, bool& value) const;
    // The string in ASCII, "?" for any other character.
    bool Get(const char* key, std::string& value) const;

private:
    void SetValue(const char* key, CFTypeRef value);
    void SetValue(const char* key, CFTypeRef value, CFStringRef user, CFStringRef host);

    String mApplicationID;
};

} // namespace MacFramework
