// Text encodings as the Text Encoding Converter names them: a base encoding,
// a variant and a format packed into one 32-bit value. The numbers are those
// CoreFoundation uses for its string encodings, so the two agree.
#pragma once

#include <MacErrors.h>
#include <MacTypes.h>

using TextEncoding = UInt32;
using TextEncodingBase = UInt32;
using TextEncodingVariant = UInt32;
using TextEncodingFormat = UInt32;
using TextEncodingNameSelector = UInt32;
using ScriptCode = SInt16;
using LangCode = SInt16;
using RegionCode = SInt16;

// Base encodings.
enum : TextEncodingBase {
    kTextEncodingMacRoman = 0x0,
    kTextEncodingMacJapanese = 0x1,
    kTextEncodingMacChineseTrad = 0x2,
    kTextEncodingMacKorean = 0x3,
    kTextEncodingMacArabic = 0x4,
    kTextEncodingMacHebrew = 0x5,
    kTextEncodingMacGreek = 0x6,
    kTextEncodingMacCyrillic = 0x7,
    kTextEncodingMacThai = 0x15,
    kTextEncodingMacChineseSimp = 0x19,
    kTextEncodingMacCentralEurRoman = 0x1D,
    kTextEncodingMacSymbol = 0x21,
    kTextEncodingMacDingbats = 0x22,
    kTextEncodingMacTurkish = 0x23,
    kTextEncodingMacCroatian = 0x24,
    kTextEncodingMacIcelandic = 0x25,
    kTextEncodingMacRomanian = 0x26,
    kTextEncodingMacCeltic = 0x27,
    kTextEncodingMacGaelic = 0x28,
    kTextEncodingMacFarsi = 0x8C,
    kTextEncodingMacUkrainian = 0x98,

    kTextEncodingUnicodeDefault = 0x100,

    kTextEncodingISOLatin1 = 0x201,
    kTextEncodingISOLatin2 = 0x202,
    kTextEncodingISOLatin3 = 0x203,
    kTextEncodingISOLatin4 = 0x204,
    kTextEncodingISOLatinCyrillic = 0x205,
    kTextEncodingISOLatinArabic = 0x206,
    kTextEncodingISOLatinGreek = 0x207,
    kTextEncodingISOLatinHebrew = 0x208,
    kTextEncodingISOLatin5 = 0x209,
    kTextEncodingISOLatin6 = 0x20A,
    kTextEncodingISOLatinThai = 0x20B,
    kTextEncodingISOLatin7 = 0x20D,
    kTextEncodingISOLatin8 = 0x20E,
    kTextEncodingISOLatin9 = 0x20F,
    kTextEncodingISOLatin10 = 0x210,

    kTextEncodingDOSLatinUS = 0x400,
    kTextEncodingDOSGreek = 0x405,
    kTextEncodingDOSBalticRim = 0x406,
    kTextEncodingDOSLatin1 = 0x410,
    kTextEncodingDOSGreek1 = 0x411,
    kTextEncodingDOSLatin2 = 0x412,
    kTextEncodingDOSCyrillic = 0x413,
    kTextEncodingDOSTurkish = 0x414,
    kTextEncodingDOSPortuguese = 0x415,
    kTextEncodingDOSIcelandic = 0x416,
    kTextEncodingDOSHebrew = 0x417,
    kTextEncodingDOSCanadianFrench = 0x418,
    kTextEncodingDOSArabic = 0x419,
    kTextEncodingDOSNordic = 0x41A,
    kTextEncodingDOSRussian = 0x41B,
    kTextEncodingDOSGreek2 = 0x41C,
    kTextEncodingDOSThai = 0x41D,
    kTextEncodingDOSJapanese = 0x420,
    kTextEncodingDOSChineseSimplif = 0x421,
    kTextEncodingDOSKorean = 0x422,
    kTextEncodingDOSChineseTrad = 0x423,

    kTextEncodingWindowsLatin1 = 0x500,
    kTextEncodingWindowsLatin2 = 0x501,
    kTextEncodingWindowsCyrillic = 0x502,
    kTextEncodingWindowsGreek = 0x503,
    kTextEncodingWindowsLatin5 = 0x504,
    kTextEncodingWindowsHebrew = 0x505,
    kTextEncodingWindowsArabic = 0x506,
    kTextEncodingWindowsBalticRim = 0x507,
    kTextEncodingWindowsVietnamese = 0x508,
    kTextEncodingWindowsKoreanJohab = 0x510,

