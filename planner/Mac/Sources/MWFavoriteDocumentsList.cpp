/*
 * Keeps favourites as items in one folder and reads that folder afresh for each question, so there
 * is no list in memory to go stale. The constructor leaves mFolder at the favourites folder, on
 * which the other methods rely. Contains and Remove walk its items, resolve the alias files and
 * compare what they lead to with the document. Add asks Contains first, then makes a link under
 * the document's name or a generated one.
 */
#include "Mac/Sources/MWFavoriteDocumentsList.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileNameGenerator.h"
#include "Platform/FileSystemIterator.h"
#include "Platform/FileType.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/Aliases.h>
#include <MacErrors.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace Vantrell::Merrow {

namespace {

// Proposed names tried before giving up, as for new files.
constexpr int kNameAttempts = 100;

bool IsAliasFile(const FSCatalogInfo& info) {
    FInfo finder;
    std::memcpy(&finder, info.finderInfo, sizeof finder);
    return (finder.fdFlags & kIsAlias) != 0;
}

// The File Manager's code for a failure to make a link.
OSStatus StatusOf(const std::error_code& error) {
    // dupFNErr and errFSNameTooLong must stay distinct from the rest, as Add answers them with
    // another name and passes other failures on.
    if (error == std::errc::file_exists) {
        return dupFNErr;
    }
    if (error == std::errc::filename_too_long) {
        return errFSNameTooLong;
    }
    if (error == std::errc::no_such_file_or_directory) {
        return fnfErr;
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system) {
        return afpAccessDenied;
    }
    return ioErr;
}

// Makes a symbolic link named name in the folder pointing to the target, in
// one system call: it exists whole or not at all.
void CreateLink(const VantPlatform::FileSpecification& folder, const std::string& name,
                const std::filesystem::path& target) {
    // Appended to the folder's path, such a name would mean the folder itself, its parent or some
    // other place. The length 2 keeps the zero byte in the set searched for.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        ThrowIfError(bdNamErr);
    }
    std::error_code error;
    // Fails on a name already in use instead of replacing the item, which is how Add learns that
    // the name is taken.
    std::filesystem::create_symlink(target, folder.AsPath() / name, error);
    if (error) {
        ThrowIfError(StatusOf(error));
    }
}

} // namespace

MWFavoriteDocumentsList::MWFavoriteDocumentsList()
    : mFolder(VantPlatform::FileSpecification::UserApplicationSupportFolder()) {
    // The program's data folder keeps the user's documents and changes:
    // made here, it is the user's alone.
    std::error_code error;
    // Looked up before CreateFolder, after which a new folder could not be told from an old one;
    // an old one keeps its permissions.
    const bool existed = std::filesystem::exists(mFolder.AsPath() / "Merrow", error);
    mFolder.CreateFolder(MacFramework::String::Constant("Merrow"));
    if (!existed) {
        std::filesystem::permissions(mFolder.AsPath(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    mFolder.CreateFolder(MacFramework::String::Constant("Favorites"));
}

bool MWFavoriteDocumentsList::IsStoredInFolder(const VantPlatform::FileSpecification& file) const {
    try {
        VantPlatform::FileSpecification parent(file);
        parent.Parent();
        return parent == mFolder;
    } catch (const ErrorCodeException&) {
        return false; // a volume's root, or an item that is gone
    }
}

bool MWFavoriteDocumentsList::Contains(const VantPlatform::FileSpecification& file) const {
    if (IsStoredInFolder(file)) {
        return true;
    }
    MacFramework::FileSystemIterator items(&mFolder.GetFSRef(), 0);
    while (items.Next()) {
        if (!IsAliasFile(items.GetCatalogInfo())) {
            continue;
        }
        // A link that does not resolve names nothing.
        if (items.ResolveAliasFile(kResolveAliasFileNoUI) == noErr &&
            FSCompareFSRefs(&items.GetRef(), &file.GetFSRef()) == noErr) {
            return true;
        }
    }
    return false;
}

void MWFavoriteDocumentsList::Add(const VantPlatform::FileSpecification& file) {
    if (Contains(file)) {
        return;
    }
    const std::filesystem::path target = file.AsPath();
    const MacFramework::String name = file.GetName();
    try {
        // Failures are not sorted here: a full disk, say, is met again in the loop below, which
        // throws what another name cannot cure.
        CreateLink(mFolder, name.to_utf8(), target);
        return;
    } catch (const ErrorCodeException&) {
        // Taken (or unusable): a generated name instead.
    }
    VantPlatform::FileNameGenerator generator(name, VantPlatform::FileType::MerrowDocument());
    // A taken name is changed, and an unusable or overlong one shortened, before the next try.
    // After 100 tries without a link the result is dupFNErr.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        try {
            CreateLink(mFolder, generator.GetProposedFileName().to_utf8(), target);
            return;
        } catch (const ErrorCodeException& e) {
            if (e.GetErrorCode() == dupFNErr) {
                generator.ChangeFileName();
            } else if (e.GetErrorCode() == bdNamErr || e.GetErrorCode() == errFSNameTooLong) {
                generator.ShortenFileName();
            } else {
                throw;
            }
        }
    }
    ThrowIfError(dupFNErr);
}

void MWFavoriteDocumentsList::Remove(const VantPlatform::FileSpecification& file) {
    if (IsStoredInFolder(file)) {
        return;
    }
    MacFramework::FileSystemIterator items(&mFolder.GetFSRef(), 0);
    while (items.Next()) {
        if (!IsAliasFile(items.GetCatalogInfo())) {
            continue;
        }
        // Copied before resolving, which makes GetRef name the target: deleting through it then
        // would delete the document itself instead of the link.
        const FSRef link = items.GetRef();
        if (items.ResolveAliasFile(kResolveAliasFileNoUI) == noErr &&
            FSCompareFSRefs(&items.GetRef(), &file.GetFSRef()) == noErr) {
            VantPlatform::FileSpecification(link).Delete();
            return;
        }
    }
}

} // namespace Vantrell::Merrow
