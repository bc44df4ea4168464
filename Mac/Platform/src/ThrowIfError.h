// Throws a system call's status as ErrorCodeException (error type 0), the
// way the file, handle and CoreFoundation wrappers report failures.
#pragma once

#include <cstdint>
#include <source_location>

// Throws unless the status is noErr. The exception carries the caller's file
// and line.
void ThrowIfError(std::int32_t status,
                  std::source_location where = std::source_location::current());
