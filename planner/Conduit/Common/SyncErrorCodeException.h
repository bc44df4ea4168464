// SyncErrorCodeException: a failed Sync Manager call, carrying its HotSync
// result code (error type 8).
#pragma once

#include "Platform/ErrorCodeException.h"

#include <cstdint>
#include <source_location>
#include <string>

class SyncErrorCodeException : public ErrorCodeException {
public:
    // The code with the current error context's message.
    explicit SyncErrorCodeException(std::int32_t code,
                                    std::source_location where = std::source_location::current());
    // The code with a message of its own.
    SyncErrorCodeException(std::int32_t code, const std::string& message,
                           std::source_location where = std::source_location::current());

    const char* what() const noexcept override { return "SyncErrorCodeException"; }
};

[[noreturn]] void
ThrowSyncErrorCodeException(std::int32_t code,
                            std::source_location where = std::source_location::current());
// Throws unless the result is 0.
void ThrowIfSyncError(std::int32_t result,
                      std::source_location where = std::source_location::current());
