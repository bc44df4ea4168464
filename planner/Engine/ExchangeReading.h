// Small reading helpers shared by the exchange file's element readers.
#pragma once

#include "Platform/String.h"

#include <VantXML/UnicodeString.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace VantXML {
class XMLReader;
class XMLWriter;
} // namespace VantXML

namespace Vantrell::Merrow {

// Whether the reader stands on a start tag of that name in the namespace.
bool IsElement(const VantXML::XMLReader& reader, const char* namespaceURI, const char* localName);
// The text of the element the reader stands on; reads past its end tag.
// Elements inside it are passed over whole, their text left out.
VantXML::UnicodeString ReadElementText(VantXML::XMLReader& reader);
// The same, cut after `longest` UTF-16 units (before a character that would
// not fit whole); `cut` tells whether it was.
VantXML::UnicodeString ReadElementText(VantXML::XMLReader& reader, std::size_t longest, bool& cut);
MacFramework::String ToString(const VantXML::UnicodeString& text);
// The text as the exchange file carries it: without the control characters
// a saved document does not keep (all below 0x20 but tab, line feed and
// carriage return).
VantXML::UnicodeString ToUnicode(const MacFramework::String& text);
// The same, or with kXMLOutputTextAsHeld among the flags every unit of it.
VantXML::UnicodeString ToUnicode(const MacFramework::String& text, std::uint32_t flags);
// A real number as an attribute: with six decimals, as the exchange file
// writes them, or with kXMLOutputValuesAsHeld among the flags to its last
// digit, which the reader reads back to the same number.
void WriteNumberAttribute(VantXML::XMLWriter& writer, const char* name, double value,
                          std::uint32_t flags);
// A number as WriteNumberAttribute writes it with kXMLOutputValuesAsHeld:
// a finite one, or infinity or not a number as a damaged document holds
// them. None for any other text.
std::optional<double> ReadNumberAsHeld(const VantXML::UnicodeString& text);

} // namespace Vantrell::Merrow
