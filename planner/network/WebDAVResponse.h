// What a connector fills while a WebDAV reply arrives: the status (the HTTP
// status, or a negative system error code when the request failed), the
// reply's content type and headers, and the body as text, as resources, as
// a lock, or in a file. Complete() ends the request: the reply is parsed as
// far as the kind of response needs and its callback runs.
#pragma once

#include "network/WebDAVResource.h"

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Vantrell::WebDAV {

class Response {
public:
    virtual ~Response();
    // Discards what was received so far (a new reply starts).
    virtual void Clear() = 0;
    virtual void Append(const void* bytes, std::size_t length) = 0;
    virtual void Complete() = 0;

    // Whether the status is a success (200 to 299).
    bool Succeeded() const { return mStatus >= 200 && mStatus <= 299; }
    // The first reply header of that name (compared without case), or "".
    std::string Header(const std::string& name) const;

    int mStatus = 0;
    std::string mContentType;
    std::vector<std::pair<std::string, std::string>> mHeaders;
};

class StringResponse : public Response {
public:
    // A text reply larger than this fails the request (status -1).
    static constexpr std::size_t kMaximumSize = 16u << 20;

    using Callback = boost::function<void(StringResponse&)>;

    StringResponse() = default;
    explicit StringResponse(Callback callback)
        : mCallback(std::move(callback)) {}

    void Clear() override;
    void Append(const void* bytes, std::size_t length) override;
    void Complete() override;

    std::string mBody;
    Callback mCallback;

private:
    bool mTooLarge = false;
};

class CollectionResponse : public StringResponse {
public:
    using Callback = boost::function<void(CollectionResponse&)>;

    explicit CollectionResponse(Callback callback)
        : mCollectionCallback(std::move(callback)) {}

    void Complete() override;

    std::vector<Resource> mResources;
    Callback mCollectionCallback;
};

class ResourceResponse : public StringResponse {
public:
    using Callback = boost::function<void(ResourceResponse&)>;

    explicit ResourceResponse(Callback callback)
        : mResourceCallback(std::move(callback)) {}

    void Complete() override;

    Resource mResource;
    Callback mResourceCallback;
};

class LockResponse : public StringResponse {
public:
    using Callback = boost::function<void(LockResponse&)>;

    explicit LockResponse(Callback callback)
        : mLockCallback(std::move(callback)) {}

    // A granted lock (200, or 201 when the lock created the resource) is
    // read from the body; a token the body lacks comes from the
    // "Lock-Token" header.
    void Complete() override;

    Callback mLockCallback;
    ActiveLock mLock;
};

class FileResponse : public Response {
public:
    // A download larger than this fails the request (status -1).
    static constexpr std::uint64_t kMaximumSize = std::uint64_t{1} << 30;

    using Callback = boost::function<void(FileResponse&)>;

    FileResponse(boost::filesystem::path path, Callback callback)
        : mPath(std::move(path))
        , mCallback(std::move(callback)) {}
    ~FileResponse() override;
    FileResponse(const FileResponse&) = delete;
    FileResponse& operator=(const FileResponse&) = delete;

    // The file is made with the first data, replacing any file there.
    void Append(const void* bytes, std::size_t length) override;
    // Keeps the file only for a success; then the callback.
    void Complete() override;
    // Deletes the file begun, so that later data starts a new one.
    void Clear() override;

    boost::filesystem::path mPath;
    std::FILE* mFile = nullptr;
    Callback mCallback;

private:
    void Discard();

    std::uint64_t mWritten = 0;
    // The file could not be written, or grew too large.
    bool mFailed = false;
};

} // namespace Vantrell::WebDAV
