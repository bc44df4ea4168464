// The File Manager's catalog calls over POSIX paths: catalog information,
// items in folders, renaming, deleting, exchanging, safe replacement and
// folder listings. Changes go through SystemFiles::CountChange, so that the
// fault hook can make any of them fail.
#include "FileReferences.h"

#include <CoreServices/Files.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

using SystemFiles::LastError;

namespace {

// Locates the item as usual, then refuses one that is not a folder with dirNFErr.
OSErr LocateFolder(const FSRef* ref, std::string& path) {
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(ref, path, status); error != noErr) {
        return error;
    }
    return S_ISDIR(status.st_mode) ? OSErr{noErr} : OSErr{dirNFErr};
}

// The path of the named item in the folder, checked as a name.
OSErr ChildPath(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                std::string& path) {
    std::string utf8;
    // The name is checked before the folder is located, so a bad name is the error reported when
    // both are wrong. Whether the item exists is not checked here; the calls that create items
    // rely on that.
    if (OSErr error = SystemFiles::NameToUTF8(nameLength, name, utf8); error != noErr) {
        return error;
    }
    std::string folder;
    if (OSErr error = LocateFolder(parentRef, folder); error != noErr) {
        return error;
    }
    path = SystemFiles::JoinPath(folder, utf8);
    return noErr;
}

// Describes the item now at the path. It uses lstat, so a symbolic link is described itself and
// not its target, and a path with no item fails here. Either output may be null.
OSErr FinishNewItem(const std::string& path, FSRef* newRef, FSSpec* newSpec) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return LastError();
    }
    SystemFiles::FillSpec(path, status, newSpec);
    return newRef != nullptr ? SystemFiles::MakeRef(path, status, newRef) : OSErr{noErr};
}

// Writes a file or folder through to the disk.
OSErr Sync(const std::string& path, bool folder) {
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    // O_DIRECTORY makes the open fail if the path no longer leads to a folder. Reading access is
    // enough for fsync.
    const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    const int result = ::fsync(fd);
    // close may change errno, so fsync's value is kept across it for LastError to read.
    const int error = errno;
    ::close(fd);
    errno = error;
    return result == 0 ? OSErr{noErr} : LastError();
}

// Renames, refusing a name in use rather than overwriting its item.
OSErr RenameWithoutReplacing(const std::string& from, const std::string& to) {
    // The kernel tests the name and renames in one step, so no other process can take the name in
    // between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return noErr;
    }
    // These two errors mean that the flag or the call is not supported here; others, a name in use
    // among them, are real results and are reported at once.
    if (errno != EINVAL && errno != ENOSYS) {
        return LastError();
    }
    // A file system without RENAME_NOREPLACE: a hard link fails on a name in
    // use; folders and links cannot be linked, so they are checked first.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // After the link both names lead to the same file, and removing the old one completes the
        // rename.
        return ::unlink(from.c_str()) == 0 ? OSErr{noErr} : LastError();
    }
    if (errno == EEXIST) {
        return dupFNErr;
    }
    struct stat status {};
    // lstat also finds a symbolic link whose target is gone, which still occupies the name.
    if (::lstat(to.c_str(), &status) == 0) {
        return dupFNErr;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? OSErr{noErr} : LastError();
}

} // namespace

// A listing taken once, at opening. It keeps names alone, so each item's status is read when it is
// handed out; next is the index of the first name not yet visited. The program holds it from
// FSOpenIterator until FSCloseIterator.
struct OpaqueFSIterator {
    std::string folder;
    std::vector<std::string> names;
    std::size_t next = 0;
};

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
    if (path == nullptr) {
        return paramErr;
    }
    std::string located;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(ref, located, status); error != noErr) {
        return error;
    }
    // The extra byte is the terminator: "/tmp" needs a maxPathSize of at least 5. A path that does
    // not fit is not cut short; the buffer stays untouched.
    if (located.size() + 1 > maxPathSize) {
        return pathTooLongErr;
    }
    std::memcpy(path, located.c_str(), located.size() + 1);
    return noErr;
}

