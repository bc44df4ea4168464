/*
 * Moves text between CoreFoundation objects and standard strings, and keeps single references in
 * an owner that releases them. The create functions hand their caller a reference to release,
 * usually by wrapping it in the holder. Reading an array checks the types as it goes, because its
 * callers pass values that were merely cast.
 */
#include "CFHelpers.h"

#include <SyncServices/ISyncException.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>

namespace SyncServicesEngine {

CFHolder::~CFHolder() {
    if (mObject) {
        CFRelease(mObject);
    }
}

CFHolder& CFHolder::operator=(CFHolder&& other) noexcept {
    // Without this check, moving a holder onto itself would release the object and then keep the
    // dead pointer.
    if (this != &other) {
        if (mObject) {
            CFRelease(mObject);
        }
        mObject = other.mObject;
        other.mObject = nullptr;
    }
    return *this;
}

// The caller must release what it gets; the holder is empty afterwards and its destructor does
// nothing.
CFTypeRef CFHolder::release() {
    CFTypeRef object = mObject;
    mObject = nullptr;
    return object;
}

std::string ToUTF8(CFStringRef string) {
    if (!string) {
        return {};
    }
    const CFIndex length = CFStringGetLength(string);
    CFIndex needed = 0;
    // Counts the bytes first. With a loss byte of 0 the conversion stops at a character that has
    // no UTF-8 form, and the count covers the text before it.
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                     &needed);
    std::string text(static_cast<std::size_t>(needed), '\0');
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(text.data()), needed, &needed);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

CFStringRef CreateString(const std::string& utf8) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                   static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

std::vector<std::string> StringsOfArray(CFArrayRef array, const char* what) {
    std::vector<std::string> strings;
    if (!array) {
        return strings;
    }
    // Null means "no names", but a value of another type is an error, caught here before any array
    // call touches it.
    if (CFGetTypeID(array) != CFArrayGetTypeID()) {
        throw ISyncException("ISyncInvalidArgument", std::string(what) + " is not an array");
    }
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex i = 0; i < count; ++i) {
        auto element = CFArrayGetValueAtIndex(array, i);
        if (!element || CFGetTypeID(element) != CFStringGetTypeID()) {
            throw ISyncException("ISyncInvalidArgument",
                                 std::string(what) + " holds something other than a string");
        }
        strings.push_back(ToUTF8(static_cast<CFStringRef>(element)));
    }
    return strings;
}

CFArrayRef CreateArrayOfStrings(const std::vector<std::string>& strings) {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const std::string& text : strings) {
        // The array retains what is appended, so the holder can drop its own reference at the end
        // of each round.
        CFHolder string(CreateString(text));
        CFArrayAppendValue(array, string.get());
    }
    return array;
}

} // namespace SyncServicesEngine
