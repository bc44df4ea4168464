// The flattened form in which descriptors travel between our programs: a
// tree of typed nodes, each with its length or its counted items (the
// layout is described in README.md). Private to System/AppleEvents; the
// tests and the fuzz target reach it by its path.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AEFlatten {

// The largest flattened descriptor that travels, and the deepest nesting
// of lists, records and events in it.
constexpr std::size_t kMaxSize = 16u * 1024u * 1024u;
constexpr int kMaxDepth = 32;

// The application's object tokens name objects inside one process only, so
// they never travel.
constexpr DescType kProcessLocalTokenType = 'Obje';

// Appends the flattened descriptor to out. errAEWrongDataType when an
// object token is inside it, memFullErr when it would pass kMaxSize or
// nest deeper than kMaxDepth; out is then left as it was.
OSErr Flatten(const AEDesc& desc, std::vector<std::uint8_t>& out);

// Reads exactly one flattened descriptor from the bytes into *result (the
// caller's to dispose). errAECorruptData for anything that is not exactly
// one well-formed descriptor within the caps, object tokens included;
// *result is then the null descriptor.
OSErr Unflatten(const std::uint8_t* data, std::size_t size, AEDesc* result);

} // namespace AEFlatten
