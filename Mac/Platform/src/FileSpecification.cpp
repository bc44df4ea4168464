/*
 * Turns paths, URLs, aliases, Apple event descriptors and folder types into one FSRef, then asks
 * the File Manager about the item behind it. Calls that navigate or create move the object itself
 * to the item they reach, so each call acts on wherever the last one left it. They fill a local
 * FSRef first and store it only on success, so a throw leaves the object where it was and a caller
 * can try again. Nothing about the item is cached. Most failures throw, but the yes-or-no tests
 * answer false.
 */
#include "Platform/FileSpecification.h"

#include "Platform/AEParameter.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileNameGenerator.h"
#include "Platform/FileType.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/ThrowIfError.h"
#include "Platform/URL.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Folders.h>
#include <CoreServices/LaunchServices.h>
#include <MacErrors.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace VantPlatform {

namespace {

// Only a first guess at a path's length: GetAnsiPath grows its buffer when this is too small.
constexpr std::int32_t kFirstPathBuffer = 1024;
// Bounds both loops that create files, so a folder that refuses name after name ends in an error
// instead of a hang.
constexpr int kNameAttempts = 100;

std::basic_string<UniChar> Units(const MacFramework::String& name) {
    return std::basic_string<UniChar>(name);
}

// With no flags the Alias Manager may ask the user something, such as a server password, while it
// mounts a volume. The other flag makes it fail instead.
UInt32 MountFlags(FileSpecification::UserInterface userInterface) {
    return userInterface == FileSpecification::kAllowUserInterface ? UInt32{0}
                                                                   : UInt32{kResolveAliasFileNoUI};
}

// An FSRef can only stand for an item that exists, so a well-formed URL to a missing file throws
// too. Null is accepted, which lets callers pass on the result of a CFURLCreate call unchecked.
// The URL stays the caller's to release.
FSRef MakeRef(CFURLRef url) {
    FSRef ref;
    if (url == nullptr || !CFURLGetFSRef(url, &ref)) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kURLInvalidURLReferenceError);
    }
    return ref;
}

} // namespace

FileSpecification::FileSpecification(const FSRef& ref)
    : mRef(ref) {}

FileSpecification::FileSpecification(CFURLRef url)
    : mRef(MakeRef(url)) {}

FileSpecification& FileSpecification::operator=(CFURLRef url) {
    mRef = MakeRef(url);
    return *this;
}

FileSpecification::FileSpecification(const FSSpec& spec) {
    // Filling the member directly is fine here, since a constructor that throws leaves no object
    // behind. The assignment below needs a local for that reason.
    ThrowIfError(FSpMakeFSRef(&spec, &mRef));
}

FileSpecification& FileSpecification::operator=(const FSSpec& spec) {
    FSRef ref;
    ThrowIfError(FSpMakeFSRef(&spec, &ref));
    mRef = ref;
    return *this;
}

FileSpecification::FileSpecification(const MacFramework::String& path, std::int32_t pathStyle) {
    assign(path, pathStyle);
}

void FileSpecification::assign(const MacFramework::String& path, std::int32_t pathStyle) {
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path.Get(), pathStyle, false);
    // The holder gets the new URL before MakeRef can throw, so the failure path does not leak it.
    RetainedCFTypeRef release(url);
    mRef = MakeRef(url);
}

FileSpecification::FileSpecification(const std::filesystem::path& path) {
    *this = path;
}

FileSpecification& FileSpecification::operator=(const std::filesystem::path& path) {
    const std::string bytes = path.string();
    // Passes the path's bytes as the file system has them, with no detour through a string
    // encoding.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()),
        false);
    RetainedCFTypeRef release(url);
    mRef = MakeRef(url);
    return *this;
}

// An item that already exists is taken as it is, whatever its type; the type matters only when a
// file has to be created.
FileSpecification::FileSpecification(const MacFramework::URL& url, const FileType& type) {
    CFURLRef file = url;
    if (file != nullptr && CFURLGetFSRef(file, &mRef)) {
        return;
    }
    // Nothing there yet: make an empty file of the type.
    std::vector<UInt8> path(sizeof mRef.path);
    // The true argument resolves a relative URL against its base, so the path that comes back is
    // absolute.
    if (file == nullptr || !CFURLGetFileSystemRepresentation(file, true, path.data(),
                                                             static_cast<CFIndex>(path.size()))) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kURLInvalidURLReferenceError);
    }
    const std::filesystem::path whole(reinterpret_cast<const char*>(path.data()));
    // The parent folder must exist already, or this throws: one file is created, not missing
    // folders.
    FileSpecification folder(whole.parent_path());
    const std::string name = whole.filename().string();
    folder.CreateFile(MacFramework::String(name, kCFStringEncodingUTF8), type.GetCreator(),
                      type.GetType());
    // CreateFile has moved the folder object on to the new file. For /a/Plan.mwd it starts at /a
    // and now refers to /a/Plan.mwd.
    mRef = folder.mRef;
}

