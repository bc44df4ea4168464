// The table of encodings and the ICU converters behind them. Where ICU has
// no converter whose bytes match an encoding (Mac Arabic, Mac Croatian, the
// Palm variants of code pages 1252 and 932, VISCII...) the encoding is left
// out, so that it reports itself unavailable and callers fall back.
#include "CFStringEncodingTable.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <unicode/ucnv.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

using CFRuntime::ICU;

namespace CFStringEncodingTable {
namespace {

// Formats of Unicode (base 0x100).
constexpr UInt32 kUTF16Format = 0; // the machine's byte order
constexpr UInt32 kUTF7Format = 1;
constexpr UInt32 kUTF8Format = 2;
constexpr UInt32 kUTF32Format = 3; // the machine's byte order
constexpr UInt32 kUTF16BEFormat = 4;
constexpr UInt32 kUTF16LEFormat = 5;
constexpr UInt32 kUTF32BEFormat = 6;
constexpr UInt32 kUTF32LEFormat = 7;

// Preferred entries first: several values share one converter (Shift-JIS and
// code page 932; EUC-CN and GB 2312; GBK and code page 936; Big 5 and code
// page 950), and a converter's ICU aliases lead to the first of them.
constexpr Entry kEntries[] = {
    // Unicode in its formats
    {0x100, 0, kUTF16Format, "UTF16_PlatformEndian", "Unicode (UTF-16)", "UTF-16"},
    {0x100, 0, kUTF8Format, "UTF-8", "Unicode (UTF-8)", "UTF-8"},
    {0x100, 0, kUTF7Format, "UTF-7", "Unicode (UTF-7)", "UTF-7"},
    {0x100, 0, kUTF32Format, "UTF32_PlatformEndian", "Unicode (UTF-32)", "UTF-32"},
    {0x100, 0, kUTF16BEFormat, "UTF-16BE", "Unicode (UTF-16BE)", "UTF-16BE"},
    {0x100, 0, kUTF16LEFormat, "UTF-16LE", "Unicode (UTF-16LE)", "UTF-16LE"},
    {0x100, 0, kUTF32BEFormat, "UTF-32BE", "Unicode (UTF-32BE)", "UTF-32BE"},
    {0x100, 0, kUTF32LEFormat, "UTF-32LE", "Unicode (UTF-32LE)", "UTF-32LE"},
    {0x600, 0, 0, "US-ASCII", "Western (ASCII)", "US-ASCII"},

    // Mac scripts: ICU holds the current (euro-sign) tables of these five.
    {0x00, 0, 0, "macos-0_2-10.2", "Western (Mac OS Roman)", "macintosh"},
    {0x00, 2, 0, "macos-0_2-10.2", "Western (Mac OS Roman)", nullptr},
    {0x06, 0, 0, "macos-6_2-10.4", "Greek (Mac OS)", "x-mac-greek"},
    {0x06, 2, 0, "macos-6_2-10.4", "Greek (Mac OS)", nullptr},
    {0x07, 0, 0, "macos-7_3-10.2", "Cyrillic (Mac OS)", "x-mac-cyrillic"},
    {0x07, 3, 0, "macos-7_3-10.2", "Cyrillic (Mac OS)", nullptr},
    {0x1D, 0, 0, "macos-29-10.2", "Central European (Mac OS)", "x-mac-ce"},
    {0x23, 0, 0, "macos-35-10.2", "Turkish (Mac OS)", "x-mac-turkish"},

    // ISO 8859. ICU reads Arabic and Hebrew in their usual (implicit)
    // order only; the visual-order variants are missing.
    {0x201, 0, 0, "ISO-8859-1", "Western (ISO Latin 1)", "ISO-8859-1"},
    {0x202, 0, 0, "ibm-912_P100-1995", "Central European (ISO Latin 2)", "ISO-8859-2"},
    {0x203, 0, 0, "ibm-913_P100-2000", "Western (ISO Latin 3)", "ISO-8859-3"},
    {0x204, 0, 0, "ibm-914_P100-1995", "Central European (ISO Latin 4)", "ISO-8859-4"},
    {0x205, 0, 0, "ibm-915_P100-1995", "Cyrillic (ISO 8859-5)", "ISO-8859-5"},
    {0x206, 0, 0, "ibm-1089_P100-1995", "Arabic (ISO 8859-6)", "ISO-8859-6"},
    {0x207, 0, 0, "ibm-813_P100-1995", "Greek (ISO 8859-7)", "ISO-8859-7"},
    {0x208, 0, 0, "ibm-5012_P100-1999", "Hebrew (ISO 8859-8)", "ISO-8859-8"},
    {0x209, 0, 0, "ibm-920_P100-1995", "Turkish (ISO Latin 5)", "ISO-8859-9"},
    {0x20A, 0, 0, "iso-8859_10-1998", "Nordic (ISO Latin 6)", "ISO-8859-10"},
    {0x20B, 0, 0, "iso-8859_11-2001", "Thai (ISO 8859-11)", "ISO-8859-11"},
    {0x20D, 0, 0, "ibm-921_P100-1995", "Baltic (ISO Latin 7)", "ISO-8859-13"},
    {0x20E, 0, 0, "iso-8859_14-1998", "Celtic (ISO Latin 8)", "ISO-8859-14"},
    {0x20F, 0, 0, "ibm-923_P100-1998", "Western (ISO Latin 9)", "ISO-8859-15"},

    // Windows code pages
    {0x500, 0, 0, "ibm-5348_P100-1997", "Western (Windows Latin 1)", "windows-1252"},
    {0x501, 0, 0, "ibm-5346_P100-1998", "Central European (Windows Latin 2)", "windows-1250"},
    {0x502, 0, 0, "ibm-5347_P100-1998", "Cyrillic (Windows)", "windows-1251"},
    {0x503, 0, 0, "ibm-5349_P100-1998", "Greek (Windows)", "windows-1253"},
    {0x504, 0, 0, "ibm-5350_P100-1998", "Turkish (Windows Latin 5)", "windows-1254"},
    {0x505, 0, 0, "ibm-9447_P100-2002", "Hebrew (Windows)", "windows-1255"},
    {0x506, 0, 0, "ibm-9448_X100-2005", "Arabic (Windows)", "windows-1256"},
    {0x507, 0, 0, "ibm-9449_P100-2002", "Baltic (Windows)", "windows-1257"},
    {0x508, 0, 0, "ibm-5354_P100-1998", "Vietnamese (Windows)", "windows-1258"},

    // East Asian and Cyrillic byte encodings
    {0xA01, 0, 0, "ibm-943_P15A-2003", "Japanese (Shift JIS)", "Shift_JIS"},
    {0xA01, 1, 0, "ibm-943_P15A-2003", "Japanese (Shift JIS, DOS)", nullptr},
    {0x920, 0, 0, "euc-jp-2007", "Japanese (EUC)", "EUC-JP"},
    {0x820, 0, 0, "ISO_2022,locale=ja,version=0", "Japanese (ISO 2022-JP)", "ISO-2022-JP"},
    {0x821, 0, 0, "ISO_2022,locale=ja,version=2", "Japanese (ISO 2022-JP-2)", "ISO-2022-JP-2"},
    {0x822, 0, 0, "ISO_2022,locale=ja,version=1", "Japanese (ISO 2022-JP-1)", "ISO-2022-JP-1"},
    {0x930, 0, 0, "ibm-1383_P110-1999", "Simplified Chinese (EUC)", "GB2312"},
    {0x630, 0, 0, "ibm-1383_P110-1999", "Simplified Chinese (GB 2312)", nullptr},
    {0x631, 0, 0, "windows-936-2000", "Simplified Chinese (GBK)", "GBK"},
    {0x632, 0, 0, "gb18030", "Simplified Chinese (GB 18030)", "GB18030"},
    {0xA05, 0, 0, "HZ", "Simplified Chinese (HZ GB 2312)", "HZ-GB-2312"},
    {0x830, 0, 0, "ISO_2022,locale=zh,version=0", "Chinese (ISO 2022-CN)", "ISO-2022-CN"},
    {0x831, 0, 0, "ISO_2022,locale=zh,version=1", "Chinese (ISO 2022-CN-EXT)", "ISO-2022-CN-EXT"},
    {0xA03, 0, 0, "windows-950-2000", "Traditional Chinese (Big 5)", "Big5"},
    {0xA06, 0, 0, "ibm-1375_P100-2008", "Traditional Chinese (Big 5 HKSCS)", "Big5-HKSCS"},
    {0x931, 0, 0, "euc-tw-2014", "Traditional Chinese (EUC)", "EUC-TW"},
    {0x940, 0, 0, "ibm-970_P110_P110-2006_U2", "Korean (EUC)", "EUC-KR"},
    {0x840, 0, 0, "ISO_2022,locale=ko,version=0", "Korean (ISO 2022-KR)", "ISO-2022-KR"},
    {0xA02, 0, 0, "ibm-878_P100-1996", "Cyrillic (KOI8-R)", "KOI8-R"},
    {0xA08, 0, 0, "ibm-1168_P100-2002", "Ukrainian (KOI8-U)", "KOI8-U"},

    // DOS code pages
    {0x400, 0, 0, "ibm-437_P100-1995", "Latin-US (DOS)", "IBM437"},
    {0x405, 0, 0, "ibm-737_P100-1997", "Greek (DOS)", "cp737"},
    {0x406, 0, 0, "ibm-775_P100-1996", "Baltic (DOS)", "IBM775"},
    {0x410, 0, 0, "ibm-850_P100-1995", "Western (DOS Latin 1)", "IBM850"},
    {0x411, 0, 0, "ibm-851_P100-1995", "Greek (DOS Greek 1)", "IBM851"},
    {0x412, 0, 0, "ibm-852_P100-1995", "Central European (DOS Latin 2)", "IBM852"},
    {0x413, 0, 0, "ibm-855_P100-1995", "Cyrillic (DOS)", "IBM855"},
    {0x414, 0, 0, "ibm-857_P100-1995", "Turkish (DOS)", "IBM857"},
    {0x415, 0, 0, "ibm-860_P100-1995", "Portuguese (DOS)", "IBM860"},
    {0x416, 0, 0, "ibm-861_P100-1995", "Icelandic (DOS)", "IBM861"},
    {0x417, 0, 0, "ibm-862_P100-1995", "Hebrew (DOS)", "DOS-862"},
    {0x418, 0, 0, "ibm-863_P100-1995", "Canadian French (DOS)", "IBM863"},
    {0x419, 0, 0, "ibm-864_X110-1999", "Arabic (DOS)", "IBM864"},
    {0x41A, 0, 0, "ibm-865_P100-1995", "Nordic (DOS)", "IBM865"},
    {0x41B, 0, 0, "ibm-866_P100-1995", "Russian (DOS)", "cp866"},
    {0x41C, 0, 0, "ibm-869_P100-1995", "Greek (DOS Greek 2)", "IBM869"},
    {0x41D, 0, 0, "windows-874-2000", "Thai (Windows, DOS)", "windows-874"},
    {0x420, 0, 0, "ibm-943_P15A-2003", "Japanese (Windows, DOS)", "windows-31j"},
    {0x421, 0, 0, "windows-936-2000", "Simplified Chinese (Windows, DOS)", "cp936"},
    {0x422, 0, 0, "windows-949-2000", "Korean (Windows, DOS)", "ks_c_5601-1987"},
    {0x423, 0, 0, "windows-950-2000", "Traditional Chinese (Windows, DOS)", "cp950"},
};

constexpr std::size_t kEntryCount = std::size(kEntries);

// Which entries ICU can serve, and the name ICU gives each entry's converter
// (aliases resolve to the same name), worked out once.
struct Availability {
    std::array<bool, kEntryCount> available{};
    std::map<std::string, std::size_t> byConverterName;
};

std::string OpenedConverterName(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ICU().ucnv_open(name, &status);
    if (U_FAILURE(status) || converter == nullptr) {
        return {};
    }
    const char* opened = ICU().ucnv_getName(converter, &status);
    std::string result = U_SUCCESS(status) && opened != nullptr ? opened : "";
    ICU().ucnv_close(converter);
    return result;
}

const Availability& GetAvailability() {
    static const Availability availability = [] {
        Availability result;
        for (std::size_t i = 0; i < kEntryCount; ++i) {
            std::string name = OpenedConverterName(kEntries[i].converterName);
            result.available[i] = !name.empty();
            // The machine-order forms of Unicode are reached by their own
            // names only, so that an alias of UTF-16LE means UTF-16LE.
            const bool machineOrder = std::strstr(kEntries[i].converterName, "PlatformEndian");
            if (!name.empty() && !machineOrder) {
                result.byConverterName.emplace(name, i); // keeps the first
            }
        }
        return result;
    }();
    return availability;
}

} // namespace

std::span<const Entry> Entries() {
    return kEntries;
}

const Entry* Find(UInt32 encoding) {
    const Availability& availability = GetAvailability();
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        if (EncodingOf(kEntries[i]) == encoding) {
            return availability.available[i] ? &kEntries[i] : nullptr;
        }
    }
    return nullptr;
}

const Entry* FindByInternetName(const char* name) {
    const Availability& availability = GetAvailability();
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const char* preferred = kEntries[i].internetName;
        if (preferred != nullptr && strcasecmp(preferred, name) == 0) {
            return availability.available[i] ? &kEntries[i] : nullptr;
        }
    }
    if (*name == '\0') {
        return nullptr; // ICU would open its default converter
    }
    const std::string converter = OpenedConverterName(name);
    if (converter.empty()) {
        return nullptr;
    }
    auto found = availability.byConverterName.find(converter);
    return found == availability.byConverterName.end() ? nullptr : &kEntries[found->second];
}

const char* ICUConverterName(CFStringEncoding encoding) {
    const Entry* entry = Find(encoding);
    return entry != nullptr ? entry->converterName : nullptr;
}

} // namespace CFStringEncodingTable
