// Walking the installed fonts.
#include "Interface/Text/FontIterator.h"

#include "Platform/ThrowIfError.h"

namespace MacFramework {

FontIterator::FontIterator() {
    ThrowIfError(ATSFontIteratorCreate(kATSFontContextUnspecified, nullptr, nullptr,
                                       kATSOptionFlagsDefault, &mIterator));
    Next();
}

// The selector makes ATS read the filter's value as a family reference, so the walk stays inside
// that family.
FontIterator::FontIterator(ATSFontFamilyRef family)
    : mFilter{0, kATSFontFilterSelectorFontFamily, family} {
    ThrowIfError(ATSFontIteratorCreate(kATSFontContextUnspecified, &mFilter, nullptr,
                                       kATSOptionFlagsDefault, &mIterator));
    Next();
}

FontIterator::~FontIterator() {
    ATSFontIteratorRelease(&mIterator);
}

OSStatus FontIterator::Next() {
    // The end of the walk is an ordinary status kept in mStatus, not thrown; mFont is meaningful
    // only while it is noErr.
    mStatus = ATSFontIteratorNext(mIterator, &mFont);
    return mStatus;
}

} // namespace MacFramework
