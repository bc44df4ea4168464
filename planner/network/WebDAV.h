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

#include <functional>

namespace Vantrell::WebDAV {

struct Request;

using Connector = boost::function<void(Request&, boost::shared_ptr<Response>)>;

// Runs what one connector's requests report, and nothing else, until done()
// holds or the seconds have passed: for a caller that must hear a reply in
// the middle of work of its own. True when done() held. A connector whose
// replies come through the run loop gives one (CocoaConnector::GetWaiter).
using Waiter = std::function<bool(const std::function<bool()>& done, double seconds)>;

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
// Renews the lock of the token (a LOCK without a body, the "If" header
// naming the token), asking for the time-out again; the reply's active lock
// tells the time-out granted.
void RefreshLock(const Connector& connector, const std::string& url, const char* timeout,
                 const std::string& lockToken, LockResponse::Callback callback);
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
