// A text encoding for the XML library: a Text Encoding Converter value
// (base, variant and format packed in 32 bits). Unlike the platform layer's
// encoding, the default is "no encoding chosen" (base 0xFFFF).
#pragma once

#include <cstdint>

namespace VantXML {

class TextEncoding {
public:
    TextEncoding();
    TextEncoding(std::uint32_t base, std::uint32_t variant, std::uint32_t format);

    static TextEncoding ASCII();
    static TextEncoding ISOLatin1();
    static TextEncoding ShiftJIS();
    static TextEncoding UCS2();
    static TextEncoding UTF7();
    static TextEncoding UTF8();
    static TextEncoding UTF16();
    static TextEncoding UTF16BE();
    static TextEncoding UTF16LE();
    static TextEncoding UTF32();
    static TextEncoding UTF32BE();
    static TextEncoding UTF32LE();
    // Windows code page 1252, else ISO Latin 1.
    static TextEncoding WindowsLatin1();
    // The Palm variant of code page 1252, else WindowsLatin1().
    static TextEncoding PalmLatin1();
    // The DOS variant of Shift-JIS, else plain Shift-JIS.
    static TextEncoding WindowsShiftJIS();
    // The Palm variant of code page 932, else WindowsShiftJIS().
    static TextEncoding PalmShiftJIS();
    // The system's default string encoding.
    static TextEncoding System();
    // The application's text encoding.
    static TextEncoding Application();
    static TextEncoding Macintosh(std::uint32_t value);

    // The first available candidate, else the first.
    static TextEncoding Fallback(TextEncoding a, TextEncoding b);
    static TextEncoding Fallback(TextEncoding a, TextEncoding b, TextEncoding c);
    static TextEncoding Fallback(TextEncoding a, TextEncoding b, TextEncoding c, TextEncoding d);

    // True when the converter can convert this encoding to another.
    bool IsAvailable() const;

    // The encoding an XML or MIME charset name (zero-terminated UTF-16)
    // names; an unknown name throws XMLException with the status.
    static TextEncoding WebCharset(const unsigned short* name);
    // Same length and equal characters after ASCII lower-casing; a unit of a
    // above 127 makes them unequal.
    static bool EqualIgnoringCase(const unsigned short* a, const char* b);

    std::uint32_t GetValue() const { return mValue; }
    std::uint32_t GetBase() const { return mValue & 0xFFFF; }
    std::uint32_t GetFormat() const { return (mValue >> 26) & 0x3F; }

    friend bool operator==(TextEncoding a, TextEncoding b) { return a.mValue == b.mValue; }

private:
    std::uint32_t mValue;
};

} // namespace VantXML
