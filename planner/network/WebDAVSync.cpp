// The WebDAV sync's chain of steps and its merge.
#include "network/WebDAVSync.h"

#include "Engine/Context.h"
#include "Engine/ContextAggregator.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SyncInfoRecord.h"
#include "Platform/DebugBlock.h"
#include "Platform/EndRequest.h"
#include "Platform/String.h"
#include "network/WebAddress.h"
#include "network/WebDAVResponse.h"
#include "storage/DesktopContext.h"
#include "storage/HeldFiles.h"
#include "storage/MerrowDataDocument.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteContext.h"

#include <Vantrell/TemporaryFile.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vantrell::Merrow {

namespace {

constexpr std::uint32_t kCategory = 'WDsy';
// The server's copy is received into a file of this name in the temporary
// folder.
constexpr char kTemporaryPrefix[] = "mw-sync-";

constexpr int kNotFound = 404;
constexpr int kPreconditionFailed = 412;
constexpr int kLocked = 423;

// How long the waits for a renewal's answer are, between which the merge's
// progress is served, and how long the answer is awaited at most (a request
// that makes no progress fails sooner, on the connector's time-out).
constexpr double kRenewalWaitSlice = 0.1;
constexpr auto kLongestRenewalWait = std::chrono::minutes(2);

// A time-out as a "Timeout" header or an active lock gives it: the
// seconds of "Second-N", or none for "Infinite". False when the text is
// neither; of a list, the first.
bool ReadTimeout(const std::string& text, std::optional<std::chrono::duration<double>>& timeout) {
    std::string first = text.substr(0, text.find(','));
    first.erase(std::remove_if(first.begin(), first.end(),
                               [](unsigned char c) { return std::isspace(c) != 0; }),
                first.end());
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (first == "infinite") {
        timeout.reset();
        return true;
    }
    const std::string prefix = "second-";
    if (first.rfind(prefix, 0) != 0 || first.size() == prefix.size() ||
        first.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
        return false;
    }
    timeout = std::chrono::duration<double>(std::strtod(first.c_str() + prefix.size(), nullptr));
    return true;
}

// Whether an UNLOCK refused with the status says that the server holds no
// such lock: Apache answers 400 for a token it does not know, RFC 4918
// asks for 409.
bool HoldsNoSuchLock(int status) {
    return status == 400 || status == 404 || status == 409 || status == 410 ||
           status == kPreconditionFailed;
}

std::unique_ptr<ContextAggregator> PlainAggregator(Context& context) {
    return std::make_unique<ContextAggregator>(context, std::vector<WishCursor*>{});
}

// Makes the file an empty one that only the user may read, for SQLite to
// fill with a new document.
void MakeEmpty(const std::filesystem::path& path) {
    std::ofstream truncated(path, std::ios::binary | std::ios::trunc);
    truncated.close();
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
}

// The folder the file is in, with its closing "/"; empty when the URL
// has no path. A slash in the query or fragment is no folder's.
std::string FolderOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t root = url.find_first_of("/?#", scheme == std::string::npos ? 0 : scheme + 3);
    if (root == std::string::npos || url[root] != '/') {
        return {};
    }
    const std::size_t pathEnd = url.find_first_of("?#", root);
    const std::size_t last = url.rfind('/', pathEnd == std::string::npos ? pathEnd : pathEnd - 1);
    return url.substr(0, last + 1);
}

// Whether asking for the file's folder can tell more about a refused lock
// than its status: not after a wrong password, a lock someone else holds or
// no answer at all.
bool FolderMayBeMissing(int status) {
    return status >= 400 && status != 401 && status != 423;
}