FileSpecification::FileSpecification(const AEDesc* desc) {
    *this = desc;
}

// A file URL descriptor is handled apart because it holds URL text rather than an FSRef.
// Everything else, a null descriptor included, goes to AEParameter.
FileSpecification& FileSpecification::operator=(const AEDesc* desc) {
    if (desc != nullptr && desc->descriptorType == typeFileURL) {
        mRef = MakeRef(MacFramework::URL(desc));
    } else {
        // 'fsrf' as it is (its structure checked), else by coercion.
        mRef = AppleEventWrappers::AEParameter<FSRef, typeFSRef>(desc).Get();
    }
    return *this;
}

// Unlike the constructor without a type, this one creates the file when the URL names nothing yet.
FileSpecification::FileSpecification(const AEDesc* desc, const FileType& type)
    : FileSpecification(MacFramework::URL(desc), type) {}

FileSpecification::FileSpecification(AliasHandle alias, UserInterface userInterface) {
    ResolveAliasInto(alias, nullptr, nullptr, userInterface);
}

FileSpecification::FileSpecification(AliasHandle alias, bool& wasUpdated,
                                     UserInterface userInterface) {
    // The Alias Manager writes a Boolean, which is a different type from bool, so the answer
    // passes through a local. The caller's flag is left untouched when resolving throws.
    Boolean updated = false;
    ResolveAliasInto(alias, &updated, nullptr, userInterface);
    wasUpdated = updated;
}

FileSpecification::FileSpecification(AliasHandle alias, bool& wasUpdated,
                                     const FileSpecification& relativeTo,
                                     UserInterface userInterface) {
    Boolean updated = false;
    ResolveAliasInto(alias, &updated, &relativeTo.mRef, userInterface);
    wasUpdated = updated;
}

FileSpecification FileSpecification::ResolveAlias(AliasHandle alias, UserInterface userInterface) {
    return FileSpecification(alias, userInterface);
}

FileSpecification FileSpecification::ResolveAlias(AliasHandle alias, bool& wasUpdated,
                                                  UserInterface userInterface) {
    return FileSpecification(alias, wasUpdated, userInterface);
}

FileSpecification FileSpecification::ResolveAlias(AliasHandle alias, bool& wasUpdated,
                                                  const FileSpecification& relativeTo,
                                                  UserInterface userInterface) {
    return FileSpecification(alias, wasUpdated, relativeTo, userInterface);
}

// Writes straight into the member, which suits the constructors that call it: on failure the
// object never comes into being.
void FileSpecification::ResolveAliasInto(AliasHandle alias, Boolean* wasUpdated,
                                         const FSRef* relativeTo, UserInterface userInterface) {
    ThrowIfError(FSResolveAliasWithMountFlags(relativeTo, alias, &mRef, wasUpdated,
                                              MountFlags(userInterface)));
}

FileSpecification FileSpecification::BundleResource(const MacFramework::String& name,
                                                    const MacFramework::String& type) {
    CFURLRef url =
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), name.Get(), type.Get(), nullptr);
    RetainedCFTypeRef release(url);
    FileSpecification resource;
    // Bundle lookup gives null for a missing resource, and both that and a URL without a file
    // behind it are reported as resNotFound.
    if (url == nullptr || !CFURLGetFSRef(url, &resource.mRef)) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, resNotFound);
    }
    return resource;
}

// The first argument is either a domain constant or a volume reference number. With create false a
// missing folder throws; with true the system makes it first.
void FileSpecification::FindFolder(std::int16_t domainOrVolume, OSType folderType, bool create) {
    FSRef folder;
    ThrowIfError(FSFindFolder(domainOrVolume, folderType, create, &folder));
    mRef = folder;
}

FileSpecification FileSpecification::Folder(std::int16_t domainOrVolume, OSType folderType,
                                            bool create) {
    FileSpecification folder;
    folder.FindFolder(domainOrVolume, folderType, create);
    return folder;
}

FileSpecification FileSpecification::SharedUserDataFolder() {
    return Folder(kOnAppropriateDisk, kSharedUserDataFolderType, true);
}

// Nothing is created, so a volume without a trash folder for this user throws.
FileSpecification FileSpecification::UserTrashFolder(std::int16_t volume) {
    return Folder(volume, kTrashFolderType, false);
}

