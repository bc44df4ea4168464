/*
 * Wraps a CFString that the object holds a reference to, and converts between it and byte, UTF-16,
 * wide and path forms. Constructors that create a string check the result and throw on null, so
 * the other methods use mString without testing it. Lengths and positions count UTF-16 units, as
 * CoreFoundation does, not characters or bytes. Most byte conversions take an encoding, and the
 * localized lookups turn their key into a CFString before asking the bundle.
 */
#include "Platform/String.h"

#include "Platform/ConvertUTF.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/Number.h"
#include "Platform/NumericFormat.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFNumberFormatter.h>
#include <CoreFoundation/CFURL.h>
#include <MacErrors.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

namespace MacFramework {
namespace {

// The string of wide text, characters above U+FFFF as surrogate pairs. A
// value beyond Unicode becomes U+FFFD; a lone surrogate value stays as it is.
CFStringRef CreateFromWide(const wchar_t* text, std::size_t length) {
    std::basic_string<UniChar> units;
    units.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // One value can give two units: U+1F600 is appended as D83D DE00. The reserved length is
        // therefore a starting size, not a limit.
        Vantrell::AppendUTF16(units, static_cast<Vantrell::UTF32>(text[i]));
    }
    return CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(units.size()));
}

// The units of the string: straight from its storage when it exposes it,
// otherwise in pieces through a buffer on the stack.
std::basic_string<UniChar> Units(CFStringRef string) {
    CFIndex length = CFStringGetLength(string);
    // CoreFoundation may return null here for any string, depending on how it stores it, so the
    // copying path below is always needed.
    if (const UniChar* direct = CFStringGetCharactersPtr(string)) {
        return std::basic_string<UniChar>(direct, direct + length);
    }
    std::basic_string<UniChar> units;
    units.reserve(length);
    UniChar buffer[256];
    for (CFIndex position = 0; position < length;) {
        // A string of 600 units is copied in pieces of 256, 256 and 88.
        CFIndex count = std::min<CFIndex>(256, length - position);
        CFStringGetCharacters(string, CFRangeMake(position, count), buffer);
        units.append(buffer, buffer + count);
        position += count;
    }
    return units;
}

// A null key is looked up as the empty string. The result is null when the bytes are not UTF-8,
// which LookUp checks.
RetainedCFTypeRef<CFStringRef> MakeKey(const char* key) {
    return RetainedCFTypeRef(
        CFStringCreateWithCString(nullptr, key ? key : "", kCFStringEncodingUTF8));
}

// A key that is not UTF-8 cannot be looked up: it throws like any other
// undecodable text.
String LookUp(CFBundleRef bundle, const RetainedCFTypeRef<CFStringRef>& key, CFStringRef table) {
    if (!key) {
        ThrowErrorCodeException("CFStringCreateWithCString returned nil");
    }
    // The key is also passed as the default value, so a text without a translation comes back as
    // its own key. A null table means the bundle's Localizable table.
    return String(CFBundleCopyLocalizedString(bundle, key.Get(), key.Get(), table));
}

CFStringRef EmptyString() {
    static const CFStringRef empty = CFSTR("");
    return empty;
}

} // namespace

// Takes over the caller's reference without retaining it. The constructors that delegate here
// share its null check and differ only in the message thrown.
String::String(CFStringRef string, Adopt, const char* nullMessage)
    : mString(string) {
    if (!mString) {
        ThrowErrorCodeException(nullMessage);
    }
}

// Records hold several strings each, and most start out empty: they all
// share one immutable empty string, which lives for the whole run.
String::String()
    : mString(RetainedCFTypeRef<CFStringRef>::Retain(EmptyString())) {}

// The reference passed in becomes this object's to release. A caller that only borrows the string
// must use String::Retain instead, or it will be released once too often.
String::String(CFStringRef string)
    : String(string, Adopt(), "nil CFStringRef passed to String::String") {}

// For an immutable string CFStringCreateCopy normally just retains it; a mutable one is really
// copied, so later changes to it do not reach the new object.
String::String(const String& other)
    : mString(other.mString ? CFStringCreateCopy(nullptr, other.mString.Get()) : nullptr) {
    if (!mString) {
        ThrowErrorCodeException("attempt to copy nil String");
    }
}

String::String(const std::string& bytes, CFStringEncoding encoding)
    : String(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                     static_cast<CFIndex>(bytes.size()), encoding, false),
             Adopt(), "CFStringCreateWithBytes returned nil") {}

// The first byte is the length, so the text starts one byte further on. A null pointer is turned
// into a null string and throws like a failed conversion.
String::String(const unsigned char* pascalString, CFStringEncoding encoding)
    : String(pascalString ? CFStringCreateWithBytes(nullptr, pascalString + 1, pascalString[0],
                                                    encoding, false)
                          : nullptr,
             Adopt(), "CFStringCreateWithBytes returned nil") {}

