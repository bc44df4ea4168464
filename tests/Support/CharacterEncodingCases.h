// Values at and beyond the edges of what UTF-16 carries, with the units that
// every encoder of single characters writes for them: U+FFFD for a value
// beyond U+10FFFF, and a lone surrogate stored as it is. The tests of each
// encoder run this one table, so that all of them keep one rule.
#pragma once

#include <cstdint>
#include <string>

struct CharacterEncodingCase {
    const char* name;
    std::uint32_t character;
    std::u16string units;
};

inline const CharacterEncodingCase kCharacterEncodingCases[] = {
    {"last of the basic plane", 0xFFFF, u"\uFFFF"},
    {"first that takes a pair", 0x10000, u"\U00010000"},
    {"last character", 0x10FFFF, u"\U0010FFFF"},
    {"just beyond Unicode", 0x110000, u"\uFFFD"},
    // Its low 16 bits are an "A": a fault that keeps them shows at once.
    {"beyond Unicode, low bits a letter", 0x120041, u"\uFFFD"},
    {"largest wide value", 0x7FFFFFFF, u"\uFFFD"},
    {"negative wide value", 0xFFFFFFFF, u"\uFFFD"},
    {"lone high surrogate", 0xD800, std::u16string(1, char16_t(0xD800))},
    {"lone low surrogate", 0xDFFF, std::u16string(1, char16_t(0xDFFF))},
};

// The wide text of one value, between two letters so that a unit too many
// or too few shows, and its units between the same letters.
inline std::wstring WideTextOf(const CharacterEncodingCase& row) {
    return std::wstring{L'<', static_cast<wchar_t>(row.character), L'>'};
}
inline std::u16string ExpectedUnitsOf(const CharacterEncodingCase& row) {
    return u"<" + row.units + u">";
}