FileSpecification FileSpecification::UserDocumentsFolder() {
    // A new account may have none yet: what the program saves there makes it.
    return Folder(kOnAppropriateDisk, kDocumentsFolderType, true);
}

FileSpecification FileSpecification::TemporaryItemsFolder(std::int16_t volume) {
    return Folder(volume, kTemporaryFolderType, true);
}

FileSpecification FileSpecification::UserDesktopFolder() {
    return Folder(kOnAppropriateDisk, kDesktopFolderType, false);
}

FileSpecification FileSpecification::SystemPreferencesFolder() {
    return Folder(kOnAppropriateDisk, kSystemPreferencesFolderType, false);
}

FileSpecification FileSpecification::LocalPreferencesFolder() {
    return Folder(kLocalDomain, kPreferencesFolderType, false);
}

FileSpecification FileSpecification::LocalApplicationSupportFolder() {
    return Folder(kLocalDomain, kApplicationSupportFolderType, true);
}

FileSpecification FileSpecification::UserApplicationSupportFolder() {
    return Folder(kUserDomain, kApplicationSupportFolderType, true);
}

FileSpecification FileSpecification::UserPreferencesFolder() {
    // Read from, never written to directly: the preferences' own writers
    // make it when they first store something.
    return Folder(kUserDomain, kPreferencesFolderType, false);
}

// The root folder of the startup volume, not the volume of the current item.
FileSpecification FileSpecification::SystemDisk() {
    return Folder(kOnSystemDisk, kVolumeRootFolderType, false);
}

// Compares the items, not their paths. The call returns an error code both for different items and
// for a failed comparison, so either counts as unequal.
bool FileSpecification::operator==(const FileSpecification& other) const {
    return FSCompareFSRefs(&mRef, &other.mRef) == noErr;
}

