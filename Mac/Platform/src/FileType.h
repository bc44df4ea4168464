// A kind of document: its display name, file-name extension, MIME type and
// HFS creator and type codes, and the system's one table of the document
// types it reads and writes. Files on this system carry no type codes, so
// documents are recognised by their extensions.
#pragma once

#include "Platform/String.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace VantPlatform {

class DebugFormat;
class FileSpecification;

class FileType {
public:
    // The extension has its leading dot and is in lower case.
    FileType(const MacFramework::String& name, const char* extension, const char* mimeType,
             std::uint32_t creator, std::uint32_t type);

    // The binary slot-format document.
    static const FileType& MerrowDocument();
    // The XML exchange document.
    static const FileType& MerrowExchangeFile();
    static const FileType& MerrowSQLiteDocument();
    // The foreign files the import accepts.
    static const FileType& GenericXMLFile();
    static const FileType& OPMLFile();
    static const FileType& ZipArchive();
    // The six types above, in that order.
    static const std::vector<const FileType*>& KnownTypes();

    const MacFramework::String& GetName() const { return mName; }
    const MacFramework::String& GetExtension() const { return mExtension; }
    const MacFramework::String& GetMIMEType() const { return mMIMEType; }
    std::uint32_t GetCreator() const { return mCreator; }
    std::uint32_t GetType() const { return mType; }

    // Whether the name ends in the extension, ignoring case.
    bool Matches(MacFramework::String name) const;
    // Whether the file's name matches, or else whether the file's type code
    // equals this type's, when both codes are set. A failure to read the
    // file's name is thrown.
    bool Matches(const FileSpecification& file) const;
    // Whether the path's extension, its ASCII letters lowered, is this
    // type's; or else, for an existing file, whether both type codes are set
    // and equal. Never throws.
    bool Matches(const std::filesystem::path& path) const;

    // The name without the extension when it matches, else the name.
    MacFramework::String StripFileExtension(MacFramework::String name) const;
    // The name when it matches; else the name without everything from its
    // last "." (if any), with this type's extension appended.
    MacFramework::String AppendFileExtension(MacFramework::String name) const;

private:
    MacFramework::String mName;
    MacFramework::String mExtension;
    MacFramework::String mMIMEType;
    std::uint32_t mCreator;
    std::uint32_t mType;
};

// Writes nothing, as every debug output does.
const DebugFormat& operator<<(const DebugFormat& format, const FileType& type);

} // namespace VantPlatform
