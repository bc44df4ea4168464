// Event parameter readers.
#include "EventParameter.h"

#include "ErrorCodeException.h"

namespace MacFramework::EventParameterDetail {

void ThrowReadError(OSStatus status) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
}

} // namespace MacFramework::EventParameterDetail
