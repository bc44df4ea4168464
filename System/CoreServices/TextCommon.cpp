// Text-encoding values, their display names and the encodings of scripts.
#include <CoreServices/TextCommon.h>

// The encoding table is CoreFoundation's, shared by the stand-ins.
#include "../CoreFoundation/CFStringEncodingTable.h"

#include <algorithm>
#include <cstring>

namespace {
// An encoding value packs three fields into 32 bits: the base in bits 0 to 15, the variant in bits
// 16 to 25 and the format in bits 26 to 31. The masks apply to a field already shifted down to bit
// 0.
constexpr UInt32 kBaseMask = 0xFFFF;
constexpr UInt32 kVariantMask = 0x3FF;
constexpr UInt32 kFormatMask = 0x3F;
constexpr int kVariantShift = 16;
constexpr int kFormatShift = 26;
} // namespace

// Each part is masked before it is shifted, so an oversized part loses its high bits instead of
// spilling into its neighbour. Base 1, variant 2 and format 1 give 0x04020001, and the three
// getters below return the same parts from it.
TextEncoding CreateTextEncoding(TextEncodingBase encodingBase, TextEncodingVariant encodingVariant,
                                TextEncodingFormat encodingFormat) {
    return (encodingBase & kBaseMask) | ((encodingVariant & kVariantMask) << kVariantShift) |
           ((encodingFormat & kFormatMask) << kFormatShift);
}

TextEncodingBase GetTextEncodingBase(TextEncoding encoding) {
    return encoding & kBaseMask;
}

TextEncodingVariant GetTextEncodingVariant(TextEncoding encoding) {
    // After the shift the format still sits above the variant; the mask removes it. For 0x04020001
    // the shift gives 0x402 and the mask leaves 2.
    return (encoding >> kVariantShift) & kVariantMask;
}

TextEncodingFormat GetTextEncodingFormat(TextEncoding encoding) {
    return (encoding >> kFormatShift) & kFormatMask;
}

// Writes the name without a terminator, so callers must rely on *oNameLength, which counts bytes.
// A name longer than the buffer is cut and still returns noErr.
OSStatus GetTextEncodingName(TextEncoding iEncoding, TextEncodingNameSelector iNamePartSelector,
                             RegionCode /*iPreferredRegion*/, TextEncoding iPreferredEncoding,
                             ByteCount iOutputBufLen, ByteCount* oNameLength,
                             RegionCode* oActualRegion, TextEncoding* oActualEncoding,
                             UInt8* oEncodingName) {
    // A null name buffer is accepted only with a length of 0; the reported length is then 0, not
    // the size the name needs.
    if (oNameLength == nullptr || (oEncodingName == nullptr && iOutputBufLen > 0)) {
        return paramErr;
    }
    if (iNamePartSelector != kTextEncodingFullName) {
        return kTECItemUnavailableErr;
    }
    const CFStringEncodingTable::Entry* entry = CFStringEncodingTable::Find(iEncoding);
    if (entry == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    const char* name = entry->displayName;
    const std::size_t length = std::strlen(name);
    // Only the base of the preferred encoding counts. A Unicode base selects 16-bit output, and
    // any other base gets the ASCII bytes.
    const bool unicode = GetTextEncodingBase(iPreferredEncoding) == kTextEncodingUnicodeDefault;
    if (unicode) {
        // The names are ASCII: each character is one UTF-16 unit.
        const std::size_t units = std::min<std::size_t>(length, iOutputBufLen / sizeof(UniChar));
        // The division above rounds down, so no half unit is written: a 5-byte buffer takes 2
        // characters and reports 4 bytes.
        for (std::size_t i = 0; i < units; ++i) {
            const UniChar unit = static_cast<unsigned char>(name[i]);
            // The output is a plain byte pointer that may be unaligned for UniChar, hence the
            // copy. Units go out in the machine's own byte order.
            std::memcpy(oEncodingName + i * sizeof(UniChar), &unit, sizeof(unit));
        }
        *oNameLength = static_cast<ByteCount>(units * sizeof(UniChar));
    } else {
        const std::size_t bytes = std::min<std::size_t>(length, iOutputBufLen);
        std::memcpy(oEncodingName, name, bytes);
        *oNameLength = static_cast<ByteCount>(bytes);
    }
    if (oActualRegion != nullptr) {
        *oActualRegion = 0; // verUS
    }
    if (oActualEncoding != nullptr) {
        *oActualEncoding =
            unicode ? CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat)
                    : CreateTextEncoding(kTextEncodingUS_ASCII, 0, 0);
    }
    return noErr;
}

