// CFStringCreateWithFormat: printf over UTF-16 formats, with "%@" for any
// CoreFoundation object and positional arguments. The format is read twice:
// once to learn the type of every argument (positions may come in any
// order), then to write the text.
#include "CFStringObject.h"
#include "CFUTF16.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds the text in three stages that hand vectors to one another. Parse cuts the format into
// directives, ReadArguments uses them to fetch the values from the va_list by position, and
// CFStringCreateWithFormatAndArguments then walks the directives again, copying the literal text
// between them and appending each converted value. Text-like conversions go through TextOf and
// Pad, numbers and pointers through NumberText, which leaves the digits to snprintf. The writing
// loop indexes the values unchecked, so it relies on ReadArguments having succeeded. A failure in
// either of the first two stages gives a null result before any text is written.
enum class ArgKind { kNone, kInt, kUnsigned, kDouble, kLongDouble, kPointer };

// The size modifier written before a conversion. Together with ArgKind it selects the exact type
// passed to va_arg, so two uses of one position must agree on both.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize, kPtrDiff, kMax, kLongDouble };

// One slot per argument position. The kind tells which value field is filled; kNone marks a
// position that no directive has claimed.
struct Argument {
    ArgKind kind = ArgKind::kNone;
    Length length = Length::kNone;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    double doubleValue = 0;
    long double longDoubleValue = 0;
    const void* pointer = nullptr;
};

// One parsed conversion. Indices count UTF-16 units of the format: in "ab%5d", begin is 2 and end
// is 5.
struct Directive {
    std::size_t begin = 0; // index of '%'
    std::size_t end = 0;   // one past the conversion character
    char conversion = 0;
    std::string flags;
    Length length = Length::kNone;
    std::optional<int> width;     // a number written in the format
    std::optional<int> precision; // likewise
    int widthArgument = 0;        // the argument that gives the width (1-based), or 0
    int precisionArgument = 0;    // likewise for the precision
    int valueArgument = 0;        // the argument converted, or 0 for "%%"
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Consumes all digits at i but caps the value at 1 << 20 (1048576) on each step, so a long run of
// digits cannot overflow and later sizes stay bounded. With no digit it returns 0 and leaves i
// alone.
int ReadNumber(const std::u16string& format, std::size_t& i) {
    long long value = 0;
    while (i < format.size() && IsDigit(format[i])) {
        value = std::min<long long>(value * 10 + (format[i] - u'0'), 1 << 20);
        ++i;
    }
    return static_cast<int>(value);
}

// "N$" at i: returns N and moves past it; otherwise 0 and i unchanged.
int ReadPosition(const std::u16string& format, std::size_t& i) {
    // Scans with a separate index because the digits may turn out to be a width: "%2$5d" yields
    // position 2 and stops at the 5, while "%5d" yields 0 and the 5 is read again later.
    std::size_t j = i;
    int number = ReadNumber(format, j);
    if (j > i && j < format.size() && format[j] == u'$' && number > 0) {
        i = j + 1;
        return number;
    }
    return 0;
}

// Small integers and characters count as kInt because they reach a variadic function promoted to
// int. Among the floating conversions only the L modifier changes the type fetched.
ArgKind KindOf(char conversion, Length length) {
    switch (conversion) {
    case 'd':
    case 'i':
    case 'c':
    case 'C':
        return ArgKind::kInt;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return ArgKind::kUnsigned;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return length == Length::kLongDouble ? ArgKind::kLongDouble : ArgKind::kDouble;
    default: // s S @ p n
        return ArgKind::kPointer;
    }
}

// Reads every conversion; false when the format is malformed.
bool Parse(const std::u16string& format, std::vector<Directive>& directives) {
    // Counts the arguments taken without an explicit position. Explicit positions do not advance
    // it, so in "%2$d %d" the second conversion takes argument 1.
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            continue;
        }
        Directive directive;
        directive.begin = i++;
        // A doubled percent sign claims no argument. Here i stays on the second sign, and the
        // loop's increment steps past it.
        if (i < format.size() && format[i] == u'%') {
            directive.end = i + 1;
            directive.conversion = '%';
            directives.push_back(directive);
            continue;
        }
        // The position has to be read before the flags, since a leading 0 is a flag: "%05d"
        // becomes flag 0 and width 5.
        int position = ReadPosition(format, i);
        while (i < format.size() &&
               std::u16string_view(u"-+ #0'").find(format[i]) != std::u16string_view::npos) {
            directive.flags += static_cast<char>(format[i++]);
        }
        if (i < format.size() && format[i] == u'*') {
            ++i;
            int at = ReadPosition(format, i);
            // Stars claim their arguments as they are met, ahead of the value, as in printf:
            // "%*.*f" takes the width from argument 1, the precision from 2 and the number from 3.
            directive.widthArgument = at ? at : ++next;
        } else if (i < format.size() && IsDigit(format[i])) {
            directive.width = ReadNumber(format, i);
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            if (i < format.size() && format[i] == u'*') {
                ++i;
                int at = ReadPosition(format, i);
                directive.precisionArgument = at ? at : ++next;
            } else {
                // A dot without digits means precision 0, which is what ReadNumber returns there;
                // this differs from no precision at all.
                directive.precision = ReadNumber(format, i);
            }
        }
        // Reading past the end gives a zero unit, which matches no modifier, so a format that
        // stops early reaches the size check below and is rejected.
        auto peek = [&](std::size_t k) { return i + k < format.size() ? format[i + k] : u'\0'; };
        switch (peek(0)) {
        case u'h':
            directive.length = peek(1) == u'h' ? Length::kChar : Length::kShort;
            i += peek(1) == u'h' ? 2 : 1;
            break;
        case u'l':
            directive.length = peek(1) == u'l' ? Length::kLongLong : Length::kLong;
            i += peek(1) == u'l' ? 2 : 1;
            break;
        case u'q':
            directive.length = Length::kLongLong;
            ++i;
            break;
        case u'z':
            directive.length = Length::kSize;
            ++i;
            break;
        case u't':
            directive.length = Length::kPtrDiff;
            ++i;
            break;
        case u'j':
            directive.length = Length::kMax;
            ++i;
            break;
        case u'L':
            directive.length = Length::kLongDouble;
            ++i;
            break;
        default:
            break;
        }
        if (i >= format.size()) {
            return false;
        }
        // The unit is checked against the list before it is narrowed to char. The list is pure
        // ASCII, so the cast below loses nothing.
        char16_t conversion = format[i];
        if (std::u16string_view(u"diouxXcCsSpn@fFeEgGaA").find(conversion) ==
            std::u16string_view::npos) {
            return false;
        }
        directive.conversion = static_cast<char>(conversion);
        directive.valueArgument = position ? position : ++next;
        directive.end = i + 1;
        i = directive.end - 1;
        directives.push_back(directive);
    }
    return true;
}

