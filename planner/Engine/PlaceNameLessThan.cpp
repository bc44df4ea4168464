/*
 * Orders places by name for sorting and searching, with every operator resting on one
 * case-insensitive comparison.
 */
#include "Engine/PlaceNameLessThan.h"

#include "Engine/PlaceRecord.h"

#include <CoreFoundation/CFString.h>

namespace Vantrell::Merrow {

// The comparison result is -1, 0 or 1, so "Office" against "OFFICE" gives 0 and neither sorts
// below the other.
int CaseInsensitiveUnicodeCompare(const MacFramework::String& a, const MacFramework::String& b) {
    return CFStringCompare(a.Get(), b.Get(), kCFCompareCaseInsensitive);
}

// The mixed forms allow a search by bare name; the place must hold a record.
bool PlaceNameLessThan::operator()(const MacFramework::String& a, const Place& b) const {
    return CaseInsensitiveUnicodeCompare(a, b->GetName()) < 0;
}

bool PlaceNameLessThan::operator()(const MacFramework::String& a,
                                   const MacFramework::String& b) const {
    return CaseInsensitiveUnicodeCompare(a, b) < 0;
}

bool PlaceNameLessThan::operator()(const Place& a, const MacFramework::String& b) const {
    return CaseInsensitiveUnicodeCompare(a->GetName(), b) < 0;
}

bool PlaceNameLessThan::operator()(const Place& a, const Place& b) const {
    return CaseInsensitiveUnicodeCompare(a->GetName(), b->GetName()) < 0;
}

} // namespace Vantrell::Merrow
