// XML text encodings over the Text Encoding Converter.
#include "VantXML/TextEncoding.h"

#include <VantXML/XMLException.h>

#include <CoreFoundation/CFString.h>
#include <CoreServices/TextEncodingConverter.h>

namespace VantXML {
namespace {
// Builds the 32-bit values that tell the Text Encoding Converter which encoding is meant. Fixed
// encodings are packed from constants, system and application values are taken as they come, and
// charset names are looked up. Variants a system may lack go through Fallback, which asks the
// converter by way of IsAvailable.
constexpr std::uint32_t kNoEncoding = 0xFFFF;
// A Pascal string holds its length in one byte, so it has room for 255 characters at most.
constexpr std::uint32_t kMaximumNameLength = 255;
} // namespace

TextEncoding::TextEncoding()
    : mValue(CreateTextEncoding(kNoEncoding, 0, 0)) {}

TextEncoding::TextEncoding(std::uint32_t base, std::uint32_t variant, std::uint32_t format)
    : mValue(CreateTextEncoding(base, variant, format)) {}

TextEncoding TextEncoding::ASCII() {
    return {kTextEncodingUS_ASCII, 0, 0};
}
TextEncoding TextEncoding::ISOLatin1() {
    return {kTextEncodingISOLatin1, 0, 0};
}
TextEncoding TextEncoding::ShiftJIS() {
    return {kTextEncodingShiftJIS, 0, 0};
}
// Packs the same constants as UTF16, so the two compare equal.
TextEncoding TextEncoding::UCS2() {
    return {kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat};
}
TextEncoding TextEncoding::UTF7() {
    return {kTextEncodingUnicodeDefault, 0, kUnicodeUTF7Format};
}
TextEncoding TextEncoding::UTF8() {
    return {kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format};
}
// The format names no byte order, unlike the BE and LE ones. Both converter classes use it for
// their unsigned short side.
TextEncoding TextEncoding::UTF16() {
    return {kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat};
}
TextEncoding TextEncoding::UTF16BE() {
    return {kTextEncodingUnicodeDefault, 0, kUnicodeUTF16BEFormat};
}
TextEncoding TextEncoding::UTF16LE() {
    return {kTextEncodingUnicodeDefault, 0, kUnicodeUTF16LEFormat};
}
TextEncoding TextEncoding::UTF32() {
    return {kTextEncodingUnicodeDefault, 0, kUnicode32BitFormat};
}
TextEncoding TextEncoding::UTF32BE() {
    return {kTextEncodingUnicodeDefault, 0, kUnicodeUTF32BEFormat};
}
TextEncoding TextEncoding::UTF32LE() {
    return {kTextEncodingUnicodeDefault, 0, kUnicodeUTF32LEFormat};
}

TextEncoding TextEncoding::WindowsLatin1() {
    return Fallback({kTextEncodingWindowsLatin1, 0, 0}, ISOLatin1());
}

// WindowsLatin1 settles its own choice first, so the order tried is the Palm variant, code page
// 1252, then ISO Latin 1. With none available the Palm value comes back.
TextEncoding TextEncoding::PalmLatin1() {
    return Fallback({kTextEncodingWindowsLatin1, kWindowsLatin1PalmVariant, 0}, WindowsLatin1());
}

TextEncoding TextEncoding::WindowsShiftJIS() {
    return Fallback({kTextEncodingShiftJIS, kShiftJIS_DOSVariant, 0}, ShiftJIS());
}

TextEncoding TextEncoding::PalmShiftJIS() {
    return Fallback({kTextEncodingDOSJapanese, kDOSJapanesePalmVariant, 0}, WindowsShiftJIS());
}

TextEncoding TextEncoding::System() {
    return Macintosh(CFStringGetSystemEncoding());
}

TextEncoding TextEncoding::Application() {
    return Macintosh(GetApplicationTextEncoding());
}

// The value is already packed, so it replaces the default whole instead of passing through
// CreateTextEncoding again.
TextEncoding TextEncoding::Macintosh(std::uint32_t value) {
    TextEncoding encoding;
    encoding.mValue = value;
    return encoding;
}

// Does not report failure: with neither available it returns a, and any error is left to the
// creation of a converter.
TextEncoding TextEncoding::Fallback(TextEncoding a, TextEncoding b) {
    return a.IsAvailable() ? a : b.IsAvailable() ? b : a;
}

TextEncoding TextEncoding::Fallback(TextEncoding a, TextEncoding b, TextEncoding c) {
    for (TextEncoding candidate : {a, b, c}) {
        if (candidate.IsAvailable()) {
            return candidate;
        }
    }
    return a;
}

TextEncoding TextEncoding::Fallback(TextEncoding a, TextEncoding b, TextEncoding c,
                                    TextEncoding d) {
    for (TextEncoding candidate : {a, b, c, d}) {
        if (candidate.IsAvailable()) {
            return candidate;
        }
    }
    return a;
}

// An error from the converter means not available rather than an exception, which lets Fallback
// move on to its next candidate.
bool TextEncoding::IsAvailable() const {
    ItemCount count = 0;
    return TECCountDestinationTextEncodings(mValue, &count) == noErr && count > 0;
}

// Two names are answered here without asking the converter, in any letter case; others are copied
// into a Pascal string and looked up.
TextEncoding TextEncoding::WebCharset(const unsigned short* name) {
    if (EqualIgnoringCase(name, "ISO-8859-1")) {
        return ISOLatin1();
    }
    if (EqualIgnoringCase(name, "Shift_JIS")) {
        return ShiftJIS();
    }
    Str255 pascalName;
    std::uint32_t length = 0;
    for (; name[length] != 0 && length < kMaximumNameLength; ++length) {
        // Without this test the cast below would cut U+0155 to 0x55, the letter U.
        if (name[length] > 0x7F) {
            // Charset names are ASCII; a wider unit must not alias one.
            ThrowXMLException(kTextUnsupportedEncodingErr);
        }
        // Characters start at index 1 because byte 0 takes the length: "UTF-8" is stored as 5
        // followed by its five letters.
        pascalName[length + 1] = static_cast<unsigned char>(name[length]);
    }
    pascalName[0] = static_cast<unsigned char>(length);
    TextEncoding encoding;
    const OSStatus status = TECGetTextEncodingFromInternetName(&encoding.mValue, pascalName);
    if (status != noErr) {
        ThrowXMLException(status);
    }
    return encoding;
}

bool TextEncoding::EqualIgnoringCase(const unsigned short* a, const char* b) {
    // Folds A to Z only, whatever the locale: 0x53 (S) becomes 0x73 (s).
    auto lower = [](unsigned int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        const unsigned int left = *a;
        const unsigned int right = static_cast<unsigned char>(*b);
        if (left > 127) {
            return false;
        }
        if (lower(left) != lower(right)) {
            return false;
        }
        // Both sides are equal at this point, so a zero means both strings ended together. "utf"
        // against "utf8" has already failed above, comparing 0 with the 8.
        if (left == 0) {
            return true;
        }
    }
}

} // namespace VantXML
