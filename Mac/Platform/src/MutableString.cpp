/*
 * Edits a CFMutableString held by the String base. The other append overloads first convert their
 * text to a temporary String and end in append(CFStringRef), so a conversion that throws does so
 * before the held text is touched. Assignments likewise meet in operator=(CFStringRef).
 */
#include "Platform/MutableString.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework {
namespace {
constexpr const char* kCreateFailed = "nil CFStringRef passed to String::String";
}

// The 0 is CoreFoundation's maximum length, where 0 means no limit.
MutableString::MutableString()
    : String(CFStringCreateMutable(nullptr, 0), Adopt(), kCreateFailed) {}

// CFStringCreateMutableCopy must not be given null, so null text skips it and reaches the String
// constructor as a null reference with the failure message.
MutableString::MutableString(CFStringRef text)
    : String(text ? CFStringCreateMutableCopy(nullptr, 0, text) : nullptr, Adopt(), kCreateFailed) {
}

MutableString::MutableString(const String& text)
    : MutableString(text.Get()) {}

MutableString::MutableString(const MutableString& other)
    : MutableString(other.Get()) {}

MutableString& MutableString::operator=(CFStringRef text) {
    if (!text)
        ThrowErrorCodeException("nil CFStringRef passed to String::operator =");
    // Assigning the held string to itself is skipped, since its contents would be replaced from
    // the very string being rewritten.
    if (text != mString.Get())
        CFStringReplaceAll(GetMutable(), text);
    return *this;
}

MutableString& MutableString::operator=(const String& text) {
    return *this = text.Get();
}

// Needed although it only forwards: the implicit copy assignment would assign the String base
// instead of replacing the contents.
MutableString& MutableString::operator=(const MutableString& other) {
    return *this = other.Get();
}

MutableString& MutableString::operator+=(CFStringRef text) {
    return append(text);
}

MutableString& MutableString::operator+=(const String& text) {
    return append(text.Get());
}

MutableString& MutableString::operator+=(const wchar_t* text) {
    return append(text);
}

MutableString& MutableString::operator+=(const std::wstring& text) {
    return append(text);
}

MutableString& MutableString::append(CFStringRef text) {
    CFStringAppend(GetMutable(), text);
    return *this;
}

MutableString& MutableString::append(const unsigned char* pascalString, CFStringEncoding encoding) {
    // The temporary String lives to the end of the statement, so the reference from Get stays
    // valid during the append.
    return append(String(pascalString, encoding).Get());
}

MutableString& MutableString::append(const char* text, CFStringEncoding encoding) {
    return append(String(text, encoding).Get());
}

MutableString& MutableString::append(const wchar_t* text) {
    return append(String(text).Get());
}

MutableString& MutableString::append(const std::wstring& text) {
    return append(String(text).Get());
}

MutableString& MutableString::prepend(CFStringRef text) {
    CFStringInsert(GetMutable(), 0, text);
    return *this;
}

MutableString& MutableString::erase(std::int32_t start, std::int32_t length) {
    // With 10 characters and a start of 4, -1 becomes a length of 6 and the first four remain. The
    // range is not checked here and must lie within the text.
    if (length == -1)
        length = size() - start;
    CFStringDelete(GetMutable(), CFRangeMake(start, length));
    return *this;
}

} // namespace MacFramework
