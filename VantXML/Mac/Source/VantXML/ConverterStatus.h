// How the XML converters read the Text Encoding Converter's statuses.
#pragma once

#include <CoreServices/TextEncodingConverter.h>

namespace VantXML {

// True for the statuses that mean progress: done, a partial character or
// element at the end of the input, fallback characters used, a full output.
// Any other status throws XMLException with it.
bool IsProgress(OSStatus status);

// Creates a converter or throws XMLException with the status.
TECObjectRef CreateConverter(TextEncoding from, TextEncoding to);

} // namespace VantXML
