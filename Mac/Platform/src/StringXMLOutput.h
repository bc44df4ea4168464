// Writes a String as escaped XML text, so that XMLWriter::WriteAttribute and
// WriteElement take Strings as they take byte and UTF-16 text.
#pragma once

namespace VantXML {
class XMLWriter;
}

namespace MacFramework {

class String;

VantXML::XMLWriter& operator<<(VantXML::XMLWriter& writer, const String& text);

} // namespace MacFramework
