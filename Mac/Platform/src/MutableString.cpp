#include "Platform/MutableString.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework {
namespace {
constexpr const char* kCreateFailed = "nil CFStringRef passed to String::String";
}

MutableString::MutableString()
    : String(CFStringCreateMutable(nullptr, 0), Adopt(), kCreateFailed) {}

MutableString::MutableString(CFStringRef text)
    : String(text ? CFStringCreateMutableCopy(nullptr, 0, text) : nullptr, Adopt(), kCreateFailed) {
}

MutableString::MutableString(const String& text)
    : MutableString(static_cast<CFStringRef>(text)) {}

MutableString::MutableString(const MutableString& other)
    : MutableString(static_cast<CFStringRef>(other)) {}

MutableString& MutableString::operator=(CFStringRef text) {
    if (!text) {
        ThrowErrorCodeException("nil CFStringRef passed to String::operator =", __FILE__, __LINE__);
    }
    if (text != mString) {
        CFStringReplaceAll(*this, text);
    }
    return *this;
}

MutableString& MutableString::operator=(const String& text) {
    return *this = static_cast<CFStringRef>(text);
}

MutableString& MutableString::operator=(const MutableString& other) {
    return *this = static_cast<CFStringRef>(other);
}

MutableString& MutableString::operator+=(CFStringRef text) {
    return append(text);
}

MutableString& MutableString::operator+=(const String& text) {
    return append(static_cast<CFStringRef>(text));
}

MutableString& MutableString::operator+=(const wchar_t* text) {
    return append(text);
}

MutableString& MutableString::operator+=(const std::wstring& text) {
    return append(text);
}

MutableString& MutableString::append(CFStringRef text) {
    CFStringAppend(*this, text);
    return *this;
}

MutableString& MutableString::append(const unsigned char* pascalString, CFStringEncoding encoding) {
    return append(static_cast<CFStringRef>(String(pascalString, encoding)));
}

MutableString& MutableString::append(const char* text, CFStringEncoding encoding) {
    return append(static_cast<CFStringRef>(String(text, encoding)));
}

MutableString& MutableString::append(const wchar_t* text) {
    return append(static_cast<CFStringRef>(String(text)));
}

MutableString& MutableString::append(const std::wstring& text) {
    return append(static_cast<CFStringRef>(String(text)));
}

MutableString& MutableString::prepend(CFStringRef text) {
    CFStringInsert(*this, 0, text);
    return *this;
}

MutableString& MutableString::erase(std::int32_t start, std::int32_t length) {
    if (length == -1) {
        length = size() - start;
    }
    CFStringDelete(*this, CFRangeMake(start, length));
    return *this;
}

} // namespace MacFramework
