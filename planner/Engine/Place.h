// The handle through which places are passed around: holding one keeps the
// place record alive.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"

class PlaceRecord;

class Place : public RefcountedReference<PlaceRecord> {
public:
    using RefcountedReference<PlaceRecord>::RefcountedReference;
    using RefcountedReference<PlaceRecord>::operator=;
    Place() = default;

    // 0 for an empty handle.
    PlaceID GetPlaceID() const;
};
