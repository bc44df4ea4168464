// Whole-string conversions between byte text in an encoding and UTF-16,
// and single characters to UTF-16.
#pragma once

#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeString.h>

#include <cstdint>
#include <string>

namespace VantXML {

// Bytes to UTF-16. A character the input ends inside comes out as U+FFFD.
UnicodeString ToUnicode(const char* begin, const char* end, TextEncoding encoding);
UnicodeString ToUnicode(const std::string& text, TextEncoding encoding);
UnicodeString ToUnicode(const char* text, TextEncoding encoding);

// UTF-16 to bytes; characters the encoding lacks become "?".
std::string FromUnicode(const unsigned short* begin, const unsigned short* end,
                        TextEncoding encoding);
std::string FromUnicode(const UnicodeString& text, TextEncoding encoding);
std::string FromUnicode(const unsigned short* text, TextEncoding encoding);

// Appends the character: a surrogate pair above U+FFFF, U+FFFD for a value
// beyond U+10FFFF.
void AppendCharacter(UnicodeString& text, std::uint32_t character);

// Writes the character's UTF-16 units at out (room for two) by the same rule;
// returns how many it wrote, 1 or 2.
std::uint32_t EncodeCharacter(std::uint32_t character, unsigned short* out);

} // namespace VantXML