void FileSpecification::GetFSSpec(FSSpec& spec) const {
    ThrowIfError(FSGetCatalogInfo(&mRef, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
}

// The number holds only while the volume stays mounted, so it should not be stored for later.
std::int16_t FileSpecification::GetVolumeRefNum() const {
    FSSpec spec;
    GetFSSpec(spec);
    return spec.vRefNum;
}

// False also when the item cannot be read, for example after it was deleted. IsFile answers false
// then as well, so neither is the negation of the other.
bool FileSpecification::IsDirectory() const {
    FSCatalogInfo info;
    return FSGetCatalogInfo(&mRef, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) ==
               noErr &&
           (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

bool FileSpecification::IsFile() const {
    FSCatalogInfo info;
    return FSGetCatalogInfo(&mRef, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) ==
               noErr &&
           (info.nodeFlags & kFSNodeIsDirectoryMask) == 0;
}

// The root folder of an HFS volume has the fixed node ID fsRtDirID, so this is true for the root
// of other volumes too, not just the startup disk.
bool FileSpecification::IsRoot() const {
    FSCatalogInfo info;
    return FSGetCatalogInfo(&mRef, kFSCatInfoNodeFlags | kFSCatInfoNodeID, &info, nullptr, nullptr,
                            nullptr) == noErr &&
           (info.nodeFlags & kFSNodeIsDirectoryMask) != 0 && info.nodeID == fsRtDirID;
}

MacFramework::String FileSpecification::GetName() const {
    DebugBlock block('File', "FileSpecification::GetName");
    HFSUniStr255 name;
    ThrowIfError(FSGetCatalogInfo(&mRef, kFSCatInfoNone, nullptr, &name, nullptr, nullptr));
    // The name is counted in UTF-16 units and has no terminator, so its length must be passed
    // along.
    return MacFramework::String(name.unicode, name.length);
}

// Launch Services may hide the extension or translate the name, so the result is for showing to
// people and not for building paths.
MacFramework::String FileSpecification::GetDisplayName() const {
    CFStringRef name = nullptr;
    if (LSCopyDisplayNameForRef(&mRef, &name) == noErr && name != nullptr) {
        // The copied string already carries a reference that belongs to this code, and the String
        // takes it over instead of adding another.
        return MacFramework::String::AlreadyRetained(name);
    }
    return GetName();
}

MacFramework::String FileSpecification::GetPosixPath() const {
    // FSRefMakePath delivers UTF-8, whatever the system encoding is.
    return MacFramework::String::UTF8(GetAnsiPath());
}

std::string FileSpecification::GetAnsiPath() const {
    std::vector<UInt8> buffer(kFirstPathBuffer);
    for (;;) {
        const OSStatus status =
            FSRefMakePath(&mRef, buffer.data(), static_cast<UInt32>(buffer.size()));
        if (status == noErr) {
            return std::string(reinterpret_cast<const char*>(buffer.data()));
        }
        // Only a buffer that is too small is worth another round; other errors would come back
        // each time.
        if (status != pathTooLongErr && status != buffersTooSmall) {
            ThrowIfError(status);
        }
        // Grows by two thirds in integer arithmetic: 1024, then 1706, then 2843 bytes.
        buffer.resize(buffer.size() * 5 / 3);
    }
}

std::filesystem::path FileSpecification::AsPath() const {
    DebugBlock block('File', "FileSpecification::AsPath");
    return std::filesystem::path(GetAnsiPath());
}

void FileSpecification::GetFinderInfo(FInfo& info) const {
    FSCatalogInfo catalog;
    ThrowIfError(
        FSGetCatalogInfo(&mRef, kFSCatInfoFinderInfo, &catalog, nullptr, nullptr, nullptr));
    // The catalog holds these fields as raw bytes, whose meaning depends on the item. For a folder
    // they are not an FInfo, so type and creator make sense for files only.
    std::memcpy(&info, catalog.finderInfo, sizeof info);
}

OSType FileSpecification::GetMacFileType() const {
    FInfo info;
    GetFinderInfo(info);
    return info.fdType;
}

// The caller owns the new handle and must dispose of it. A null starting point gives an alias
// without a relative path.
AliasHandle FileSpecification::CreateAlias(const FSRef* from) const {
    AliasHandle alias = nullptr;
    ThrowIfError(FSNewAlias(from, &mRef, &alias));
    return alias;
}

AliasHandle FileSpecification::CreateAlias(const FileSpecification& from) const {
    return CreateAlias(&from.mRef);
}

AliasHandle FileSpecification::CreateAlias() const {
    return CreateAlias(nullptr);
}

// A volume's root has no valid parent, so code that climbs upwards should ask IsRoot before each
// step.
void FileSpecification::Parent() {
    FSRef parent;
    ThrowIfError(FSGetCatalogInfo(&mRef, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent));
    mRef = parent;
}

// The object must refer to a folder, and the named item must exist in it.
void FileSpecification::Child(const MacFramework::String& name) {
    const std::basic_string<UniChar> units = Units(name);
    FSRef child;
    ThrowIfError(FSMakeFSRefUnicode(&mRef, units.size(), units.data(),
                                    MacFramework::String::GetSystemEncoding(), &child));
    mRef = child;
}

// The object must refer to a folder and afterwards refers to the new file, so creating a second
// file needs a copy of the folder or a call to Parent. An existing file is never overwritten: a
// taken name throws dupFNErr.
void FileSpecification::CreateFile(const MacFramework::String& name, OSType creator, OSType type) {
    const std::basic_string<UniChar> units = Units(name);
    FSCatalogInfo info{};
    FInfo finder{};
    finder.fdType = type;
    finder.fdCreator = creator;
    std::memcpy(info.finderInfo, &finder, sizeof finder);
    FSRef file;
    ThrowIfError(FSCreateFileUnicode(&mRef, units.size(), units.data(), kFSCatInfoFinderInfo, &info,
                                     &file, nullptr));
    mRef = file;
}

// With Plan-1.mwd and Plan-2.mwd taken, two attempts fail with dupFNErr and the third creates
// Plan-3.mwd. This relies on the failed CreateFile leaving the object at the folder.
void FileSpecification::CreateFile(FileNameGenerator& generator) {
    const FileType& type = generator.GetFileType();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        try {
            CreateFile(generator.GetProposedFileName(), type.GetCreator(), type.GetType());
            return;
        } catch (const ErrorCodeException& e) {
            if (e.GetErrorCode() == dupFNErr) {
                generator.ChangeFileName();
            } else if (e.GetErrorCode() == bdNamErr || e.GetErrorCode() == errFSNameTooLong) {
                // The counter keeps its value here, so only the base name shrinks, one character
                // for each refused attempt.
                generator.ShortenFileName();
            } else {
                throw;
            }
        }
    }
    ThrowErrorCodeException(ErrorCodeException::kUnknown, dupFNErr);
}

void FileSpecification::CreateTemporaryFile() {
    // Works on a copy, so the object moves only once a temporary file exists. It may start as a
    // file or a folder.
    FileSpecification folder(*this);
    if (folder.IsFile()) {
        folder.Parent();
    }
    try {
        // Asks for the folder on the item's own volume, because exchanging two files' contents
        // later works only within one volume. If this throws, the copy still refers to the item's
        // folder.
        folder.FindFolder(folder.GetVolumeRefNum(), kTemporaryFolderType, true);
    } catch (const ErrorCodeException&) {
        // No temporary-items folder: the item's own folder serves.
    }
    // Random names cannot run out; a taken one is simply drawn again.
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Joins two 32-bit draws into one 64-bit number. Printed as 16 hex digits after the
        // 9-character prefix, it needs 26 bytes with the terminator, so the buffer of 32 suffices.
        const std::uint64_t number = (std::uint64_t(random()) << 32) | random();
        char name[32];
        std::snprintf(name, sizeof name, "VantTemp-%016llx",
                      static_cast<unsigned long long>(number));
        try {
            FileSpecification file(folder);
            file.CreateFile(MacFramework::String::UTF8(name), 0, 0);
            mRef = file.mRef;
            return;
        } catch (const ErrorCodeException& e) {
            // Another name cures only a collision; a full disk or a missing permission would fail
            // again.
            if (e.GetErrorCode() != dupFNErr) {
                throw;
            }
        }
    }
    ThrowErrorCodeException(ErrorCodeException::kUnknown, dupFNErr);
}

// Can be called again without harm: an existing folder of that name is simply entered. A file of
// that name throws, since later calls would treat it as a folder.
void FileSpecification::CreateFolder(const MacFramework::String& name) {
    const std::basic_string<UniChar> units = Units(name);
    FSRef child;
    const OSErr found = FSMakeFSRefUnicode(&mRef, units.size(), units.data(),
                                           MacFramework::String::GetSystemEncoding(), &child);
    if (found == noErr) {
        FileSpecification existing(child);
        if (!existing.IsDirectory()) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, errFSNotAFolder);
        }
        mRef = child;
        return;
    }
    // Success has returned above, so any code other than fnfErr throws here, and creation is tried
    // only when the name is known to be free.
    if (found != fnfErr) {
        ThrowIfError(found);
    }
    ThrowIfError(FSCreateDirectoryUnicode(&mRef, units.size(), units.data(), kFSCatInfoNone,
                                          nullptr, &child, nullptr, nullptr));
    mRef = child;
}

