// The UTF conversion routines. A UTF-8 sequence is measured by its lead
// byte, checked whole, then decoded; output is written only when the whole
// character fits.
#include "Platform/ConvertUTF.h"

#include <array>

namespace Vantrell {
namespace {

// The largest code point that fits in one UTF-16 unit; legal values above it take a surrogate
// pair.
constexpr UTF32 kMaximumBMP = 0xFFFF;

// How many bytes follow each lead byte. Bytes 0x80 to 0xBF cannot lead a
// sequence; they count as single bytes, which the legality check rejects.
constexpr std::array<UTF8, 256> trailingBytesForUTF8 = [] {
    std::array<UTF8, 256> table{};
    for (int lead = 0; lead < 256; ++lead) {
        // The limits follow the lead byte's marker bits: 0xE2 is below 0xF0 and gives 2, a
        // sequence of three bytes. Leads from 0xF8 up give 4 or 5, and isLegalUTF8 refuses the
        // resulting lengths of 5 and 6.
        table[lead] = lead < 0xC0   ? 0
                      : lead < 0xE0 ? 1
                      : lead < 0xF0 ? 2
                      : lead < 0xF8 ? 3
                      : lead < 0xFC ? 4
                                    : 5;
    }
    return table;
}();

// What the marker bits of a sequence of 1 to 6 bytes add to the sum of its
// shifted bytes; subtracting it leaves the code point.
constexpr UTF32 offsetsFromUTF8[6] = {0x00000000, 0x00003080, 0x000E2080,
                                      0x03C82080, 0xFA082080, 0x82082080};

// The marker bits of a lead byte, by sequence length.
constexpr UTF8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// The code point of a legal sequence of extra + 1 bytes.
UTF32 DecodeUTF8(const UTF8* source, int extra) {
    UTF32 c = 0;
    // The marker bits are summed along with the data and removed in one subtraction. E2 82 AC adds
    // up to 0xE412C; less 0xE2080 that leaves U+20AC.
    for (int i = 0; i <= extra; ++i) {
        c = (c << 6) + source[i];
    }
    return c - offsetsFromUTF8[extra];
}

int UTF8Length(UTF32 c) {
    // Each limit is the first code point that needs one more byte: 7, 11 and 16 bits fit in one,
    // two and three bytes.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes c (at most U+10FFFF) as bytes UTF-8 bytes.
void EncodeUTF8(UTF32 c, int bytes, UTF8* target) {
    // Fills from the last byte back, since the low six bits belong there. U+20AC in three bytes
    // writes 0xAC, then 0x82, and the remaining 2 joins the mark 0xE0 to make 0xE2.
    for (int i = bytes - 1; i > 0; --i) {
        target[i] = static_cast<UTF8>((c | 0x80) & 0xBF);
        c >>= 6;
    }
    target[0] = static_cast<UTF8>(c | firstByteMark[bytes]);
}

// Reads one UTF-16 character, joining a surrogate pair. Returns false with
// the result set when the input ends inside a pair or, in strict mode, when
// a surrogate is unpaired.
bool ReadUTF16(const UTF16*& source, const UTF16* sourceEnd, ConversionFlags flags, UTF32& c,
               ConversionResult& result) {
    c = *source;
    if (IsHighSurrogate(c)) {
        // A high surrogate as the last unit may be half of a pair whose rest is still to come, so
        // both modes report exhaustion and leave source on it.
        if (source + 1 == sourceEnd) {
            result = kSourceExhausted;
            return false;
        }
        const UTF32 low = source[1];
        if (IsLowSurrogate(low)) {
            c = CombineSurrogates(c, low);
            source += 2;
            return true;
        }
        if (flags == kStrictConversion) {
            result = kSourceIllegal;
            return false;
        }
    } else if (IsLowSurrogate(c) && flags == kStrictConversion) {
        result = kSourceIllegal;
        return false;
    }
    // In lenient mode an unpaired surrogate is handed on as its own value. Only one unit is
    // consumed, so the unit after a lone high surrogate is read afresh.
    ++source;
    return true;
}

// Reads one UTF-8 sequence. Returns false with the result set when the
// input ends inside it or it is not legal.
bool ReadUTF8(const UTF8*& source, const UTF8* sourceEnd, UTF32& c, ConversionResult& result) {
    const int extra = trailingBytesForUTF8[*source];
    // The sequence takes extra + 1 bytes, so equality already means one is missing: lead 0xE2 with
    // two bytes left gives 2 >= 2. The test must come before isLegalUTF8, which reads the trailing
    // bytes without knowing where the input ends.
    if (extra >= sourceEnd - source) {
        result = kSourceExhausted;
        return false;
    }
    if (!isLegalUTF8(source, extra + 1)) {
        result = kSourceIllegal;
        return false;
    }
    c = DecodeUTF8(source, extra);
    source += extra + 1;
    return true;
}

} // namespace

// Works on local copies of both pointers and stores them back on every way out, so the caller
// finds the source at the first unconverted character and the target just past the last unit
// written. Empty input gives kConversionOK.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags) {
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        // ReadUTF8 moves source past the character, so a failure found later has to go back to
        // this point for the caller to retry it.
        const UTF8* start = source;
        UTF32 c = 0;
        // Malformed or cut-off bytes stop the conversion in both modes, as ReadUTF8 does not look
        // at flags.
        if (!ReadUTF8(source, sourceEnd, c, result)) {
            break;
        }
        if (c > kMaximumLegalCharacter || IsSurrogate(c)) {
            if (flags == kStrictConversion) {
                source = start;
                result = kSourceIllegal;
                break;
            }
            c = kReplacementCharacter;
        }
        UTF16 units[2] = {};
        const int count = EncodeUTF16(c, units);
        // Checked for the whole character, so that a surrogate pair is not split when only one
        // unit is free.
        if (targetEnd - target < count) {
            source = start;
            result = kTargetExhausted;
            break;
        }
        for (int i = 0; i < count; ++i) {
            *target++ = units[i];
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags) {
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        const UTF8* start = source;
        UTF32 c = 0;
        if (!ReadUTF8(source, sourceEnd, c, result)) {
            break;
        }
        // Tested after the read, so malformed input is reported as such even when the target is
        // already full.
        if (target == targetEnd) {
            source = start;
            result = kTargetExhausted;
            break;
        }
        if (IsSurrogate(c) || c > kMaximumLegalCharacter) {
            if (flags == kStrictConversion) {
                source = start;
                result = kSourceIllegal;
                break;
            }
            c = kReplacementCharacter;
        }
        *target++ = c;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags) {
    ConversionResult result = kConversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* start = source;
        UTF32 c = 0;
        if (!ReadUTF16(source, sourceEnd, flags, c, result)) {
            break;
        }
        const int bytes = UTF8Length(c);
        if (targetEnd - target < bytes) {
            // The read may have consumed one unit or two, so the saved start is restored rather
            // than counting back. U+20AC with two bytes of room stays unread and unwritten.
            source = start;
            result = kTargetExhausted;
            break;
        }
        EncodeUTF8(c, bytes, target);
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd,
                                     UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags) {
    ConversionResult result = kConversionOK;
    const UTF16* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* start = source;
        UTF32 c = 0;
        if (!ReadUTF16(source, sourceEnd, flags, c, result)) {
            break;
        }
        // A surrogate pair shrinks to one element, so a target with as many elements as the source
        // has units is large enough.
        if (target == targetEnd) {
            source = start;
            result = kTargetExhausted;
            break;
        }
        *target++ = c;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags) {
    ConversionResult result = kConversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 c = *source;
        // Only strict mode stops here; lenient mode encodes a surrogate in three bytes like any
        // other value of its size.
        if (flags == kStrictConversion && IsSurrogate(c)) {
            result = kSourceIllegal;
            break;
        }
        int bytes;
        if (c <= kMaximumLegalCharacter) {
            bytes = UTF8Length(c);
        } else {
            // Beyond Unicode: written as U+FFFD, and the result says so.
            c = kReplacementCharacter;
            bytes = 3;
            // The loop carries on after the replacement, in both modes. This result therefore does
            // not mean that conversion stopped here; the returned source pointer tells how far it
            // got. Running out of room later overwrites it with kTargetExhausted.
            result = kSourceIllegal;
        }
        if (targetEnd - target < bytes) {
            result = kTargetExhausted;
            // No rewind is needed, because source advances only after the character has been
            // written.
            break;
        }
        EncodeUTF8(c, bytes, target);
        target += bytes;
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd,
                                     UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags) {
    ConversionResult result = kConversionOK;
    const UTF32* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        // Guarantees room for the one-unit writes below. It also comes before the value is
        // examined, so a full target is reported ahead of an illegal value.
        if (target == targetEnd) {
            result = kTargetExhausted;
            break;
        }
        UTF32 c = *source;
        if (c <= kMaximumBMP) {
            if (IsSurrogate(c)) {
                if (flags == kStrictConversion) {
                    result = kSourceIllegal;
                    break;
                }
                // Differs from ConvertUTF32toUTF8, which in lenient mode keeps the surrogate's
                // value.
                c = kReplacementCharacter;
            }
            *target++ = static_cast<UTF16>(c);
        } else if (c > kMaximumLegalCharacter) {
            // Beyond Unicode: dropped in strict mode, U+FFFD otherwise.
            if (flags == kStrictConversion) {
                // Without a break, unlike the surrogate case above: the value is skipped,
                // conversion goes on, and the result stays kSourceIllegal unless the target later
                // runs out.
                result = kSourceIllegal;
            } else {
                *target++ = static_cast<UTF16>(kReplacementCharacter);
            }
        } else {
            // The test at the top of the loop promises one unit, and a pair needs two: U+1F600
            // becomes D83D DE00.
            if (targetEnd - target < 2) {
                result = kTargetExhausted;
                break;
            }
            target += EncodeUTF16(c, target);
        }
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The caller must ensure that length bytes are readable and that length is the one the lead byte
// calls for; a mismatch is not detected here. The cases fall through from the last byte down to
// the lead, so a longer sequence also passes the checks of the shorter ones.
bool isLegalUTF8(const UTF8* source, int length) {
    if (length < 1 || length > 4) {
        return false;
    }
    const UTF8 lead = source[0];
    switch (length) {
    case 4:
        if (source[3] < 0x80 || source[3] > 0xBF) {
            return false;
        }
        [[fallthrough]];
    case 3:
        if (source[2] < 0x80 || source[2] > 0xBF) {
            return false;
        }
        [[fallthrough]];
    case 2: {
        const UTF8 second = source[1];
        // The upper limit holds for every lead; the lower one depends on the lead and is tested in
        // the switch.
        if (second > 0xBF) {
            return false;
        }
        // The second byte also rules out overlong forms, surrogates and
        // values beyond U+10FFFF.
        switch (lead) {
        case 0xE0:
            // E0 9F BF would be U+07FF, which fits in two bytes.
            if (second < 0xA0) {
                return false;
            }
            break;
        case 0xED:
            // ED A0 80 would be U+D800, the first surrogate.
            if (second > 0x9F) {
                return false;
            }
            break;
        case 0xF0:
            // F0 8F BF BF would be U+FFFF, which fits in three bytes.
            if (second < 0x90) {
                return false;
            }
            break;
        case 0xF4:
            // F4 90 80 80 would be U+110000, one past the last code point.
            if (second > 0x8F) {
                return false;
            }
            break;
        default:
            if (second < 0x80) {
                return false;
            }
            break;
        }
        [[fallthrough]];
    }
    default:
        // Reached for all accepted lengths. It refuses trailing bytes in the lead position, and
        // also C0 and C1, which could only spell ASCII in two bytes: C1 BF would be U+007F.
        if (lead >= 0x80 && lead < 0xC2) {
            return false;
        }
        break;
    }
    // A lead of F5 already starts at U+140000, beyond the Unicode range.
    return lead <= 0xF4;
}

// Measures the sequence from its lead byte and checks that it fits before any trailing byte is
// read. An empty range or a cut-off sequence is simply false, with no separate answer for missing
// input.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd) {
    if (source >= sourceEnd) {
        return false;
    }
    const int length = trailingBytesForUTF8[*source] + 1;
    if (length > sourceEnd - source) {
        return false;
    }
    return isLegalUTF8(source, length);
}

} // namespace Vantrell
