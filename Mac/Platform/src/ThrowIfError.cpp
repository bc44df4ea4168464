/*
 * Turns a nonzero status into a thrown ErrorCodeException of type kUnknown, carrying the status
 * and a source position that is either the call site's by default or passed in.
 */
#include "Platform/ThrowIfError.h"

#include "Platform/ErrorCodeException.h"

void ThrowIfError(std::int32_t status, std::source_location where) {
    if (status != 0) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, where.file_name(),
                                static_cast<std::int32_t>(where.line()));
    }
}

void ThrowIfError(std::int32_t status, const char* file, std::int32_t line) {
    if (status != 0) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, file, line);
    }
}
