// Vantrell::Utilities::AutoRelease: one CoreFoundation reference taken over
// from its creator and released when the holder goes, unless it is null.
#pragma once

#include <CoreFoundation/CFBase.h>

namespace Vantrell::Utilities {

template <typename Reference>
class AutoRelease {
public:
    explicit AutoRelease(Reference reference)
        : mReference(reference) {}
    ~AutoRelease() {
        if (mReference) {
            CFRelease(static_cast<CFTypeRef>(mReference));
        }
    }
    AutoRelease(const AutoRelease&) = delete;
    AutoRelease& operator=(const AutoRelease&) = delete;

    Reference Get() const { return mReference; }
    operator Reference() const { return mReference; }

private:
    Reference mReference;
};

} // namespace Vantrell::Utilities
