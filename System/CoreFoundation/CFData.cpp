// CFData and CFMutableData over a byte vector.
#include "CFRuntime.h"

#include <CoreFoundation/CFData.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Holds bytes in a vector that each object owns, with one type serving both fixed and mutable
// data. A flag set at creation tells the two apart. Readers go through From, which checks only the
// type, while writers go through FromMutable, which also demands the flag. Creation and copying
// duplicate the bytes, so no two objects share storage.
struct __CFData : CFRuntime::Object {
    __CFData(std::vector<UInt8> bytes, bool isMutable)
        : Object(CFRuntime::kDataTypeID)
        , mBytes(std::move(bytes))
        , mMutable(isMutable) {}

    // Mutability is not compared: fixed and mutable data with the same bytes are equal, and Hash
    // likewise uses only the bytes.
    bool Equal(const Object& other) const override {
        return mBytes == static_cast<const __CFData&>(other).mBytes;
    }
    // The result depends on byte order and changes when mutable data is edited, so an object used
    // as a hashed key must not be modified.
    CFHashCode Hash() const override {
        CFHashCode hash = 2166136261u;
        for (UInt8 byte : mBytes) {
            hash = (hash ^ byte) * 16777619u;
        }
        return hash;
    }
    // The bytes in hexadecimal between angle brackets.
    std::u16string Description() const override {
        static const char16_t kDigits[] = u"0123456789abcdef";
        std::u16string text = u"<";
        for (UInt8 byte : mBytes) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        return text + u">";
    }

    std::vector<UInt8> mBytes;
    const bool mMutable;
};

namespace {
const __CFData* From(CFDataRef data, const char* function) {
    return CFRuntime::Checked<const __CFData>(data, CFRuntime::kDataTypeID, function);
}

__CFData* FromMutable(CFMutableDataRef data, const char* function) {
    __CFData* object = CFRuntime::Checked<__CFData>(data, CFRuntime::kDataTypeID, function);
    if (!object->mMutable) {
        CFRuntime::Fatal(function, "the data is not mutable");
    }
    return object;
}
} // namespace

CFTypeID CFDataGetTypeID() {
    return CFRuntime::kDataTypeID;
}

// A null pointer is accepted only with length 0, which gives empty data.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    if (length < 0 || (!bytes && length > 0)) {
        return nullptr;
    }
    return new __CFData(std::vector<UInt8>(bytes, bytes + length), false);
}

// The copy is immutable even when the source is mutable, so later edits to the source do not show
// in it.
CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) {
    return new __CFData(From(data, "CFDataCreateCopy")->mBytes, false);
}

// The capacity argument is ignored; the data starts empty and grows on demand.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) {
    return new __CFData({}, true);
}

CFIndex CFDataGetLength(CFDataRef data) {
    return static_cast<CFIndex>(From(data, "CFDataGetLength")->mBytes.size());
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    return From(data, "CFDataGetBytePtr")->mBytes.data();
}

// Setting the length or appending can reallocate the vector, so fetch the pointer again
// afterwards.
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    return FromMutable(data, "CFDataGetMutableBytePtr")->mBytes.data();
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    const std::vector<UInt8>& bytes = From(data, "CFDataGetBytes")->mBytes;
    auto size = static_cast<CFIndex>(bytes.size());
    // The range is cut to the bytes present: with 10 bytes, location 8 and length 5 copy 2. A
    // negative location becomes 0 without shortening the length. The caller is not told how many
    // bytes were copied.
    CFIndex location = std::clamp<CFIndex>(range.location, 0, size);
    CFIndex length = std::clamp<CFIndex>(range.length, 0, size - location);
    if (length > 0) {
        std::memcpy(buffer, bytes.data() + location, length);
    }
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    // Growth fills with zeros, shrinking drops the tail, and a negative length empties the data.
    FromMutable(data, "CFDataSetLength")->mBytes.resize(std::max<CFIndex>(length, 0), 0);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    __CFData* object = FromMutable(data, "CFDataAppendBytes");
    if (bytes && length > 0) {
        object->mBytes.insert(object->mBytes.end(), bytes, bytes + length);
    }
}