// Reads the arguments in position order, each with the type its conversion
// names; false when a position is used with two types or skipped.
bool ReadArguments(const std::vector<Directive>& directives, va_list arguments,
                   std::vector<Argument>& values) {
    // Records the type a directive expects at a position; index 0 means that nothing is needed.
    // Repeating a position is fine when kind and length match, as in "%1$s %1$@", but "%1$d %1$ld"
    // fails.
    auto declare = [&](int index, ArgKind kind, Length length) {
        if (index == 0) {
            return true;
        }
        // Growing the vector leaves skipped positions as kNone, which the reading loop detects.
        // ReadNumber's cap bounds an explicit index.
        if (static_cast<std::size_t>(index) > values.size()) {
            values.resize(index);
        }
        Argument& value = values[index - 1];
        if (value.kind != ArgKind::kNone && (value.kind != kind || value.length != length)) {
            return false;
        }
        value.kind = kind;
        value.length = length;
        return true;
    };
    for (const Directive& directive : directives) {
        if (directive.conversion == '%') {
            continue;
        }
        if (!declare(directive.widthArgument, ArgKind::kInt, Length::kNone) ||
            !declare(directive.precisionArgument, ArgKind::kInt, Length::kNone) ||
            !declare(directive.valueArgument, KindOf(directive.conversion, directive.length),
                     directive.length)) {
            return false;
        }
    }
    // va_arg can only step forward and must be told each type, so an unclaimed position cannot be
    // skipped. "%2$d" alone fails because the type of argument 1 is unknown.
    for (Argument& value : values) {
        switch (value.kind) {
        case ArgKind::kNone:
            return false;
        case ArgKind::kInt:
            switch (value.length) {
            case Length::kLong:
                value.signedValue = va_arg(arguments, long);
                break;
            case Length::kLongLong:
                value.signedValue = va_arg(arguments, long long);
                break;
            case Length::kSize:
                value.signedValue = static_cast<long long>(va_arg(arguments, std::size_t));
                break;
            case Length::kPtrDiff:
                value.signedValue = va_arg(arguments, std::ptrdiff_t);
                break;
            case Length::kMax:
                value.signedValue = va_arg(arguments, std::intmax_t);
                break;
            default:
                value.signedValue = va_arg(arguments, int);
            }
            // A char or short was passed as an int, so it is fetched as one and cut down
            // afterwards: 300 under "%hhd" becomes 44.
            if (value.length == Length::kChar) {
                value.signedValue = static_cast<signed char>(value.signedValue);
            } else if (value.length == Length::kShort) {
                value.signedValue = static_cast<short>(value.signedValue);
            }
            break;
        case ArgKind::kUnsigned:
            switch (value.length) {
            case Length::kLong:
                value.unsignedValue = va_arg(arguments, unsigned long);
                break;
            case Length::kLongLong:
                value.unsignedValue = va_arg(arguments, unsigned long long);
                break;
            case Length::kSize:
                value.unsignedValue = va_arg(arguments, std::size_t);
                break;
            case Length::kPtrDiff:
                value.unsignedValue =
                    static_cast<unsigned long long>(va_arg(arguments, std::ptrdiff_t));
                break;
            case Length::kMax:
                value.unsignedValue = va_arg(arguments, std::uintmax_t);
                break;
            default:
                value.unsignedValue = va_arg(arguments, unsigned int);
            }
            if (value.length == Length::kChar) {
                value.unsignedValue = static_cast<unsigned char>(value.unsignedValue);
            } else if (value.length == Length::kShort) {
                value.unsignedValue = static_cast<unsigned short>(value.unsignedValue);
            }
            break;
        case ArgKind::kDouble:
            // A float argument arrives promoted to double, so it needs no case of its own.
            value.doubleValue = va_arg(arguments, double);
            break;
        case ArgKind::kLongDouble:
            value.longDoubleValue = va_arg(arguments, long double);
            break;
        case ArgKind::kPointer:
            value.pointer = va_arg(arguments, const void*);
            break;
        }
    }
    return true;
}

