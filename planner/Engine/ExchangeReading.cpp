// Small reading helpers shared by the exchange file's element readers.
#include "Engine/ExchangeReading.h"

#include <VantXML/XMLReader.h>

namespace Vantrell::Merrow {

bool IsElement(const VantXML::XMLReader& reader, const char* namespaceURI, const char* localName) {
    return reader.GetNodeType() == VantXML::XMLReader::kNodeElement &&
           VantXML::XMLReader::Equals(reader.GetName().localName, localName) &&
           VantXML::XMLReader::Equals(reader.GetName().namespaceURI, namespaceURI);
}

VantXML::UnicodeString ReadElementText(VantXML::XMLReader& reader) {
    // The import reader passes over whitespace nodes, but here whitespace is
    // the element's text: a name of blanks alone must not read as empty.
    const std::int32_t skipWhitespace = reader.mSkipWhitespace;
    reader.mSkipWhitespace = 0;
    bool notEmpty = false;
    try {
        notEmpty = reader.IsNotEmptyElementRead();
    } catch (...) {
        reader.mSkipWhitespace = skipWhitespace;
        throw;
    }
    reader.mSkipWhitespace = skipWhitespace;
    if (!notEmpty) {
        return {};
    }
    VantXML::UnicodeString text = reader.ReadString();
    while (reader.MoveToSubElement()) {
        reader.Skip();
    }
    return text;
}

MacFramework::String ToString(const VantXML::UnicodeString& text) {
    return MacFramework::String(std::basic_string<UniChar>(text.begin(), text.end()));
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
