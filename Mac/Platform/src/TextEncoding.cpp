// Text encodings and the handheld encoding numbers.
#include "Platform/TextEncoding.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/TextEncodingConverter.h>

#include <initializer_list>

namespace Vantrell {
namespace {

// Tests the candidates in order and stops at the first available one. When none is, the first
// comes back instead of an error, so the result can be an encoding that fails IsAvailable. The
// list must not be empty, because its first element is then dereferenced.
TextEncoding FirstAvailable(std::initializer_list<TextEncoding> candidates) {
    for (TextEncoding candidate : candidates) {
        if (candidate.IsAvailable()) {
            return candidate;
        }
    }
    return *candidates.begin();
}

// The Unicode encodings share one base and variant and differ only in the format.
TextEncoding Unicode(std::uint32_t format) {
    return {kTextEncodingUnicodeDefault, kTextEncodingDefaultVariant, format};
}

TextEncoding Plain(std::uint32_t base) {
    return {base, kTextEncodingDefaultVariant, kTextEncodingDefaultFormat};
}

} // namespace

// Starts as Mac Roman, a fixed value that needs no system call and that Macintosh overwrites.
TextEncoding::TextEncoding()
    : mValue(kTextEncodingMacRoman) {}

// Packs the three parts into one 32-bit value. Nothing here tests whether a converter exists for
// it; that is left to IsAvailable.
TextEncoding::TextEncoding(std::uint32_t base, std::uint32_t variant, std::uint32_t format)
    : mValue(CreateTextEncoding(base, variant, format)) {}

// Wraps an already packed value unchanged. It goes through the default constructor because the
// other one would treat the number as a base and pack it again.
TextEncoding TextEncoding::Macintosh(std::uint32_t value) {
    TextEncoding encoding;
    encoding.mValue = value;
    return encoding;
}

TextEncoding TextEncoding::System() {
    // CFString encoding numbers use the same numbering as Text Encoding Converter values, so no
    // conversion is needed.
    return Macintosh(CFStringGetSystemEncoding());
}

TextEncoding TextEncoding::Application() {
    return Macintosh(GetApplicationTextEncoding());
}

TextEncoding TextEncoding::ASCII() {
    return Plain(kTextEncodingUS_ASCII);
}
TextEncoding TextEncoding::ISOLatin1() {
    return Plain(kTextEncodingISOLatin1);
}
TextEncoding TextEncoding::ShiftJIS() {
    return Plain(kTextEncodingShiftJIS);
}
TextEncoding TextEncoding::UCS2() {
    return Unicode(kUnicode16BitFormat);
}
// Built from the same format as UCS2, so the two give equal values and cannot be told apart
// afterwards.
TextEncoding TextEncoding::UTF16() {
    return Unicode(kUnicode16BitFormat);
}
TextEncoding TextEncoding::UTF7() {
    return Unicode(kUnicodeUTF7Format);
}
TextEncoding TextEncoding::UTF8() {
    return Unicode(kUnicodeUTF8Format);
}
TextEncoding TextEncoding::UTF32() {
    return Unicode(kUnicode32BitFormat);
}
TextEncoding TextEncoding::UTF16BE() {
    return Unicode(kUnicodeUTF16BEFormat);
}
TextEncoding TextEncoding::UTF16LE() {
    return Unicode(kUnicodeUTF16LEFormat);
}
TextEncoding TextEncoding::UTF32BE() {
    return Unicode(kUnicodeUTF32BEFormat);
}
TextEncoding TextEncoding::UTF32LE() {
    return Unicode(kUnicodeUTF32LEFormat);
}

TextEncoding TextEncoding::WindowsLatin1() {
    return Fallback(Plain(kTextEncodingWindowsLatin1), ISOLatin1());
}

// The second candidate is itself a fallback, which makes a chain: the Palm variant, Windows
// Latin-1, ISO Latin-1. If only ISO Latin-1 is available, WindowsLatin1() already returns it and
// it is chosen here; if none is, the Palm variant is returned. The inner lookup runs even when the
// Palm variant is available, since arguments are evaluated first.
TextEncoding TextEncoding::PalmLatin1() {
    return Fallback({kTextEncodingWindowsLatin1, kWindowsLatin1PalmVariant, 0}, WindowsLatin1());
}

// Prefers the DOS Japanese base, then Shift-JIS in its DOS variant, and plain Shift-JIS last.
TextEncoding TextEncoding::WindowsShiftJIS() {
    return Fallback(Plain(kTextEncodingDOSJapanese),
                    {kTextEncodingShiftJIS, kShiftJIS_DOSVariant, 0}, ShiftJIS());
}

// Puts one more candidate ahead of the three that WindowsShiftJIS tries.
TextEncoding TextEncoding::PalmShiftJIS() {
    return Fallback({kTextEncodingDOSJapanese, kDOSJapanesePalmVariant, 0}, WindowsShiftJIS());
}

TextEncoding TextEncoding::Fallback(TextEncoding a, TextEncoding b) {
    return FirstAvailable({a, b});
}

TextEncoding TextEncoding::Fallback(TextEncoding a, TextEncoding b, TextEncoding c) {
    return FirstAvailable({a, b, c});
}

TextEncoding TextEncoding::Fallback(TextEncoding a, TextEncoding b, TextEncoding c,
                                    TextEncoding d) {
    return FirstAvailable({a, b, c, d});
}

// An encoding counts as available when the converter can turn it into at least one other;
// conversion towards it is not tested. An error status gives false instead of a throw, which lets
// FirstAvailable move on to the next candidate.
bool TextEncoding::IsAvailable() const {
    ItemCount count = 0;
    return TECCountDestinationTextEncodings(mValue, &count) == noErr && count > 0;
}

MacFramework::String TextEncoding::Name() const {
    // Only the base is compared, so every variant of Mac Ukrainian takes this localized name and
    // the system is not asked.
    if (GetTextEncodingBase(mValue) == kTextEncodingMacUkrainian) {
        return MacFramework::String::Localized("Ukrainian (Mac OS)",
                                               "display name of kTextEncodingMacUkrainian");
    }
    UniChar name[64]; // 128 bytes
    ByteCount length = 0;
    RegionCode region = 0;
    ::TextEncoding actual = 0;
    // The name is requested in UTF-16 so that it can be written straight into the UniChar buffer.
    // Both the capacity passed in and the length handed back are in bytes.
    const OSStatus status =
        GetTextEncodingName(mValue, kTextEncodingFullName, kTextRegionDontCare, UTF16(),
                            sizeof name, &length, &region, &actual, reinterpret_cast<UInt8*>(name));
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    // Converts bytes to UTF-16 units: a length of 18 gives 9 units. The explicit length means the
    // name need not be zero-terminated.
    return MacFramework::String(name, static_cast<std::int32_t>(length / sizeof(UniChar)));
}

// Maps a handheld encoding number to an encoding. Several numbers share a result, so the mapping
// cannot be reversed. Numbers 3, 5, 7 and 8 go through the fallbacks and depend on which
// converters are installed; the others give a fixed value without an availability test.
TextEncoding TextEncoding::Palm(unsigned char id) {
    switch (id) {
    case 1:
        return ASCII();
    case 2:
        return ISOLatin1();
    case 3:
        return PalmLatin1();
    case 4:
        return ShiftJIS();
    case 5:
        return PalmShiftJIS();
    case 6:
        return UTF8();
    case 7:
        return WindowsLatin1();
    case 8:
        return WindowsShiftJIS();
    case 9:
    // Both 9 and 75 give UTF-16 in the 16-bit format, while 76 and 77 name the byte order
    // explicitly.
    case 75:
        return UTF16();
    case 10:
        return Plain(kTextEncodingISO_2022_JP);
    case 12:
        return Plain(kTextEncodingDOSLatin1);
    case 13:
        return Plain(kTextEncodingDOSLatinUS);
    case 14:
        return Plain(kTextEncodingDOSNordic);
    case 15:
        return Plain(kTextEncodingDOSPortuguese);
    case 16:
        return Plain(kTextEncodingDOSIcelandic);
    case 17:
        return Plain(kTextEncodingDOSCanadianFrench);
    case 18:
        return Plain(kTextEncodingDOSBalticRim);
    case 19:
        return Plain(kTextEncodingMacIcelandic);
    case 20:
        return Plain(kTextEncodingMacRoman);
    case 21:
        return Plain(kTextEncodingWindowsBalticRim);
    case 22:
        return Plain(kTextEncodingISOLatin3);
    case 23:
        return Plain(kTextEncodingISOLatin4);
    case 24:
        return UTF7();
    case 25:
        return Plain(kTextEncodingEUC_JP);
    case 26:
        return Plain(kTextEncodingISOLatin2);
    case 27:
        return Plain(kTextEncodingWindowsLatin2);
    case 28:
        return Plain(kTextEncodingDOSLatin2);
    case 30:
        return Plain(kTextEncodingMacCroatian);
    case 31:
        return Plain(kTextEncodingMacCentralEurRoman);
    case 32:
        return Plain(kTextEncodingMacRomanian);
    case 33:
        return Plain(kTextEncodingISOLatinGreek);
    case 34:
        return Plain(kTextEncodingWindowsGreek);
    case 35:
        return Plain(kTextEncodingDOSGreek2);
    case 36:
        return Plain(kTextEncodingDOSGreek);
    case 37:
        return Plain(kTextEncodingMacGreek);
    case 38:
        return Plain(kTextEncodingWindowsCyrillic);
    case 39:
        return Plain(kTextEncodingISOLatinCyrillic);
    case 40:
        return Plain(kTextEncodingKOI8_R);
    case 41:
        return Plain(kTextEncodingKOI8_U);
    case 42:
        return Plain(kTextEncodingDOSCyrillic);
    case 43:
        return Plain(kTextEncodingDOSRussian);
    case 44:
        return Plain(kTextEncodingMacCyrillic);
    case 45:
        return Plain(kTextEncodingMacUkrainian);
    case 46:
        return Plain(kTextEncodingWindowsLatin5);
    case 47:
        return Plain(kTextEncodingISOLatin5);
    case 48:
        return Plain(kTextEncodingDOSTurkish);
    case 49:
        return Plain(kTextEncodingMacTurkish);
    // Four numbers collapse into plain ISO Arabic, so whatever distinguishes them is lost here.
    case 51:
    case 52:
    case 55:
    case 56:
        return Plain(kTextEncodingISOLatinArabic);
    case 53:
        return Plain(kTextEncodingWindowsArabic);
    case 54:
        return Plain(kTextEncodingDOSArabic);
    case 57:
        return Plain(kTextEncodingMacArabic);
    case 58:
    case 83:
        return Plain(kTextEncodingGB_2312_80);
    case 59:
        return Plain(kTextEncodingHZ_GB_2312);
    case 60:
    case 81:
        return Plain(kTextEncodingBig5);
    case 61:
        return Plain(kTextEncodingVISCII);
    case 64:
        return Plain(kTextEncodingDOSThai);
    case 66:
        return Plain(kTextEncodingWindowsVietnamese);
    case 67:
        return Plain(kTextEncodingEUC_KR);
    case 68:
        return Plain(kTextEncodingDOSKorean);
    case 69:
        return Plain(kTextEncodingISO_2022_KR);
    case 70:
        return Plain(kTextEncodingISOLatinHebrew);
    case 71:
        // Same base as number 70 but with variant 1, so the packed value differs from that one.
        return {kTextEncodingISOLatinHebrew, 1, 0};
    case 72:
    case 73:
        return Plain(kTextEncodingWindowsHebrew);
    case 76:
        return UTF16BE();
    case 77:
        return UTF16LE();
    case 79:
        return Plain(kTextEncodingBig5_HKSCS_1999);
    // Shares its base with 60 and 81; only the variant sets it apart.
    case 80:
        return {kTextEncodingBig5, 2, 0};
    case 82:
        return Plain(kTextEncodingGBK_95);
    case 84:
    case 88:
        return UTF32();
    case 85:
        return UTF32BE();
    case 86:
        return UTF32LE();
    case 89:
        return Plain(kTextEncodingISO_2022_CN);
    // Unmapped numbers throw instead of falling back on a default encoding, so a caller passing
    // unchecked numbers must be ready to catch.
    default:
        // 0, 11, 29, 50, 62, 63, 65, 74, 78, 87 and everything above 89.
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kTextUnsupportedEncodingErr);
    }
}

} // namespace Vantrell
