// What a WebDAV operation asks of a connector: the method, the URL, the
// header values and the body. An empty string means the header or the body
// is not sent; a body file, when named, is sent instead of the string body.
#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Vantrell::WebDAV {

struct Request {
    std::string mMethod;
    std::string mURL;
    std::string mContentType;
    std::string mBody;
    std::string mDepth;
    std::string mTimeout;
    std::string mLockToken;
    std::string mDestination;
    std::string mOverwrite;
    std::string mIf;
    boost::filesystem::path mBodyFile;
};

} // namespace Vantrell::WebDAV
