// The error code of the ErrorCodeException that a call throws, for tests
// that check how a call fails.
#pragma once

#include "Platform/ErrorCodeException.h"

#include <cstdint>
#include <functional>

// 0 when the call returns.
inline std::int32_t CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}