// Why the server refused the lock, in words a person can act on: the
// first request of a sync is the one that meets a wrong password or a
// folder that is not there. Servers answer a lock into a missing folder
// differently (404, 409, or 403 as for an account without write access),
// so the folder's own answer, when there is one, decides.
std::string LockRefusal(int status, const std::string& url, WebDAVSync::Folder folder) {
    const std::string prefix = "Unable to lock remote file: ";
    // A password written into the address is never shown.
    const std::string missing = prefix + "the folder " +
                                WebAddress::WithoutUserInfo(FolderOf(url)) +
                                " does not exist on the server";
    if (folder == WebDAVSync::Folder::kMissing) {
        return missing;
    }
    if (folder == WebDAVSync::Folder::kNoWebDAV) {
        return prefix + "the server does not offer WebDAV at this address";
    }
    switch (status) {
    case 401:
        return prefix + "the server refused the name or password";
    case 403:
        return prefix + "the server does not allow this account to change it";
    case 404:
    case 409:
        // The file itself need not exist yet: its folder must.
        return folder == WebDAVSync::Folder::kExists ? "Unable to lock remote file" : missing;
    case 405:
    case 501:
        return prefix + "the server does not support locking (WebDAV LOCK) at this location";
    case 423:
        return prefix + "another program has locked it; try again later";
    default:
        if (status < 0) {
            return prefix + "the server could not be reached";
        }
        return "Unable to lock remote file";
    }
}

} // namespace

class WebDAVSync::LockEnded : public std::runtime_error {
public:
    LockEnded(int status, const std::string& reason)
        : std::runtime_error(reason)
        , mStatus(status) {}
    int mStatus;
};

// The merge's progress, through which the lock is renewed when due.
class WebDAVSync::LockKeeper final : public ProgressMonitor {
public:
    LockKeeper(WebDAVSync& sync, ProgressMonitor& progress)
        : mSync(sync)
        , mProgress(progress) {}

    void Stage(unsigned short stage) override { mProgress.Stage(stage); }
    void Step() override {
        // An end of the program asked for while the merge runs is answered
        // here, not when the merge is done (minutes into a large document):
        // the merge is put back before the changes are saved aside, and
        // the server's copy is left as it was, its lock to run out.
        VantPlatform::EndIfRequested();
        if (mSync.RenewalDue()) {
            mSync.RenewDuringMerge(mProgress);
        }
        mProgress.Step();
    }

private:
    WebDAVSync& mSync;
    ProgressMonitor& mProgress;
};

WebDAVSync::WebDAVSync(WebDAV::Connector connector, Context& context, std::string url,
                       Completion completion)
    : WebDAVSync(std::move(connector), context, std::move(url), std::move(completion),
                 PlainAggregator) {}

WebDAVSync::WebDAVSync(WebDAV::Connector connector, Context& context, std::string url,
                       Completion completion, AggregatorFactory aggregator)
    : mConnector(std::move(connector))
    , mContext(context)
    , mURL(std::move(url))
    , mCompletion(std::move(completion))
    , mTemporaryFile(
          Vantrell::Merrow::HeldFiles::Create(Vantrell::TemporaryFilesDirectory(), kTemporaryPrefix)
              .string())
    , mAggregatorFactory(aggregator ? std::move(aggregator) : PlainAggregator) {
    DebugBlock block(kCategory, "WebDAVSync");
}

void WebDAVSync::SetProgressMonitor(std::unique_ptr<ProgressMonitor> progress) {
    mProgress = std::move(progress);
}

WebDAVSync::~WebDAVSync() {
    boost::system::error_code ignored;
    boost::filesystem::remove(mTemporaryFile, ignored);
    Vantrell::Merrow::HeldFiles::LetGo(mTemporaryFile.string());
}

void WebDAVSync::RemoveLeftBehind() {
    ReceivedDocument::RemoveLeftBehind(
        Vantrell::TemporaryFilesDirectory(), [](std::string_view name) {
            return Vantrell::Merrow::HeldFiles::IsMadeName(name, kTemporaryPrefix);
        });
}

// Each step's request may answer at once (a request refused before sending
// completes inside the call), and the last step deletes this object: so the
// call that hands on the chain is always a step's last statement.

void WebDAVSync::Start() {
    DebugBlock block(kCategory, "Start");
    // A data set that a calendar sync holds is half way through that sync's
    // changes: nothing may be merged into it, or sent from it.
    const auto* document = dynamic_cast<const MerrowDataDocument*>(&mContext);
    if (document != nullptr && document->IsHeldBySync()) {
        Fail(Step::kBusy, 0, "The document is being synced with the calendar");
        End();
        return;
    }
    mRenewalTried = Clock::now();
    WebDAV::Lock(mConnector, mURL, mLockTimeout.c_str(), kLockOwner,
                 [this](WebDAV::LockResponse& response) { LockedFile(response); });
}

