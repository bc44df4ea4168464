/*
 * Converts a Time to and from its Apple-event data. Writing turns minutes into seconds from 1904;
 * reading looks for the missing value first, then reads seconds, floors them to minutes and checks
 * the range before narrowing.
 */
#include "Engine/TimeAppleEvents.h"

#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace AppleEventWrappers {

Stream& operator<<(Stream& stream, Time time) {
    try {
        if (time.IsSet()) {
            stream.WriteData(static_cast<std::int64_t>(time.AsLongDateTime()), typeLongDateTime);
        } else {
            stream << static_cast<std::uint32_t>(cMissingValue);
        }
    } catch (const ErrorCodeException& e) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, e.GetErrorCode());
    }
    return stream;
}

AEParameter<Time, typeLongDateTime>::AEParameter(const AEDesc* desc) {
    // Type and size are both checked, so exactly one type code is copied out; anything but the
    // missing value goes on to the reader below.
    if (desc != nullptr && desc->descriptorType == typeType &&
        AEGetDescDataSize(desc) == static_cast<Size>(sizeof(DescType))) {
        DescType code = 0;
        AEGetDescData(desc, &code, sizeof code);
        if (code == cMissingValue) {
            return; // unset
        }
    }
    std::int64_t seconds = 0;
    ParameterReaders::Read(desc, typeLongDateTime, seconds);
    // Minutes from 1601 in 64 bits, so that a far date is refused rather
    // than wrapped onto another.
    const std::int64_t minutes = kLongDateTimeBase.GetValue() + FloorDiv(seconds, 60);
    if (minutes < std::numeric_limits<std::int32_t>::min() ||
        minutes > std::numeric_limits<std::int32_t>::max()) {
        ThrowIfError(errAECoercionFail);
    }
    // The cast also selects the constructor for minutes; a long long would be taken as seconds.
    mValue = Time(static_cast<std::int32_t>(minutes));
}

} // namespace AppleEventWrappers
