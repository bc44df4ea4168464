/*
 * Typed reads and writes by key on CoreFoundation dictionaries. A read fetches the entry, checks
 * its CoreFoundation type, and only then converts or retains it into the output, so a refused read
 * leaves the caller's variable as it was. A C-string key is turned into a temporary CFString and
 * follows the same path as a CFStringRef key. Both classes read through the same helpers, since
 * each converts to CFDictionaryRef, while every write ends in one CFDictionarySetValue call.
 * Immutable dictionaries are shared when copied; mutable ones are duplicated.
 */
#include "Platform/Dictionary.h"

#include "Platform/CFArray.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/Number.h"
#include "Platform/String.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

namespace MacFramework {

namespace {

// The key's value when it is of the type; null otherwise (kCFNull is of no
// type that is asked for).
CFTypeRef Lookup(CFDictionaryRef dictionary, CFStringRef key, CFTypeID type) {
    // The value is borrowed: the dictionary still owns it, so a caller that keeps it longer must
    // retain it, as the string, date, array and dictionary reads do.
    CFTypeRef value = CFDictionaryGetValue(dictionary, key);
    // The null test has to come first, because CFGetTypeID needs a real object.
    return value && CFGetTypeID(value) == type ? value : nullptr;
}

// A key built here finds an entry stored under another CFString object, because the standard key
// callbacks compare strings by content, not by address.
String Key(const char* key) {
    return String(key, kCFStringEncodingASCII);
}

// Does not go through Lookup, because two types are accepted here. A number 3 reads as true and 0
// as false; kCFNull or a string matches neither branch and leaves value alone.
bool GetBool(CFDictionaryRef dictionary, CFStringRef key, bool& value) {
    CFTypeRef found = CFDictionaryGetValue(dictionary, key);
    if (found && CFGetTypeID(found) == CFBooleanGetTypeID()) {
        value = CFBooleanGetValue(static_cast<CFBooleanRef>(found));
        return true;
    }
    if (found && CFGetTypeID(found) == CFNumberGetTypeID()) {
        std::int32_t number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(found), kCFNumberSInt32Type, &number);
        value = number != 0;
        return true;
    }
    return false;
}

// The type constant and T must agree in size, since CFNumberGetValue writes through the pointer as
// many bytes as the constant says: kCFNumberSInt16Type goes with std::int16_t. For the integer
// types its result is not looked at, so a stored 2.5 read as 32-bit gives 2 and the answer true.
template <typename T>
bool GetNumber(CFDictionaryRef dictionary, CFStringRef key, CFNumberType type, T& value) {
    auto number = static_cast<CFNumberRef>(Lookup(dictionary, key, CFNumberGetTypeID()));
    T converted{};
    if (!number)
        return false;
    // A lossy conversion still delivers a value; only a failed float read
    // (which the stand-in reports the same way) is refused.
    const bool exact = CFNumberGetValue(number, type, &converted);
    if (!exact && type == kCFNumberFloat32Type)
        return false;
    // The output is written only here, after the last refusal, which is why the conversion goes
    // into a local first.
    value = converted;
    return true;
}

bool GetString(CFDictionaryRef dictionary, CFStringRef key, String& value) {
    auto string = static_cast<CFStringRef>(Lookup(dictionary, key, CFStringGetTypeID()));
    if (string)
        value = String::Retain(string);
    return string != nullptr;
}

// The nested dictionary is retained, not copied: if it is in truth a mutable one, later changes to
// it show through value.
bool GetDictionary(CFDictionaryRef dictionary, CFStringRef key, Dictionary& value) {
    auto found = static_cast<CFDictionaryRef>(Lookup(dictionary, key, CFDictionaryGetTypeID()));
    if (found)
        value = Dictionary::Retain(found);
    return found != nullptr;
}

// The capacity 0 sets no limit on the number of entries. The standard callbacks make the
// dictionary retain what is put in and release it on removal, which lets the setters pass
// temporaries.
CFMutableDictionaryRef NewMutable() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

} // namespace

Dictionary::Dictionary()
    : mDictionary(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks)) {}

// The two arrays run in parallel, keys[i] naming values[i], and both need at least count elements.
// The dictionary retains the entries, so the caller keeps, and still has to release, its own
// references.
Dictionary::Dictionary(const void** keys, const void** values, std::int32_t count)
    : mDictionary(CFDictionaryCreate(nullptr, keys, values, count, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks)) {}

// The copy is shallow: a later Set on the source does not show here, but the value objects
// themselves are shared by both.
Dictionary::Dictionary(const MutableDictionary& dictionary)
    : mDictionary(CFDictionaryCreateCopy(nullptr, dictionary)) {}

// Takes no reference of its own, so the caller must hand over one it owns, such as the result of a
// Create or Copy call. For a borrowed dictionary use Retain.
Dictionary::Dictionary(CFDictionaryRef dictionary)
    : mDictionary(dictionary) {}

