/*
 * Builds the message about places that share a name by putting that name into a localized format
 * string.
 */
#include "Engine/InsertExchangeFileErrorHandler.h"

MacFramework::String PlacesJoinedExplanation(const MacFramework::String& placeName) {
    return MacFramework::String::Format(
        MacFramework::String::Localized("PLACES_JOINED",
                                        "import: places of a document share a name and come in "
                                        "as one place: the name"),
        placeName);
}
