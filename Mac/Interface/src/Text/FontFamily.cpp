// A font family's name and encoding.
#include "Interface/Text/FontFamily.h"

#include "Platform/ThrowIfError.h"

namespace MacFramework {

String FontFamily::GetName() const {
    CFStringRef name = nullptr;
    ThrowIfError(ATSFontFamilyGetName(mFamily, kATSOptionFlagsDefault, &name));
    // The name comes from ATS with a reference the caller owns; the String takes it over, so
    // nothing is released here.
    return String::AlreadyRetained(name);
}

TextEncoding FontFamily::GetEncoding() const {
    return ATSFontFamilyGetEncoding(mFamily);
}

} // namespace MacFramework
