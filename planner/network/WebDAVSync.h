// Merges a data set with its copy kept as a SQLite document on a WebDAV
// server, and writes the merged copy back, while a WebDAV lock keeps other
// clients from changing the file in between. The sync is a chain of
// requests through a connector, each step's callback starting the next:
// LOCK, GET (the merge runs when the file has arrived), HEAD, PUT, UNLOCK.
// A refused lock may ask once whether the file's folder exists (PROPFIND of
// the folder, depth 0), to say why.
//
// The lock lasts as long as the server grants (kLockTimeout asks for two
// minutes); a merge of a large document takes longer. So the sync renews it
// (a LOCK naming its token) whenever a third of the time granted has passed:
// from the merge's progress steps, where it hears the reply through the
// connector's waiter alone, and once more after the merge, before the HEAD.
// When the server no longer holds the lock, or it ran out unrenewed, the
// merge stops and is put back; nothing is uploaded, and the outcome says so.
//
// Once the lock is granted, every ending releases it, unless the server has
// let it go already. However the chain ends, the completion callback runs
// exactly once, can read the result, and the object then deletes itself; it
// is therefore made with new and never deleted by its caller. A merge that
// fails leaves the local data set as it was, and nothing is uploaded.
#pragma once

#include "network/WebDAV.h"

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // first request, kKeepLock for one whose lock ended on the server before
    // the upload (during the merge, or after it, before the HEAD).
    enum class Step { kNone, kBusy, kLock, kGet, kMerge, kKeepLock, kHead, kPut };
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
    // What runs the connector's replies alone, for the renewals of the lock
    // in the middle of the merge (CocoaConnector::GetWaiter). Without one,
    // only a connector that answers at once is heard there.
    void SetWaiter(WebDAV::Waiter waiter) { mWaiter = std::move(waiter); }
    // The time-out the lock asks for, in the form of the "Timeout" header;
    // kLockTimeout unless set.
    void SetLockTimeout(std::string timeout) { mLockTimeout = std::move(timeout); }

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
    // The renewal of the lock after the merge, before the HEAD.
    void RenewedLock(WebDAV::LockResponse& response);
    void GotHead(WebDAV::StringResponse& response);
    void PutFile(WebDAV::StringResponse& response);
    void UnlockedFile(WebDAV::StringResponse& response);

    // The result, for the completion callback.
    bool Succeeded() const { return mFailedStep == Step::kNone; }
    Step GetFailedStep() const { return mFailedStep; }
    // The failed request's status: an HTTP status, or a negative system
    // code when the request could not be made; 0 for a failed merge, a
    // busy data set and a renewal of the lock left unanswered.
    int GetStatus() const { return mStatus; }
    // What went wrong, such as "Unable to lock remote file"; a failed merge
    // adds the reason. Empty after a success.
    const std::string& GetMessage() const { return mMessage; }
    const std::string& GetURL() const { return mURL; }
    // Whether the lock the sync took on the file stays on the server: the
    // release was refused or cancelled (the connector went while it was
    // under way) while the lock's time was not over. It ends with its
    // time-out (kLockTimeout); until then another sync of the file finds it
    // locked. False when no lock was taken, it was released, or the server
    // no longer held it.
    bool LeftLockOnServer() const { return mLockLeft; }
    // How many times the server renewed the lock.
    int GetLockRenewals() const { return mRenewals; }
    // Tasks of the server's copy that lay deeper than the outline's levels
    // and were moved up to them by the merge, which the person is told.
    std::uint32_t GetTasksMovedUp() const { return mTasksMovedUp; }
    // The tasks of the server's events that the check left out because they
    // start at no instant, one name per event, which the sheet says.
    const std::vector<std::string>& GetEventsLeftOut() const { return mEventsLeftOut; }

private:
    using Clock = std::chrono::steady_clock;
    class LockKeeper;
    // Why the lock cannot be kept, thrown out of the merge.
    class LockEnded;
    // The server's answer to a renewal.
    struct Renewal {
        int status = 0;
        std::string timeout;
    };

    // Removes the temporary file.
    ~WebDAVSync();

    // The lock was granted (or renewed) with the time-out, for a request
    // sent at the time.
    void Granted(Clock::time_point sent, const std::string& timeout);
    // Whether a third of the lock's time has passed since it was granted or
    // last tried to renew, or a renewal went unanswered.
    bool RenewalDue() const;
    // Whether the lock's time has passed since it was last granted.
    bool LockRanOut() const;
    // Renews the lock in the middle of the merge: waits for the answer
    // through the waiter, the merge's own progress served meanwhile. Throws
    // LockEnded when the lock has ended.
    void RenewDuringMerge(ProgressMonitor& progress);
    // Takes in the answer to a renewal sent at the time (or its absence):
    // the reason the lock has ended, or nothing when it holds.
    std::optional<std::string> Renewed(Clock::time_point sent,
                                       const std::optional<Renewal>& answer);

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
    WebDAV::Waiter mWaiter;
    std::string mLockTimeout = kLockTimeout;
    // When the lock was last granted, and for how long (none: for ever);
    // when its renewal was last tried, and whether that went unanswered.
    Clock::time_point mGrantedAt;
    std::optional<std::chrono::duration<double>> mGrantedFor;
    Clock::time_point mRenewalTried;
    bool mRenewalUnanswered = false;
    int mRenewals = 0;
    // The server let the lock go: there is nothing to release.
    bool mLockEnded = false;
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
