// The responses: collecting a reply and parsing what each kind needs. A
// reply that cannot be parsed leaves what was read so far; the callback
// runs all the same.
#include "network/WebDAVResponse.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/XMLReader.h>

#include <boost/filesystem/operations.hpp>

#include <strings.h>

namespace Vantrell::WebDAV {

namespace {

// Status of a request whose reply could not be taken whole.
constexpr int kReplyRefused = -1;

} // namespace

Response::~Response() = default;

// An empty result can mean that the header is missing or that its value is empty; callers cannot
// tell the two apart.
std::string Response::Header(const std::string& name) const {
    for (const auto& [field, value] : mHeaders) {
        // The lengths are compared as well because strcasecmp stops at the first NUL, which a
        // std::string may contain.
        if (field.size() == name.size() && ::strcasecmp(field.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

// The mark is reset along with the text, so a new reply after an oversized one is judged afresh.
// Status and headers are left as they are.
void StringResponse::Clear() {
    mBody.clear();
    mTooLarge = false;
}

void StringResponse::Append(const void* bytes, std::size_t length) {
    // mBody never exceeds the limit, so the subtraction cannot wrap, whereas adding length to the
    // size could. The mark also drops all later pieces; otherwise a small one would start a body
    // from the middle of the reply.
    if (mTooLarge || length > kMaximumSize - mBody.size()) {
        mTooLarge = true;
        mBody.clear();
        return;
    }
    mBody.append(static_cast<const char*>(bytes), length);
}

void StringResponse::Complete() {
    if (mTooLarge) {
        // Replaces even a 200 or 207, so the derived classes, which test the status after this
        // call, do not parse the emptied body.
        mStatus = kReplyRefused;
    }
    if (mCallback) {
        mCallback(*this);
    }
}

void CollectionResponse::Complete() {
    // Runs first because it settles the final status tested below.
    StringResponse::Complete();
    if (mStatus == 207) {
        try {
            VantXML::StringInputStream input(mBody);
            VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
            reader.mSkipWhitespace = 1;
            reader.ReadStartElement("multistatus", kDAVNamespace);
            while (reader.MoveToSubElement()) {
                if (reader.IsStartElement("response", kDAVNamespace)) {
                    // A fresh Resource joins the list only once it is read whole, so when the XML
                    // breaks off, the earlier ones stay and the unfinished one is dropped.
                    Resource resource;
                    resource.Read(reader);
                    mResources.push_back(std::move(resource));
                } else {
                    reader.Skip();
                }
            }
        } catch (const std::exception&) {
            // What was read so far stays.
        }
    }
    // Called outside the try block, so an exception thrown by the callback reaches the caller
    // instead of passing for a parse error.
    if (mCollectionCallback) {
        mCollectionCallback(*this);
    }
}

void ResourceResponse::Complete() {
    StringResponse::Complete();
    if (mStatus == 207) {
        try {
            VantXML::StringInputStream input(mBody);
            VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
            reader.mSkipWhitespace = 1;
            reader.ReadStartElement("multistatus", kDAVNamespace);
            // Only the element that follows the multistatus start tag is considered. It is read
            // straight into the member, so properties read before an error are kept.
            mResource.Read(reader);
        } catch (const std::exception&) {
            // What was read so far stays.
        }
    }
    if (mResourceCallback) {
        mResourceCallback(*this);
    }
}

void LockResponse::Complete() {
    StringResponse::Complete();
    if (mStatus == 200 || mStatus == 201) {
        try {
            VantXML::StringInputStream input(mBody);
            VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
            reader.mSkipWhitespace = 1;
            reader.ReadStartElement("prop", kDAVNamespace);
            reader.ReadStartElement("lockdiscovery", kDAVNamespace);
            mLock.Read(reader);
        } catch (const std::exception&) {
            // What was read so far stays.
        }
        // Comes after the try block, so a body that could not be parsed can still yield a token
        // from the header.
        if (mLock.mLockToken.empty()) {
            // "Lock-Token: <token>"
            std::string token = Header("Lock-Token");
            // The size test also protects front() and back(), which need a non-empty string.
            // "<abc>" has 5 characters, and substr(1, 3) leaves "abc"; a value without brackets is
            // taken as it stands.
            if (token.size() >= 2 && token.front() == '<' && token.back() == '>') {
                token = token.substr(1, token.size() - 2);
            }
            mLock.mLockToken = token;
        }
    }
    if (mLockCallback) {
        mLockCallback(*this);
    }
}

// Closes a file still open when Complete() was not reached, but does not delete it.
FileResponse::~FileResponse() {
    if (mFile) {
        std::fclose(mFile);
    }
}

void FileResponse::Discard() {
    // Only a file that this response opened is deleted. Clearing the pointer keeps Complete() and
    // the destructor from closing it a second time.
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
        boost::system::error_code ignored;
        boost::filesystem::remove(mPath, ignored);
    }
    mWritten = 0;
}

void FileResponse::Append(const void* bytes, std::size_t length) {
    // Empty pieces are ignored, so a reply without data neither makes a file nor replaces one
    // already at the path.
    if (mFailed || length == 0) {
        return;
    }
    if (length > kMaximumSize - mWritten) {
        Discard();
        mFailed = true;
        return;
    }
    if (!mFile) {
        mFile = std::fopen(mPath.c_str(), "wb");
        if (!mFile) {
            mFailed = true;
            return;
        }
    }
    if (std::fwrite(bytes, 1, length, mFile) != length) {
        Discard();
        mFailed = true;
        return;
    }
    mWritten += length;
}

void FileResponse::Complete() {
    // Closing writes out buffered data, so a full disk may show only here. It therefore has to
    // happen before the status is settled.
    if (mFile && std::fclose(mFile) != 0) {
        mFailed = true;
    }
    const bool opened = mFile != nullptr;
    mFile = nullptr;
    if (mFailed) {
        mStatus = kReplyRefused;
    }
    // The body of an error reply, such as a 404 page, was written like any other data and is
    // removed here. After a failed write Discard() has already removed the file.
    if (opened && !Succeeded()) {
        boost::system::error_code ignored;
        boost::filesystem::remove(mPath, ignored);
    }
    if (mCallback) {
        mCallback(*this);
    }
}

void FileResponse::Clear() {
    Discard();
    mFailed = false;
}

} // namespace Vantrell::WebDAV
