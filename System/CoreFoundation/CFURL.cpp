// Percent escapes for URL text.
#include "CFStringEncodingConverter.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFURL.h>

#include <cstring>

namespace {

bool IsLegalURLCharacter(char16_t c) {
    if (c >= 0x80)
        return false;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return c != 0 && std::strchr("-_.!~*'();/?:@&=+$,%#", static_cast<char>(c)) != nullptr;
}

bool Contains(CFStringRef set, std::u16string_view character) {
    return set && __CFString::From(set, "CFURLCreateStringByAddingPercentEscapes")
                          ->mUnits.find(character) != std::u16string::npos;
}

} // namespace

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
    const std::u16string& units =
        __CFString::From(originalString, "CFURLCreateStringByAddingPercentEscapes")->mUnits;
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string result;
    result.reserve(units.size());
    for (std::size_t i = 0; i < units.size();) {
        std::size_t length = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
                                     units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF
                                 ? 2
                                 : 1;
        std::u16string_view character(units.data() + i, length);
        bool escape = IsLegalURLCharacter(units[i])
                          ? Contains(legalURLCharactersToBeEscaped, character)
                          : !Contains(charactersToLeaveUnescaped, character);
        if (!escape) {
            result += character;
        } else {
            UInt8 bytes[16];
            CFStringEncodingConverter::EncodeResult converted =
                CFStringEncodingConverter::Encode(units.data() + i, static_cast<CFIndex>(length),
                                                  encoding, 0, false, bytes, sizeof bytes);
            if (converted.unitsConverted != static_cast<CFIndex>(length))
                return nullptr;
            for (CFIndex k = 0; k < converted.bytesUsed; ++k) {
                result += u'%';
                result += kDigits[bytes[k] >> 4];
                result += kDigits[bytes[k] & 15];
            }
        }
        i += length;
    }
    return __CFString::Create(std::move(result));
}
