// ScopeExit: runs a clean-up when its scope ends, however it ends (a return
// or an exception), for what has no owner type of its own: a graphics state
// saved on a context, a toolbox object with its own release call. A
// CoreFoundation reference goes in a RetainedCFTypeRef, a descriptor in an
// AppleEventWrappers::Desc.
#pragma once

#include <utility>

template <typename CleanUp>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(CleanUp cleanUp) noexcept
        : mCleanUp(std::move(cleanUp)) {}
    ~ScopeExit() { mCleanUp(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    CleanUp mCleanUp;
};
