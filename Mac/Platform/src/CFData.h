// Vantrell::CFData and Vantrell::CFMutableData: owned CoreFoundation byte
// runs. Copies share the data.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <utility>

namespace Vantrell {

class CFData {
public:
    // No bytes.
    CFData();
    // A copy of the bytes.
    CFData(const void* bytes, std::int32_t length);
    // Holds the data with a retain of its own.
    static CFData Retain(CFDataRef data);

    operator CFDataRef() const { return mData.Get(); }

private:
    explicit CFData(RetainedCFTypeRef<CFDataRef> data)
        : mData(std::move(data)) {}

    RetainedCFTypeRef<CFDataRef> mData;
};

class CFMutableData {
public:
    // No bytes; grows without limit.
    CFMutableData();

    // Serves also where an immutable reference is asked for.
    operator CFMutableDataRef() const { return mData.Get(); }

private:
    RetainedCFTypeRef<CFMutableDataRef> mData;
};

} // namespace Vantrell
