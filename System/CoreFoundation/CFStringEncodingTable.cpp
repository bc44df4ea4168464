#include "CFStringEncodingTable.h"

namespace CFStringEncodingTable {
namespace {

struct Entry {
    CFStringEncoding encoding;
    const char* converter;
};

// Canonical ICU names, so that no alias lookup is ambiguous. Mac Cyrillic's
// Ukrainian currency-sign variant (0x20007), Hebrew in visual order
// (0x10208) and the raw GB 2312 character set have no ICU converter of their
// own; GB 2312 is read in its usual EUC form.
constexpr Entry kEntries[] = {
    {kCFStringEncodingMacRoman, "macos-0_2-10.2"},
    {kCFStringEncodingMacCyrillic, "macos-7_3-10.2"},
    {kCFStringEncodingUTF16, "UTF-16"},
    {kCFStringEncodingISOLatin1, "ISO-8859-1"},
    {kCFStringEncodingISOLatinCyrillic, "ibm-915_P100-1995"},
    {kCFStringEncodingISOLatinHebrew, "ibm-5012_P100-1999"},
    {kCFStringEncodingDOSCyrillic, "ibm-855_P100-1995"},
    {kCFStringEncodingDOSRussian, "ibm-866_P100-1995"},
    {kCFStringEncodingDOSJapanese, "ibm-943_P15A-2003"},
    {kCFStringEncodingWindowsLatin1, "ibm-5348_P100-1997"},
    {kCFStringEncodingWindowsCyrillic, "ibm-5347_P100-1998"},
    {kCFStringEncodingWindowsHebrew, "ibm-9447_P100-2002"},
    {kCFStringEncodingASCII, "US-ASCII"},
    {kCFStringEncodingGB_2312_80, "ibm-1383_P110-1999"},
    {kCFStringEncodingKOI8_R, "ibm-878_P100-1996"},
    {kCFStringEncodingHZ_GB_2312, "HZ"},
    {kCFStringEncodingUTF8, "UTF-8"},
    {kCFStringEncodingUTF32, "UTF-32"},
    {kCFStringEncodingUTF16BE, "UTF-16BE"},
    {kCFStringEncodingUTF16LE, "UTF-16LE"},
    {kCFStringEncodingUTF32BE, "UTF-32BE"},
    {kCFStringEncodingUTF32LE, "UTF-32LE"},
};

} // namespace

const char* ICUConverterName(CFStringEncoding encoding) {
    for (const Entry& entry : kEntries) {
        if (entry.encoding == encoding)
            return entry.converter;
    }
    return nullptr;
}

} // namespace CFStringEncodingTable
