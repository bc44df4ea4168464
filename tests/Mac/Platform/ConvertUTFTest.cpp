// The UTF conversion routines and the whole-string conversions built on them.
#include "Platform/ConvertUTF.h"
#include "Platform/MalformedUTFString.h"
#include "Support/CharacterEncodingCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantrell;

namespace {

// Runs a routine over a whole buffer; returns the result and the output.
template <typename From, typename To>
ConversionResult Convert(ConversionResult (*routine)(const From**, const From*, To**, To*,
                                                     ConversionFlags),
                         const std::vector<From>& input, std::vector<To>& output, std::size_t room,
                         ConversionFlags flags, std::size_t* consumed = nullptr) {
    // The room is counted in output units, not bytes. The vector first gets its full size, so the
    // routine has real storage to write to, and is cut back afterwards.
    output.assign(room, To{});
    const From* source = input.data();
    To* target = output.data();
    const ConversionResult result =
        routine(&source, input.data() + input.size(), &target, output.data() + room, flags);
    // The routine moves target past the last unit it wrote, so the distance from the start is the
    // length of the output.
    output.resize(static_cast<std::size_t>(target - output.data()));
    // Likewise source stops at the first character that was not converted. Callers that don't need
    // the position pass nothing.
    if (consumed != nullptr) {
        *consumed = static_cast<std::size_t>(source - input.data());
    }
    return result;
}

std::vector<UTF8> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(ConvertUTF, UTF8Legality) {
    struct Case {
        const char* name;
        std::string bytes;
        bool legal;
    };
    // Overlong forms spend more bytes than the value needs: C0 80 would be U+0000 in two bytes,
    // and E0 9F BF is U+07FF, which fits in two. ED A0 80 would be the surrogate U+D800, and F4 90
    // 80 80 is 0x110000, one past the last code point. In E4 38 80 the second byte lies outside
    // the trailing range 80 to BF.
    const Case cases[] = {
        {"ASCII", "A", true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE4\xB8\x80", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"lone trailing byte", "\x80", false},
        {"overlong two", "\xC0\x80", false},
        {"overlong three", "\xE0\x9F\xBF", false},
        {"overlong four", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond Unicode", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"bad trailing byte", "\xE4\x38\x80", false},
        {"five bytes", "\xF8\x88\x80\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const UTF8*>(c.bytes.data());
        EXPECT_EQ(isLegalUTF8Sequence(bytes, bytes + c.bytes.size()), c.legal);
    }
    // The lead byte F0 announces four bytes but only three are there, so the sequence must be
    // refused without reading past the end.
    const UTF8 cut[] = {0xF0, 0x90, 0x80};
    EXPECT_FALSE(isLegalUTF8Sequence(cut, cut + 3));
    // No legal sequence has five bytes, so the length alone settles the answer.
    EXPECT_FALSE(isLegalUTF8(cut, 5));
}

TEST(ConvertUTF, CharactersAreConvertedWholeOrNotAtAll) {
    std::vector<UTF16> units;
    std::size_t consumed = 0;
    // "a" then a four-byte character needing two units, with room for two.
    EXPECT_EQ(Convert(ConvertUTF8toUTF16, Bytes("a\xF0\x9F\x98\x80"), units, 2, kStrictConversion,
                      &consumed),
              kTargetExhausted);
    // After "a" only one unit of room is left. The source stays in front of the character that
    // needs two, so a caller can go on from there with a new buffer.
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(units, (std::vector<UTF16>{'a'}));
    // Three of four bytes are present, which counts as unfinished and not as illegal. The position
    // stays at the lead byte, so the conversion can resume once the rest arrives.
    EXPECT_EQ(
        Convert(ConvertUTF8toUTF16, Bytes("a\xF0\x9F\x98"), units, 8, kStrictConversion, &consumed),
        kSourceExhausted);
    EXPECT_EQ(consumed, 1u);
    // Lenient mode does not loosen the rules for UTF-8 input: an encoded surrogate still stops the
    // conversion, right after "a".
    EXPECT_EQ(Convert(ConvertUTF8toUTF16, Bytes("a\xED\xA0\x80z"), units, 8, kLenientConversion,
                      &consumed),
              kSourceIllegal);
    EXPECT_EQ(consumed, 1u);

    std::vector<UTF8> bytes;
    // "A" takes one of the three bytes, and U+4E00 needs three, so only the first character is
    // written.
    EXPECT_EQ(Convert(ConvertUTF32toUTF8, {0x41, 0x4E00}, bytes, 3, kStrictConversion, &consumed),
              kTargetExhausted);
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(bytes, Bytes("A"));
}

TEST(ConvertUTF, Surrogates) {
    std::vector<UTF32> points;
    std::vector<UTF8> bytes;
    std::vector<UTF16> units;
    std::size_t consumed = 0;
    EXPECT_EQ(Convert(ConvertUTF16toUTF32, {0xD83D, 0xDE00}, points, 4, kStrictConversion),
              kConversionOK);
    // The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(points, (std::vector<UTF32>{0x1F600}));
    // A high surrogate at the very end waits for more input.
    EXPECT_EQ(Convert(ConvertUTF16toUTF32, {0x41, 0xD83D}, points, 4, kStrictConversion, &consumed),
              kSourceExhausted);
    EXPECT_EQ(consumed, 1u);
    // Unpaired: illegal in strict mode, passed on in lenient mode.
    EXPECT_EQ(Convert(ConvertUTF16toUTF8, {0xDC00, 0x41}, bytes, 8, kStrictConversion, &consumed),
              kSourceIllegal);
    // The illegal unit comes first, so strict mode stops without consuming anything.
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(Convert(ConvertUTF16toUTF8, {0xDC00, 0x41}, bytes, 8, kLenientConversion),
              kConversionOK);
    // The lone surrogate is written as an ordinary three-byte form. The literal is split because
    // "A" would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(bytes, Bytes("\xED\xB0\x80"
                           "A"));
    EXPECT_EQ(Convert(ConvertUTF32toUTF16, {0xD800, 0x41}, units, 8, kLenientConversion),
              kConversionOK);
    // Going from UTF-32 to UTF-16, lenient mode does not pass the surrogate on but puts U+FFFD in
    // its place.
    EXPECT_EQ(units, (std::vector<UTF16>{0xFFFD, 0x41}));
    // Beyond Unicode: U+FFFD and result 3 into UTF-8; skipped in strict UTF-16.
    EXPECT_EQ(Convert(ConvertUTF32toUTF8, {0x110000, 0x41}, bytes, 8, kStrictConversion),
              kSourceIllegal);
    EXPECT_EQ(bytes, Bytes("\xEF\xBF\xBD"
                           "A"));
    // The result reports the bad value, but the conversion does not stop there: the "A" after it
    // is still written. An error result here does not mean that the output was cut short.
    EXPECT_EQ(Convert(ConvertUTF32toUTF16, {0x110000, 0x41}, units, 8, kStrictConversion),
              kSourceIllegal);
    EXPECT_EQ(units, (std::vector<UTF16>{0x41}));
}

TEST(ConvertUTF, WholeStrings) {
    EXPECT_EQ(utf8_to_wstring("\xC3\xA9"), std::wstring(1, wchar_t(0xE9)));
    EXPECT_EQ(utf8_to_wstring(""), std::wstring());
    EXPECT_EQ(utf8_to_wstring("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
    // A character cut short, an overlong form, a surrogate, and a byte that cannot occur in UTF-8.
    // The last one follows good text, and even then the call throws instead of returning the part
    // before it.
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "ok\xFF"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(utf8_to_wstring(bad), MalformedUTFString);
    }
    EXPECT_THROW(wstring_to_utf8(std::wstring(1, wchar_t(0xD800))), MalformedUTFString);
    // Unlike a surrogate, a value beyond Unicode does not throw; it is replaced with U+FFFD.
    EXPECT_EQ(wstring_to_utf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
    EXPECT_STREQ(MalformedUTFString().what(), "Malformed UTF string");

    // Longer than the 512-entry buffers, with characters of every length.
    std::string text;
    // Each pass adds 1 + 2 + 3 + 4 = 10 bytes and four characters, 1600 characters in all. The
    // first 512 bytes hold 51 passes and two bytes more, so that boundary falls inside a two-byte
    // character, which must not be split.
    for (int i = 0; i < 400; ++i) {
        text += "a\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80";
    }
    const std::wstring wide = utf8_to_wstring(text);
    EXPECT_EQ(wide.size(), 1600u);
    EXPECT_EQ(wstring_to_utf8(wide), text);
}

TEST(ConvertUTF, SingleCharactersFollowTheSharedRule) {
    for (const CharacterEncodingCase& row : kCharacterEncodingCases) {
        SCOPED_TRACE(row.name);
        std::u16string units;
        AppendUTF16(units, row.character);
        EXPECT_EQ(units, row.units);
        // Decoding gives back the character, or U+FFFD where it had none.
        const char16_t* position = units.data();
        // DecodeUTF16 moves position past the units it has read, one or two; the next check
        // confirms that it used them all.
        const UTF32 decoded = DecodeUTF16(position, units.data() + units.size());
        EXPECT_EQ(position, units.data() + units.size());
        // Only values above the legal maximum were replaced when encoding. A lone surrogate is
        // stored as a single unit and comes back unchanged.
        EXPECT_EQ(decoded,
                  row.character > kMaximumLegalCharacter ? kReplacementCharacter : row.character);
    }
    // A high surrogate joins only with a low one that follows it.
    const std::u16string units = {0xD83D, 0x41, 0xDE00, 0xD83D};
    const char16_t* position = units.data();
    const char16_t* end = units.data() + units.size();
    std::vector<UTF32> decoded;
    // The loop ends only because each call moves position forward by at least one unit.
    while (position != end) {
        decoded.push_back(DecodeUTF16(position, end));
    }
    // The first surrogate is followed by "A", the low one has no partner before it, and the last
    // stands at the end. Each comes back as itself; unlike ConvertUTF16toUTF32, the decoder does
    // not ask for more input.
    EXPECT_EQ(decoded, (std::vector<UTF32>{0xD83D, 0x41, 0xDE00, 0xD83D}));
}
