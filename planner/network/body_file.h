// A file whose bytes a reply sends as its body, read by the system straight
// from the file to the connection, so that a large document costs no
// memory however many peers fetch it or however slowly they read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace http::server {

class body_file {
public:
    // The regular file at the path (a link is not followed), open for as
    // long as a reply refers to it: its bytes stay whole even once its name
    // is removed. Null when it cannot be opened or is no regular file.
    static std::shared_ptr<const body_file> open(const std::filesystem::path& path);
    ~body_file();
    body_file(const body_file&) = delete;
    body_file& operator=(const body_file&) = delete;

    int descriptor() const { return mFD; }
    // Its size when it was opened: what the reply announces and sends.
    std::size_t size() const { return mSize; }

private:
    body_file(int fd, std::size_t size)
        : mFD(fd)
        , mSize(size) {}

    int mFD;
    std::size_t mSize;
};

} // namespace http::server
