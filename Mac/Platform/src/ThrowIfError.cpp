#include "Platform/ThrowIfError.h"

#include "Platform/ErrorCodeException.h"

void ThrowIfError(std::int32_t status, std::source_location where) {
    if (status != 0)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, where);
}
