// Which occurrences an edit of a repeating event applies to.
#pragma once

#include <cstdint>

enum AppointmentModificationFlag : std::int32_t {
    // Not asked: handled as the whole series.
    kModifyNotAsked = 0,
    kModifyAllOccurrences = 1,
    kModifyThisOccurrence = 2,
    kModifyThisAndLaterOccurrences = 3,
};
