/*
 * Turns nonzero Sync Manager results into exceptions that carry the caller's file and line.
 */
#include "Conduit/Common/SyncErrorCodeException.h"

SyncErrorCodeException::SyncErrorCodeException(std::int32_t code, std::source_location where)
    : ErrorCodeException(kSyncErr, code, where.file_name(),
                         static_cast<std::int32_t>(where.line())) {}

SyncErrorCodeException::SyncErrorCodeException(std::int32_t code, const std::string& message,
                                               std::source_location where)
    : ErrorCodeException(code, message, where.file_name(),
                         static_cast<std::int32_t>(where.line())) {}

void ThrowSyncErrorCodeException(std::int32_t code, std::source_location where) {
    throw SyncErrorCodeException(code, where);
}

void ThrowIfSyncError(std::int32_t result, std::source_location where) {
    if (result != 0) {
        // The location is handed on explicitly; left to its default argument, it would name this
        // line instead of the caller that got the failing result.
        throw SyncErrorCodeException(result, where);
    }
}
