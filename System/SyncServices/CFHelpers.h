// Small CoreFoundation helpers of the sync engine: an owning reference and
// conversions between CFStrings and UTF-8.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <string>
#include <vector>

namespace SyncServicesEngine {

// Owns one reference (released at the end); null is allowed.
class CFHolder {
public:
    CFHolder() = default;
    explicit CFHolder(CFTypeRef object)
        : mObject(object) {}
    ~CFHolder();
    CFHolder(CFHolder&& other) noexcept
        : mObject(other.mObject) {
        other.mObject = nullptr;
    }
    CFHolder& operator=(CFHolder&& other) noexcept;
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;

    CFTypeRef get() const { return mObject; }
    // Gives up ownership.
    CFTypeRef release();

private:
    CFTypeRef mObject = nullptr;
};

// The string's text in UTF-8; empty for null.
std::string ToUTF8(CFStringRef string);
// A new string the caller owns.
CFStringRef CreateString(const std::string& utf8);
// The strings of a CFArray of CFStrings; throws for another element.
std::vector<std::string> StringsOfArray(CFArrayRef array, const char* what);
// A new CFArray of the strings, owned by the caller.
CFArrayRef CreateArrayOfStrings(const std::vector<std::string>& strings);

} // namespace SyncServicesEngine