String::String(const char* text, CFStringEncoding encoding)
    : String(CFStringCreateWithCString(nullptr, text, encoding), Adopt(),
             "CFStringCreateWithCString returned nil") {}

String::String(const char* bytes, std::int32_t length, CFStringEncoding encoding)
    : String(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes), length,
                                     encoding, false),
             Adopt(), "CFStringCreateWithBytes returned nil") {}

String::String(CFStringRef string, std::int32_t start, std::int32_t length) {
    if (!string) {
        ThrowErrorCodeException("nil CFStringRef passed to String::String");
    }
    // The range is not checked here: start and length must lie within the string.
    mString.Reset(CFStringCreateWithSubstring(nullptr, string, CFRangeMake(start, length)));
    if (!mString) {
        ThrowErrorCodeException("CFStringCreateWithSubstring returned nil");
    }
}

String::String(const UniChar* units) {
    std::size_t length = 0;
    // A null pointer counts as zero units, whereas the constructor from wchar_t text throws for
    // null.
    if (units) {
        while (units[length]) {
            ++length;
        }
    }
    mString.Reset(CFStringCreateWithCharacters(nullptr, units, static_cast<CFIndex>(length)));
    if (!mString) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr);
    }
}

String::String(const UniChar* units, std::int32_t length)
    : String(CFStringCreateWithCharacters(nullptr, units, length), Adopt(),
             "CFStringCreateWithCharacters returned nil") {}

String::String(const std::basic_string<UniChar>& units)
    : mString(
          CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(units.size()))) {
    if (!mString) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr);
    }
}

String::String(const wchar_t* text)
    : String(text ? CreateFromWide(text, std::wcslen(text)) : nullptr, Adopt(),
             "CFStringCreateWithCharacters returned nil") {}

String::String(const std::wstring& text)
    : mString(CreateFromWide(text.data(), text.size())) {
    if (!mString) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr);
    }
}

String::String(double value, CFNumberFormatterRef formatter) {
    Number number(value);
    // A null formatter takes the same path as a failed formatting and throws.
    mString.Reset(formatter ? CFNumberFormatterCreateStringWithNumber(nullptr, formatter, number)
                            : nullptr);
    if (!mString) {
        ThrowErrorCodeException("CFNumberFormatterCreateStringWithNumber returned nil");
    }
}

String::String(double value, const NumericFormat& format)
    : String(value, static_cast<CFNumberFormatterRef>(format)) {}

String String::Constant(const char* text) {
    CFStringRef constant = __CFStringMakeConstantString(text);
    if (!constant) {
        ThrowErrorCodeException("__CFStringMakeConstantString returned nil");
    }
    // The constant string belongs to CoreFoundation and lives for the whole run. The retain
    // balances the release this object will make.
    return String(static_cast<CFStringRef>(CFRetain(constant)));
}

String String::Retain(CFStringRef string) {
    if (!string) {
        ThrowErrorCodeException("nil CFStringRef passed to String::Retain");
    }
    // Shares the caller's object rather than copying it, so if that string is mutable, later
    // changes show through this String.
    return String(static_cast<CFStringRef>(CFRetain(string)));
}

String String::AlreadyRetained(CFStringRef string) {
    return String(string, Adopt(), "nil CFStringRef passed to String::AlreadyRetained");
}

String String::UTF8(const char* text) {
    return String(text, kCFStringEncodingUTF8);
}

String String::UTF8(const std::string& text) {
    return String(text, kCFStringEncodingUTF8);
}

String String::FormatArguments(CFStringRef format, ...) {
    va_list arguments;
    va_start(arguments, format);
    CFStringRef result = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments);
    // The argument list is ended before the result is wrapped, since wrapping a null result
    // throws.
    va_end(arguments);
    return String(result);
}

String String::Localized(const char* key, const char* /*comment*/) {
    return LookUp(CFBundleGetMainBundle(), MakeKey(key), nullptr);
}

String String::Localized(const char* key) {
    return LookUp(CFBundleGetMainBundle(), MakeKey(key), nullptr);
}

String String::Localized(CFBundleRef bundle, const char* key, const char* /*comment*/) {
    return LookUp(bundle, MakeKey(key), nullptr);
}

String String::LocalizedFromTable(const char* key, const char* table) {
    // Held in a local so that the table name outlives the lookup.
    String tableName = String::UTF8(table ? table : "Localizable");
    return LookUp(CFBundleGetMainBundle(), MakeKey(key), tableName.Get());
}

