// MacFramework::Font: one installed font, with its names.
#pragma once

#include "Platform/String.h"

#include <Carbon/Fonts.h>

namespace MacFramework {

class Font {
public:
    explicit Font(ATSUFontID font)
        : mFont(font) {}

    // The font's name of that kind: a Unicode name first, else a Macintosh
    // name converted from its script; empty when there is none or its
    // script cannot be converted.
    String GetName(FontNameCode code, FontLanguageCode language) const;
    ATSUFontID GetFontID() const { return mFont; }

private:
    ATSUFontID mFont;
};

} // namespace MacFramework
