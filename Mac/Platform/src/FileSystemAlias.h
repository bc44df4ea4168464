// VantPlatform::FileSystemAlias: a persistent reference to a file that
// survives a rename, as documents and settings store it. It owns one alias
// record, or none.
#pragma once

#include "Platform/CFData.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>
#include <CoreServices/Aliases.h>

namespace VantPlatform {

class FileSystemAlias {
public:
    // No alias.
    FileSystemAlias() = default;
    // A new absolute alias to the target.
    explicit FileSystemAlias(const FSRef& target);
    // A new alias to the target, relative to from.
    FileSystemAlias(const FSRef& target, const FSRef& from);
    // A copy of the record's bytes, as AsCFData gives them.
    explicit FileSystemAlias(CFDataRef data);
    FileSystemAlias(const FileSystemAlias& other);
    // Disposes of its own record, then copies the other's (a copy failure
    // is thrown and leaves no alias).
    FileSystemAlias& operator=(const FileSystemAlias& other);
    // Makes the new alias first (a failure is thrown and keeps the old one).
    FileSystemAlias& operator=(const FSRef& target);
    ~FileSystemAlias();

    void Dispose();
    bool HasAlias() const { return mAlias != nullptr; }
    AliasHandle GetAlias() const { return mAlias; }

    // Whether the alias resolves, without asking the user, to the item.
    // Never throws: a failure answers false.
    bool Matches(const FSRef& item) const;
    // Two objects without an alias are equal; otherwise both must resolve to
    // the same item. Never throws.
    bool operator==(const FileSystemAlias& other) const;
    bool operator!=(const FileSystemAlias& other) const { return !(*this == other); }

    // The target's name as recorded, without resolving; "" with no alias.
    MacFramework::String GetUnicodeName() const;
    // The record's bytes; empty with no alias.
    Vantrell::CFData AsCFData() const;

private:
    AliasHandle mAlias = nullptr;
};

} // namespace VantPlatform