// Compares device and inode, not paths, so two hard links to one file count as the same object.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2) {
    std::string path;
    struct stat first {};
    struct stat second {};
    if (OSErr error = SystemFiles::Locate(ref1, path, first); error != noErr) {
        return error;
    }
    if (OSErr error = SystemFiles::Locate(ref2, path, second); error != noErr) {
        return error;
    }
    // Inode numbers are unique just within one device, so the devices must agree before the inodes
    // mean anything.
    if (first.st_dev != second.st_dev) {
        return diffVolErr;
    }
    return first.st_ino == second.st_ino ? OSErr{noErr} : OSErr{errFSRefsDifferent};
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(ref, path, status); error != noErr) {
        return error;
    }
    SystemFiles::FillCatalogInfo(path, status, whichInfo, catalogInfo);
    if (outName != nullptr) {
        SystemFiles::NameFromUTF8(SystemFiles::LastComponent(path), outName);
    }
    SystemFiles::FillSpec(path, status, fsSpec);
    if (parentRef != nullptr) {
        // The root has no parent. This is tested last, so the other outputs are already filled
        // when dirNFErr comes back.
        if (path == "/") {
            return dirNFErr;
        }
        const std::string folder = SystemFiles::ParentPath(path);
        struct stat parent {};
        if (::lstat(folder.c_str(), &parent) != 0) {
            return LastError();
        }
        return SystemFiles::MakeRef(folder, parent, parentRef);
    }
    return noErr;
}

// Permissions are the one setting applied; other bits in whichInfo are passed over, and the call
// still returns noErr.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* catalogInfo) {
    if (catalogInfo == nullptr) {
        return paramErr;
    }
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(ref, path, status); error != noErr) {
        return error;
    }
    // chmod follows symbolic links and would change the target's mode, so links are left alone.
    if ((whichInfo & kFSCatInfoPermissions) && !S_ISLNK(status.st_mode)) {
        if (OSErr error = SystemFiles::CountChange(); error != noErr) {
            return error;
        }
        // The mask drops the file-type bits: octal 0100644 becomes 0644.
        if (::chmod(path.c_str(), catalogInfo->permissions.mode & 07777) != 0) {
            return LastError();
        }
    }
    return noErr;
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
    if (source == nullptr || newRef == nullptr || source->path[0] != '/') {
        return paramErr;
    }
    // strnlen reaching the full size means that the field has no terminator, and reading it as a C
    // string would run past its end.
    if (::strnlen(source->path, sizeof source->path) == sizeof source->path) {
        return errFSNameTooLong;
    }
    return SystemFiles::MakeRefFromPath(source->path, false, newRef, nullptr);
}

// Makes a reference to an item that must already exist: ChildPath just builds the path, and the
// lstat in FinishNewItem fails if nothing is there. The encoding argument is ignored.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding, FSRef* newRef) {
    if (newRef == nullptr) {
        return paramErr;
    }
    std::string path;
    if (OSErr error = ChildPath(parentRef, nameLength, name, path); error != noErr) {
        return error;
    }
    return FinishNewItem(path, newRef, nullptr);
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap, const FSCatalogInfo*, FSRef* newRef,
                          FSSpec* newSpec) {
    std::string path;
    if (OSErr error = ChildPath(parentRef, nameLength, name, path); error != noErr) {
        return error;
    }
    // Counted after the checks and just before the change, so a rejected name or folder does not
    // use up a count.
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    // O_CREAT with O_EXCL tests and creates in one step and fails on a name in use, even by a
    // symbolic link. The umask reduces the 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return LastError();
    }
    ::close(fd);
    return FinishNewItem(path, newRef, newSpec);
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap, const FSCatalogInfo*, FSRef* newRef,
                               FSSpec* newSpec, UInt32* newDirID) {
    std::string path;
    if (OSErr error = ChildPath(parentRef, nameLength, name, path); error != noErr) {
        return error;
    }
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
        return LastError();
    }
    if (newDirID != nullptr) {
        // The ID needs the status of the new folder, so it is read after mkdir. If that fails the
        // ID is 0, and FinishNewItem does its own lstat to decide the result.
        struct stat status {};
        *newDirID = ::lstat(path.c_str(), &status) == 0 ? SystemFiles::NodeIDOf(path, status) : 0;
    }
    return FinishNewItem(path, newRef, newSpec);
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding,
                      FSRef* newRef) {
    std::string utf8;
    if (OSErr error = SystemFiles::NameToUTF8(nameLength, name, utf8); error != noErr) {
        return error;
    }
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(ref, path, status); error != noErr) {
        return error;
    }
    if (path == "/") {
        return paramErr;
    }
    const std::string target = SystemFiles::JoinPath(SystemFiles::ParentPath(path), utf8);
    // A rename to the present name succeeds without counting a change. Passed on, it would be
    // refused, because the name is in use by the item itself.
    if (target != path) {
        if (OSErr error = SystemFiles::CountChange(); error != noErr) {
            return error;
        }
        if (OSErr error = RenameWithoutReplacing(path, target); error != noErr) {
            return error;
        }
    }
    return newRef != nullptr ? FinishNewItem(target, newRef, nullptr) : OSErr{noErr};
}

