// What a WebDAV server reports of a resource (from a PROPFIND reply) and of
// a lock it granted (from a LOCK reply), read from the server's XML.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

namespace VantXML {
class XMLReader;
}

namespace Vantrell::WebDAV {

// The XML namespace of every WebDAV element.
inline constexpr const char* kDAVNamespace = "DAV:";

class Resource {
public:
    // Reads a "response" element's href and properties (whatever status
    // their propstat carries); on another element reads nothing.
    void Read(VantXML::XMLReader& reader);

    std::string mHref;
    std::string mEntityTag;
    std::string mContentType;
    // Not-a-date-time until read; a date in another form leaves it so.
    boost::posix_time::ptime mCreationDate;
    boost::posix_time::ptime mLastModifiedDate;
    bool mIsCollection = false;
};

class ActiveLock {
public:
    enum Kind : int {
        kExclusiveWriteLock = 1,
        kSharedWriteLock = 2,
        kOtherLock = 4,
    };

    // Reads an "activelock" element; on another element reads nothing.
    void Read(VantXML::XMLReader& reader);

    int mKind = kOtherLock;
    std::string mDepth;
    std::string mOwner;
    std::string mTimeout;
    std::string mLockToken;
};

// The two date forms of WebDAV properties, read in English whatever the
// user's locale: "1994-11-06T08:49:37Z" and "Sun, 06 Nov 1994 08:49:37 GMT".
// Text of another form gives not-a-date-time.
boost::posix_time::ptime ParseCreationDate(const std::string& text);
boost::posix_time::ptime ParseHTTPDate(const std::string& text);

} // namespace Vantrell::WebDAV
