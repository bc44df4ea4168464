// The Text Encoding Converter stand-in: the encoding table, conversions in
// pieces, fallbacks, flushing, Internet names and display names.
#include <CoreServices/TextEncodingConverter.h>

#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;
using Units = std::u16string;

// Asks for 16-bit units with no byte order named, which the tests read and write as char16_t in
// memory through AsBytes and AsUnits. The UTF16BE samples name their byte order and so spell out
// their bytes instead.
TextEncoding Unicode16() {
    return CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);
}

// Converts in one call plus a flush, with an ample buffer.
OSStatus ConvertAll(TextEncoding from, TextEncoding to, const Bytes& input, Bytes& output) {
    // When creation fails, the status is returned before `output` is touched and there is nothing
    // to dispose. After this point both outcomes run down to the single TECDisposeConverter at the
    // end.
    TECObjectRef converter = nullptr;
    OSStatus status = TECCreateConverter(&converter, from, to);
    if (status != noErr) {
        return status;
    }
    // Four bytes for each input byte plus 16 leaves room for growth and for escape sequences. The
    // ISO2022JP sample turns 2 bytes of UTF-16 into 8, and the buffer is then 2 * 4 + 16 = 24
    // bytes.
    std::vector<UInt8> buffer(input.size() * 4 + 16);
    ByteCount consumed = 0;
    ByteCount produced = 0;
    status = TECConvertText(converter, reinterpret_cast<const UInt8*>(input.data()),
                            static_cast<ByteCount>(input.size()), &consumed, buffer.data(),
                            static_cast<ByteCount>(buffer.size()), &produced);
    // The bytes must be copied out here, because the flush below writes into the same buffer and
    // sets `produced` anew.
    output.assign(reinterpret_cast<const char*>(buffer.data()), produced);
    // Fallbacks are a success with a remark, so the converter is still flushed. After a real error
    // the flush is skipped and that error is what the caller gets.
    if (status == noErr || status == kTECUsedFallbacksStatus) {
        const OSStatus converted = status;
        status = TECFlushText(converter, buffer.data(), static_cast<ByteCount>(buffer.size()),
                              &produced);
        output.append(reinterpret_cast<const char*>(buffer.data()), produced);
        // A flush that ends with noErr must not hide fallbacks reported by the conversion, so the
        // earlier status is put back. If the flush itself reports something, such as a fallback
        // for a character cut off at the end, that status is returned.
        if (status == noErr) {
            status = converted;
        }
    }
    TECDisposeConverter(converter);
    return status;
}

// Converts through an output buffer of `room` bytes, calling again while
// the converter reports it full, and shows each call's result so far to
// `eachCall`.
Bytes ConvertInPieces(TECObjectRef converter, const Bytes& input, std::size_t room,
                      const std::function<void(const Bytes& soFar, int call)>& eachCall = {}) {
    // The caller keeps ownership of the converter, and nothing here flushes it. Whatever the
    // converter still holds after the last call is therefore missing from the result.
    const UInt8* in = reinterpret_cast<const UInt8*>(input.data());
    ByteCount left = static_cast<ByteCount>(input.size());
    std::vector<UInt8> out(room);
    Bytes result;
    OSStatus status;
    int calls = 0;
    do {
        ByteCount consumed = 0;
        ByteCount produced = 0;
        status = TECConvertText(converter, in, left, &consumed, out.data(),
                                static_cast<ByteCount>(room), &produced);
        // Only success and a full buffer allow the loop to go on. Any other status, fallbacks
        // included, fails the test and returns what was gathered so far.
        if (status != noErr && status != kTECOutputBufferFullStatus) {
            ADD_FAILURE() << "status " << status;
            break;
        }
        // The output is gathered before the loop condition is looked at, since a call that reports
        // a full buffer has still delivered bytes. `eachCall` sees them with the call's index,
        // counted from 0.
        result.append(reinterpret_cast<const char*>(out.data()), produced);
        if (eachCall) {
            eachCall(result, calls);
        }
        in += consumed;
        left -= consumed;
        // Guards against a converter that reports a full buffer without getting any further, which
        // would loop forever. Samples must finish in fewer than 20 calls, because the twentieth
        // fails the test whatever its status.
        if (++calls == 20) {
            ADD_FAILURE() << "the conversion does not end";
            break;
        }
    } while (status == kTECOutputBufferFullStatus);
    return result;
}

