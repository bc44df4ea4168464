// A file whose bytes a reply sends as its body, read by the system straight
// from the file to the connection, so that a large document costs no
// memory however many peers fetch it or however slowly they read. A
// request's large body is written to one as it comes, for the same reason.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace http::server {

class body_file {
public:
    // The regular file at the path (a link is not followed), open for as
    // long as a reply refers to it: its bytes stay whole even once its name
    // is removed. Null when it cannot be opened or is no regular file.
    static std::shared_ptr<const body_file> open(const std::filesystem::path& path);
    // A new empty file in the folder that no other process can open: it has
    // no name (or loses it at once), is readable and writable by the user
    // only, and its bytes go back to the system when the last holder lets
    // go of it. Null, with errno set, when it cannot be made.
    static std::shared_ptr<body_file> temporary(const std::filesystem::path& folder);
    ~body_file();
    body_file(const body_file&) = delete;
    body_file& operator=(const body_file&) = delete;

    int descriptor() const { return mFD; }
    // Its size when it was opened, and what was appended since: what a
    // reply announces and sends.
    std::size_t size() const { return mSize; }
    // Writes the bytes at its end; false, with errno set, when the system
    // would not take them all (the folder's disk full).
    bool append(const char* bytes, std::size_t count);
    // Its first bytes, at most count of them.
    std::string head(std::size_t count) const;
    // Writes all its bytes to the descriptor, from its start; false, with
    // errno set, on failure.
    bool copy_to(int fd) const;

private:
    body_file(int fd, std::size_t size)
        : mFD(fd)
        , mSize(size) {}

    int mFD;
    std::size_t mSize;
};

} // namespace http::server
