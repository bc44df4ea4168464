/*
 * Turns the descriptors of a subroutine call into plain strings for a program's argument list, and
 * turns the program's output bytes back into UTF-16. FromSubroutineEvent fetches the handler name
 * and the direct object and passes each item to ItemText, which chooses the text form by
 * descriptor type. An object specifier takes a detour through SpecifierText, which hands its key
 * data back to ItemText. The first item without a text form ends the conversion with an error.
 * Nothing is kept between calls, and descriptors fetched on the way are released by ScopedDesc on
 * every return.
 */
#include "OSAArguments.h"

#include "UTF8Decoding.h"

#include <CoreServices/AEDataModel.h>
#include <CoreServices/AEObjects.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace OSAArguments {

namespace {

// A descriptor disposed at the end of the scope.
struct ScopedDesc {
    AEDesc mDesc{typeNull, nullptr};
    ScopedDesc() = default;
    // A copy would dispose of the same data a second time.
    ScopedDesc(const ScopedDesc&) = delete;
    ScopedDesc& operator=(const ScopedDesc&) = delete;
    ~ScopedDesc() { AEDisposeDesc(&mDesc); }
};

std::string Bytes(const AEDesc& desc) {
    std::string bytes(static_cast<std::size_t>(AEGetDescDataSize(&desc)), '\0');
    if (!bytes.empty()) {
        AEGetDescData(&desc, bytes.data(), static_cast<Size>(bytes.size()));
    }
    return bytes;
}

template <typename T>
bool ReadExactly(const AEDesc& desc, T& value) {
    // Data whose size does not fit its type is refused, rather than read in part: a typeSInt64
    // descriptor with 4 bytes fails here.
    if (AEGetDescDataSize(&desc) != static_cast<Size>(sizeof value)) {
        return false;
    }
    return AEGetDescData(&desc, &value, sizeof value) == noErr;
}

// Through the built-in coercion to UTF-8 (text as it is, numbers in the C
// locale); a NUL cannot travel in an argument.
OSErr AsUTF8(const AEDesc& item, std::string& text) {
    ScopedDesc utf8;
    if (AECoerceDesc(&item, typeUTF8Text, &utf8.mDesc) != noErr) {
        return errAECoercionFail;
    }
    text = Bytes(utf8.mDesc);
    // Program arguments end at their first NUL, so "ab", NUL, "cd" would arrive as just "ab".
    // Refusing it avoids a silent cut.
    if (text.find('\0') != std::string::npos) {
        return errAECoercionFail;
    }
    return noErr;
}

// Seconds since 1904-01-01 00:00 local as 2026-03-01T09:30:00, for the years
// 1 to 9999 that the form can write.
OSErr LongDateTimeText(std::int64_t seconds, std::string& text) {
    using namespace std::chrono;
    constexpr sys_days kBase = sys_days(year(1904) / January / 1);
    constexpr std::int64_t kFirst = (sys_days(year(1) / January / 1) - kBase).count() * 86400LL;
    constexpr std::int64_t kAfterLast =
        (sys_days(year(10000) / January / 1) - kBase).count() * 86400LL;
    // The upper bound is the first second of the year 10000 and is itself excluded. Within these
    // bounds the year always fits four digits.
    if (seconds < kFirst || seconds >= kAfterLast) {
        return errAECoercionFail;
    }
    std::int64_t day = seconds / 86400;
    std::int64_t second = seconds % 86400;
    // Division rounds towards zero, so times before 1904 leave a negative rest that has to be
    // borrowed from the day. For -1, day 0 and second -1 become day -1 and second 86399, which is
    // 1903-12-31T23:59:59.
    if (second < 0) {
        second += 86400;
        --day;
    }
    const year_month_day date{kBase + days(day)};
    // The finished text has 19 characters, well within the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(second / 3600),
                  static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
    text = buffer;
    return noErr;
}

// Declared ahead because SpecifierText and ItemText call each other.
OSErr ItemText(const AEDesc& item, std::string& text, bool specifierAllowed);

// An object specifier by ID or by name: its key data.
OSErr SpecifierText(const AEDesc& specifier, std::string& text) {
    DescType form = 0;
    DescType actualType = 0;
    Size actualSize = 0;
    // Other key forms, such as an index or a range, say nothing without the container, which is
    // not looked at here.
    if (AEGetKeyPtr(&specifier, keyAEKeyForm, typeEnumerated, &actualType, &form, sizeof form,
                    &actualSize) != noErr ||
        (form != formUniqueID && form != formName)) {
        return errAECoercionFail;
    }
    ScopedDesc key;
    if (AEGetKeyDesc(&specifier, keyAEKeyData, typeWildCard, &key.mDesc) != noErr) {
        return errAECoercionFail;
    }
    // With false, key data that is itself a specifier is refused, so the recursion ends after one
    // level.
    return ItemText(key.mDesc, text, false);
}

// Types not listed are refused, among them lists and records, so a list nested in the direct
// object fails the call.
OSErr ItemText(const AEDesc& item, std::string& text, bool specifierAllowed) {
    switch (item.descriptorType) {
    case typeChar:
    case typeUTF8Text:
    case typeUnicodeText:
    case typeSInt16:
    case typeSInt32:
    case typeIEEE64BitFloatingPoint:
        return AsUTF8(item, text);
    // Formatted here instead of through AsUTF8; the unsigned type keeps 4294967295 from turning
    // into -1.
    case typeUInt32: {
        UInt32 value = 0;
        if (!ReadExactly(item, value)) {
            return errAECoercionFail;
        }
        text = std::to_string(value);
        return noErr;
    }
    case typeSInt64: {
        SInt64 value = 0;
        if (!ReadExactly(item, value)) {
            return errAECoercionFail;
        }
        text = std::to_string(value);
        return noErr;
    }
    // The type alone gives the answer; the data is not read.
    case typeTrue:
        text = "true";
        return noErr;
    case typeFalse:
        text = "false";
        return noErr;
    case typeBoolean: {
        UInt8 value = 0;
        if (!ReadExactly(item, value)) {
            return errAECoercionFail;
        }
        text = value != 0 ? "true" : "false";
        return noErr;
    }
    case typeLongDateTime: {
        SInt64 seconds = 0;
        if (!ReadExactly(item, seconds)) {
            return errAECoercionFail;
        }
        return LongDateTimeText(seconds, text);
    }
    // Of the type codes only the missing value has a text form, the empty string. It still takes
    // up an argument, so the items after it keep their positions.
    case typeType: {
        DescType code = 0;
        if (!ReadExactly(item, code) || code != cMissingValue) {
            return errAECoercionFail;
        }
        text.clear();
        return noErr;
    }
    case typeObjectSpecifier:
        if (!specifierAllowed) {
            return errAECoercionFail;
        }
        return SpecifierText(item, text);
    default:
        return errAECoercionFail;
    }
}

} // namespace

