// Proposes names for a new file: the base name, "-", a counter and the file
// type's extension (Plan-1.mwd, Plan-2.mwd...), shortening the base name
// when a name is refused as too long or bad.
#pragma once

#include "Platform/String.h"

#include <cstdint>

namespace VantPlatform {

class FileType;

class FileNameGenerator {
public:
    // The base name is the name without the type's extension; the type must
    // outlive the generator.
    FileNameGenerator(const MacFramework::String& name, const FileType& type);

    MacFramework::String GetProposedFileName() const;
    // The next number.
    void ChangeFileName() { ++mCounter; }
    // Drops the base name's last character (a surrogate pair whole).
    void ShortenFileName();

    const FileType& GetFileType() const { return *mFileType; }

private:
    MacFramework::String mBaseName;
    std::int32_t mCounter = 1;
    const FileType* mFileType;
};

} // namespace VantPlatform
