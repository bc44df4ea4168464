// A String's UTF-16 text through the XML writer.
#include "Platform/StringXMLOutput.h"

#include "Platform/String.h"

#include <VantXML/XMLWriter.h>

namespace MacFramework {

VantXML::XMLWriter& operator<<(VantXML::XMLWriter& writer, const String& text) {
    writer.WriteString(static_cast<std::basic_string<UniChar>>(text));
    return writer;
}

} // namespace MacFramework
