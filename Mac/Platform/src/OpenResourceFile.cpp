/*
 * The constructor always throws, so no object ever exists on which GetVersionNumber could be
 * called.
 */
#include "Platform/OpenResourceFile.h"

#include "Platform/ThrowIfError.h"

#include <MacErrors.h>

namespace MacFramework {

OpenResourceFile::OpenResourceFile(const VantPlatform::FileSpecification&) {
    ThrowIfError(resFNotFound);
}

std::uint32_t OpenResourceFile::GetVersionNumber(std::int16_t) const {
    return 0;
}

} // namespace MacFramework
