// The data set's place operations written once above storage.
#include "Engine/Context.h"

#include "Engine/OutlineWalk.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"

FocusedChannel<PlaceMonitor>& Context::GetPlaceDataChannel() {
    return GetPlaceDualChannel().GetDataChannel();
}

UIChannel<PlaceMonitor>& Context::GetPlaceUIChannel() {
    return GetPlaceDualChannel().GetUIChannel();
}

// Draws random numbers until one is neither of the two reserved IDs nor that of a place already
// stored, so the result can be used at once.
PlaceID Context::NewPlaceID() {
    for (;;) {
        const PlaceID id = GetRandomNumber();
        if (id != kPlaceAnywhere && id != kPlaceAnyOpen && !FindPlace(id)) {
            return id;
        }
    }
}

void Context::ReplaceReferences(PlaceID oldPlace, PlaceID substitute) {
    // Follows Next rather than NextExisting, so deleted tasks still in the outline give up the old
    // place too.
    for (OutlineWalk wish(FindFirstWish()); wish; wish.MoveTo(wish->Next())) {
        wish->ReplaceReferencesToPlace(oldPlace, substitute);
    }
    ReplaceDatabaseReferences(oldPlace, substitute);
}
