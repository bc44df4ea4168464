// A font's names from its name table.
#include "Interface/Text/Font.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/TextCommon.h>

#include <vector>

namespace MacFramework {

String Font::GetName(FontNameCode code, FontLanguageCode language) const {
    ByteCount length = 0;
    ItemCount index = 0;
    // Asked with no buffer, the call only reports the name's length in bytes, which sizes the
    // buffer for the second call: 10 bytes make 5 UniChars.
    if (ATSUFindFontName(mFont, code, kFontUnicodePlatform, 0, language, 0, nullptr, &length,
                         nullptr) == noErr) {
        std::vector<UniChar> units(length / 2);
        if (ATSUFindFontName(mFont, code, kFontUnicodePlatform, 0, language,
                             static_cast<ByteCount>(units.size() * 2),
                             reinterpret_cast<char*>(units.data()), &length, nullptr) == noErr) {
            return String(units.data(), static_cast<std::int32_t>(units.size()));
        }
        // A Unicode name that was found but could not be read ends the search; the Macintosh names
        // are tried only when the first lookup fails.
        return String();
    }
    // Any script will do here, so the entry's index is kept: reading by index also reports the
    // script the bytes are in, which the conversion below needs.
    if (ATSUFindFontName(mFont, code, kFontMacintoshPlatform, kFontNoScriptCode, language, 0,
                         nullptr, &length, &index) != noErr) {
        return String();
    }
    std::vector<char> bytes(length);
    FontScriptCode script = 0;
    if (ATSUGetIndFontName(mFont, index, length, bytes.data(), &length, nullptr, nullptr, &script,
                           nullptr) != noErr) {
        return String();
    }
    TextEncoding encoding =
        CreateTextEncoding(script, kTextEncodingDefaultVariant, kTextEncodingDefaultFormat);
    // A script with no converter gives no name rather than raw bytes.
    if (!CFStringIsEncodingAvailable(encoding)) {
        return String();
    }
    return String(bytes.data(), static_cast<std::int32_t>(length), encoding);
}

} // namespace MacFramework
