/*
 * Keeps a position and looks the place up afresh at each move, so a place added or removed earlier
 * in the name order shifts what the next step finds.
 */
#include "Engine/PlaceCursor.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"

PlaceCursor::PlaceCursor(Context& context)
    : mPlace(context.FindPlaceByAlphabeticIndex(0))
    , mContext(context) {}

void PlaceCursor::Next() {
    GotoIndex(static_cast<std::uint16_t>(mIndex + 1));
}

void PlaceCursor::GotoIndex(std::uint16_t index) {
    mIndex = index;
    mPlace = mContext.FindPlaceByAlphabeticIndex(index);
}

std::uint16_t PlaceCursor::Count() const {
    return mContext.CountExistingPlaces();
}

std::uint16_t PlaceCursor::IndexOf(PlaceID id) const {
    return mContext.AlphabeticIndexOf(id);
}
