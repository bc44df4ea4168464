// How the engine keeps a record's property value in its store: a short
// text whose first letters name the kind.
//   s:<text>                     a string (the rest, UTF-8)
//   b:0, b:1                     a boolean
//   i:<integer>, r:<real>        a number (64-bit integer, or a double)
//   d:<seconds>                  a date (seconds after 2001-01-01 GMT)
//   c:<seconds> <zone>           a calendar date and the name of its zone
//   a:<count>:<n>:<value>...     an array: each element's length, then it
// A cleared value (absent or kCFNull) is kept as no text at all.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SyncServicesEngine {

// Nothing for null and kCFNull; throws for a kind the engine does not keep.
std::optional<std::string> EncodeValue(CFTypeRef value);
// A new value the caller owns; throws when the text is malformed.
CFTypeRef CreateValue(std::string_view text);

// The identifiers of a relation value (an array of strings); nothing when
// the value is not one.
std::optional<std::vector<std::string>> DecodeIdentifiers(std::string_view text);
std::string EncodeIdentifiers(const std::vector<std::string>& identifiers);

// A readable form for dumps: strings quoted, dates in ISO form (GMT),
// arrays in brackets.
std::string DescribeValue(std::string_view text);

} // namespace SyncServicesEngine
