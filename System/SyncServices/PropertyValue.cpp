/*
 * Converts property values between CF objects and a text form: one letter for the type, a colon,
 * then the body. EncodeValue writes the form and CreateValue reads it back, both calling
 * themselves for array elements. EncodeIdentifiers and DecodeIdentifiers handle arrays of strings
 * without making CF objects, and DescribeValue renders a text for people to read. The parse
 * helpers are strict: a number or array that is cut short or has something left over ends in
 * Malformed, which throws.
 */
#include "PropertyValue.h"

#include "CFHelpers.h"

#include <SyncServices/ISyncException.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFTimeZone.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace SyncServicesEngine {
namespace {

// Being noreturn lets switch cases in CreateValue end in this call without a return or a break.
[[noreturn]] void Malformed() {
    throw ISyncException("ISyncStoreCorrupt", "a stored property value is malformed");
}

std::string RealText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

// The whole text must be a number, so "1.5x" fails. from_chars also accepts "inf" and "nan", which
// the last test rejects.
double ParseReal(std::string_view text) {
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        Malformed();
    }
    return value;
}

// For an unsigned T a minus sign fails, so a count or length of "-1" is malformed instead of
// wrapping round.
template <typename T>
T ParseInteger(std::string_view text) {
    T value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        Malformed();
    }
    return value;
}

// Splits an array's text into its elements' texts.
std::vector<std::string_view> ArrayElements(std::string_view text) {
    // text is what follows "a:".
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        Malformed();
    }
    // For "2:3:s:a3:i:7" the count is 2; each element then has its byte length in front, giving
    // "s:a" and "i:7".
    const auto count = ParseInteger<std::size_t>(text.substr(0, colon));
    text.remove_prefix(colon + 1);
    std::vector<std::string_view> elements;
    for (std::size_t i = 0; i < count; ++i) {
        const auto lengthEnd = text.find(':');
        if (lengthEnd == std::string_view::npos) {
            Malformed();
        }
        const auto length = ParseInteger<std::size_t>(text.substr(0, lengthEnd));
        text.remove_prefix(lengthEnd + 1);
        if (length > text.size()) {
            Malformed();
        }
        // The elements are views into the caller's text, which must outlive them.
        elements.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    if (!text.empty()) {
        Malformed();
    }
    return elements;
}

// Length prefixes make escaping needless and let arrays nest, as an element may hold colons,
// digits or a whole array. The elements "s:a" and "i:7" give "a:2:3:s:a3:i:7"; no elements give
// "a:0:".
std::string ArrayText(const std::vector<std::string>& elements) {
    std::string text = "a:" + std::to_string(elements.size()) + ":";
    for (const std::string& element : elements) {
        text += std::to_string(element.size()) + ":" + element;
    }
    return text;
}

std::string GMTText(double absoluteTime) {
    constexpr double kUnixOffset = 978307200.0;
    // floor keeps to the second already begun, before 1970 too, where the cast alone would round
    // towards zero. Absolute time -0.5 becomes Unix second 978307199, shown as
    // 2000-12-31T23:59:59Z.
    const double unixTime = std::floor(absoluteTime + kUnixOffset);
    const auto seconds = static_cast<std::time_t>(unixTime);
    std::tm parts{};
    if (!gmtime_r(&seconds, &parts)) {
        return RealText(absoluteTime);
    }
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

} // namespace

std::optional<std::string> EncodeValue(CFTypeRef value) {
    if (!value || value == kCFNull) {
        return std::nullopt;
    }
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        return "s:" + ToUTF8(static_cast<CFStringRef>(value));
    }
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "b:1" : "b:0";
    }
    if (type == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(value);
        // Integers and reals have separate tags, so 2 is "i:2" and 2.0 is "r:2", and each comes
        // back as its own kind of number.
        if (CFNumberIsFloatType(number)) {
            double real = 0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &real);
            if (!std::isfinite(real)) {
                throw ISyncException("ISyncInvalidArgument", "a number is not finite");
            }
            return "r:" + RealText(real);
        }
        std::int64_t integer = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
        return "i:" + std::to_string(integer);
    }
    if (type == CFDateGetTypeID()) {
        return "d:" + RealText(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
    }
    if (type == CFCalendarDateGetTypeID()) {
        auto date = static_cast<CFCalendarDateRef>(value);
        // The number holds no blank, so the first blank parts it from the zone name: absolute time
        // 0 in Europe/Paris is "c:0 Europe/Paris".
        std::string zone = ToUTF8(CFTimeZoneGetName(CFCalendarDateGetTimeZone(date)));
        return "c:" + RealText(CFCalendarDateGetAbsoluteTime(date)) + " " + zone;
    }
    if (type == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        std::vector<std::string> elements;
        const CFIndex count = CFArrayGetCount(array);
        for (CFIndex i = 0; i < count; ++i) {
            auto element = EncodeValue(CFArrayGetValueAtIndex(array, i));
            // Array text has no form for a missing element, and leaving one out would shift those
            // after it.
            if (!element) {
                throw ISyncException("ISyncInvalidArgument", "an array holds a null value");
            }
            elements.push_back(std::move(*element));
        }
        return ArrayText(elements);
    }
    throw ISyncException("ISyncInvalidArgument",
                         "a property value is not a string, boolean, number, date or array");
}

