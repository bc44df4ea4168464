/*
 * Converts text between desktop strings and handheld bytes. Line ends are swapped on the desktop's
 * side of the encoding when sending, but on the raw bytes before decoding when receiving.
 */
#include "Conduit/Common/PalmString.h"

#include "Platform/String.h"
#include "Platform/TextEncoding.h"

#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeConversion.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Replaces unit for unit, so the length stays the same and a CR LF pair becomes two line feeds.
MacFramework::String WithLineFeeds(const MacFramework::String& text) {
    std::basic_string<UniChar> units(text);
    std::replace(units.begin(), units.end(), UniChar{13}, UniChar{10});
    return MacFramework::String(units);
}

} // namespace

std::string DesktopToPalmString(const MacFramework::String& text, Vantrell::TextEncoding encoding) {
    return WithLineFeeds(text).to_string(encoding.GetValue());
}

std::string DesktopToPalmString(const MacFramework::String& text, Vantrell::TextEncoding encoding,
                                unsigned long maxBytes, bool& truncated) {
    // Where unsigned long has 64 bits, a bare cast would turn a limit of 4294967296 into 0.
    const auto limit = static_cast<std::uint32_t>(
        std::min<unsigned long>(maxBytes, std::numeric_limits<std::uint32_t>::max()));
    return WithLineFeeds(text).to_string(encoding.GetValue(), limit, truncated);
}

MacFramework::String PalmToDesktopString(const std::string& text, Vantrell::TextEncoding encoding) {
    std::string bytes = text;
    std::replace(bytes.begin(), bytes.end(), '\n', '\r');
    const VantXML::UnicodeString units =
        VantXML::ToUnicode(bytes, VantXML::TextEncoding::Macintosh(encoding.GetValue()));
    return {units.data(), static_cast<std::int32_t>(units.size())};
}
