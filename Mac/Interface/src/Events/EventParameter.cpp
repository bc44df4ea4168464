// Event parameter readers.
#include "Interface/Events/EventParameter.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework::EventParameterDetail {

// Defined here so that the header's templates do not need to include ErrorCodeException.
void ThrowReadError(OSStatus status) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
}

} // namespace MacFramework::EventParameterDetail
