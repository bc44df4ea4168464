// Statuses and creation of the XML converters.
#include "VantXML/ConverterStatus.h"

#include <VantXML/TextEncoding.h>
#include <VantXML/XMLException.h>

namespace VantXML {

// Decides which converter statuses a conversion can go on from and turns the others, like a failed
// creation, into exceptions.
bool IsProgress(OSStatus status) {
    switch (status) {
    case noErr:
    case kTECArrayFullErr:
    case kTECPartialCharErr:
    case kTECIncompleteElementErr:
    case kTECUsedFallbacksStatus:
    // Also true here, so Convert and Flush compare the status themselves to tell a full buffer
    // from finished input.
    case kTECOutputBufferFullStatus:
        return true;
    default:
        ThrowXMLException(status);
    }
}

TECObjectRef CreateConverter(TextEncoding from, TextEncoding to) {
    TECObjectRef converter = nullptr;
    const OSStatus status = TECCreateConverter(&converter, from.GetValue(), to.GetValue());
    if (status != noErr) {
        ThrowXMLException(status);
    }
    return converter;
}

} // namespace VantXML
