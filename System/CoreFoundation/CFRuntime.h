// The object base behind every CoreFoundation reference of the stand-in: a
// reference count, a type identifier and the per-type behaviour of CFEqual,
// CFHash and CFCopyDescription. Private to System/CoreFoundation.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFRuntimeUTF8.h>

#include <atomic>
#include <string>

namespace CFRuntime {

enum TypeID : CFTypeID {
    kNullTypeID = 1,
    kBooleanTypeID,
    kNumberTypeID,
    kStringTypeID,
    kDataTypeID,
    kArrayTypeID,
    kDateTypeID,
    kTimeZoneTypeID,
    kLocaleTypeID,
    kNumberFormatterTypeID,
    kBundleTypeID,
    kDateFormatterTypeID,
    kURLTypeID,
    kDictionaryTypeID,
    kCalendarDateTypeID,
};

class Object {
public:
    explicit Object(CFTypeID typeID)
        : mTypeID(typeID) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    CFTypeID GetTypeID() const { return mTypeID; }
    // Only called with another object of the same type.
    virtual bool Equal(const Object& other) const { return this == &other; }
    virtual CFHashCode Hash() const;
    virtual std::u16string Description() const = 0;

    void Retain();
    // Frees the object when the last reference goes.
    void Release();
    CFIndex GetRetainCount() const;
    // Makes the object one that retain and release leave alone and that is
    // never freed (constant strings, the booleans, kCFNull).
    void MakeImmortal() { mImmortal = true; }

private:
    const CFTypeID mTypeID;
    bool mImmortal = false;
    std::atomic<CFIndex> mRetainCount{1};
};

// Stops the program on a fault of the caller, such as a null reference or an
// object of the wrong type, naming the function.
[[noreturn]] void Fatal(const char* function, const char* problem);

inline const Object* ToObject(CFTypeRef ref) {
    return static_cast<const Object*>(ref);
}

// The reference as the expected type; a null reference or one of another
// type is a fault.
template <typename T>
T* Checked(const void* ref, CFTypeID typeID, const char* function) {
    if (!ref) {
        Fatal(function, "null reference");
    }
    const Object* object = ToObject(ref);
    if (object->GetTypeID() != typeID) {
        Fatal(function, "reference of the wrong type");
    }
    return const_cast<T*>(static_cast<const T*>(object));
}

// The ICU identifier of a locale, for the formatters.
const char* LocaleIdentifier(CFLocaleRef locale);

// UTF-16 and UTF-8 helpers shared by the types' descriptions.
std::u16string FromUTF8(const std::string& text);
std::string ToUTF8(const std::u16string& text);

} // namespace CFRuntime
