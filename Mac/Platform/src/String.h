// MacFramework::String, the system's one string type: an immutable holder of
// one CFString (UTF-16), passed by value everywhere; copies share the string.
// Every way of making one either gives a string or throws ErrorCodeException,
// so the held reference is never null. Lengths and positions count UTF-16
// units; a character above U+FFFF is a surrogate pair.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFString.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

namespace MacFramework {

class NumericFormat;

class String {
public:
    // The same layout as a CFRange; a location of -1 means not found.
    struct Range {
        std::int32_t location;
        std::int32_t length;
    };

    // The empty string.
    String();
    // Adopts the reference: the caller's reference passes to the String.
    explicit String(CFStringRef string);
    // Shares the other's string. A string that is still being edited (the
    // one a MutableString holds) is copied instead, so that later edits do
    // not change this String.
    String(const String& other);
    // The bytes (all of them, zeros included) decoded in the encoding.
    String(const std::string& bytes, CFStringEncoding encoding);
    // A Pascal string: a length byte, then the bytes.
    String(const unsigned char* pascalString, CFStringEncoding encoding);
    // A zero-terminated C string.
    String(const char* text, CFStringEncoding encoding);
    String(const char* bytes, std::int32_t length, CFStringEncoding encoding);
    // The range [start, start + length) of the string.
    String(CFStringRef string, std::int32_t start, std::int32_t length);
    String(const String& string, std::int32_t start, std::int32_t length)
        : String(string.Get(), start, length) {}
    // Zero-terminated UTF-16; a null pointer gives the empty string.
    explicit String(const UniChar* units);
    String(const UniChar* units, std::int32_t length);
    explicit String(const std::basic_string<UniChar>& units);
    // Wide text: characters above U+FFFF become surrogate pairs.
    explicit String(const wchar_t* text);
    explicit String(const std::wstring& text);
    // The number as the formatter writes it.
    String(double value, CFNumberFormatterRef formatter);
    String(double value, const NumericFormat& format);

    // The uniqued constant CFString of an ASCII text, never freed.
    static String Constant(const char* text);
    // Holds the reference with a retain of its own.
    static String Retain(CFStringRef string);
    // Adopts a reference the caller owns (the result of a Create or Copy call).
    static String AlreadyRetained(CFStringRef string);
    static String UTF8(const char* text);
    static String UTF8(const std::string& text);

    // printf-style formatting with "%@" for a CFString or a String ("%d" a
    // 32-bit int, "%s" a UTF-8 C string).
    template <typename... Args>
    static String Format(CFStringRef format, Args... args) {
        return FormatArguments(format, FormatArgument(args)...);
    }
    template <typename... Args>
    static String Format(const String& format, Args... args) {
        return FormatArguments(format.Get(), FormatArgument(args)...);
    }

    // The main bundle's translation of the English key, the key itself when
    // there is none. The comment is for translators only.
    static String Localized(const char* key, const char* comment);
    static String Localized(const char* key);
    static String Localized(CFBundleRef bundle, const char* key, const char* comment);
    static String LocalizedFromTable(const char* key, const char* table);
    static String Localized(const wchar_t* key, const char* comment);

    String& operator=(const String& other);

    // The held string; the String keeps its reference.
    explicit operator CFStringRef() const { return mString.Get(); }
    CFStringRef Get() const { return mString.Get(); }

    // The text in the encoding; a character the encoding lacks becomes "?".
    std::string to_string(CFStringEncoding encoding) const;
    // At most limit bytes of whole characters; truncated tells whether the
    // text did not fit.
    std::string to_string(CFStringEncoding encoding, std::uint32_t limit, bool& truncated) const;
    std::string to_utf8() const;
    explicit operator std::basic_string<UniChar>() const;
    // One wide character per character: surrogate pairs are joined.
    explicit operator std::wstring() const;
    // The text as a file-system path (UTF-8); text with no such form is
    // converted with "?" for what cannot be represented.
    std::filesystem::path AsPath() const;
    // Parses the whole text; throws code -50 when it is not a number.
    double ToDouble(CFNumberFormatterRef formatter) const;
    double ToDouble(const NumericFormat& format) const;
    // The text with percent escapes (of UTF-8) for what URLs do not allow.
    String EncodeURL() const;

    // Literal comparison by UTF-16 units.
    friend bool operator==(const String& a, const String& b) { return Compare(a, b.Get()) == 0; }
    friend bool operator!=(const String& a, const String& b) { return Compare(a, b.Get()) != 0; }
    friend bool operator<(const String& a, const String& b) { return Compare(a, b.Get()) < 0; }
    friend bool operator<=(const String& a, const String& b) { return Compare(a, b.Get()) <= 0; }
    friend bool operator>(const String& a, const String& b) { return Compare(a, b.Get()) > 0; }
    friend bool operator>=(const String& a, const String& b) { return Compare(a, b.Get()) >= 0; }
    friend bool operator==(const String& a, CFStringRef b) { return Compare(a, b) == 0; }
    friend bool operator!=(const String& a, CFStringRef b) { return Compare(a, b) != 0; }
    friend bool operator<(const String& a, CFStringRef b) { return Compare(a, b) < 0; }
    friend bool operator<=(const String& a, CFStringRef b) { return Compare(a, b) <= 0; }
    friend bool operator>(const String& a, CFStringRef b) { return Compare(a, b) > 0; }
    friend bool operator>=(const String& a, CFStringRef b) { return Compare(a, b) >= 0; }

    // Compares the range [start, start + length) (length -1: to the end) with
    // the whole of other; -1, 0 or 1.
    int compare(std::int32_t start, std::int32_t length, const String& other) const;
    int compare_case_insensitive(std::int32_t start, std::int32_t length,
                                 const String& other) const;
    // Searches from start to the end, ignoring case.
    bool find_case_insensitive(const String& what, Range& found, std::int32_t start) const;
    // The last occurrence; location -1 when there is none.
    Range rfind(const String& what) const;
    bool empty() const;
    std::int32_t size() const;
    UniChar operator[](std::int32_t index) const;

    static CFStringEncoding GetSystemEncoding();
    // The application's text encoding: the system's (UTF-8) here.
    static CFStringEncoding GetApplicationEncoding();
    static CFStringEncoding GetUnicodeUTF8Encoding();
    static CFStringEncoding GetWindowsLatin1Encoding();
    static CFStringEncoding GetWindowsCP932Encoding();
    // The encoding of a Windows code page; throws code -8738 for one it does
    // not know.
    static CFStringEncoding GetWindowsCPEncoding(int codePage);

protected:
    struct Adopt {};
    // Holds the reference as it is; a null one throws the message.
    String(CFStringRef string, Adopt, const char* nullMessage);

    RetainedCFTypeRef<CFStringRef> mString;

private:
    static int Compare(const String& a, CFStringRef b);
    static String FormatArguments(CFStringRef format, ...);
    static CFStringRef FormatArgument(const String& text) { return text.mString.Get(); }
    template <typename T>
    requires(!std::is_base_of_v<String, T>) static T FormatArgument(T value) {
        static_assert(std::is_trivially_copyable_v<T>, "pass plain values or Strings to Format");
        return value;
    }
};

} // namespace MacFramework
