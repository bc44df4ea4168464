// The WebDAV operations: what each puts into its request, and the refusal
// of text that would change the request's lines.
#include "network/WebDAV.h"

#include "network/WebDAVRequest.h"

#include <MacErrors.h>

#include <boost/make_shared.hpp>

namespace Vantrell::WebDAV {

namespace {

// The system's code for a URL that cannot be loaded.
constexpr int kBadURL = -1000;

bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// Hands the request to the connector, unless a value in it holds a control
// character: then the response reports the refusal without a request.
void Send(const Connector& connector, Request& request, const boost::shared_ptr<Response>& response,
          const std::string& owner = std::string()) {
    int refusal = 0;
    if (HasControlCharacter(request.mURL)) {
        refusal = kBadURL;
    } else if (HasControlCharacter(request.mDestination) ||
               HasControlCharacter(request.mLockToken) || HasControlCharacter(request.mIf) ||
               HasControlCharacter(request.mTimeout) || HasControlCharacter(request.mContentType) ||
               HasControlCharacter(owner)) {
        refusal = paramErr;
    }
    if (refusal != 0) {
        response->mStatus = refusal;
        response->Complete();
        return;
    }
    connector(request, response);
}

Request Make(const char* method, const std::string& url) {
    Request request;
    request.mMethod = method;
    request.mURL = url;
    return request;
}

void Transfer(const Connector& connector, const char* method, const std::string& url,
              const std::string& destination, bool overwrite, StringResponse::Callback callback) {
    Request request = Make(method, url);
    request.mDestination = destination;
    request.mOverwrite = overwrite ? "T" : "F";
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

std::string EscapeText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string LockBody(const std::string& owner) {
    std::string body = "<?xml version='1.0' encoding='utf-8' ?><lockinfo xmlns='DAV:'>"
                       "<lockscope><exclusive/></lockscope><locktype><write/></locktype>";
    if (!owner.empty()) {
        body += "<owner><href>" + EscapeText(owner) + "</href></owner>";
    }
    return body + "</lockinfo>";
}

void GetFile(const Connector& connector, const std::string& url,
             const boost::filesystem::path& path, FileResponse::Callback callback) {
    Request request = Make("GET", url);
    Send(connector, request, boost::make_shared<FileResponse>(path, std::move(callback)));
}

void Get(const Connector& connector, const std::string& url, StringResponse::Callback callback) {
    Request request = Make("GET", url);
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void Head(const Connector& connector, const std::string& url, StringResponse::Callback callback) {
    Request request = Make("HEAD", url);
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void GetResourceProperties(const Connector& connector, const std::string& url,
                           ResourceResponse::Callback callback) {
    Request request = Make("PROPFIND", url);
    request.mDepth = "0";
    Send(connector, request, boost::make_shared<ResourceResponse>(std::move(callback)));
}

void GetCollectionProperties(const Connector& connector, const std::string& url,
                             CollectionResponse::Callback callback) {
    Request request = Make("PROPFIND", url);
    request.mDepth = "1";
    Send(connector, request, boost::make_shared<CollectionResponse>(std::move(callback)));
}

void Lock(const Connector& connector, const std::string& url, const char* timeout,
          const std::string& owner, LockResponse::Callback callback) {
    Request request = Make("LOCK", url);
    request.mDepth = "0";
    request.mTimeout = timeout ? timeout : "";
    request.mContentType = "text/xml; charset=\"utf-8\"";
    request.mBody = LockBody(owner);
    Send(connector, request, boost::make_shared<LockResponse>(std::move(callback)), owner);
}

void RefreshLock(const Connector& connector, const std::string& url, const char* timeout,
                 const std::string& lockToken, LockResponse::Callback callback) {
    Request request = Make("LOCK", url);
    request.mTimeout = timeout ? timeout : "";
    request.mIf = "(<" + lockToken + ">)";
    Send(connector, request, boost::make_shared<LockResponse>(std::move(callback)));
}

void Unlock(const Connector& connector, const std::string& url, const std::string& lockToken,
            StringResponse::Callback callback) {
    Request request = Make("UNLOCK", url);
    request.mLockToken = "<" + lockToken + ">";
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void MakeCollection(const Connector& connector, const std::string& url,
                    StringResponse::Callback callback) {
    Request request = Make("MKCOL", url);
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void Delete(const Connector& connector, const std::string& url, StringResponse::Callback callback) {
    Request request = Make("DELETE", url);
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void Move(const Connector& connector, const std::string& url, const std::string& destination,
          bool overwrite, StringResponse::Callback callback) {
    Transfer(connector, "MOVE", url, destination, overwrite, std::move(callback));
}

void Copy(const Connector& connector, const std::string& url, const std::string& destination,
          bool overwrite, StringResponse::Callback callback) {
    Transfer(connector, "COPY", url, destination, overwrite, std::move(callback));
}

void Put(const Connector& connector, const std::string& contentType, const std::string& body,
         const std::string& url, StringResponse::Callback callback) {
    Request request = Make("PUT", url);
    request.mContentType = contentType;
    request.mBody = body;
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void PutFile(const Connector& connector, const std::string& contentType,
             const boost::filesystem::path& path, const std::string& url,
             StringResponse::Callback callback) {
    Request request = Make("PUT", url);
    request.mContentType = contentType;
    request.mBodyFile = path;
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

void PutFile(const Connector& connector, const std::string& contentType,
             const boost::filesystem::path& path, const std::string& url,
             const std::string& lockToken, StringResponse::Callback callback) {
    Request request = Make("PUT", url);
    request.mContentType = contentType;
    request.mBodyFile = path;
    request.mIf = "<" + url + "> (<" + lockToken + ">)";
    Send(connector, request, boost::make_shared<StringResponse>(std::move(callback)));
}

} // namespace Vantrell::WebDAV