// Starts from the script's own Mac encoding and lets the language replace it in a few cases. The
// region and font name have no influence on the result.
OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode iTextScriptID, LangCode iTextLanguageID,
                                         RegionCode /*iRegionID*/,
                                         ConstStr255Param /*iTextFontname*/,
                                         TextEncoding* oEncoding) {
    if (oEncoding == nullptr) {
        return paramErr;
    }
    // The system script, and so the current one, is Roman here.
    ScriptCode script = iTextScriptID;
    if (script == smSystemScript || script == smCurrentScript || script == kTextScriptDontCare) {
        script = smRoman;
    }
    // Mac script codes 0 to 32 are the base numbers of their Mac encodings.
    if (script < 0 || script > 32) {
        return paramErr;
    }
    // The range check above keeps a negative script from wrapping to a huge base in this cast.
    TextEncodingBase base = static_cast<TextEncodingBase>(script);
    // Languages whose Mac encoding differs from their script's.
    if (script == smRoman) {
        // These languages count only under the Roman script; with another script the same language
        // code leaves the base alone.
        switch (iTextLanguageID) {
        case langIcelandic:
            base = kTextEncodingMacIcelandic;
            break;
        case langTurkish:
            base = kTextEncodingMacTurkish;
            break;
        case langCroatian:
            base = kTextEncodingMacCroatian;
            break;
        case langRomanian:
            base = kTextEncodingMacRomanian;
            break;
        default:
            break;
        }
    } else if (script == smCyrillic && iTextLanguageID == langUkrainian) {
        base = kTextEncodingMacUkrainian;
    }
    *oEncoding = CreateTextEncoding(base, kTextEncodingDefaultVariant, kTextEncodingDefaultFormat);
    return noErr;
}

// Goes the other way from UpgradeScriptInfoToTextEncoding, looking only at the base, so variant
// and format are lost. Mac Turkish gives smRoman with langTurkish, which that function turns back
// into Mac Turkish. The outputs are written after the switch, so a failure leaves them untouched.
OSStatus RevertTextEncodingToScriptInfo(TextEncoding iEncoding, ScriptCode* oTextScriptID,
                                        LangCode* oTextLanguageID, Str255 oTextFontname) {
    if (oTextScriptID == nullptr) {
        return paramErr;
    }
    ScriptCode script = kTextScriptDontCare;
    // Stays "don't care" unless the base belongs to one particular language, since a script's
    // general encoding doesn't tell which language was meant.
    LangCode language = kTextLanguageDontCare;
    const TextEncodingBase base = GetTextEncodingBase(iEncoding);
    switch (base) {
    case kTextEncodingMacIcelandic:
        script = smRoman;
        language = langIcelandic;
        break;
    case kTextEncodingMacTurkish:
        script = smRoman;
        language = langTurkish;
        break;
    case kTextEncodingMacCroatian:
        script = smRoman;
        language = langCroatian;
        break;
    case kTextEncodingMacRomanian:
        script = smRoman;
        language = langRomanian;
        break;
    case kTextEncodingMacUkrainian:
        script = smCyrillic;
        language = langUkrainian;
        break;
    case kTextEncodingUnicodeDefault:
        script = smUnicodeScript;
        break;
    default:
        // Mac base encodings 0 to 32 carry their script's number.
        if (base > 32) {
            return kTextUnsupportedEncodingErr;
        }
        script = static_cast<ScriptCode>(base);
        break;
    }
    *oTextScriptID = script;
    if (oTextLanguageID != nullptr) {
        *oTextLanguageID = language;
    }
    if (oTextFontname != nullptr) {
        // A zero length byte makes an empty Pascal string: no font is suggested.
        oTextFontname[0] = 0;
    }
    return noErr;
}

// The answer is fixed at Mac Roman, in line with the system script being taken as Roman above.
TextEncoding GetApplicationTextEncoding() {
    return CreateTextEncoding(kTextEncodingMacRoman, kTextEncodingDefaultVariant,
                              kTextEncodingDefaultFormat);
}