// The caller must check the status before using the arguments: after an error the vector may
// already hold the name and some items. A call of "greet" with the list {"a", 3} gives "greet",
// "a", "3".
OSErr FromSubroutineEvent(const AEDesc* event, std::vector<std::string>& arguments) {
    arguments.clear();
    ScopedDesc name;
    if (AEGetParamDesc(event, 'snam', typeWildCard, &name.mDesc) != noErr) {
        return errAEDescNotFound;
    }
    std::string text;
    if (AsUTF8(name.mDesc, text) != noErr) {
        return errAECoercionFail;
    }
    arguments.push_back(text);

    ScopedDesc direct;
    if (AEGetParamDesc(event, keyDirectObject, typeWildCard, &direct.mDesc) != noErr ||
        direct.mDesc.descriptorType == typeNull) {
        return noErr; // a call without arguments
    }
    // A direct object that is not a list counts as a single argument.
    if (direct.mDesc.descriptorType != typeAEList) {
        const OSErr status = ItemText(direct.mDesc, text, true);
        if (status == noErr) {
            arguments.push_back(text);
        }
        return status;
    }
    SInt32 count = 0;
    if (AECountItems(&direct.mDesc, &count) != noErr) {
        return errAECoercionFail;
    }
    // Apple event lists count from 1, and their order becomes the argument order.
    for (SInt32 index = 1; index <= count; ++index) {
        ScopedDesc item;
        AEKeyword keyword = 0;
        if (AEGetNthDesc(&direct.mDesc, index, typeWildCard, &keyword, &item.mDesc) != noErr) {
            return errAECoercionFail;
        }
        const OSErr status = ItemText(item.mDesc, text, true);
        if (status != noErr) {
            return status;
        }
        arguments.push_back(text);
    }
    return noErr;
}

std::u16string ToUTF16Replacing(const std::string& bytes) {
    std::u16string out;
    // Enough for any input: a UTF-8 sequence never needs more UTF-16 units than it has bytes. Four
    // bytes become a surrogate pair, and an invalid byte becomes one unit.
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        char32_t c = 0;
        const int length = AppleEventsUTF8::DecodeAt(s, size, i, &c);
        // Happens when captured output was cut at its cap in the middle of a character; a
        // replacement mark there would blame the program for the cut.
        if (length == AppleEventsUTF8::kCutOff) {
            break; // cut off at the end
        }
        if (length == 0) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so decoding picks up again at the very next one: 'a',
            // 0xFF, 'b' gives 'a', U+FFFD, 'b'.
            ++i;
            continue;
        }
        AppleEventsUTF8::AppendUTF16(c, out);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

} // namespace OSAArguments
