// Walks the existing places of a data set in name order, by position.
#pragma once

#include "Engine/Place.h"
#include "Engine/RecordTypes.h"

#include <cstdint>

class Context;

class PlaceCursor {
public:
    // At the first place by name.
    explicit PlaceCursor(Context& context);

    bool IsValid() const { return static_cast<bool>(mPlace); }
    void Next();
    void GotoIndex(std::uint16_t index);
    const Place& GetPlace() const { return mPlace; }
    std::uint16_t GetIndex() const { return mIndex; }

    std::uint16_t Count() const;
    // Throws for a place that is not an existing one.
    std::uint16_t IndexOf(PlaceID id) const;

private:
    Place mPlace;
    Context& mContext;
    std::uint16_t mIndex = 0;
};
