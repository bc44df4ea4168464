// Walking the installed font families.
#include "Interface/Text/FontFamilyIterator.h"

#include "Platform/ThrowIfError.h"

namespace MacFramework {

FontFamilyIterator::FontFamilyIterator() {
    ThrowIfError(ATSFontFamilyIteratorCreate(kATSFontContextUnspecified, nullptr, nullptr,
                                             kATSOptionFlagsDefault, &mIterator));
    // The first family is in mFamily once construction ends, so a loop tests mStatus before it
    // calls Next(). An empty list shows up there too, not as an exception.
    Next();
}

FontFamilyIterator::~FontFamilyIterator() {
    ATSFontFamilyIteratorRelease(&mIterator);
}

OSStatus FontFamilyIterator::Next() {
    mStatus = ATSFontFamilyIteratorNext(mIterator, &mFamily);
    return mStatus;
}

} // namespace MacFramework
