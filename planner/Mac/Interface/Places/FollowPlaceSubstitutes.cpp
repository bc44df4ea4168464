#include "Mac/Interface/Places/FollowPlaceSubstitutes.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"

#include <set>

namespace Vantrell::Merrow::Interface {

PlaceID FollowPlaceSubstitutes(Context& context, PlaceID id) {
    // Each place is visited once, so the walk ends after at most as many
    // steps as there are places, whatever the substitutes say.
    std::set<PlaceID> visited;
    while (id >= 2) {
        const Place place = context.FindPlace(id);
        if (!place) {
            return 0;
        }
        if (place->GetRecordExistence() == kRecordExists) {
            return id;
        }
        if (!visited.insert(id).second) {
            return 0;
        }
        id = place->GetSubstitutePlace();
    }
    return id;
}

} // namespace Vantrell::Merrow::Interface
