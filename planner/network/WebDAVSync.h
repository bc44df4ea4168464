// Merges a data set with its copy kept as a SQLite document on a WebDAV
// server, and writes the merged copy back, while a WebDAV lock keeps other
// clients from changing the file in between. The sync is a chain of
// requests through a connector, each step's callback starting the next:
// LOCK, GET (the merge runs when the file has arrived), HEAD, PUT, UNLOCK.
// A refused lock may ask once whether the file's folder exists (PROPFIND of
// the folder, depth 0), to say why.
//
// Once the lock is granted, every ending releases it. However the chain
// ends, the completion callback runs exactly once, can read the result, and
// the object then deletes itself; it is therefore made with new and never
// deleted by its caller. A merge that fails leaves the local data set as it
// was, and nothing is uploaded.
#pragma once

#include "network/WebDAV.h"

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Context;
class ProgressMonitor;

namespace Vantrell::Merrow {

class ContextAggregator;

class WebDAVSync {
public:
    // The step a sync ended at; kNone for a sync that succeeded, kBusy for
    // one that a calendar sync holding the data set stopped before its
    // first request.
    enum class Step { kNone, kBusy, kLock, kGet, kMerge, kHead, kPut };
    // What the server said of the file's folder after refusing the lock;
    // kNoWebDAV when it does not answer PROPFIND as a WebDAV server does.
    enum class Folder { kUnknown, kExists, kMissing, kNoWebDAV };

    using Completion = boost::function<void(WebDAVSync&)>;
    // Makes the aggregator that the merge's change notifications go to.
    using AggregatorFactory = std::function<std::unique_ptr<ContextAggregator>(Context&)>;

    static constexpr const char* kContentType = "application/vnd.vantrell.merrow.sqlite";
    // 120 seconds when the server grants them, else no limit.
    static constexpr const char* kLockTimeout = "Second-120, Infinite";
    static constexpr const char* kLockOwner = "mailto:merrow@vantrell.com";

    // The merge runs under a ContextAggregator of the data set, without
    // cursors.
    WebDAVSync(WebDAV::Connector connector, Context& context, std::string url,
               Completion completion);
    // The merge runs under the aggregator the factory makes (a document
    // gives its own, which also holds back its views' list cursors).
    WebDAVSync(WebDAV::Connector connector, Context& context, std::string url,
               Completion completion, AggregatorFactory aggregator);
    WebDAVSync(const WebDAVSync&) = delete;
    WebDAVSync& operator=(const WebDAVSync&) = delete;

    // The local document's name, which the server's copy keeps in its
    // record of this partner (for the question a conflict asks there).
    void SetLocalName(std::string name) { mLocalName = std::move(name); }
    // What the merge reports its steps to (a window keeps its windows
    // served through it); without one, nobody.
    void SetProgressMonitor(std::unique_ptr<ProgressMonitor> progress);

    void Start();

    // Removes the server's copies that syncs of a program which was killed
    // or ended during them left in the temporary folder, with what their
    // merges made beside them; those of a sync under way stay. Never throws.
    static void RemoveLeftBehind();

    // The steps, each called with the reply to the previous request.
    void LockedFile(WebDAV::LockResponse& response);
    // After a refused lock: the answer to the question whether the file's
    // folder exists (PROPFIND, depth 0), which decides the message.
    void CheckedFolder(int lockStatus, WebDAV::ResourceResponse& response);
    void GotFile(WebDAV::FileResponse& response);
    void GotHead(WebDAV::StringResponse& response);
    void PutFile(WebDAV::StringResponse& response);
    void UnlockedFile(WebDAV::StringResponse& response);

    // The result, for the completion callback.
    bool Succeeded() const { return mFailedStep == Step::kNone; }
    Step GetFailedStep() const { return mFailedStep; }
    // The failed request's status: an HTTP status, or a negative system
    // code when the request could not be made; 0 for a failed merge and a
    // busy data set.
    int GetStatus() const { return mStatus; }
    // What went wrong, such as "Unable to lock remote file"; a failed merge
    // adds the reason. Empty after a success.
    const std::string& GetMessage() const { return mMessage; }
    const std::string& GetURL() const { return mURL; }
    // Whether the lock the sync took on the file stays on the server: the
    // release was refused or cancelled (the connector went while it was
    // under way). It ends with its time-out (kLockTimeout); until then
    // another sync of the file finds it locked. False when no lock was
    // taken or it was released.
    bool LeftLockOnServer() const { return mLockLeft; }
    // Tasks of the server's copy that lay deeper than the outline's levels
    // and were moved up to them by the merge, which the person is told.
    std::uint32_t GetTasksMovedUp() const { return mTasksMovedUp; }
    // The tasks of the server's events that the check left out because they
    // start at no instant, one name per event, which the sheet says.
    const std::vector<std::string>& GetEventsLeftOut() const { return mEventsLeftOut; }

private:
    // Removes the temporary file.
    ~WebDAVSync();

    void Fail(Step step, int status, std::string message);
    // Merges the local data set with the downloaded file, or with an empty
    // document when the server has no copy yet.
    void Merge();
    // Each copy's record of the other names it: a conflict's question then
    // offers the two versions by their names.
    void NameEachOther(Context& server);
    // Releases the lock, then ends; without a lock, ends at once.
    void Release();
    // Calls the completion callback and deletes the object.
    void End();

    WebDAV::Connector mConnector;
    Context& mContext;
    std::string mURL;
    std::string mLocalName;
    Completion mCompletion;
    boost::filesystem::path mTemporaryFile;
    std::string mLockToken;

    AggregatorFactory mAggregatorFactory;
    std::unique_ptr<ProgressMonitor> mProgress;
    // The server answered the download with 404: it has no copy yet.
    bool mRemoteAbsent = false;
    Step mFailedStep = Step::kNone;
    int mStatus = 0;
    std::string mMessage;
    bool mLockLeft = false;
    std::uint32_t mTasksMovedUp = 0;
    std::vector<std::string> mEventsLeftOut;
};

} // namespace Vantrell::Merrow