    kTextEncodingUS_ASCII = 0x600,
    kTextEncodingGB_2312_80 = 0x630,
    kTextEncodingGBK_95 = 0x631,
    kTextEncodingGB_18030_2000 = 0x632,
    kTextEncodingISO_2022_JP = 0x820,
    kTextEncodingISO_2022_JP_2 = 0x821,
    kTextEncodingISO_2022_JP_1 = 0x822,
    kTextEncodingISO_2022_CN = 0x830,
    kTextEncodingISO_2022_CN_EXT = 0x831,
    kTextEncodingISO_2022_KR = 0x840,
    kTextEncodingEUC_JP = 0x920,
    kTextEncodingEUC_CN = 0x930,
    kTextEncodingEUC_TW = 0x931,
    kTextEncodingEUC_KR = 0x940,
    kTextEncodingShiftJIS = 0xA01,
    kTextEncodingKOI8_R = 0xA02,
    kTextEncodingBig5 = 0xA03,
    kTextEncodingHZ_GB_2312 = 0xA05,
    kTextEncodingBig5_HKSCS_1999 = 0xA06,
    kTextEncodingVISCII = 0xA07,
    kTextEncodingKOI8_U = 0xA08,
};

// Variants (their meaning depends on the base).
enum : TextEncodingVariant {
    kTextEncodingDefaultVariant = 0,
    kMacRomanCurrencySignVariant = 1,
    kMacRomanEuroSignVariant = 2,
    kMacGreekEuroSignVariant = 2,
    kMacCyrillicEuroSignVariant = 3,
    kISOLatinHebrewImplicitOrderVariant = 0,
    kISOLatinHebrewVisualOrderVariant = 1,
    kWindowsLatin1PalmVariant = 1,
    kDOSJapanesePalmVariant = 1,
    kShiftJIS_DOSVariant = 1,
    kBig5_StandardVariant = 1,
    kBig5_ETenVariant = 2,
};

// Formats of Unicode (base kTextEncodingUnicodeDefault). UTF-16 and UTF-32
// without a byte order are in the byte order of the machine.
enum : TextEncodingFormat {
    kTextEncodingDefaultFormat = 0,
    kUnicode16BitFormat = 0,
    kUnicodeUTF7Format = 1,
    kUnicodeUTF8Format = 2,
    kUnicode32BitFormat = 3,
    kUnicodeUTF16BEFormat = 4,
    kUnicodeUTF16LEFormat = 5,
    kUnicodeUTF32BEFormat = 6,
    kUnicodeUTF32LEFormat = 7,
};

enum : TextEncodingNameSelector {
    kTextEncodingFullName = 0,
};

enum : ScriptCode {
    smSystemScript = -1,
    smCurrentScript = -2,
    smRoman = 0,
    smCyrillic = 7,
    smUnicodeScript = 0x7E,
    kTextScriptDontCare = -128,
};

enum : LangCode {
    langTurkish = 17,
    langCroatian = 18,
    langIcelandic = 15,
    langRomanian = 37,
    langUkrainian = 45,
    kTextLanguageDontCare = -128,
};

enum : RegionCode {
    kTextRegionDontCare = -128,
};

TextEncoding CreateTextEncoding(TextEncodingBase encodingBase, TextEncodingVariant encodingVariant,
                                TextEncodingFormat encodingFormat);
TextEncodingBase GetTextEncodingBase(TextEncoding encoding);
TextEncodingVariant GetTextEncodingVariant(TextEncoding encoding);
TextEncodingFormat GetTextEncodingFormat(TextEncoding encoding);

// The display name of an encoding ("Western (Mac OS Roman)"). Only the full
// name is offered. With a Unicode preferred encoding the name is written as
// UTF-16 in the machine's byte order, otherwise as ASCII; it is cut to the
// buffer, and *oNameLength tells how many bytes were written.
OSStatus GetTextEncodingName(TextEncoding iEncoding, TextEncodingNameSelector iNamePartSelector,
                             RegionCode iPreferredRegion, TextEncoding iPreferredEncoding,
                             ByteCount iOutputBufLen, ByteCount* oNameLength,
                             RegionCode* oActualRegion, TextEncoding* oActualEncoding,
                             UInt8* oEncodingName);

// The Mac encoding of a script (and, for a few languages, of the language).
// The system and current scripts are Roman here.
OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode iTextScriptID, LangCode iTextLanguageID,
                                         RegionCode iRegionID, ConstStr255Param iTextFontname,
                                         TextEncoding* oEncoding);

// The script and language of a Mac encoding, the inverse of the call above:
// a Mac base of 0 to 32 is its script with no particular language; the
// language encodings (Icelandic, Turkish, Croatian, Romanian, Ukrainian)
// give their script and language; Unicode gives smUnicodeScript. Variant and
// format do not matter. Any other encoding is kTextUnsupportedEncodingErr.
// The font name, when asked for, is empty: no encoding here needs a font.
OSStatus RevertTextEncodingToScriptInfo(TextEncoding iEncoding, ScriptCode* oTextScriptID,
                                        LangCode* oTextLanguageID, Str255 oTextFontname);

// The encoding the application uses for its own byte strings: Mac Roman.
TextEncoding GetApplicationTextEncoding();
