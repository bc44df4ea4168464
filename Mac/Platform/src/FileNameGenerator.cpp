/*
 * Builds each proposal from the current base name and counter, so a change to either shows in the
 * next proposal.
 */
#include "Platform/FileNameGenerator.h"

#include "Platform/ConvertUTF.h"
#include "Platform/FileType.h"

namespace VantPlatform {

FileNameGenerator::FileNameGenerator(const MacFramework::String& name, const FileType& type)
    : mBaseName(type.StripFileExtension(name))
    , mFileType(&type) {}

MacFramework::String FileNameGenerator::GetProposedFileName() const {
    return MacFramework::String::Format(CFSTR("%@-%d%@"), mBaseName, static_cast<int>(mCounter),
                                        mFileType->GetExtension());
}

void FileNameGenerator::ShortenFileName() {
    std::int32_t length = mBaseName.size();
    // An empty base stays empty, and proposals still carry the dash, counter and extension.
    if (length == 0) {
        return;
    }
    // Half a surrogate pair would make a name no file system accepts.
    const UniChar last = mBaseName[length - 1];
    const bool pair = length >= 2 && Vantrell::IsLowSurrogate(last) &&
                      Vantrell::IsHighSurrogate(mBaseName[length - 2]);
    // With a pair at the end a length of 5 becomes 3, otherwise 4.
    length -= pair ? 2 : 1;
    mBaseName = MacFramework::String(mBaseName, 0, length);
}

} // namespace VantPlatform