Dictionary Dictionary::Retain(CFDictionaryRef dictionary) {
    // This reference is the one the adopting constructor takes over. The dictionary must not be
    // null, which CFRetain does not accept.
    CFRetain(dictionary);
    return Dictionary(dictionary);
}

// Looks at the key alone: for a key set to kCFNull this answers true, although each typed Get
// answers false.
bool Dictionary::ContainsKey(CFStringRef key) const {
    return CFDictionaryContainsKey(*this, key);
}

bool Dictionary::Get(CFStringRef key, bool& value) const {
    return GetBool(*this, key, value);
}
// The temporary String lives until the whole call has returned, so the key reference taken from it
// stays valid during the lookup. The other C-string overloads rely on the same.
bool Dictionary::Get(const char* key, bool& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, float& value) const {
    return GetNumber(*this, key, kCFNumberFloat32Type, value);
}
bool Dictionary::Get(const char* key, float& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, std::int16_t& value) const {
    return GetNumber(*this, key, kCFNumberSInt16Type, value);
}
bool Dictionary::Get(const char* key, std::int16_t& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, std::int32_t& value) const {
    return GetNumber(*this, key, kCFNumberSInt32Type, value);
}
bool Dictionary::Get(const char* key, std::int32_t& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, String& value) const {
    return GetString(*this, key, value);
}
bool Dictionary::Get(const char* key, String& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, Vantrell::CFDate& value) const {
    auto date = static_cast<CFDateRef>(Lookup(*this, key, CFDateGetTypeID()));
    if (date)
        value = Vantrell::CFDate::Retain(date);
    return date != nullptr;
}
bool Dictionary::Get(const char* key, Vantrell::CFDate& value) const {
    return Get(Key(key).Get(), value);
}
// Unlike the other object reads, this one retains nothing: it builds a new value from the stored
// date's absolute time and time zone, the same two parts that MutableDictionary::Set stores.
bool Dictionary::Get(CFStringRef key, Vantrell::CalendarDate& value) const {
    auto date = static_cast<CFCalendarDateRef>(Lookup(*this, key, CFCalendarDateGetTypeID()));
    if (date)
        value = Vantrell::CalendarDate(CFCalendarDateGetAbsoluteTime(date),
                                       CFCalendarDateGetTimeZone(date));
    return date != nullptr;
}
bool Dictionary::Get(const char* key, Vantrell::CalendarDate& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, Vantrell::CFArray& value) const {
    auto array = static_cast<CFArrayRef>(Lookup(*this, key, CFArrayGetTypeID()));
    if (array)
        value = Vantrell::CFArray::Retain(array);
    return array != nullptr;
}
bool Dictionary::Get(const char* key, Vantrell::CFArray& value) const {
    return Get(Key(key).Get(), value);
}
bool Dictionary::Get(CFStringRef key, Dictionary& value) const {
    return GetDictionary(*this, key, value);
}
bool Dictionary::Get(const char* key, Dictionary& value) const {
    return Get(Key(key).Get(), value);
}

// The count is tested before element 0 is asked for, so an empty array answers false. Elements
// after the first are ignored. The array is borrowed from the dictionary, hence the Retain for the
// temporary wrapper that reads it.
bool Dictionary::GetRelation(const char* key, String& id) const {
    auto array = static_cast<CFArrayRef>(Lookup(*this, Key(key).Get(), CFArrayGetTypeID()));
    return array && CFArrayGetCount(array) > 0 && Vantrell::CFArray::Retain(array).Get(0, id);
}

MutableDictionary::MutableDictionary()
    : mDictionary(NewMutable()) {}

MutableDictionary::MutableDictionary(const MutableDictionary& other)
    : mDictionary(CFDictionaryCreateMutableCopy(nullptr, 0, other)) {}

// The pointer's static type picks the constructor: a CFDictionaryRef is copied and stays the
// caller's, while a CFMutableDictionaryRef is adopted by the constructor further down.
MutableDictionary::MutableDictionary(CFDictionaryRef dictionary)
    : mDictionary(CFDictionaryCreateMutableCopy(nullptr, 0, dictionary)) {}

// Puts a new dictionary in place instead of changing the old one, so whoever else holds the old
// one sees no change. Assigning to itself keeps the present dictionary.
MutableDictionary& MutableDictionary::operator=(const MutableDictionary& other) {
    if (&other != this)
        mDictionary.Reset(CFDictionaryCreateMutableCopy(nullptr, 0, other));
    return *this;
}

MutableDictionary::MutableDictionary(CFMutableDictionaryRef dictionary)
    : mDictionary(dictionary) {}

// Shares the caller's dictionary, where the copying constructors do not: each Set on the result
// changes the dictionary that was passed in.
MutableDictionary MutableDictionary::Retain(CFMutableDictionaryRef dictionary) {
    CFRetain(dictionary);
    return MutableDictionary(dictionary);
}

bool MutableDictionary::ContainsKey(CFStringRef key) const {
    return CFDictionaryContainsKey(*this, key);
}

