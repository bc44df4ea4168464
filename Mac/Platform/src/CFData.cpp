/*
 * Creates the CoreFoundation byte objects behind both wrappers: empty, copied from memory or
 * growable. Retaining existing data goes through the private constructor, which moves the
 * reference in.
 */
#include "Platform/CFData.h"

#include <CoreFoundation/CFData.h>

namespace Vantrell {

CFData::CFData()
    : mData(CFDataCreate(nullptr, nullptr, 0)) {}

CFData::CFData(const void* bytes, std::int32_t length)
    : mData(CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), length)) {}

CFData CFData::Retain(CFDataRef data) {
    return CFData(RetainedCFTypeRef<CFDataRef>::Retain(data));
}

CFMutableData::CFMutableData()
    : mData(CFDataCreateMutable(nullptr, 0)) {}

} // namespace Vantrell
