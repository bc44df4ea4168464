// The WebDAV client's operations. Each builds a request, makes the matching
// response around the callback and hands both to the connector, which
// performs the request and completes the response; the callback learns
// everything from the response. Nothing blocks and nothing throws for a
// network error: a status outside 200 to 299 reports a failure.
//
// A URL holding a control character is refused with -1000 (bad URL), and a
// destination, lock token, time-out, owner or content type holding one with -50; a
// refused request is not sent and its callback runs before the operation
// returns.
#pragma once

#include "network/WebDAVResponse.h"

#include <boost/shared_ptr.hpp>

namespace Vantrell::WebDAV {

struct Request;

using Connector = boost::function<void(Request&, boost::shared_ptr<Response>)>;

void GetFile(const Connector& connector, const std::string& url,
             const boost::filesystem::path& path, FileResponse::Callback callback);
void Get(const Connector& connector, const std::string& url, StringResponse::Callback callback);
void Head(const Connector& connector, const std::string& url, StringResponse::Callback callback);
void GetResourceProperties(const Connector& connector, const std::string& url,
                           ResourceResponse::Callback callback);
void GetCollectionProperties(const Connector& connector, const std::string& url,
                             CollectionResponse::Callback callback);
void Lock(const Connector& connector, const std::string& url, const char* timeout,
          const std::string& owner, LockResponse::Callback callback);
void Unlock(const Connector& connector, const std::string& url, const std::string& lockToken,
            StringResponse::Callback callback);
void MakeCollection(const Connector& connector, const std::string& url,
                    StringResponse::Callback callback);
void Delete(const Connector& connector, const std::string& url, StringResponse::Callback callback);
void Move(const Connector& connector, const std::string& url, const std::string& destination,
          bool overwrite, StringResponse::Callback callback);
void Copy(const Connector& connector, const std::string& url, const std::string& destination,
          bool overwrite, StringResponse::Callback callback);
void Put(const Connector& connector, const std::string& contentType, const std::string& body,
         const std::string& url, StringResponse::Callback callback);
void PutFile(const Connector& connector, const std::string& contentType,
             const boost::filesystem::path& path, const std::string& url,
             StringResponse::Callback callback);
void PutFile(const Connector& connector, const std::string& contentType,
             const boost::filesystem::path& path, const std::string& url,
             const std::string& lockToken, StringResponse::Callback callback);

// The LOCK request's body, the owner escaped as XML text.
std::string LockBody(const std::string& owner);

} // namespace Vantrell::WebDAV