bool MutableDictionary::Get(CFStringRef key, float& value) const {
    return GetNumber(*this, key, kCFNumberFloat32Type, value);
}
bool MutableDictionary::Get(const char* key, float& value) const {
    return Get(Key(key).Get(), value);
}
bool MutableDictionary::Get(CFStringRef key, std::int16_t& value) const {
    return GetNumber(*this, key, kCFNumberSInt16Type, value);
}
bool MutableDictionary::Get(const char* key, std::int16_t& value) const {
    return Get(Key(key).Get(), value);
}
bool MutableDictionary::Get(CFStringRef key, String& value) const {
    return GetString(*this, key, value);
}
bool MutableDictionary::Get(const char* key, String& value) const {
    return Get(Key(key).Get(), value);
}
bool MutableDictionary::Get(CFStringRef key, Dictionary& value) const {
    return GetDictionary(*this, key, value);
}
bool MutableDictionary::Get(const char* key, Dictionary& value) const {
    return Get(Key(key).Get(), value);
}

// The temporary Number lasts until the inner Set returns, and by then the dictionary holds its own
// reference to the CFNumber.
void MutableDictionary::Set(CFStringRef key, std::int32_t value) {
    Set(key, static_cast<CFTypeRef>(static_cast<CFNumberRef>(Number(value))));
}
void MutableDictionary::Set(const char* key, std::int32_t value) {
    Set(Key(key).Get(), value);
}
void MutableDictionary::Set(CFStringRef key, float value) {
    Set(key, static_cast<CFTypeRef>(static_cast<CFNumberRef>(Number(value))));
}
void MutableDictionary::Set(const char* key, float value) {
    Set(Key(key).Get(), value);
}
void MutableDictionary::Set(CFStringRef key, std::int16_t value) {
    Set(key, static_cast<CFTypeRef>(static_cast<CFNumberRef>(Number(value))));
}
void MutableDictionary::Set(const char* key, std::int16_t value) {
    Set(Key(key).Get(), value);
}
void MutableDictionary::Set(const char* key, bool value) {
    Set(key, static_cast<CFTypeRef>(value ? kCFBooleanTrue : kCFBooleanFalse));
}
// The cast selects the CFTypeRef overload; without it this function would call itself without end.
// The String overload below needs its cast for the same reason.
void MutableDictionary::Set(const char* key, CFNullRef value) {
    Set(key, static_cast<CFTypeRef>(value));
}
// Every other setter ends here. An existing entry is replaced and a missing one added. The value
// must be an object: "no value" is stored as kCFNull, not as a null pointer.
void MutableDictionary::Set(CFStringRef key, CFTypeRef value) {
    CFDictionarySetValue(*this, key, value);
}
void MutableDictionary::Set(const char* key, CFTypeRef value) {
    Set(Key(key).Get(), value);
}
void MutableDictionary::Set(const char* key, const String& value) {
    Set(key, static_cast<CFTypeRef>(static_cast<CFStringRef>(value)));
}
void MutableDictionary::Set(const char* key, const Vantrell::CalendarDate& value) {
    // Owns the newly created date until the end of the function, after the dictionary has taken
    // its own reference.
    RetainedCFTypeRef<CFCalendarDateRef> date(
        CFCalendarDateCreate(nullptr, value.GetAbsoluteTime(), value.GetTimeZone()));
    Set(key, static_cast<CFTypeRef>(date.Get()));
}
// After false the key is present, yet a bool Get on it answers false and does not touch its
// output, so a reader should set its variable to false beforehand.
void MutableDictionary::SetBoolOrNull(const char* key, bool value) {
    Set(key, value ? static_cast<CFTypeRef>(kCFBooleanTrue) : static_cast<CFTypeRef>(kCFNull));
}
void MutableDictionary::SetStringOrNull(const char* key, CFStringRef value) {
    // Null is ruled out before the length is asked for. Both arms are cast because CFStringRef and
    // CFNullRef have no common type for the conditional. An empty string therefore reads back as
    // absent, not as empty.
    Set(key, value && CFStringGetLength(value) > 0 ? static_cast<CFTypeRef>(value)
                                                   : static_cast<CFTypeRef>(kCFNull));
}
void MutableDictionary::SetStringOrNull(const char* key, const String& value) {
    SetStringOrNull(key, static_cast<CFStringRef>(value));
}
void MutableDictionary::SetArrayOrNull(const char* key, CFArrayRef value) {
    Set(key, value && CFArrayGetCount(value) > 0 ? static_cast<CFTypeRef>(value)
                                                 : static_cast<CFTypeRef>(kCFNull));
}
void MutableDictionary::SetArrayIfNotEmpty(const char* key, CFArrayRef value) {
    if (value && CFArrayGetCount(value) > 0)
        Set(key, static_cast<CFTypeRef>(value));
}
// GetRelation is the matching read: an id "A7" is stored as the array ("A7") and comes back as
// element 0. An earlier relation under the key is replaced, not added to.
void MutableDictionary::SetRelation(const char* key, CFStringRef id) {
    Set(key, static_cast<CFTypeRef>(static_cast<CFArrayRef>(Vantrell::CFArray(id))));
}

} // namespace MacFramework