OSErr FSDeleteObject(const FSRef* ref) {
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(ref, path, status); error != noErr) {
        return error;
    }
    if (S_ISDIR(status.st_mode)) {
        if (::rmdir(path.c_str()) != 0) {
            // POSIX lets rmdir report a folder with contents as ENOTEMPTY or EEXIST; both become
            // fBsyErr, as does a folder in use by the system. Contents are not deleted along with
            // it.
            return errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY ? OSErr{fBsyErr}
                                                                           : LastError();
        }
        return noErr;
    }
    return ::unlink(path.c_str()) == 0 ? OSErr{noErr} : LastError();
}

OSErr FSExchangeObjects(const FSRef* sourceRef, const FSRef* destRef) {
    std::string source;
    std::string dest;
    struct stat sourceStatus {};
    struct stat destStatus {};
    if (OSErr error = SystemFiles::Locate(sourceRef, source, sourceStatus); error != noErr) {
        return error;
    }
    if (OSErr error = SystemFiles::Locate(destRef, dest, destStatus); error != noErr) {
        return error;
    }
    if (!S_ISREG(sourceStatus.st_mode) || !S_ISREG(destStatus.st_mode)) {
        return notAFileErr;
    }
    // A rename cannot cross file systems, so files on different devices are refused before a
    // change is counted.
    if (sourceStatus.st_dev != destStatus.st_dev) {
        return diffVolErr;
    }
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    // The swap is one step in the kernel: both names exist throughout, and each leads to one
    // complete file or the other.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_EXCHANGE) != 0) {
        return LastError();
    }
    return noErr;
}

// Puts the replacement in the original's place under the original's name. The order is data to
// disk, mode, rename, folder to disk. That counts four changes, or three when the modes already
// agree, and a failure before the rename leaves the original in place.
OSStatus FSReplaceObject(const FSRef* originalObject, const FSRef* replacementObject,
                         CFStringRef newName, CFStringRef temporaryName,
                         const FSRef* temporaryDirectory, OptionBits, FSRef* resultObject) {
    // New names and a temporary folder are not supported, and are refused rather than ignored.
    if (newName != nullptr || temporaryName != nullptr || temporaryDirectory != nullptr) {
        return paramErr;
    }
    std::string original;
    std::string replacement;
    struct stat originalStatus {};
    struct stat replacementStatus {};
    if (OSErr error = SystemFiles::Locate(originalObject, original, originalStatus);
        error != noErr) {
        return error;
    }
    if (OSErr error = SystemFiles::Locate(replacementObject, replacement, replacementStatus);
        error != noErr) {
        return error;
    }
    if (!S_ISREG(originalStatus.st_mode) || !S_ISREG(replacementStatus.st_mode)) {
        return notAFileErr;
    }
    const std::string folder = SystemFiles::ParentPath(original);
    // With both files in one folder, writing that folder through covers the removed name as well
    // as the replaced one.
    if (SystemFiles::ParentPath(replacement) != folder) {
        return paramErr;
    }
    if (original == replacement) {
        return paramErr;
    }
    // The new data reaches the disk before any name changes.
    if (OSErr error = Sync(replacement, false); error != noErr) {
        return error;
    }
    // The replacement takes on the original's permissions while it still has its own name. An
    // original of 0600 and a replacement of 0644 give 0600 before the rename, so the file never
    // appears under the original's name with the wider mode.
    if ((replacementStatus.st_mode & 07777) != (originalStatus.st_mode & 07777)) {
        if (OSErr error = SystemFiles::CountChange(); error != noErr) {
            return error;
        }
        if (::chmod(replacement.c_str(), originalStatus.st_mode & 07777) != 0) {
            return LastError();
        }
    }
    if (OSErr error = SystemFiles::CountChange(); error != noErr) {
        return error;
    }
    // rename swaps the name over in one step, so a reader opening the original's path finds the
    // old file or the new one, not a gap.
    if (::rename(replacement.c_str(), original.c_str()) != 0) {
        return LastError();
    }
    // From here the replacement holds the original's name; a failure to
    // write the folder through is reported, and the result still named.
    const OSErr synced = Sync(folder, true);
    if (resultObject != nullptr) {
        // An error in making the result's reference takes precedence over the one kept from
        // writing the folder.
        if (OSErr error = FinishNewItem(original, resultObject, nullptr); error != noErr) {
            return error;
        }
    }
    return synced;
}

