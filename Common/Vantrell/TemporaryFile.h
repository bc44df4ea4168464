// Scratch files by POSIX path for the import and sync code, and the folders
// they go in.
#pragma once

#include <filesystem>

namespace Vantrell {

// The user's Desktop folder (created when missing); errors are thrown.
std::filesystem::path UserDesktopDirectory();
// The user's temporary folder: $TMPDIR when it is an absolute path, else
// /tmp.
std::filesystem::path TemporaryFilesDirectory();
// Creates a new empty file, readable and writable by the user only, named
// the prefix and six unique characters in the temporary folder, and returns
// its path. The file exists, so no other program can take the name between
// this call and its use. The prefix must be a plain name (no "/"); errors
// are thrown as ErrorCodeException.
std::filesystem::path CreateTemporaryFile(const char* prefix);

// Holds a new temporary file and removes it when the scope ends.
class WithTemporaryFile {
public:
    explicit WithTemporaryFile(const char* prefix);
    ~WithTemporaryFile();
    WithTemporaryFile(const WithTemporaryFile&) = delete;
    WithTemporaryFile& operator=(const WithTemporaryFile&) = delete;

    const std::filesystem::path& GetPath() const { return mPath; }
    operator const std::filesystem::path&() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace Vantrell