// Takes each wchar_t as one code point and stops at the terminating zero.
std::u16string WideToUnits(const wchar_t* text) {
    std::u16string units;
    for (; *text; ++text)
        CFUTF16::Append(units, static_cast<char32_t>(*text));
    return units;
}

// The text of one object-like conversion (s, S, @, c, C), before padding.
std::u16string TextOf(const Directive& directive, const Argument& value) {
    switch (directive.conversion) {
    case 'c':
        // Treats the low byte as a complete UTF-8 text, so only ASCII values form a character by
        // themselves.
        return CFRuntime::FromUTF8(std::string(1, static_cast<char>(value.signedValue)));
    case 'C':
        return std::u16string(1, static_cast<char16_t>(value.signedValue));
    // The text must end in a zero even when a precision is given, because it is converted whole
    // and shortened only later, in Pad. The same holds for 'S'.
    case 's':
        if (!value.pointer) {
            return u"(null)";
        }
        if (directive.length == Length::kLong) {
            return WideToUnits(static_cast<const wchar_t*>(value.pointer));
        }
        return CFRuntime::FromUTF8(static_cast<const char*>(value.pointer));
    case 'S': {
        if (!value.pointer) {
            return u"(null)";
        }
        const auto* units = static_cast<const char16_t*>(value.pointer);
        return std::u16string(units);
    }
    default: { // '@'
        if (!value.pointer) {
            return u"(null)";
        }
        // The description is owned here under the Copy rule. Its units are copied into text first,
        // so releasing it does not affect the result.
        CFStringRef description = CFCopyDescription(value.pointer);
        std::u16string text = __CFString::From(description, "CFStringCreateWithFormat")->mUnits;
        CFRelease(description);
        return text;
    }
    }
}

// Cuts to the precision first, then fills with spaces to the width, both counted in UTF-16 units.
// "abcdef" under "%5.3s" becomes "abc" with two spaces before it, or after it with the '-' flag.
std::u16string Pad(std::u16string text, const std::string& flags, std::optional<int> width,
                   std::optional<int> precision) {
    if (precision && static_cast<std::size_t>(*precision) < text.size()) {
        text.resize(*precision);
    }
    if (width && static_cast<std::size_t>(*width) > text.size()) {
        std::u16string padding(*width - text.size(), u' ');
        text = flags.find('-') != std::string::npos ? text + padding : padding + text;
    }
    return text;
}

