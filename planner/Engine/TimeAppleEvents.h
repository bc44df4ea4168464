// The Apple-event form of Time: an 'ldt ' (seconds since 1904-01-01 00:00
// local), and the missing value for an unset time.
#pragma once

#include "Engine/Time.h"
#include "Platform/AEParameter.h"

namespace AppleEventWrappers {

class Stream;

// A set time as an 8-byte 'ldt ', an unset one as the missing value; a
// failure throws ErrorCodeException (OS status) with its code.
Stream& operator<<(Stream& stream, Time time);

// A Time read from a descriptor: the missing value gives the unset time; an
// 'ldt ' (or what coerces to one) gives its minute, rounded down. A date
// outside Time's range throws errAECoercionFail, as does any other type.
template <>
class AEParameter<Time, typeLongDateTime> {
public:
    explicit AEParameter(const AEDesc* desc);

    const Time& Get() const { return mValue; }
    operator const Time&() const { return mValue; }

private:
    Time mValue;
};

} // namespace AppleEventWrappers
