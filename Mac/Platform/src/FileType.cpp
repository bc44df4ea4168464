/*
 * Describes the document types the program knows and decides whether a name, file or path belongs
 * to one. Matching looks at the extension first and falls back to the type code, which counts when
 * neither side's code is 0. Stripping and appending an extension rest on the same name match, so a
 * name that already fits is not given a second extension.
 */
#include "Platform/FileType.h"

#include "Platform/DebugFormat.h"
#include "Platform/FileSpecification.h"

#include <cctype>

namespace VantPlatform {

namespace {

bool EndsWithIgnoringCase(const MacFramework::String& name, const MacFramework::String& ending) {
    // A name shorter than the ending gives a negative start and cannot match: for ".zip", "a.zip"
    // starts at 1, but "zip" gives -1.
    const std::int32_t start = name.size() - ending.size();
    return start >= 0 && name.compare_case_insensitive(start, ending.size(), ending) == 0;
}

} // namespace

FileType::FileType(const MacFramework::String& name, const char* extension, const char* mimeType,
                   std::uint32_t creator, std::uint32_t type)
    : mName(name)
    , mExtension(MacFramework::String::Constant(extension))
    , mMIMEType(MacFramework::String::Constant(mimeType))
    , mCreator(creator)
    , mType(type) {}

const FileType& FileType::MerrowDocument() {
    // Built on the first call and kept until the program ends, so the returned reference, and the
    // pointer KnownTypes stores, stay valid.
    static const FileType type(
        MacFramework::String::Localized("Merrow document", "name of .mwd file type"), ".mwd",
        "application/vnd.vantrell.merrow.desktop", 'Dara', 'Dara');
    return type;
}

const FileType& FileType::MerrowExchangeFile() {
    static const FileType type(
        MacFramework::String::Localized("Merrow exchange document", "name of .mwe file type"),
        ".mwe", "application/vnd.vantrell.merrow.exchange+xml", 'Dara', 'MWex');
    return type;
}

const FileType& FileType::MerrowSQLiteDocument() {
    static const FileType type(
        MacFramework::String::Localized("Merrow SQLite document", "name of .mwsql file type"),
        ".mwsql", "application/vnd.vantrell.merrow.sqlite", 'Dara', 'SQLi');
    return type;
}

const FileType& FileType::GenericXMLFile() {
    static const FileType type(
        MacFramework::String::Localized("XML file", "name of .xml file type"), ".xml",
        "application/xml", 0, 0);
    return type;
}

const FileType& FileType::OPMLFile() {
    static const FileType type(
        MacFramework::String::Localized("OPML file", "name of .opml file type"), ".opml",
        "text/x-opml", 0, 0);
    return type;
}

const FileType& FileType::ZipArchive() {
    static const FileType type(
        MacFramework::String::Localized("ZIP archive", "name of .zip file type"), ".zip",
        "application/zip", 0, 'ZIP ');
    return type;
}

const std::vector<const FileType*>& FileType::KnownTypes() {
    static const std::vector<const FileType*> types{
        &MerrowDocument(), &MerrowExchangeFile(), &MerrowSQLiteDocument(),
        &GenericXMLFile(), &OPMLFile(),           &ZipArchive()};
    return types;
}

bool FileType::Matches(MacFramework::String name) const {
    return EndsWithIgnoringCase(name, mExtension);
}

bool FileType::Matches(const FileSpecification& file) const {
    if (Matches(file.GetName())) {
        return true;
    }
    // Every file here has type 0: codes compare only when both are set.
    const std::uint32_t fileType = file.GetMacFileType();
    return mType != 0 && fileType != 0 && fileType == mType;
}

bool FileType::Matches(const std::filesystem::path& path) const {
    // The path library counts from the last dot, so "Plan.MWD" yields ".MWD", lowered to ".mwd".
    // It sees no extension in a file named just ".mwd", which the name overload does match.
    std::string extension = path.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (!extension.empty() && extension == mExtension.to_utf8()) {
        return true;
    }
    // A type without a code is settled here, before the disk is touched.
    if (mType == 0) {
        return false;
    }
    // Building the FileSpecification throws when the path names nothing; that counts as no match.
    try {
        const std::uint32_t fileType = FileSpecification(path).GetMacFileType();
        return fileType != 0 && fileType == mType;
    } catch (...) {
        return false;
    }
}

MacFramework::String FileType::StripFileExtension(MacFramework::String name) const {
    if (!Matches(name)) {
        return name;
    }
    // The match guarantees the name is at least as long as the extension: "Plan.mwd" keeps 8 - 4 =
    // 4 characters, "Plan".
    return MacFramework::String(name, 0, name.size() - mExtension.size());
}

MacFramework::String FileType::AppendFileExtension(MacFramework::String name) const {
    if (Matches(name)) {
        return name;
    }
    // For ".mwd", "Notes.txt" becomes "Notes.mwd" and "Notes" also becomes "Notes.mwd". The text
    // after the last dot goes whether or not it is a known extension, so "v1.2" becomes "v1.mwd".
    const MacFramework::String::Range dot = name.rfind(MacFramework::String::Constant("."));
    MacFramework::String base =
        dot.location >= 0 ? MacFramework::String(name, 0, dot.location) : name;
    return MacFramework::String::Format(CFSTR("%@%@"), base, mExtension);
}

const DebugFormat& operator<<(const DebugFormat& format, const FileType&) {
    return format;
}

} // namespace VantPlatform
