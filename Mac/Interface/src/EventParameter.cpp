// Event parameter readers.
#include "Interface/EventParameter.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework::EventParameterDetail {

// The file and line passed on are those of this function, not of the reader that failed.
void ThrowReadError(OSStatus status) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
}

} // namespace MacFramework::EventParameterDetail
