// The encodings this system converts: each text-encoding value (base,
// variant, format) with the ICU converter that does the work, its display
// name and its preferred Internet name. Values missing from the table are
// not available.
#pragma once

#include <CoreServices/TextCommon.h>

#include <span>

namespace SystemText {

struct TextEncodingEntry {
    TextEncodingBase base;
    TextEncodingVariant variant;
    TextEncodingFormat format;
    const char* converterName;
    const char* displayName;
    const char* internetName; // null when the encoding is not the preferred one for its name
};

// Every entry, preferred entries first where several share one converter.
std::span<const TextEncodingEntry> TextEncodingEntries();

// The entry of an encoding value, or null. An entry whose ICU converter
// cannot be opened on this system counts as missing.
const TextEncodingEntry* FindTextEncoding(TextEncoding encoding);

// The entry named by an Internet charset name: first the preferred names
// (ignoring ASCII case), then ICU's aliases of the converters. Null when
// none matches.
const TextEncodingEntry* FindTextEncodingByInternetName(const char* name);

inline TextEncoding EntryEncoding(const TextEncodingEntry& entry) {
    return CreateTextEncoding(entry.base, entry.variant, entry.format);
}

} // namespace SystemText
