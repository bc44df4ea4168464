/*
 * Keeps one alias record in a handle that the object owns, and answers questions about the file it
 * leads to. The constructors build the record from a file reference, from stored bytes or from
 * another object's record; Dispose frees it, and both assignments and the destructor go through
 * Dispose. Comparisons resolve the record at the moment of the call, so they depend on the disk as
 * it then is, while the name and the bytes come from the record itself.
 */
#include "Platform/FileSystemAlias.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/StHandleLocker.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFData.h>

namespace VantPlatform {

namespace {

Handle AsHandle(AliasHandle alias) {
    return reinterpret_cast<Handle>(alias);
}

AliasHandle NewAlias(const FSRef* from, const FSRef& target) {
    AliasHandle alias = nullptr;
    ThrowIfError(FSNewAlias(from, &target, &alias));
    return alias;
}

AliasHandle Copy(AliasHandle alias) {
    if (alias == nullptr) {
        return nullptr;
    }
    Handle copy = AsHandle(alias);
    // HandToHand replaces the handle it is given with a new one holding the same bytes, so copy
    // enters as the source and leaves as the duplicate.
    ThrowIfError(HandToHand(&copy));
    return reinterpret_cast<AliasHandle>(copy);
}

// Resolves without asking the user; false on any failure.
bool Resolve(AliasHandle alias, FSRef& target) {
    Boolean changed = false;
    return alias != nullptr && FSResolveAliasWithMountFlags(nullptr, alias, &target, &changed,
                                                            kResolveAliasFileNoUI) == noErr;
}

} // namespace

FileSystemAlias::FileSystemAlias(const FSRef& target)
    : mAlias(NewAlias(nullptr, target)) {}

FileSystemAlias::FileSystemAlias(const FSRef& target, const FSRef& from)
    : mAlias(NewAlias(&from, target)) {}

FileSystemAlias::FileSystemAlias(CFDataRef data) {
    Handle handle = nullptr;
    ThrowIfError(PtrToHand(CFDataGetBytePtr(data), &handle, CFDataGetLength(data)));
    mAlias = reinterpret_cast<AliasHandle>(handle);
}

FileSystemAlias::FileSystemAlias(const FileSystemAlias& other)
    : mAlias(Copy(other.mAlias)) {}

FileSystemAlias& FileSystemAlias::operator=(const FileSystemAlias& other) {
    // Without this test, self-assignment would free the record before copying it.
    if (this != &other) {
        Dispose();
        mAlias = Copy(other.mAlias);
    }
    return *this;
}

FileSystemAlias& FileSystemAlias::operator=(const FSRef& target) {
    AliasHandle alias = NewAlias(nullptr, target);
    Dispose();
    mAlias = alias;
    return *this;
}

FileSystemAlias::~FileSystemAlias() {
    Dispose();
}

void FileSystemAlias::Dispose() {
    if (mAlias != nullptr) {
        DisposeHandle(AsHandle(mAlias));
    }
    // Clearing the pointer makes a second Dispose, such as the destructor's, do nothing.
    mAlias = nullptr;
}

bool FileSystemAlias::Matches(const FSRef& item) const {
    FSRef target;
    return Resolve(mAlias, target) && FSCompareFSRefs(&target, &item) == noErr;
}

bool FileSystemAlias::operator==(const FileSystemAlias& other) const {
    if (mAlias == nullptr || other.mAlias == nullptr) {
        // At least one side is null here, so the pointers are equal exactly when both are.
        return mAlias == other.mAlias;
    }
    FSRef mine;
    FSRef theirs;
    return Resolve(mAlias, mine) && Resolve(other.mAlias, theirs) &&
           FSCompareFSRefs(&mine, &theirs) == noErr;
}

MacFramework::String FileSystemAlias::GetUnicodeName() const {
    if (mAlias == nullptr) {
        return MacFramework::String();
    }
    HFSUniStr255 name;
    ThrowIfError(FSCopyAliasInfo(mAlias, &name, nullptr, nullptr, nullptr, nullptr));
    return MacFramework::String(name.unicode, name.length);
}

Vantrell::CFData FileSystemAlias::AsCFData() const {
    if (mAlias == nullptr) {
        return Vantrell::CFData();
    }
    // The handle stays locked while its raw data pointer is in use, since an unlocked block may
    // move.
    StHandleLocker lock(AsHandle(mAlias));
    return Vantrell::CFData(*AsHandle(mAlias), GetHandleSize(AsHandle(mAlias)));
}

} // namespace VantPlatform
