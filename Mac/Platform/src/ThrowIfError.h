// Throws a system call's status as ErrorCodeException (error type 0), the
// way the file, handle and CoreFoundation wrappers report failures.
#pragma once

#include <cstdint>

// Throws unless the status is noErr.
void ThrowIfError(std::int32_t status, const char* file, std::int32_t line);
