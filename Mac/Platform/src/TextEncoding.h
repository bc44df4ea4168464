// A text encoding as the Text Encoding Converter names it: base, variant and
// format packed into one 32-bit value (Mac Roman by default), with the
// encodings the system names and the mapping of the handheld's
// character-encoding numbers.
#pragma once

#include <cstdint>

namespace MacFramework {
class String;
}

namespace Vantrell {

class TextEncoding {
public:
    // Mac Roman.
    TextEncoding();
    TextEncoding(std::uint32_t base, std::uint32_t variant, std::uint32_t format);

    // The value unchanged.
    static TextEncoding Macintosh(std::uint32_t value);
    // The system's default string encoding.
    static TextEncoding System();
    // The application's text encoding.
    static TextEncoding Application();

    static TextEncoding ASCII();
    static TextEncoding ISOLatin1();
    static TextEncoding ShiftJIS();
    static TextEncoding UCS2();
    static TextEncoding UTF16();
    static TextEncoding UTF7();
    static TextEncoding UTF8();
    static TextEncoding UTF32();
    static TextEncoding UTF16BE();
    static TextEncoding UTF16LE();
    static TextEncoding UTF32BE();
    static TextEncoding UTF32LE();
    // Windows code page 1252, else ISO Latin 1.
    static TextEncoding WindowsLatin1();
    // The Palm variant of code page 1252, else WindowsLatin1().
    static TextEncoding PalmLatin1();
    // DOS code page 932, else the DOS variant of Shift-JIS, else Shift-JIS.
    static TextEncoding WindowsShiftJIS();
    // The Palm variant of code page 932, else WindowsShiftJIS().
    static TextEncoding PalmShiftJIS();

    // The first available argument, else the first.
    static TextEncoding Fallback(TextEncoding a, TextEncoding b);
    static TextEncoding Fallback(TextEncoding a, TextEncoding b, TextEncoding c);
    static TextEncoding Fallback(TextEncoding a, TextEncoding b, TextEncoding c, TextEncoding d);

    // The desktop encoding of a handheld's character-encoding number; an
    // unsupported number throws ErrorCodeException -8738.
    static TextEncoding Palm(unsigned char id);

    // True when the converter can convert this encoding to some other.
    bool IsAvailable() const;
    // The encoding's full display name; a failure throws ErrorCodeException.
    MacFramework::String Name() const;

    std::uint32_t GetValue() const { return mValue; }
    operator std::uint32_t() const { return mValue; }

private:
    std::uint32_t mValue;
};

} // namespace Vantrell