// Reads the whole listing at once, so items added later do not appear. Only the flat iteration is
// supported: subfolders are listed but not entered.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator) {
    if (iterator == nullptr) {
        return paramErr;
    }
    *iterator = nullptr;
    if (iteratorFlags != kFSIterateFlat) {
        return paramErr;
    }
    std::string folder;
    if (OSErr error = LocateFolder(container, folder); error != noErr) {
        return error;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return LastError();
    }
    // The nothrow form lets a failed allocation come back as memFullErr, after the directory is
    // closed.
    auto* opened = new (std::nothrow) OpaqueFSIterator;
    if (opened == nullptr) {
        ::closedir(directory);
        return memFullErr;
    }
    opened->folder = folder;
    while (const dirent* entry = ::readdir(directory)) {
        // Every folder lists itself and its parent under these names; they are not items in it.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            opened->names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    // readdir promises no order. Sorting by bytes makes the listing repeatable, with "B" ahead of
    // "a".
    std::sort(opened->names.begin(), opened->names.end());
    *iterator = opened;
    return noErr;
}

// The iterator is freed here, so the caller's pointer must not be used again.
OSErr FSCloseIterator(FSIterator iterator) {
    if (iterator == nullptr) {
        return paramErr;
    }
    delete iterator;
    return noErr;
}

// Hands out the next items of the listing, up to maximumObjects. With five names and a maximum of
// 2, calls return 2, 2 and 1 items with noErr, then errFSNoMoreItems. Each array given must have
// room for maximumObjects entries, and each may be null.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names) {
    if (iterator == nullptr || actualObjects == nullptr) {
        return paramErr;
    }
    if (maximumObjects == 0) {
        return errFSBadItemCount;
    }
    *actualObjects = 0;
    if (containerChanged != nullptr) {
        *containerChanged = false;
    }
    while (*actualObjects < maximumObjects && iterator->next < iterator->names.size()) {
        // The position moves on before the item is examined, so a name that has vanished is not
        // tried again by the next call.
        const std::string& name = iterator->names[iterator->next++];
        const std::string path = SystemFiles::JoinPath(iterator->folder, name);
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (containerChanged != nullptr) {
                *containerChanged = true;
            }
            continue; // removed since the listing was made
        }
        // The slot comes from the count of items delivered, not from the place in the listing, so
        // the arrays have no gaps. If "b" is gone from "a", "b", "c", then "a" fills slot 0 and
        // "c" slot 1.
        const ItemCount i = *actualObjects;
        if (refs != nullptr) {
            if (OSErr error = SystemFiles::MakeRef(path, status, &refs[i]); error != noErr) {
                return error;
            }
        }
        SystemFiles::FillCatalogInfo(path, status, whichInfo,
                                     catalogInfos != nullptr ? &catalogInfos[i] : nullptr);
        SystemFiles::FillSpec(path, status, specs != nullptr ? &specs[i] : nullptr);
        if (names != nullptr) {
            SystemFiles::NameFromUTF8(name, &names[i]);
        }
        ++*actualObjects;
    }
    // Coming back with fewer than the maximum is still a success. The end is reported just when
    // nothing was delivered, which includes the case where all the remaining names had vanished.
    return *actualObjects == 0 ? OSErr{errFSNoMoreItems} : OSErr{noErr};
}