String String::Localized(const wchar_t* key, const char* /*comment*/) {
    String keyString(key ? key : L"");
    // keyString and the key owner each release one reference, hence the extra retain.
    return LookUp(CFBundleGetMainBundle(), RetainedCFTypeRef<CFStringRef>::Retain(keyString.Get()),
                  nullptr);
}

String& String::operator=(const String& other) {
    // Objects that already share one CFString, self-assignment included, need no copy.
    if (other.mString.Get() != mString.Get()) {
        mString.Reset(CFStringCreateCopy(nullptr, other.mString.Get()));
    }
    return *this;
}

std::string String::to_string(CFStringEncoding encoding) const {
    // CoreFoundation gives a pointer only when it already stores the text in a suitable form; null
    // is normal and leads to the piecewise conversion.
    if (const char* direct = CFStringGetCStringPtr(mString.Get(), encoding)) {
        return direct;
    }
    std::string result;
    CFIndex position = 0;
    CFIndex remaining = CFStringGetLength(mString.Get());
    while (remaining > 0) {
        UInt8 buffer[512];
        CFIndex used = 0;
        // The result counts UTF-16 units taken, while used counts bytes written, and the two must
        // not be mixed. In UTF-8, 200 euro signs of 3 bytes each give 170 units and 510 bytes in
        // the first round, then 30 units and 90 bytes.
        CFIndex converted = CFStringGetBytes(mString.Get(), CFRangeMake(position, remaining),
                                             encoding, '?', false, buffer, sizeof buffer, &used);
        result.append(reinterpret_cast<const char*>(buffer), used);
        // A character that cannot be converted at all is skipped.
        if (converted == 0) {
            // Without this step the loop would stay at the same position for ever.
            converted = 1;
        }
        position += converted;
        remaining -= converted;
    }
    return result;
}

std::string String::to_string(CFStringEncoding encoding, std::uint32_t limit,
                              bool& truncated) const {
    truncated = false;
    std::string result;
    CFIndex position = 0;
    CFIndex remaining = CFStringGetLength(mString.Get());
    while (remaining > 0) {
        // Cannot wrap below zero, because each round writes at most the room that was left.
        std::uint32_t room = limit - static_cast<std::uint32_t>(result.size());
        CFIndex step = static_cast<CFIndex>(std::min<std::uint32_t>(512, room));
        // Reached only while text remains, so a text that fills the limit exactly is not reported
        // as truncated.
        if (step == 0) {
            truncated = true;
            break;
        }
        UInt8 buffer[512];
        CFIndex used = 0;
        CFIndex converted = CFStringGetBytes(mString.Get(), CFRangeMake(position, remaining),
                                             encoding, '?', false, buffer, step, &used);
        // The next character does not fit whole. With a limit of 4, two euro signs in UTF-8 give
        // the first one's 3 bytes; the second finds room for 1, so the result ends there, marked
        // as truncated.
        if (converted == 0) {
            truncated = true;
            break;
        }
        result.append(reinterpret_cast<const char*>(buffer), used);
        position += converted;
        remaining -= converted;
    }
    return result;
}

std::string String::to_utf8() const {
    return to_string(kCFStringEncodingUTF8);
}

String::operator std::basic_string<UniChar>() const {
    return Units(mString.Get());
}

String::operator std::wstring() const {
    std::basic_string<UniChar> units = Units(mString.Get());
    std::wstring text;
    text.reserve(units.size());
    const UniChar* end = units.data() + units.size();
    for (const UniChar* position = units.data(); position != end;) {
        // DecodeUTF16 moves position past what it read, which is what ends the loop. A surrogate
        // pair becomes one wchar_t, so the text is never longer than the reserved number of units.
        text += static_cast<wchar_t>(Vantrell::DecodeUTF16(position, end));
    }
    return text;
}

std::filesystem::path String::AsPath() const {
    // The maximum size includes the terminating null, which the conversion from buffer.data()
    // below relies on.
    CFIndex size = CFStringGetMaximumSizeOfFileSystemRepresentation(mString.Get());
    std::vector<char> buffer(size);
    if (CFStringGetFileSystemRepresentation(mString.Get(), buffer.data(), size)) {
        return std::filesystem::path(std::string(buffer.data()));
    }
    // Used when there is no file system form; characters the system encoding lacks are then
    // replaced by question marks.
    return std::filesystem::path(to_string(GetSystemEncoding()));
}

double String::ToDouble(CFNumberFormatterRef formatter) const {
    return Number(mString.Get(), formatter).ToDouble();
}

double String::ToDouble(const NumericFormat& format) const {
    return ToDouble(static_cast<CFNumberFormatterRef>(format));
}

String String::EncodeURL() const {
    // With both character sets null, only characters not legal in a URL are escaped: "a b" becomes
    // "a%20b", while "/" and "&" stay. That suits a whole URL, not a single query value.
    return AlreadyRetained(CFURLCreateStringByAddingPercentEscapes(nullptr, mString.Get(), nullptr,
                                                                   nullptr, kCFStringEncodingUTF8));
}