void WebDAVSync::LockedFile(WebDAV::LockResponse& response) {
    DebugBlock block(kCategory, "LockedFile");
    if (response.Succeeded() && response.mLock.mLockToken.empty()) {
        // A lock without a token could neither guard the upload nor be
        // released: it counts as refused.
        Fail(Step::kLock, response.mStatus, "Unable to lock remote file");
        End();
        return;
    }
    if (!response.Succeeded()) {
        // A refusal says why, where the server's answer tells; the folder
        // is asked about once when its absence may be the reason.
        const int status = response.mStatus;
        const std::string folder = FolderOf(mURL);
        if (FolderMayBeMissing(status) && !folder.empty()) {
            WebDAV::GetResourceProperties(
                mConnector, folder,
                [this, status](WebDAV::ResourceResponse& reply) { CheckedFolder(status, reply); });
            return;
        }
        Fail(Step::kLock, status, LockRefusal(status, mURL, Folder::kUnknown));
        End();
        return;
    }
    mLockToken = response.mLock.mLockToken;
    // Until the server says otherwise, the lock lasts the first time asked.
    mGrantedFor = std::chrono::seconds(120);
    ReadTimeout(mLockTimeout, mGrantedFor);
    Granted(mRenewalTried, response.mLock.mTimeout);
    WebDAV::GetFile(mConnector, mURL, mTemporaryFile,
                    [this](WebDAV::FileResponse& reply) { GotFile(reply); });
}

void WebDAVSync::CheckedFolder(int lockStatus, WebDAV::ResourceResponse& response) {
    DebugBlock block(kCategory, "CheckedFolder");
    // A WebDAV server answers PROPFIND with 207; one that does not know the
    // method (or answers it as a GET) does not do WebDAV at all.
    Folder folder = Folder::kUnknown;
    if (response.mStatus == 207) {
        folder = Folder::kExists;
    } else if (response.Succeeded() || response.mStatus == 405 || response.mStatus == 501) {
        folder = Folder::kNoWebDAV;
    } else if (response.mStatus == 404 || response.mStatus == 409 || response.mStatus == 410) {
        folder = Folder::kMissing;
    }
    Fail(Step::kLock, lockStatus, LockRefusal(lockStatus, mURL, folder));
    End();
}

void WebDAVSync::GotFile(WebDAV::FileResponse& response) {
    DebugBlock block(kCategory, "GotFile");
    // Under a lock on a name without a file, the server answers 404 until
    // the first upload: there is no remote copy yet.
    mRemoteAbsent = response.mStatus == kNotFound;
    if (!response.Succeeded() && !mRemoteAbsent) {
        Fail(Step::kGet, response.mStatus, "Unable to GET remote file");
        Release();
        return;
    }
    try {
        Merge();
    } catch (const LockEnded& ended) {
        Fail(Step::kKeepLock, ended.mStatus,
             std::string("Unable to keep the remote file locked: ") + ended.what() +
                 "; nothing was changed here or on the server");
    } catch (const std::exception& error) {
        Fail(Step::kMerge, 0, std::string("Unable to merge remote file: ") + error.what());
    } catch (...) {
        Fail(Step::kMerge, 0, "Unable to merge remote file");
    }
    if (!Succeeded()) {
        Release();
        return;
    }
    if (RenewalDue() || mRenewalUnanswered) {
        // The HEAD and the upload must find the lock: it is renewed first
        // when the merge and the writing of the copy took a third of its
        // time since the last renewal.
        mRenewalTried = Clock::now();
        WebDAV::RefreshLock(mConnector, mURL, mLockTimeout.c_str(), mLockToken,
                            [this](WebDAV::LockResponse& reply) { RenewedLock(reply); });
        return;
    }
    WebDAV::Head(mConnector, mURL, [this](WebDAV::StringResponse& reply) { GotHead(reply); });
}

