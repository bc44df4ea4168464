/*
 * Stores and reads typed preference values of one application through CFPreferences. The Set
 * overloads turn their value into a CoreFoundation object and pass it to one of the two SetValue
 * methods. The Get overloads copy the stored object, check its type before casting, and return
 * false for a missing value or one of the wrong type, leaving the caller's variable alone. Values
 * set without a user and host may stay in memory until Synchronize is called.
 */
#include "Platform/Preferences.h"

#include "Platform/CFArray.h"
#include "Platform/Dictionary.h"
#include "Platform/Number.h"
#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>

namespace MacFramework {

namespace {

// Keys are taken as ASCII, and both reading and writing build them here, so the two agree on the
// name.
String Key(const char* key) {
    return String(key, kCFStringEncodingASCII);
}

// The type constant must describe T, since CFNumberGetValue writes that many bytes to out. Taking
// value as an owning parameter releases the copied preference on return.
template <typename T>
bool GetInteger(RetainedCFTypeRef<CFTypeRef> value, CFNumberType type, T& out) {
    if (!value || CFGetTypeID(value.Get()) != CFNumberGetTypeID())
        return false;
    return CFNumberGetValue(static_cast<CFNumberRef>(value.Get()), type, &out);
}

} // namespace

// The caller keeps its own reference to the ID; this object retains another.
Preferences::Preferences(CFStringRef applicationID)
    : mApplicationID(String::Retain(applicationID)) {}

// Writes pending changes to storage and picks up those made by other processes; false means that
// this failed.
bool Preferences::Synchronize() {
    return CFPreferencesAppSynchronize(mApplicationID.Get());
}

// A null value removes the key, as CFPreferencesSetAppValue defines it.
void Preferences::SetValue(const char* key, CFTypeRef value) {
    CFPreferencesSetAppValue(Key(key).Get(), value, mApplicationID.Get());
}

// Writes to one exact user and host domain and synchronizes it at once, so the caller learns of no
// failure but the fallback below handles it.
void Preferences::SetValue(const char* key, CFTypeRef value, CFStringRef user, CFStringRef host) {
    const String name = Key(key);
    CFPreferencesSetValue(name.Get(), value, mApplicationID.Get(), user, host);
    // When the domain cannot be written, as with one for all users without the rights to it, the
    // value goes to the application's own preferences for the current user. That copy still waits
    // for Synchronize.
    if (!CFPreferencesSynchronize(mApplicationID.Get(), user, host))
        CFPreferencesSetAppValue(name.Get(), value, mApplicationID.Get());
}

void Preferences::Set(const char* key, const char* value) {
    // The temporary String lives until SetValue returns.
    SetValue(key, static_cast<CFStringRef>(String(value, kCFStringEncodingASCII)));
}
void Preferences::Set(const char* key, CFStringRef value) {
    SetValue(key, value);
}
void Preferences::Set(const char* key, CFArrayRef value) {
    SetValue(key, value);
}
void Preferences::Set(const char* key, CFDictionaryRef value) {
    SetValue(key, value);
}
void Preferences::Set(const char* key, bool value) {
    // Stored as a CFBoolean and not as a number, which is the first form that the bool Get looks
    // for.
    SetValue(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}
void Preferences::Set(const char* key, std::int16_t value) {
    // The width chosen here does not bind the reader: either integer Get accepts the number if it
    // fits.
    SetValue(key, static_cast<CFNumberRef>(Number(value)));
}
void Preferences::Set(const char* key, std::int32_t value) {
    SetValue(key, static_cast<CFNumberRef>(Number(value)));
}
void Preferences::Set(const char* key, const char* value, CFStringRef user, CFStringRef host) {
    SetValue(key, static_cast<CFStringRef>(String(value, kCFStringEncodingASCII)), user, host);
}
void Preferences::Set(const char* key, CFStringRef value, CFStringRef user, CFStringRef host) {
    SetValue(key, value, user, host);
}
void Preferences::Set(const char* key, bool value, CFStringRef user, CFStringRef host) {
    SetValue(key, value ? kCFBooleanTrue : kCFBooleanFalse, user, host);
}
void Preferences::Set(const char* key, std::int32_t value, CFStringRef user, CFStringRef host) {
    SetValue(key, static_cast<CFNumberRef>(Number(value)), user, host);
}

// The copied value belongs to found, which releases it on return, so the result needs the
// reference that Retain adds. The type check must come before the cast, because a preference can
// hold any property list type.
bool Preferences::Get(const char* key, String& value) const {
    RetainedCFTypeRef<CFTypeRef> found(
        CFPreferencesCopyAppValue(Key(key).Get(), mApplicationID.Get()));
    if (!found || CFGetTypeID(found.Get()) != CFStringGetTypeID())
        return false;
    value = String::Retain(static_cast<CFStringRef>(found.Get()));
    return true;
}

bool Preferences::Get(const char* key, Vantrell::CFArray& value) const {
    RetainedCFTypeRef<CFTypeRef> found(
        CFPreferencesCopyAppValue(Key(key).Get(), mApplicationID.Get()));
    if (!found || CFGetTypeID(found.Get()) != CFArrayGetTypeID())
        return false;
    // Only the array itself has been checked; its elements can be of any property list type.
    value = Vantrell::CFArray::Retain(static_cast<CFArrayRef>(found.Get()));
    return true;
}

bool Preferences::Get(const char* key, Dictionary& value) const {
    RetainedCFTypeRef<CFTypeRef> found(
        CFPreferencesCopyAppValue(Key(key).Get(), mApplicationID.Get()));
    if (!found || CFGetTypeID(found.Get()) != CFDictionaryGetTypeID())
        return false;
    // As with arrays, the types of the entries are left for the caller to check.
    value = Dictionary::Retain(static_cast<CFDictionaryRef>(found.Get()));
    return true;
}

// A stored 70000 does not fit in 16 bits, so this returns false where the 32-bit overload
// succeeds.
bool Preferences::Get(const char* key, std::int16_t& value) const {
    return GetInteger(RetainedCFTypeRef<CFTypeRef>(
                          CFPreferencesCopyAppValue(Key(key).Get(), mApplicationID.Get())),
                      kCFNumberSInt16Type, value);
}

bool Preferences::Get(const char* key, std::int32_t& value) const {
    return GetInteger(RetainedCFTypeRef<CFTypeRef>(
                          CFPreferencesCopyAppValue(Key(key).Get(), mApplicationID.Get())),
                      kCFNumberSInt32Type, value);
}

bool Preferences::Get(const char* key, bool& value) const {
    RetainedCFTypeRef<CFTypeRef> found(
        CFPreferencesCopyAppValue(Key(key).Get(), mApplicationID.Get()));
    // CFBoolean and CFNumber have different type IDs, so the two forms need separate tests.
    if (found && CFGetTypeID(found.Get()) == CFBooleanGetTypeID()) {
        value = CFBooleanGetValue(static_cast<CFBooleanRef>(found.Get()));
        return true;
    }
    if (!found || CFGetTypeID(found.Get()) != CFNumberGetTypeID())
        return false;
    std::int32_t number = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(found.Get()), kCFNumberSInt32Type, &number);
    // Any whole number but 0 counts as true, so a stored 2 gives true.
    value = number != 0;
    return true;
}

bool Preferences::Get(const char* key, std::string& value) const {
    String text;
    // The String overload does the lookup and the type check; value is assigned only after it
    // succeeds.
    if (!Get(key, text))
        return false;
    value = text.to_string(kCFStringEncodingASCII);
    return true;
}

} // namespace MacFramework
