// Where a reference to a place that went away now points: a deleted or
// archived place hands its references on to its substitute, which may have
// gone in turn.
#pragma once

#include "Engine/RecordTypes.h"

class Context;

namespace Vantrell::Merrow::Interface {

// Follows the substitutes from the place to an existing one. 0 (anywhere)
// and 1 (any open place) stay; a place not found, or a chain that comes back
// on itself (only a damaged file holds one), gives 0.
PlaceID FollowPlaceSubstitutes(Context& context, PlaceID id);

} // namespace Vantrell::Merrow::Interface
