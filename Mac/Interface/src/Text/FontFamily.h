// MacFramework::FontFamily: one installed font family.
#pragma once

#include "Platform/String.h"

#include <Carbon/Fonts.h>

namespace MacFramework {

class FontFamily {
public:
    explicit FontFamily(ATSFontFamilyRef family)
        : mFamily(family) {}

    // Throws ErrorCodeException for a family that is not installed.
    String GetName() const;
    TextEncoding GetEncoding() const;
    ATSFontFamilyRef GetFamilyRef() const { return mFamily; }

private:
    ATSFontFamilyRef mFamily;
};

} // namespace MacFramework