int String::Compare(const String& a, CFStringRef b) {
    // The result is -1, 0 or 1 for less, equal and greater. No options are set, so case matters.
    return static_cast<int>(CFStringCompare(a.mString.Get(), b, 0));
}

int String::compare(std::int32_t start, std::int32_t length, const String& other) const {
    // A length of -1 means up to the end: with size 10 and start 4 it becomes 6. The part chosen
    // is compared with the whole of other.
    if (length == -1) {
        length = size() - start;
    }
    return static_cast<int>(CFStringCompareWithOptions(mString.Get(), other.mString.Get(),
                                                       CFRangeMake(start, length), 0));
}

int String::compare_case_insensitive(std::int32_t start, std::int32_t length,
                                     const String& other) const {
    if (length == -1) {
        length = size() - start;
    }
    return static_cast<int>(CFStringCompareWithOptions(
        mString.Get(), other.mString.Get(), CFRangeMake(start, length), kCFCompareCaseInsensitive));
}

bool String::find_case_insensitive(const String& what, Range& found, std::int32_t start) const {
    // Keeps the range given to the search valid and not empty: start 5 in a string of 5 units
    // leaves 0 and is answered with false. found is left untouched whenever the result is false.
    if (start < 0 || size() - start < 1) {
        return false;
    }
    CFRange result;
    if (!CFStringFindWithOptions(mString.Get(), what.mString.Get(),
                                 CFRangeMake(start, size() - start), kCFCompareCaseInsensitive,
                                 &result)) {
        return false;
    }
    found = Range{result.location, result.length};
    return true;
}

String::Range String::rfind(const String& what) const {
    // When nothing matches, CoreFoundation gives the location kCFNotFound (-1) and length 0;
    // callers must test for that before using the range.
    CFRange result = CFStringFind(mString.Get(), what.mString.Get(), kCFCompareBackwards);
    return Range{result.location, result.length};
}

bool String::empty() const {
    return CFStringGetLength(mString.Get()) == 0;
}

std::int32_t String::size() const {
    // A character above U+FFFF counts as two here.
    return CFStringGetLength(mString.Get());
}

UniChar String::operator[](std::int32_t index) const {
    // The index is not checked; it must be at least 0 and less than size().
    return CFStringGetCharacterAtIndex(mString.Get(), index);
}

CFStringEncoding String::GetSystemEncoding() {
    return CFStringGetSystemEncoding();
}

CFStringEncoding String::GetApplicationEncoding() {
    // The same value as GetSystemEncoding: the application has no encoding of its own.
    return CFStringGetSystemEncoding();
}

CFStringEncoding String::GetUnicodeUTF8Encoding() {
    return kCFStringEncodingUTF8;
}

CFStringEncoding String::GetWindowsLatin1Encoding() {
    return kCFStringEncodingWindowsLatin1;
}

CFStringEncoding String::GetWindowsCP932Encoding() {
    // The same encoding as the table below gives for code page 932.
    return kCFStringEncodingDOSJapanese;
}

CFStringEncoding String::GetWindowsCPEncoding(int codePage) {
    // base | variant << 16 (format 0).
    struct Entry {
        int codePage;
        CFStringEncoding encoding;
    };
    // The variant sits above the low 16 bits: 10017 gives 0x20007, that is base 7 with variant 2,
    // and 28598 gives 0x10208, which differs from 38598 only in the variant.
    static constexpr Entry kEntries[] = {
        {855, 0x413},             // DOS Cyrillic
        {866, 0x41B},             // DOS Russian
        {932, 0x420},             // DOS Japanese (Shift-JIS)
        {936, 0x630},             // GB 2312-80
        {1251, 0x502},            // Windows Cyrillic
        {1255, 0x505},            // Windows Hebrew
        {10007, 7},               // Mac Cyrillic
        {10017, 7 | 2 << 16},     // Mac Cyrillic, Ukrainian currency sign
        {20866, 0xA02},           // KOI8-R
        {28595, 0x205},           // ISO 8859-5
        {28598, 0x208 | 1 << 16}, // ISO 8859-8, visual order
        {38598, 0x208},           // ISO 8859-8, implicit order
        {52936, 0xA05},           // HZ-GB-2312
    };
    for (const Entry& entry : kEntries) {
        if (entry.codePage == codePage) {
            return entry.encoding;
        }
    }
    // There is no fallback encoding: a code page missing from the table, such as 1252, throws.
    ThrowErrorCodeException(ErrorCodeException::kUnknown, kTextUnsupportedEncodingErr);
}

} // namespace MacFramework
