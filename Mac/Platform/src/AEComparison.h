// Comparison of descriptors the way whose-clauses compare an object's value
// with a test's operand. The object model answers for its own tokens
// ('Obje') and hands every other descriptor to these.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>

namespace MacFramework {
class String;
}

namespace AppleEventWrappers {

// -1, 0 or 1, chosen by the type of a: files ('fss ', 'alis', 'fsrf') are
// equal when they name the same item; 'null' equals only 'null'; integers
// ('shor', 'long') by their order; text ('TEXT', 'utf8', 'utxt') without
// regard to case; booleans with false before true. Other types, and an
// operand that cannot be read like a, throw ErrorCodeException -1708.
std::int32_t Compare(const AEDesc* a, const AEDesc* b);

// Text tests without regard to case; an empty a begins with, contains and
// ends with nothing. A non-text a throws -1708.
bool PairBeginsWith(const AEDesc* a, const AEDesc* b);
bool PairContains(const AEDesc* a, const AEDesc* b);
bool PairEndsWith(const AEDesc* a, const AEDesc* b);

// The same as Compare and the text tests for a text a whose text is at hand,
// so that an object's text value need not be written into a descriptor
// and read back for each comparison.
std::int32_t CompareText(const MacFramework::String& a, const AEDesc* b);
bool TextBeginsWith(const MacFramework::String& a, const AEDesc* b);
bool TextContains(const MacFramework::String& a, const AEDesc* b);
bool TextEndsWith(const MacFramework::String& a, const AEDesc* b);

// The comparison operator applied to the pair ('>   ', '<   ', '<=  ',
// '=   ', '>=  ', 'bgwt', 'cont', 'ends'); another operator throws -1708.
bool EvaluateComparison(DescType comparisonOperator, const AEDesc* a, const AEDesc* b);

} // namespace AppleEventWrappers