// The caller owns the result whatever its type, which is why the shared booleans are retained
// before they are returned. Only the colon after the tag is special here, so a string body may
// hold others.
CFTypeRef CreateValue(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') {
        Malformed();
    }
    const char kind = text[0];
    std::string_view body = text.substr(2);
    switch (kind) {
    case 's':
        return CreateString(std::string(body));
    case 'b':
        if (body == "1") {
            return CFRetain(kCFBooleanTrue);
        }
        if (body == "0") {
            return CFRetain(kCFBooleanFalse);
        }
        Malformed();
    case 'i': {
        const auto integer = ParseInteger<std::int64_t>(body);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &integer);
    }
    case 'r': {
        const double real = ParseReal(body);
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &real);
    }
    case 'd':
        return CFDateCreate(nullptr, ParseReal(body));
    case 'c': {
        const auto blank = body.find(' ');
        if (blank == std::string_view::npos) {
            Malformed();
        }
        const double at = ParseReal(body.substr(0, blank));
        CFHolder name(CreateString(std::string(body.substr(blank + 1))));
        // A zone this system does not know stands in the default zone.
        CFHolder zone(
            CFTimeZoneCreateWithName(nullptr, static_cast<CFStringRef>(name.get()), true));
        return CFCalendarDateCreate(nullptr, at, static_cast<CFTimeZoneRef>(zone.get()));
    }
    case 'a': {
        // The holders keep the new elements alive until CFArrayCreate has retained them, and also
        // release them if a later element throws.
        std::vector<CFHolder> values;
        for (std::string_view element : ArrayElements(body)) {
            values.emplace_back(CreateValue(element));
        }
        std::vector<const void*> pointers;
        pointers.reserve(values.size());
        for (const CFHolder& value : values) {
            pointers.push_back(value.get());
        }
        return CFArrayCreate(nullptr, pointers.data(), static_cast<CFIndex>(pointers.size()),
                             &kCFTypeArrayCallBacks);
    }
    default:
        Malformed();
    }
}

// Gives nullopt when the text is not an array or an element is not a string, but throws when the
// array's count or lengths do not fit. "a:0:" gives an empty list.
std::optional<std::vector<std::string>> DecodeIdentifiers(std::string_view text) {
    if (text.substr(0, 2) != "a:") {
        return std::nullopt;
    }
    std::vector<std::string> identifiers;
    for (std::string_view element : ArrayElements(text.substr(2))) {
        if (element.substr(0, 2) != "s:") {
            return std::nullopt;
        }
        identifiers.emplace_back(element.substr(2));
    }
    return identifiers;
}

// Writes the same form as EncodeValue does for an array of strings, so CreateValue can read it:
// the single identifier x gives "a:1:3:s:x".
std::string EncodeIdentifiers(const std::vector<std::string>& identifiers) {
    std::vector<std::string> elements;
    elements.reserve(identifiers.size());
    for (const std::string& identifier : identifiers) {
        elements.push_back("s:" + identifier);
    }
    return ArrayText(elements);
}

// Meant for display, not for decoding again. An unknown tag gives "?", while a malformed date
// number or array still throws. "a:2:3:s:a3:i:7" becomes ["a", 7].
std::string DescribeValue(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') {
        return "?";
    }
    std::string_view body = text.substr(2);
    switch (text[0]) {
    case 's': {
        std::string quoted = "\"";
        for (char c : body) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (c == '\n') {
                quoted += "\\n";
            } else {
                quoted += c;
            }
        }
        return quoted + "\"";
    }
    case 'b':
        return body == "1" ? "true" : "false";
    case 'i':
    case 'r':
        return std::string(body);
    case 'd':
        return GMTText(ParseReal(body));
    case 'c': {
        const auto blank = body.find(' ');
        if (blank == std::string_view::npos) {
            return "?";
        }
        return GMTText(ParseReal(body.substr(0, blank))) + " (" +
               std::string(body.substr(blank + 1)) + ")";
    }
    case 'a': {
        std::string described = "[";
        bool first = true;
        for (std::string_view element : ArrayElements(body)) {
            described += (first ? "" : ", ") + DescribeValue(element);
            first = false;
        }
        return described + "]";
    }
    default:
        return "?";
    }
}

} // namespace SyncServicesEngine