// Rebuilds a narrow printf format with the width and precision already resolved to digits. For
// example, "%-8.3ld" becomes "%-8.3lld", and 42 prints as 042 followed by five spaces.
std::u16string NumberText(const Directive& directive, const Argument& value,
                          std::optional<int> width, std::optional<int> precision,
                          const std::string& flags) {
    std::string format = "%" + flags;
    if (width) {
        format += std::to_string(*width);
    }
    if (precision) {
        format += "." + std::to_string(*precision);
    }
    char conversion = directive.conversion;
    char buffer[512];
    std::vector<char> large;
    // Captures the format by reference, so it must be called only after the switch below has
    // appended the length and conversion.
    auto print = [&](auto argument) {
        int needed = std::snprintf(buffer, sizeof buffer, format.c_str(), argument);
        if (needed < 0) {
            return std::string();
        }
        // snprintf returns the full length without the terminator, even when it truncates. A
        // result of 512 characters therefore does not fit in the 512-byte buffer and is printed
        // again into a vector of 513.
        if (static_cast<std::size_t>(needed) < sizeof buffer) {
            return std::string(buffer, needed);
        }
        large.resize(needed + 1);
        std::snprintf(large.data(), large.size(), format.c_str(), argument);
        return std::string(large.data(), needed);
    };
    std::string text;
    switch (value.kind) {
    case ArgKind::kInt:
        // ReadArguments has already widened the value to long long, so "ll" replaces whatever
        // length the format had.
        format += std::string("ll") + conversion;
        text = print(value.signedValue);
        break;
    case ArgKind::kUnsigned:
        format += std::string("ll") + conversion;
        text = print(value.unsignedValue);
        break;
    case ArgKind::kDouble:
        format += conversion;
        text = print(value.doubleValue);
        break;
    case ArgKind::kLongDouble:
        format += std::string("L") + conversion;
        text = print(value.longDoubleValue);
        break;
    default: // 'p'
        format += conversion;
        text = print(value.pointer);
        break;
    }
    return CFRuntime::FromUTF8(text);
}

} // namespace

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     CFStringRef format, ...) {
    va_list arguments;
    va_start(arguments, format);
    CFStringRef result =
        CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, arguments);
    va_end(arguments);
    return result;
}

// Returns null rather than partial text when the format is malformed or its argument positions
// conflict; otherwise the caller owns the new string.
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef,
                                                 CFStringRef format, va_list arguments) {
    const std::u16string& text = __CFString::From(format, "CFStringCreateWithFormat")->mUnits;
    std::vector<Directive> directives;
    std::vector<Argument> values;
    if (!Parse(text, directives)) {
        return nullptr;
    }
    // Works on a copy so that the caller's list is not advanced. The copy is ended before the
    // result is tested, so both outcomes release it.
    va_list copy;
    va_copy(copy, arguments);
    bool read = ReadArguments(directives, copy, values);
    va_end(copy);
    if (!read) {
        return nullptr;
    }

    std::u16string result;
    // End of the last directive handled. For "a%db" the loop copies unit 0 and moves this to 3,
    // leaving the final "b" for the append after the loop.
    std::size_t written = 0;
    for (const Directive& directive : directives) {
        result.append(text, written, directive.begin - written);
        written = directive.end;
        if (directive.conversion == '%') {
            result += u'%';
            continue;
        }
        std::string flags = directive.flags;
        std::optional<int> width = directive.width;
        std::optional<int> precision = directive.precision;
        if (directive.widthArgument) {
            long long w = values[directive.widthArgument - 1].signedValue;
            // As in printf, a negative star width means left alignment: -6 acts as the flag '-'
            // with width 6.
            if (w < 0) {
                flags += '-';
            }
            // The value was read as an int, so its absolute value always fits in long long. The
            // cap matches the one for widths written in the format.
            width = static_cast<int>(std::min<long long>(std::llabs(w), 1 << 20));
        }
        if (directive.precisionArgument) {
            long long p = values[directive.precisionArgument - 1].signedValue;
            // A negative star precision counts as none given, not as 0.
            precision = p < 0 ? std::nullopt : std::optional<int>(std::min<long long>(p, 1 << 20));
        }
        const Argument& value = values[directive.valueArgument - 1];
        switch (directive.conversion) {
        // Adds no text, but ReadArguments has still consumed the pointer, which keeps the
        // following arguments lined up.
        case 'n': // never writes through the pointer
            break;
        case 's':
        case 'S':
        case '@':
        case 'c':
        case 'C':
            // Precision is withheld from single characters; otherwise "%.0c" would cut the
            // character away.
            result += Pad(TextOf(directive, value), flags, width,
                          directive.conversion == 'c' || directive.conversion == 'C' ? std::nullopt
                                                                                     : precision);
            break;
        default:
            result += NumberText(directive, value, width, precision, flags);
        }
    }
    result.append(text, written, std::u16string::npos);
    return __CFString::Create(std::move(result));
}
