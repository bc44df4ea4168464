// MacFramework::FontFamilyIterator: the installed font families.
// Construction steps once; a status other than 0 ends the walk.
#pragma once

#include <Carbon/Fonts.h>

namespace MacFramework {

class FontFamilyIterator {
public:
    FontFamilyIterator();
    ~FontFamilyIterator();
    FontFamilyIterator(const FontFamilyIterator&) = delete;
    FontFamilyIterator& operator=(const FontFamilyIterator&) = delete;

    OSStatus Next();

    ATSFontFamilyIterator mIterator = nullptr;
    OSStatus mStatus = noErr;
    ATSFontFamilyRef mFamily = 0;
};

} // namespace MacFramework
