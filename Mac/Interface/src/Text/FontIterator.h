// MacFramework::FontIterator: the installed fonts, or those of one family.
// Construction steps once; read the status and the current font after
// construction and after each Next(): a status other than 0 ends it.
#pragma once

#include <Carbon/Fonts.h>

namespace MacFramework {

class FontIterator {
public:
    FontIterator();
    explicit FontIterator(ATSFontFamilyRef family);
    ~FontIterator();
    FontIterator(const FontIterator&) = delete;
    FontIterator& operator=(const FontIterator&) = delete;

    OSStatus Next();

    ATSFontFilter mFilter{};
    ATSFontIterator mIterator = nullptr;
    OSStatus mStatus = noErr;
    ATSFontRef mFont = 0;
};

} // namespace MacFramework
