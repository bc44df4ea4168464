// VantPlatform::FileSpecification: how the system names a file or folder,
// one File Manager reference to an item that exists, with the operations
// the document and preference code needs on files. A small value type,
// copied freely. Every failure throws ErrorCodeException with the File
// Manager's code, and the object keeps the item it named before.
#pragma once

#include "Platform/String.h"

#include <CoreServices/Aliases.h>
#include <CoreServices/Files.h>

#include <cstdint>
#include <filesystem>
#include <string>

struct AEDesc;

namespace MacFramework {
class URL;
}

namespace VantPlatform {

class FileNameGenerator;
class FileType;

class FileSpecification {
public:
    // How an alias is resolved: 0 lets the system ask the user (to mount a
    // volume, say); any other value resolves without asking.
    enum UserInterface : std::int32_t {
        kAllowUserInterface = 0,
        kNoUserInterface = 1,
    };

    explicit FileSpecification(const FSRef& ref);
    // The item a file URL names; -30770 when it names none.
    explicit FileSpecification(CFURLRef url);
    FileSpecification& operator=(CFURLRef url);
    explicit FileSpecification(const FSSpec& spec);
    FileSpecification& operator=(const FSSpec& spec);
    // The path in a CoreFoundation path style (0: POSIX); -30770 when it
    // cannot be a URL or names nothing.
    FileSpecification(const MacFramework::String& path, std::int32_t pathStyle);
    void assign(const MacFramework::String& path, std::int32_t pathStyle);
    // A POSIX path, as its bytes.
    explicit FileSpecification(const std::filesystem::path& path);
    FileSpecification& operator=(const std::filesystem::path& path);
    // The item at the URL, or a new empty file made there when nothing is.
    FileSpecification(const MacFramework::URL& url, const FileType& type);
    // The item an Apple-event descriptor names: 'fsrf' as it is, 'furl' as
    // a URL, anything else coerced to 'fsrf' or, failing that, to 'fss ';
    // the coercion's error is thrown.
    explicit FileSpecification(const AEDesc* desc);
    FileSpecification& operator=(const AEDesc* desc);
    // The descriptor as a URL, then the form above.
    FileSpecification(const AEDesc* desc, const FileType& type);
    // The item an alias resolves to, with or without asking the user;
    // wasUpdated tells whether the alias record was brought up to date, and
    // relativeTo is the item a relative alias counts from.
    FileSpecification(AliasHandle alias, UserInterface userInterface);
    FileSpecification(AliasHandle alias, bool& wasUpdated, UserInterface userInterface);
    FileSpecification(AliasHandle alias, bool& wasUpdated, const FileSpecification& relativeTo,
                      UserInterface userInterface);
    static FileSpecification ResolveAlias(AliasHandle alias, UserInterface userInterface);
    static FileSpecification ResolveAlias(AliasHandle alias, bool& wasUpdated,
                                          UserInterface userInterface);
    static FileSpecification ResolveAlias(AliasHandle alias, bool& wasUpdated,
                                          const FileSpecification& relativeTo,
                                          UserInterface userInterface);

    // The resource of that name and type in the main bundle; -192 when it
    // is missing.
    static FileSpecification BundleResource(const MacFramework::String& name,
                                            const MacFramework::String& type);

    // Becomes the special folder, created when missing if create is set.
    void FindFolder(std::int16_t domainOrVolume, OSType folderType, bool create);
    static FileSpecification SharedUserDataFolder();
    static FileSpecification UserTrashFolder(std::int16_t volume);
    static FileSpecification UserDocumentsFolder();
    static FileSpecification TemporaryItemsFolder(std::int16_t volume);
    static FileSpecification UserDesktopFolder();
    static FileSpecification SystemPreferencesFolder();
    static FileSpecification LocalPreferencesFolder();
    static FileSpecification LocalApplicationSupportFolder();
    static FileSpecification UserApplicationSupportFolder();
    static FileSpecification UserPreferencesFolder();
    static FileSpecification SystemDisk();

    // Whether both name the same item.
    bool operator==(const FileSpecification& other) const;
    bool operator!=(const FileSpecification& other) const { return !(*this == other); }

    void GetFSRef(FSRef& ref) const { ref = mRef; }
    const FSRef& GetFSRef() const { return mRef; }
    void GetFSSpec(FSSpec& spec) const;
    std::int16_t GetVolumeRefNum() const;

    // False, rather than an error, when the item cannot be read.
    bool IsDirectory() const;
    bool IsFile() const;
    // A volume's root folder.
    bool IsRoot() const;

    MacFramework::String GetName() const;
    // The name the desktop shows; the name when that fails.
    MacFramework::String GetDisplayName() const;
    MacFramework::String GetPosixPath() const;
    // The UTF-8 path, however long.
    std::string GetAnsiPath() const;
    std::filesystem::path AsPath() const;
    void GetFinderInfo(FInfo& info) const;
    OSType GetMacFileType() const;

    // A new alias to this item, relative to from or absolute; the caller
    // owns the handle.
    AliasHandle CreateAlias(const FSRef* from) const;
    AliasHandle CreateAlias(const FileSpecification& from) const;
    AliasHandle CreateAlias() const;

    // Becomes the containing folder.
    void Parent();
    // Becomes the item of that name in this folder. Names name one item: an
    // empty name, ".", "..", or one holding "/" or a NUL is refused with
    // -37, here and in the calls below.
    void Child(const MacFramework::String& name);
    // Creates an empty file in this folder and becomes it.
    void CreateFile(const MacFramework::String& name, OSType creator, OSType type);
    // Creates a file under the first free name the generator proposes (a
    // taken name tries the next number, a bad or long one a shorter name;
    // -48 after 100 attempts) and becomes it.
    void CreateFile(FileNameGenerator& generator);
    // Creates an empty file of a new unique name in the temporary-items
    // folder (or, when there is none, in this item's folder) and becomes it.
    void CreateTemporaryFile();
    // Becomes the folder of that name in this folder, creating it when no
    // item has the name; -1407 when a file has it.
    void CreateFolder(const MacFramework::String& name);
    // Renames the item (-48 when the name is taken) and becomes it.
    void Rename(const MacFramework::String& newName);
    // Deletes the item; a symbolic link is deleted, not what it points to.
    void Delete();
    // Swaps the two files' contents; each keeps its name.
    void ExchangeWith(const FileSpecification& other) const;
    // Puts other's contents in place of this file, safely: other's data is
    // written through to the disk, takes this file's permissions and is
    // renamed over this file, and the folder is written through. Until the
    // rename this file is untouched; afterwards it holds the new contents
    // and other's name is gone. Both must be in one folder.
    void ReplaceWith(FileSpecification& other);
    // Finder information does not exist on this system: accepted, ignored.
    void SetFinderInfo(const FInfo& info);
    void SetMacFileType(OSType creator, OSType type);
    // Adds permission bits to the item's mode; failures are ignored.
    void GrantUnixPermissions(unsigned short mode);

private:
    FileSpecification() = default;
    void AssignURL(CFURLRef url);
    void ResolveAliasInto(AliasHandle alias, Boolean* wasUpdated, const FSRef* relativeTo,
                          UserInterface userInterface);
    static FileSpecification Folder(std::int16_t domainOrVolume, OSType folderType, bool create);

    FSRef mRef{};
};

} // namespace VantPlatform