// Copies the units as they lie in memory, so the byte order is the machine's. On a little-endian
// machine u"A" gives 41 00, not the 00 41 of UTF-16BE.
Bytes AsBytes(const Units& units) {
    return Bytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// The length is halved, so an odd last byte would be dropped. Copying with memcpy avoids reading
// char16_t values through a pointer that may not be aligned for them.
Units AsUnits(const Bytes& bytes) {
    Units units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}

// One row of the table: the same text in the encoding's own bytes and in UTF-16, used as input in
// one direction and as the expected result in the other.
struct EncodingCase {
    // Becomes part of the generated test's name, where GoogleTest accepts only letters, digits and
    // underscores. That is why it reads ShiftJIS and not Shift-JIS.
    const char* name;
    TextEncoding encoding;
    // A plain literal ends at its first zero byte when it becomes a std::string. Samples with zero
    // bytes need the length given, as UTF16BE does with 6.
    Bytes bytes;
    Units text;
};

class EncodingRoundTrip : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingRoundTrip, DecodesAndEncodesBack) {
    const EncodingCase& sample = GetParam();
    Bytes decoded;
    // Requires exactly noErr, so a sample that decodes through a replacement character fails even
    // before its text is compared. A failure here also stops the test before the way back is
    // tried.
    ASSERT_EQ(ConvertAll(sample.encoding, Unicode16(), sample.bytes, decoded), noErr);
    EXPECT_EQ(AsUnits(decoded), sample.text);
    Bytes encoded;
    ASSERT_EQ(ConvertAll(Unicode16(), sample.encoding, AsBytes(sample.text), encoded), noErr);
    EXPECT_EQ(encoded, sample.bytes);
}

