// The text form of a ContextID, as property lists, per-document preference
// keys and sync client identifiers keep it: the unsigned decimal digits, with
// no sign, leading zeros or grouping.
#pragma once

#include "Engine/RecordTypes.h"

namespace MacFramework {
class String;
}

MacFramework::String ContextIDAsString(ContextID id);

// Reads white space, then decimal digits up to the first other character
// (anything after it is ignored). Throws ErrorCodeException of type kVant,
// code 1, when no digit follows the white space (a sign counts as none) or
// when the value does not fit in 64 bits.
ContextID ContextIDFromString(const MacFramework::String& text);
