// MacFramework::Dictionary and MacFramework::MutableDictionary: owned
// CoreFoundation dictionaries read and written by key as typed values. A
// typed read never throws: it answers whether a value of the wanted type is
// there, and leaves the output alone when not (a key set to kCFNull counts
// as absent). C-string keys are ASCII.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>

namespace Vantrell {
class CFArray;
class CFDate;
class CalendarDate;
} // namespace Vantrell

namespace MacFramework {

class MutableDictionary;
class String;

class Dictionary {
public:
    // The empty dictionary.
    Dictionary();
    Dictionary(const void** keys, const void** values, std::int32_t count);
    // An immutable copy of the mutable dictionary's contents now.
    Dictionary(const MutableDictionary& dictionary);
    // Adopts the reference.
    explicit Dictionary(CFDictionaryRef dictionary);
    static Dictionary Retain(CFDictionaryRef dictionary);
    static Dictionary AlreadyRetained(CFDictionaryRef dictionary) { return Dictionary(dictionary); }
    // Copies share the dictionary.
    Dictionary(const Dictionary&) = default;
    Dictionary& operator=(const Dictionary&) = default;

    bool ContainsKey(CFStringRef key) const;

    // A CFBoolean, or a CFNumber read as signed 32-bit (non-zero is true).
    bool Get(CFStringRef key, bool& value) const;
    bool Get(const char* key, bool& value) const;
    bool Get(CFStringRef key, float& value) const;
    bool Get(const char* key, float& value) const;
    bool Get(CFStringRef key, std::int16_t& value) const;
    bool Get(const char* key, std::int16_t& value) const;
    bool Get(CFStringRef key, std::int32_t& value) const;
    bool Get(const char* key, std::int32_t& value) const;
    bool Get(CFStringRef key, String& value) const;
    bool Get(const char* key, String& value) const;
    bool Get(CFStringRef key, Vantrell::CFDate& value) const;
    bool Get(const char* key, Vantrell::CFDate& value) const;
    bool Get(CFStringRef key, Vantrell::CalendarDate& value) const;
    bool Get(const char* key, Vantrell::CalendarDate& value) const;
    bool Get(CFStringRef key, Vantrell::CFArray& value) const;
    bool Get(const char* key, Vantrell::CFArray& value) const;
    bool Get(CFStringRef key, Dictionary& value) const;
    bool Get(const char* key, Dictionary& value) const;
    // The first element, a string, of the array under the key: the related
    // record's identifier.
    bool GetRelation(const char* key, String& id) const;

    operator CFDictionaryRef() const { return mDictionary.Get(); }

private:
    RetainedCFTypeRef<CFDictionaryRef> mDictionary;
};

class MutableDictionary {
public:
    MutableDictionary();
    // Copies are independent: each holds its own mutable copy.
    MutableDictionary(const MutableDictionary& other);
    explicit MutableDictionary(CFDictionaryRef dictionary);
    MutableDictionary& operator=(const MutableDictionary& other);
    // Adopts the reference.
    explicit MutableDictionary(CFMutableDictionaryRef dictionary);
    static MutableDictionary Retain(CFMutableDictionaryRef dictionary);
    static MutableDictionary AlreadyRetained(CFMutableDictionaryRef dictionary) {
        return MutableDictionary(dictionary);
    }

    bool ContainsKey(CFStringRef key) const;

    bool Get(CFStringRef key, float& value) const;
    bool Get(const char* key, float& value) const;
    bool Get(CFStringRef key, std::int16_t& value) const;
    bool Get(const char* key, std::int16_t& value) const;
    bool Get(CFStringRef key, String& value) const;
    bool Get(const char* key, String& value) const;
    bool Get(CFStringRef key, Dictionary& value) const;
    bool Get(const char* key, Dictionary& value) const;

    void Set(CFStringRef key, std::int32_t value);
    void Set(const char* key, std::int32_t value);
    void Set(CFStringRef key, float value);
    void Set(const char* key, float value);
    void Set(CFStringRef key, std::int16_t value);
    void Set(const char* key, std::int16_t value);
    void Set(const char* key, bool value);
    void Set(const char* key, CFNullRef value);
    void Set(CFStringRef key, CFTypeRef value);
    void Set(const char* key, CFTypeRef value);
    void Set(const char* key, const String& value);
    void Set(const char* key, const Vantrell::CalendarDate& value);
    // True as kCFBooleanTrue, false as kCFNull.
    void SetBoolOrNull(const char* key, bool value);
    // The string unless null or empty; kCFNull otherwise.
    void SetStringOrNull(const char* key, CFStringRef value);
    void SetStringOrNull(const char* key, const String& value);
    // The array unless null or empty; kCFNull otherwise.
    void SetArrayOrNull(const char* key, CFArrayRef value);
    // The array unless null or empty; otherwise the key keeps its value.
    void SetArrayIfNotEmpty(const char* key, CFArrayRef value);
    // A one-element array of the identifier: a to-one relation.
    void SetRelation(const char* key, CFStringRef id);

    operator CFDictionaryRef() const { return mDictionary.Get(); }
    operator CFMutableDictionaryRef() const { return mDictionary.Get(); }

private:
    RetainedCFTypeRef<CFMutableDictionaryRef> mDictionary;
};

} // namespace MacFramework
