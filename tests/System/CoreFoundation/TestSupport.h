// Small helpers for the CoreFoundation tests: owned references and UTF-8
// views of strings.
#pragma once

#include <CoreFoundation/CFString.h>

#include <string>

// Releases the reference at the end of the scope.
template <typename T>
class Owned {
public:
    // Takes over a reference the caller already owns, as from a Create or Copy function, and does
    // not retain it.
    explicit Owned(T ref = nullptr)
        : mRef(ref) {}
    ~Owned() {
        if (mRef) {
            CFRelease(mRef);
        }
    }
    // A copy would hold the same reference and release it a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T get() const { return mRef; }
    // Lets an Owned be passed straight to CF functions. Ownership stays here, so the pointer is
    // good only while this object lives.
    operator T() const { return mRef; }

private:
    T mRef;
};

inline CFStringRef MakeString(const std::u16string& units) {
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                        static_cast<CFIndex>(units.size()));
}

inline std::u16string UnitsOf(CFStringRef string) {
    std::u16string units(CFStringGetLength(string), u'\0');
    CFStringGetCharacters(string, CFRangeMake(0, static_cast<CFIndex>(units.size())),
                          reinterpret_cast<UniChar*>(units.data()));
    return units;
}

// Converts twice: the first pass has no buffer and only counts the bytes, the second fills a
// string of exactly that size. Characters the encoding lacks become lossByte.
inline std::string BytesOf(CFStringRef string, CFStringEncoding encoding, UInt8 lossByte = '?') {
    CFIndex used = 0;
    CFIndex length = CFStringGetLength(string);
    CFStringGetBytes(string, CFRangeMake(0, length), encoding, lossByte, false, nullptr, 0, &used);
    std::string bytes(used, '\0');
    CFStringGetBytes(string, CFRangeMake(0, length), encoding, lossByte, false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}