void WebDAVSync::RenewedLock(WebDAV::LockResponse& response) {
    DebugBlock block(kCategory, "RenewedLock");
    std::optional<std::string> reason =
        Renewed(mRenewalTried, Renewal{response.mStatus, response.mLock.mTimeout});
    if (!reason && response.mStatus < 0) {
        // Nor would the upload reach it.
        reason = "the server could not be reached to renew the lock";
    }
    if (reason) {
        Fail(Step::kKeepLock, response.mStatus,
             "Unable to keep the remote file locked: " + *reason +
                 "; this document has the merge, the copy on the server was left as it was, and "
                 "the next sync sends it there");
        Release();
        return;
    }
    WebDAV::Head(mConnector, mURL, [this](WebDAV::StringResponse& reply) { GotHead(reply); });
}

void WebDAVSync::Granted(Clock::time_point sent, const std::string& timeout) {
    mGrantedAt = sent;
    mRenewalTried = sent;
    mRenewalUnanswered = false;
    // A time-out the server does not say keeps the one known.
    ReadTimeout(timeout, mGrantedFor);
}

bool WebDAVSync::RenewalDue() const {
    return mGrantedFor && Clock::now() - mRenewalTried >= *mGrantedFor / 3;
}

bool WebDAVSync::LockRanOut() const {
    // Servers count a lock's time in whole seconds, and may end it up to a
    // second early.
    return mGrantedFor && Clock::now() >= mGrantedAt + *mGrantedFor - std::chrono::seconds(1);
}

void WebDAVSync::RenewDuringMerge(ProgressMonitor& progress) {
    DebugBlock block(kCategory, "RenewDuringMerge");
    const Clock::time_point sent = Clock::now();
    mRenewalTried = sent;
    // The answer may come after this call (a waiter that gave up), when the
    // chain has moved on: it is kept apart from this frame.
    auto answer = std::make_shared<std::optional<Renewal>>();
    WebDAV::RefreshLock(mConnector, mURL, mLockTimeout.c_str(), mLockToken,
                        [answer](WebDAV::LockResponse& reply) {
                            *answer = Renewal{reply.mStatus, reply.mLock.mTimeout};
                        });
    // The answer is awaited in short waits, the merge's progress (its
    // window) served between them: even for a lock whose time seems over,
    // it is the server's answer that tells.
    const auto answered = [&answer] { return answer->has_value(); };
    while (!answered() && mWaiter && Clock::now() - sent < kLongestRenewalWait) {
        const Clock::time_point began = Clock::now();
        if (mWaiter(answered, kRenewalWaitSlice)) {
            break;
        }
        if (Clock::now() - began < std::chrono::duration<double>(kRenewalWaitSlice / 2)) {
            break; // the waiter has nothing under way: no answer can come
        }
        VantPlatform::EndIfRequested();
        progress.Step();
    }
    if (const auto reason = Renewed(sent, *answer)) {
        throw LockEnded(*answer ? (*answer)->status : 0, *reason);
    }
}

std::optional<std::string> WebDAVSync::Renewed(Clock::time_point sent,
                                               const std::optional<Renewal>& answer) {
    if (answer && answer->status >= 200 && answer->status <= 299) {
        Granted(sent, answer->timeout);
        ++mRenewals;
        return std::nullopt;
    }
    if (answer && (answer->status == kPreconditionFailed || answer->status == kLocked)) {
        // The token names no lock there any more.
        mLockEnded = true;
        return std::string("the server no longer holds this sync's lock on it (it ran out or "
                           "was removed)");
    }
    mRenewalUnanswered = !answer;
    if (!LockRanOut()) {
        // The lock holds still: the renewal is tried again when due.
        return std::nullopt;
    }
    mLockEnded = true;
    if (!answer) {
        return std::string("the server did not answer the renewal of the lock before it ran out");
    }
    if (answer->status < 0) {
        return std::string("the server could not be reached to renew the lock before it ran out");
    }
    return "the server refused to renew the lock (status " + std::to_string(answer->status) +
           ") before it ran out";
}