// Apart from ISO2022JP, each sample has at least one byte above 0x7F, so a table that knew only
// ASCII could not pass. In the MacRoman row "caf" maps to itself, while 8E and DB must become
// U+00E9 and U+20AC and turn back into the same two bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodingRoundTrip,
    testing::Values(
        EncodingCase{"MacRoman", CreateTextEncoding(kTextEncodingMacRoman, 0, 0), "caf\x8E\xDB",
                     u"caf\u00E9\u20AC"},
        EncodingCase{"MacCyrillic", CreateTextEncoding(kTextEncodingMacCyrillic, 0, 0), "\x80\xE0",
                     u"\u0410\u0430"},
        EncodingCase{"WindowsLatin1", CreateTextEncoding(kTextEncodingWindowsLatin1, 0, 0),
                     "\x80\xE9", u"\u20AC\u00E9"},
        EncodingCase{"ISOLatin2", CreateTextEncoding(kTextEncodingISOLatin2, 0, 0), "\xB9",
                     u"\u0161"},
        EncodingCase{"DOSLatinUS", CreateTextEncoding(kTextEncodingDOSLatinUS, 0, 0), "\x82",
                     u"\u00E9"},
        EncodingCase{"ShiftJIS", CreateTextEncoding(kTextEncodingShiftJIS, 0, 0), "\x82\xA0",
                     u"\u3042"},
        EncodingCase{"DOSJapanese", CreateTextEncoding(kTextEncodingDOSJapanese, 0, 0), "\x87\x40",
                     u"\u2460"},
        EncodingCase{"EUCKR", CreateTextEncoding(kTextEncodingEUC_KR, 0, 0), "\xB0\xA1", u"\uAC00"},
        EncodingCase{"Big5", CreateTextEncoding(kTextEncodingBig5, 0, 0), "\xA4\x40", u"\u4E00"},
        EncodingCase{"KOI8R", CreateTextEncoding(kTextEncodingKOI8_R, 0, 0), "\xC1", u"\u0430"},
        // A stateful encoding: the flush writes the shift back to ASCII.
        EncodingCase{"ISO2022JP", CreateTextEncoding(kTextEncodingISO_2022_JP, 0, 0),
                     "\x1B$B$\"\x1B(B", u"\u3042"},
        EncodingCase{"UTF8", CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
                     "\xF0\x9F\x98\x80", u"\U0001F600"},
        EncodingCase{"UTF16BE",
                     CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF16BEFormat),
                     Bytes("\x00\x41\xD8\x3D\xDE\x00", 6), u"A\U0001F600"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST(TextEncodingConverter, EncodingsWithoutAnICUTableAreUnavailable) {
    // Some rows are bases that convert in the round-trip table, such as Big5 and DOSJapanese, but
    // with a variant added. Others give a Unicode format to a base that is not Unicode, or a
    // number that is no known base. A lookup that ignored variant or format and fell back to the
    // base would fail here.
    const TextEncoding unavailable[] = {
        CreateTextEncoding(kTextEncodingMacArabic, 0, 0),
        CreateTextEncoding(kTextEncodingMacCroatian, 0, 0),
        CreateTextEncoding(kTextEncodingMacIcelandic, 0, 0),
        CreateTextEncoding(kTextEncodingMacRomanian, 0, 0),
        CreateTextEncoding(kTextEncodingMacUkrainian, 0, 0),
        CreateTextEncoding(kTextEncodingMacJapanese, 0, 0),
        CreateTextEncoding(kTextEncodingVISCII, 0, 0),
        CreateTextEncoding(kTextEncodingWindowsLatin1, kWindowsLatin1PalmVariant, 0),
        CreateTextEncoding(kTextEncodingDOSJapanese, kDOSJapanesePalmVariant, 0),
        CreateTextEncoding(kTextEncodingBig5, kBig5_ETenVariant, 0),
        CreateTextEncoding(kTextEncodingMacRoman, kMacRomanCurrencySignVariant, 0),
        CreateTextEncoding(kTextEncodingISOLatinHebrew, kISOLatinHebrewVisualOrderVariant, 0),
        CreateTextEncoding(kTextEncodingISOLatin1, 0, kUnicodeUTF8Format),
        CreateTextEncoding(0x7777, 0, 0),
    };
    for (TextEncoding encoding : unavailable) {
        SCOPED_TRACE(encoding);
        // Starts at 99 so that the zero expected below proves the refused call wrote the count.
        ItemCount count = 99;
        EXPECT_EQ(TECCountDestinationTextEncodings(encoding, &count), kTextUnsupportedEncodingErr);
        EXPECT_EQ(count, 0u);
        TECObjectRef converter = nullptr;
        EXPECT_EQ(TECCreateConverter(&converter, encoding, Unicode16()),
                  kTextUnsupportedEncodingErr);
        EXPECT_EQ(converter, nullptr);
    }
    // The counterpart to the loop: Windows Latin-1 without its Palm variant is accepted, so the
    // refusals above cannot come from a function that refuses everything.
    ItemCount count = 0;
    EXPECT_EQ(TECCountDestinationTextEncodings(CreateTextEncoding(kTextEncodingWindowsLatin1, 0, 0),
                                               &count),
              noErr);
    EXPECT_GT(count, 0u);
}

TEST(TextEncodingConverter, CharacterSplitBetweenCallsIsCompletedByTheNext) {
    TECObjectRef converter = nullptr;
    ASSERT_EQ(
        TECCreateConverter(&converter,
                           CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
                           Unicode16()),
        noErr);
    const UInt8 text[] = {'a', 0xE2, 0x82, 0xAC, 'b'}; // a, euro sign, b
    char16_t out[8] = {};
    ByteCount consumed = 0;
    ByteCount produced = 0;
    // Passes 'a' and the first of the euro sign's three bytes. Both count as consumed, yet only
    // the 2 bytes of 'a' come out, because the converter keeps E2 for itself. The caller must not
    // send that byte again.
    ASSERT_EQ(TECConvertText(converter, text, 2, &consumed, reinterpret_cast<UInt8*>(out),
                             sizeof out, &produced),
              noErr);
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(produced, 2u);
    // A second counter keeps the first call's `produced`, which is still needed as the offset for
    // writing behind the first unit.
    ByteCount more = 0;
    ASSERT_EQ(TECConvertText(converter, text + 2, 3, &consumed,
                             reinterpret_cast<UInt8*>(out) + produced, sizeof out - produced,
                             &more),
              noErr);
    // The first call gave 2 bytes and the second gives 4, for the euro sign and 'b', so (2 + 4) /
    // 2 = 3 units are compared.
    EXPECT_EQ(Units(out, (produced + more) / 2), u"a\u20ACb");
    TECDisposeConverter(converter);
}

TEST(TextEncodingConverter, FullOutputBufferResumesWhereItStopped) {
    TECObjectRef converter = nullptr;
    ASSERT_EQ(TECCreateConverter(&converter, CreateTextEncoding(kTextEncodingISOLatin1, 0, 0),
                                 Unicode16()),
              noErr);
    // Ten letters become 20 bytes of UTF-16. With 6 bytes of room each call holds at most three
    // units, so the work takes several calls, and a letter lost or repeated between them would
    // show in the result.
    EXPECT_EQ(AsUnits(ConvertInPieces(converter, "abcdefghij", 6)), u"abcdefghij");
    TECDisposeConverter(converter);
}

TEST(TextEncodingConverter, OutputHoldsWholeCharactersOnly) {
    struct Case {
        const char* name;
        TextEncoding encoding;
        Units text;
        Bytes expected;
    };
    // The UTF-16BE bytes are split into two literals because a hex escape takes in every hex digit
    // that follows, so the letter a would become part of \x00. The length 6 keeps the leading zero
    // byte in the string.
    const Case cases[] = {
        {"UTF-8", CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
         u"a\u00E9\U0001F600", "a\xC3\xA9\xF0\x9F\x98\x80"},
        {"Shift-JIS", CreateTextEncoding(kTextEncodingShiftJIS, 0, 0), u"a\u3042\u3044",
         "a\x82\xA0\x82\xA2"},
        {"UTF-16BE", CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF16BEFormat),
         u"a\U0001F600",
         Bytes("\x00"
               "a\xD8\x3D\xDE\x00",
               6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TECObjectRef converter = nullptr;
        ASSERT_EQ(TECCreateConverter(&converter, Unicode16(), c.encoding), noErr);
        // Four bytes of room each time: a character that does not fit waits,
        // so every piece ends on a character boundary.
        const Bytes result =
            ConvertInPieces(converter, AsBytes(c.text), 4, [&](const Bytes& soFar, int call) {
                // A fresh converter decodes everything gathered so far and is flushed. Half a
                // character at the end would then be replaced and reported as a fallback, so noErr
                // shows that the piece ended on a boundary.
                Bytes decoded;
                EXPECT_EQ(ConvertAll(c.encoding, Unicode16(), soFar, decoded), noErr) << call;
            });
        EXPECT_EQ(result, c.expected);
        TECDisposeConverter(converter);
    }
}

TEST(TextEncodingConverter, ReplacementsAreReportedAsFallbacks) {
    Bytes out;
    EXPECT_EQ(ConvertAll(Unicode16(), CreateTextEncoding(kTextEncodingISOLatin1, 0, 0),
                         AsBytes(u"a\u4E00b"), out),
              kTECUsedFallbacksStatus);
    EXPECT_EQ(out, "a?b");
    // FF can never occur in UTF-8, so it is replaced by itself and the b after it survives. The
    // literal is split so that the b is not read as another hex digit of the escape.
    EXPECT_EQ(ConvertAll(CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
                         Unicode16(),
                         "a\xFF"
                         "b",
                         out),
              kTECUsedFallbacksStatus);
    EXPECT_EQ(AsUnits(out), u"a\uFFFDb");
    // A character cut off at the end is replaced when the converter flushes.
    EXPECT_EQ(ConvertAll(CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
                         Unicode16(), "a\xE2\x82", out),
              kTECUsedFallbacksStatus);
    // E2 82 are two of the euro sign's three bytes. The conversion holds them back and the flush
    // gives one U+FFFD for the pair, so here the fallback status comes from the flush and not from
    // the conversion.
    EXPECT_EQ(AsUnits(out), u"a\uFFFD");
    // A lone surrogate becomes U+FFFD in UTF-8.
    EXPECT_EQ(ConvertAll(Unicode16(),
                         CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
                         AsBytes(Units(1, char16_t(0xD800))), out),
              kTECUsedFallbacksStatus);
    // These three bytes are U+FFFD written in UTF-8.
    EXPECT_EQ(out, "\xEF\xBF\xBD");
}

TEST(TextEncodingConverter, InternetNames) {
    struct Case {
        const char* name;
        OSStatus status;
        TextEncoding encoding;
    };
    // The rows mix upper and lower case and include aliases: iso-8859-1 and latin1 must give the
    // same encoding. In the refused rows the encoding is only a filler and is not compared.
    const Case cases[] = {
        {"utf-8", noErr, CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format)},
        {"UTF-16LE", noErr,
         CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF16LEFormat)},
        {"iso-8859-1", noErr, CreateTextEncoding(kTextEncodingISOLatin1, 0, 0)},
        {"latin1", noErr, CreateTextEncoding(kTextEncodingISOLatin1, 0, 0)},
        {"Shift_JIS", noErr, CreateTextEncoding(kTextEncodingShiftJIS, 0, 0)},
        {"cp1252", noErr, CreateTextEncoding(kTextEncodingWindowsLatin1, 0, 0)},
        {"gb2312", noErr, CreateTextEncoding(kTextEncodingEUC_CN, 0, 0)},
        {"x-made-up", kTextUnsupportedEncodingErr, 0},
        {"", kTextUnsupportedEncodingErr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A Pascal string has its length in the first byte and the text behind it, without a
        // terminator. For "utf-8" the first byte is 5, and the empty name is a single 0 with no
        // bytes copied.
        Str255 name;
        name[0] = static_cast<unsigned char>(std::strlen(c.name));
        std::memcpy(name + 1, c.name, name[0]);
        // Starts with a value that no row expects, so an accepted name passes only if the call
        // stored its encoding.
        TextEncoding encoding = 0xDEAD;
        EXPECT_EQ(TECGetTextEncodingFromInternetName(&encoding, name), c.status);
        if (c.status == noErr) {
            EXPECT_EQ(encoding, c.encoding);
        }
    }
}

TEST(TextEncodingConverter, DisplayNameInUTF16) {
    UInt8 buffer[128];
    ByteCount length = 0;
    ASSERT_EQ(GetTextEncodingName(CreateTextEncoding(kTextEncodingMacRoman, 0, 0),
                                  kTextEncodingFullName, kTextRegionDontCare, Unicode16(),
                                  sizeof buffer, &length, nullptr, nullptr, buffer),
              noErr);
    // The length comes back in bytes, not characters: the 22 characters of this name take 44
    // bytes. AsUnits halves it.
    EXPECT_EQ(AsUnits(Bytes(reinterpret_cast<char*>(buffer), length)), u"Western (Mac OS Roman)");
    EXPECT_EQ(GetTextEncodingName(CreateTextEncoding(kTextEncodingMacArabic, 0, 0),
                                  kTextEncodingFullName, kTextRegionDontCare, Unicode16(),
                                  sizeof buffer, &length, nullptr, nullptr, buffer),
              kTextUnsupportedEncodingErr);
}

TEST(TextEncodingConverter, ScriptsUpgradeToMacEncodings) {
    // Starts with a value that neither check expects, so each comparison depends on the call
    // having written its result.
    TextEncoding encoding = 0xDEAD;
    ASSERT_EQ(UpgradeScriptInfoToTextEncoding(smSystemScript, kTextLanguageDontCare,
                                              kTextRegionDontCare, nullptr, &encoding),
              noErr);
    EXPECT_EQ(encoding, CreateTextEncoding(kTextEncodingMacRoman, 0, 0));
    // The language narrows the script down to the Ukrainian encoding. That encoding is also in the
    // list of unavailable ones above, so naming an encoding must not depend on being able to
    // convert it.
    ASSERT_EQ(UpgradeScriptInfoToTextEncoding(smCyrillic, langUkrainian, kTextRegionDontCare,
                                              nullptr, &encoding),
              noErr);
    EXPECT_EQ(encoding, CreateTextEncoding(kTextEncodingMacUkrainian, 0, 0));
}

// The smallest encoding of a text and the script it stands for, as a
// drag's styled-text flavour records them.
TEST(TextEncodingConverter, SmallestEncodingOfATextAndItsScript) {
    struct Case {
        const char* name;
        const char* utf8;
        CFStringEncoding encoding;
        ScriptCode script;
        LangCode language;
    };
    // Turkish is the row that needs the language: its script is smRoman, as for MacRoman, and only
    // langTurkish tells them apart on the way back. Text that mixes Cyrillic and Greek fits
    // neither script's Mac encoding and so falls to Unicode.
    const Case cases[] = {
        {"empty", "", kCFStringEncodingMacRoman, smRoman, kTextLanguageDontCare},
        {"ASCII", "Plan the week", kCFStringEncodingMacRoman, smRoman, kTextLanguageDontCare},
        {"Latin-1", "na\u00efve fa\u00e7ade", kCFStringEncodingMacRoman, smRoman,
         kTextLanguageDontCare},
        {"Central European", "\u0141\u00f3d\u017a", kCFStringEncodingMacCentralEurRoman, 29,
         kTextLanguageDontCare},
        {"Turkish", "A\u011fr\u0131", kCFStringEncodingMacTurkish, smRoman, langTurkish},
        {"Greek", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", kCFStringEncodingMacGreek, 6,
         kTextLanguageDontCare},
        {"Cyrillic", "\u041f\u0440\u0438\u0432\u0435\u0442", kCFStringEncodingMacCyrillic,
         smCyrillic, kTextLanguageDontCare},
        {"CJK", "\u4f1a\u8b70\u306e\u6e96\u5099", kCFStringEncodingUnicode, smUnicodeScript,
         kTextLanguageDontCare},
        {"emoji", "Done \U0001F389", kCFStringEncodingUnicode, smUnicodeScript,
         kTextLanguageDontCare},
        {"two scripts", "\u041f\u0440\u0438 \u039a\u03b1", kCFStringEncodingUnicode,
         smUnicodeScript, kTextLanguageDontCare},
    };
    for (const Case& c : cases) {
        CFStringRef text = CFStringCreateWithCString(nullptr, c.utf8, kCFStringEncodingUTF8);
        // Stops before the string is used, since CFRelease must not be given null. The string
        // comes from a Create function, so the test owns it and releases it as soon as its
        // encoding is known.
        ASSERT_NE(text, nullptr) << c.name;
        const CFStringEncoding encoding = CFStringGetSmallestEncoding(text);
        CFRelease(text);
        EXPECT_EQ(encoding, c.encoding) << c.name;
        ScriptCode script = -1;
        LangCode language = -1;
        // Starts as a name of three characters, so the length of 0 checked below proves that the
        // call emptied it.
        Str255 font = {3, 'x', 'y', 'z'};
        ASSERT_EQ(RevertTextEncodingToScriptInfo(encoding, &script, &language, font), noErr)
            << c.name;
        EXPECT_EQ(script, c.script) << c.name;
        EXPECT_EQ(language, c.language) << c.name;
        EXPECT_EQ(font[0], 0) << c.name;
        // And back: the script and language name the same encoding again.
        TextEncoding upgraded = 0;
        // Rows that ended in the Unicode script are left out of the way back, which is checked for
        // the Mac scripts alone.
        if (script != smUnicodeScript) {
            ASSERT_EQ(UpgradeScriptInfoToTextEncoding(script, language, kTextRegionDontCare,
                                                      nullptr, &upgraded),
                      noErr);
            EXPECT_EQ(upgraded, encoding) << c.name;
        }
    }
}

TEST(TextEncodingConverter, OnlyMacAndUnicodeEncodingsRevertToAScript) {
    ScriptCode script = -1;
    // The euro-sign variant is still Roman.
    EXPECT_EQ(RevertTextEncodingToScriptInfo(
                  CreateTextEncoding(kTextEncodingMacRoman, kMacRomanEuroSignVariant, 0), &script,
                  nullptr, nullptr),
              noErr);
    EXPECT_EQ(script, smRoman);
    for (TextEncoding other :
         {TextEncoding{kTextEncodingISOLatin1}, TextEncoding{kTextEncodingShiftJIS},
          TextEncoding{kTextEncodingUS_ASCII}}) {
        // Set anew for each encoding, so the check after the call shows that a refusal leaves the
        // caller's value alone.
        script = -1;
        EXPECT_EQ(RevertTextEncodingToScriptInfo(other, &script, nullptr, nullptr),
                  kTextUnsupportedEncodingErr)
            << other;
        EXPECT_EQ(script, -1) << other;
    }
    // The calls above leave out only the language and the font. With the script left out as well,
    // the call must answer paramErr although MacRoman itself is accepted.
    EXPECT_EQ(RevertTextEncodingToScriptInfo(kTextEncodingMacRoman, nullptr, nullptr, nullptr),
              paramErr);
}

} // namespace
