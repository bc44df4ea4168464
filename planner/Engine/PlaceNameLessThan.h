// The one comparison by which place names are matched and sorted: letter case
// does not matter, so names that differ only in case are the same name.
#pragma once

#include "Engine/Place.h"
#include "Platform/String.h"

namespace Vantrell::Merrow {

// Negative, zero or positive as a sorts before, equal to or after b,
// comparing the UTF-16 texts without regard to case.
int CaseInsensitiveUnicodeCompare(const MacFramework::String& a, const MacFramework::String& b);

// Whether the first name sorts below the second; a place stands for its
// record's name.
struct PlaceNameLessThan {
    bool operator()(const MacFramework::String& a, const Place& b) const;
    bool operator()(const MacFramework::String& a, const MacFramework::String& b) const;
    bool operator()(const Place& a, const MacFramework::String& b) const;
    bool operator()(const Place& a, const Place& b) const;
};

} // namespace Vantrell::Merrow