void WebDAVSync::Merge() {
    const std::filesystem::path path(mTemporaryFile.string());
    if (mRemoteAbsent) {
        MakeEmpty(path);
    }
    ReceivedFile file(OpenReceivedDocument(path));
    const std::unique_ptr<ContextAggregator> aggregator = mAggregatorFactory(mContext);
    ProgressMonitor unseen;
    LockKeeper progress(*this, mProgress ? *mProgress : unseen);
    file.MergeInto(mContext, aggregator.get(), [&] {
        mContext.SyncWith(file.GetData(), progress, file.GetMovedUpTasks());
        NameEachOther(file.GetData());
    });
    mTasksMovedUp = file.GetTasksMovedUp();
    mEventsLeftOut = file.GetEventsLeftOut();
}

void WebDAVSync::NameEachOther(Context& server) {
    // The server's copy by its address, without a user name or password
    // that the address may carry.
    const std::string path = WebAddress::PathOf(mURL);
    const std::string address = WebAddress::HostOf(mURL) + path.substr(0, path.find_first_of("?#"));
    if (const auto info = mContext.LookupSyncInfo(server.GetContextID())) {
        info->SetRemoteDescription(MacFramework::String::Format(
            MacFramework::String::Localized("The copy on the server (%@)",
                                            "the WebDAV server's copy of a document"),
            MacFramework::String::UTF8(address)));
    }
    if (const auto info = server.LookupSyncInfo(mContext.GetContextID())) {
        info->SetRemoteDescription(
            DesktopContext::GetDocumentDescription(MacFramework::String::UTF8(mLocalName)));
    }
}

void WebDAVSync::GotHead(WebDAV::StringResponse& response) {
    DebugBlock block(kCategory, "GotHead");
    if (!response.Succeeded() && !(mRemoteAbsent && response.mStatus == kNotFound)) {
        Fail(Step::kHead, response.mStatus, "Unable to get HEAD of remote file");
        Release();
        return;
    }
    WebDAV::PutFile(mConnector, kContentType, mTemporaryFile, mURL, mLockToken,
                    [this](WebDAV::StringResponse& reply) { PutFile(reply); });
}

void WebDAVSync::PutFile(WebDAV::StringResponse& response) {
    DebugBlock block(kCategory, "PutFile");
    if (response.mStatus == kPreconditionFailed || response.mStatus == kLocked) {
        // The "If" header named a lock the server does not hold for the file.
        Fail(Step::kPut, response.mStatus,
             LockRanOut() ? "Unable to PUT remote file: this sync's lock on it ran out before the "
                            "upload; the copy on the server was left as it was"
                          : "Unable to PUT remote file: the server no longer accepts this sync's "
                            "lock on it; the copy on the server was left as it was");
    } else if (!response.Succeeded()) {
        Fail(Step::kPut, response.mStatus, "Unable to PUT remote file");
    }
    Release();
}

void WebDAVSync::UnlockedFile(WebDAV::StringResponse& response) {
    DebugBlock block(kCategory, "UnlockedFile");
    if (!response.Succeeded()) {
        // A lock the server no longer holds (it ran out, or another client
        // removed it) stays nowhere. Any other refusal leaves the lock until
        // its time-out, unless that has passed: the outcome says so whether
        // or not the sync got its file across.
        mLockLeft = !HoldsNoSuchLock(response.mStatus) && !mLockEnded && !LockRanOut();
        std::fprintf(stderr, "WebDAV sync: the lock on %s was not released (status %d)%s\n",
                     WebAddress::WithoutUserInfo(mURL).c_str(), response.mStatus,
                     mLockLeft ? "" : "; the server holds it no longer");
    }
    End();
}

void WebDAVSync::Fail(Step step, int status, std::string message) {
    DebugBlock::Print(message.c_str());
    mFailedStep = step;
    mStatus = status;
    mMessage = std::move(message);
}

void WebDAVSync::Release() {
    if (mLockToken.empty()) {
        End();
        return;
    }
    WebDAV::Unlock(mConnector, mURL, mLockToken,
                   [this](WebDAV::StringResponse& reply) { UnlockedFile(reply); });
}

void WebDAVSync::End() {
    try {
        if (mCompletion) {
            mCompletion(*this);
        }
    } catch (...) {
        delete this;
        throw;
    }
    delete this;
}

} // namespace Vantrell::Merrow