void FileSpecification::Rename(const MacFramework::String& newName) {
    const std::basic_string<UniChar> units = Units(newName);
    FSRef renamed;
    // Renaming can make the old FSRef invalid, so the one handed back has to replace it. The item
    // stays in its folder.
    ThrowIfError(FSRenameUnicode(&mRef, units.size(), units.data(), 0 /* no hint */, &renamed));
    mRef = renamed;
}

// A folder must be empty to be deleted. Afterwards the object still holds the old FSRef, which no
// longer leads to an item.
void FileSpecification::Delete() {
    ThrowIfError(FSDeleteObject(&mRef));
}

// Swaps the contents while each file keeps its name and place, which is why neither object needs a
// new FSRef.
void FileSpecification::ExchangeWith(const FileSpecification& other) const {
    ThrowIfError(FSExchangeObjects(&mRef, &other.mRef));
}

// The other file takes this one's place, and this object follows the result. The other object
// keeps the FSRef it had, so it should not be used afterwards without being set again.
void FileSpecification::ReplaceWith(FileSpecification& other) {
    FSRef result;
    ThrowIfError(FSReplaceObject(&mRef, &other.mRef, nullptr, nullptr, nullptr,
                                 kFSReplaceObjectDefaultOptions, &result));
    mRef = result;
}

void FileSpecification::SetFinderInfo(const FInfo& info) {
    FSCatalogInfo catalog{};
    std::memcpy(catalog.finderInfo, &info, sizeof info);
    // Only the field named by the flag is written, so the zeros in the rest of the structure do
    // not reach the file.
    ThrowIfError(FSSetCatalogInfo(&mRef, kFSCatInfoFinderInfo, &catalog));
}

void FileSpecification::SetMacFileType(OSType creator, OSType type) {
    DebugBlock block('File', "FileSpecification::SetMacFileType");
    FInfo info;
    // Reads the old information first, so the Finder flags and icon position survive the change of
    // type and creator.
    GetFinderInfo(info);
    info.fdCreator = creator;
    info.fdType = type;
    SetFinderInfo(info);
}

// Only adds permissions: 0644 with a mode of 0022 becomes 0666, and no bit is ever taken away.
// Failure to read or write them is ignored, so the caller cannot tell whether the change was made.
void FileSpecification::GrantUnixPermissions(unsigned short mode) {
    FSCatalogInfo info;
    if (FSGetCatalogInfo(&mRef, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr) != noErr) {
        return;
    }
    info.permissions.mode = static_cast<UInt16>(info.permissions.mode | mode);
    FSSetCatalogInfo(&mRef, kFSCatInfoPermissions, &info);
}

} // namespace VantPlatform
