// Small reading helpers shared by the exchange file's element readers.
#include "Engine/ExchangeReading.h"

#include "Engine/XMLOutputFlags.h"
#include "Engine/XercesValues.h"

#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace Vantrell::Merrow {

bool IsElement(const VantXML::XMLReader& reader, const char* namespaceURI, const char* localName) {
    return reader.GetNodeType() == VantXML::XMLReader::kNodeElement &&
           VantXML::XMLReader::Equals(reader.GetName().localName, localName) &&
           VantXML::XMLReader::Equals(reader.GetName().namespaceURI, namespaceURI);
}

VantXML::UnicodeString ReadElementText(VantXML::XMLReader& reader) {
    bool cut = false;
    return ReadElementText(reader, std::numeric_limits<std::size_t>::max(), cut);
}

VantXML::UnicodeString ReadElementText(VantXML::XMLReader& reader, std::size_t longest, bool& cut) {
    // The import reader passes over whitespace nodes, but here whitespace is
    // the element's text: a name of blanks alone must not read as empty.
    // A text node longer than wanted is not kept whole either: one unit
    // more than wanted tells that it was cut.
    struct Settings {
        Settings(VantXML::XMLReader& r, std::size_t longest)
            : reader(r)
            , skipWhitespace(r.mSkipWhitespace)
            , longestText(r.mLongestText) {
            reader.mSkipWhitespace = 0;
            reader.mLongestText = longest < longestText ? longest + 1 : longestText;
        }
        ~Settings() {
            reader.mSkipWhitespace = skipWhitespace;
            reader.mLongestText = longestText;
        }
        VantXML::XMLReader& reader;
        const std::int32_t skipWhitespace;
        const std::size_t longestText;
    } settings(reader, longest);
    cut = false;
    if (!reader.IsNotEmptyElementRead()) {
        return {};
    }
    // The element's own text; a child element is passed over whole, so that
    // the reader ends after this element's end tag whatever it holds.
    VantXML::UnicodeString text;
    auto readText = [&] {
        const std::int32_t kind = reader.GetNodeType();
        if (kind != VantXML::XMLReader::kNodeText && kind != VantXML::XMLReader::kNodeCDATA &&
            kind != VantXML::XMLReader::kNodeWhitespace &&
            kind != VantXML::XMLReader::kNodeSignificantWhitespace) {
            return;
        }
        const VantXML::UnicodeString more = reader.ReadString();
        if (cut) {
            return;
        }
        text += more;
        if (text.size() > longest) {
            std::size_t end = longest;
            // Not between the two halves of a surrogate pair.
            if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] < 0xDC00) {
                --end;
            }
            text.resize(end);
            text.shrink_to_fit();
            cut = true;
        }
    };
    readText();
    while (reader.MoveToSubElement()) {
        reader.Skip();
        readText();
    }
    return text;
}

MacFramework::String ToString(const VantXML::UnicodeString& text) {
    return MacFramework::String(std::basic_string<UniChar>(text.begin(), text.end()));
}

void WriteNumberAttribute(VantXML::XMLWriter& writer, const char* name, double value,
                          std::uint32_t flags) {
    if ((flags & kXMLOutputValuesAsHeld) == 0) {
        writer.WriteAttribute(name, value);
        return;
    }
    // Seventeen digits tell every double apart.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    writer.StartAttribute(name);
    writer.WriteString(text);
    writer.EndAttribute();
}

std::optional<double> ReadNumberAsHeld(const VantXML::UnicodeString& text) {
    if (const std::optional<double> finite = VantPlatform::XercesParseDouble(text)) {
        return finite;
    }
    const std::string ascii(text.begin(), text.end());
    if (ascii == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (ascii == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    if (ascii == "nan" || ascii == "-nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

VantXML::UnicodeString ToUnicode(const MacFramework::String& text, std::uint32_t flags) {
    if ((flags & kXMLOutputTextAsHeld) == 0) {
        return ToUnicode(text);
    }
    const std::basic_string<UniChar> units(text);
    return {units.begin(), units.end()};
}

VantXML::UnicodeString ToUnicode(const MacFramework::String& text) {
    // A saved document keeps no control character other than tab, line
    // feed and carriage return (its string readers drop them), and XML
    // cannot carry them: the exchange file leaves them out too, so that a
    // document exports the same before and after it is saved and opened.
    const std::basic_string<UniChar> units(text);
    VantXML::UnicodeString kept;
    kept.reserve(units.size());
    for (const UniChar unit : units) {
        if (unit >= 0x20 || unit == '\t' || unit == '\n' || unit == '\r') {
            kept.push_back(unit);
        }
    }
    return kept;
}

} // namespace Vantrell::Merrow
