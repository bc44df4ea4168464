// AppleEventWrappers::Location, where a new or moved object goes: a position
// ('befo', 'afte', 'bgng', 'end ', or 0 for none) relative to an object.
#pragma once

#include "Interface/AppleEvents/ObjectReference.h"

#include <CoreServices/AEDataModel.h>

#include <cstdint>

namespace AppleEventWrappers {

class Location {
public:
    enum Need : std::int32_t { kOptional = 0, kRequired = 1 };

    // Reads the event's insertion location ('insl': a 'kpos' position and a
    // 'kobj' object specifier). Without one, or with one that cannot be read
    // (an unknown position included), a required location throws -1701 and
    // an optional one keeps what was read so far: at first no position and
    // the event's subject.
    Location(const AEDesc* event, AEKeyword keyword, Need need);

    std::uint32_t GetPosition() const { return mPosition; }
    const ObjectReference& GetObject() const { return mObject; }

private:
    std::uint32_t mPosition = 0;
    ObjectReference mObject;
};

} // namespace AppleEventWrappers
