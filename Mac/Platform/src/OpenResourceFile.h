// MacFramework::OpenResourceFile: a classic resource file opened to read
// its version resource. Files here have no resource forks, so opening one
// always fails with resFNotFound.
#pragma once

#include <cstdint>

namespace VantPlatform {
class FileSpecification;
}

namespace MacFramework {

class OpenResourceFile {
public:
    // Throws ErrorCodeException resFNotFound (-193).
    explicit OpenResourceFile(const VantPlatform::FileSpecification& file);
    OpenResourceFile(const OpenResourceFile&) = delete;
    OpenResourceFile& operator=(const OpenResourceFile&) = delete;

    // The packed version of the 'vers' resource; 0 when there is none.
    std::uint32_t GetVersionNumber(std::int16_t id) const;

private:
    [[maybe_unused]] std::int16_t mRefNum = -1; // no resource file ever opens here
};

} // namespace MacFramework
