// URL loading on libcurl. One loading thread per process owns every curl
// handle and waits in curl_multi_poll; callers talk to it through commands
// (start, cancel, answer a challenge or a redirect) and a wake-up. What a load
// reports is posted, in order, to its connection's queue and performed by a
// run-loop source on the thread that started it, so delegates run there. A
// cancelled connection's queue is dropped, so cancelling never calls back.
//
// Redirects and authentication are done here, not by libcurl: a 3xx with a
// Location is put to the delegate and followed as a new transfer, and a 401
// with a Basic or Digest challenge is put to the delegate, whose credential
// is used for a new transfer of the same request (the body file rewound).
// Each transfer starts without credentials, so none travels to a host the
// delegate did not answer for, unless the request carries one for a Basic
// space of its own host that the delegate answered for before.
#include <Foundation/NSURLConnection.h>

#include <Foundation/NSURL.h>

#include <Carbon/EventClock.h>
#include <CoreFoundation/CFRunLoop.h>

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include <strings.h>
#include <sys/stat.h>

namespace {

// Counts redirects already followed, so a load may follow ten and fails on the reply that asks for
// an eleventh.
constexpr int kMaxRedirects = 10;
// The body of a reply that is held back (a 401 that the delegate may still
// answer) is kept up to this size.
constexpr std::size_t kHeldBodyLimit = 64 * 1024;

// Looks at bytes as unsigned so that UTF-8 bytes of 0x80 and above pass; as signed chars they
// would be negative and count as below 0x20. Tab, CR, LF, NUL and DEL are all refused.
bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// Header names and authentication schemes compare without regard to case, so "www-authenticate"
// matches "WWW-Authenticate".
bool SameName(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

// Besides the blanks around a header's value this removes the CR LF that libcurl leaves at the end
// of each header line. Text that is all white space gives an empty string. The casts matter
// because isspace is undefined for negative values.
std::string Trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

// Folds libcurl's result into the NSURLError codes. The various TLS failures share one code; what
// tells them apart for the delegate is the description that Done passes along with it.
int CodeFor(CURLcode result) {
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return NSURLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
        return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return NSURLErrorCannotConnectToHost;
    case CURLE_TOO_MANY_REDIRECTS:
        return NSURLErrorHTTPTooManyRedirects;
    case CURLE_URL_MALFORMAT:
        return NSURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return NSURLErrorUnsupportedURL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return NSURLErrorSecureConnectionFailed;
    default:
        return NSURLErrorUnknown;
    }
}

// The parts of a URL a load needs, or the error code that refuses it.
struct URLParts {
    // Zero means the URL can be loaded. When it is not zero the other fields may be empty or only
    // partly useful, so callers test this first.
    int error = 0;
    std::string scheme;
    std::string host;
    int port = 0;
};

// Used for the first URL, for each redirect target and by NSURL::URLWithString, so all three
// accept the same URLs. Scheme and host come back in lower case, which lets the protection space
// comparisons further down be plain string comparisons.
URLParts ParseURL(const std::string& url) {
    URLParts parts;
    if (url.empty() || HasControlCharacter(url)) {
        parts.error = NSURLErrorBadURL;
        return parts;
    }
    CURLU* handle = curl_url();
    if (!handle) {
        parts.error = NSURLErrorUnknown;
        return parts;
    }
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        curl_url_cleanup(handle);
        parts.error = NSURLErrorBadURL;
        return parts;
    }
    // Copies one part out of the handle and frees libcurl's string. A part that is absent comes
    // back as an empty string, and curl_free accepts the null pointer left in that case.
    auto part = [handle](CURLUPart which, unsigned int flags) {
        char* text = nullptr;
        std::string value;
        if (curl_url_get(handle, which, &text, flags) == CURLUE_OK && text) {
            value = text;
        }
        curl_free(text);
        return value;
    };
    parts.scheme = part(CURLUPART_SCHEME, 0);
    parts.host = part(CURLUPART_HOST, 0);
    // With CURLU_DEFAULT_PORT a URL that names no port yields its scheme's own, 80 for http and
    // 443 for https, so a URL with the port written out and one without it land in the same
    // protection space.
    std::string port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    curl_url_cleanup(handle);
    for (char& c : parts.scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (char& c : parts.host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // libcurl returns an IPv6 host in square brackets; the bare form is kept for comparing and for
    // the protection space. The transfer itself is given the original URL text, brackets included.
    if (parts.host.size() > 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    parts.port = port.empty() ? 0 : std::atoi(port.c_str());
    // Schemes that libcurl can parse but this loader does not serve, such as ftp, end here as
    // unsupported. Text that libcurl fails to parse has already been refused as a bad URL.
    if (parts.scheme != "http" && parts.scheme != "https") {
        parts.error = NSURLErrorUnsupportedURL;
    } else if (parts.host.empty()) {
        parts.error = NSURLErrorBadURL;
    }
    return parts;
}

// The challenge of a 401 reply: the strongest of the schemes offered that the
// loader answers (Digest before Basic), with its realm.
struct Challenge {
    std::string method;
    // The CURLAUTH_ bit that Begin hands to CURLOPT_HTTPAUTH, so that libcurl answers with this
    // one scheme only.
    long curlAuth = 0;
    std::string realm;
};

// Finds the realm parameter in a challenge, quoted or bare. For Digest realm="home", qop="auth"
// the name is found at 7, the equals sign at 12 and the opening quote at 13; the closing quote at
// 18 gives a length of 18 - 13 - 1 = 4, hence home. No realm gives an empty string.
std::string RealmOf(const std::string& value) {
    std::size_t at = 0;
    while ((at = value.find("realm", at)) != std::string::npos) {
        std::size_t equals = value.find_first_not_of(" \t", at + 5);
        if (equals != std::string::npos && value[equals] == '=') {
            std::size_t start = value.find_first_not_of(" \t", equals + 1);
            if (start == std::string::npos) {
                return {};
            }
            if (value[start] == '"') {
                std::size_t end = value.find('"', start + 1);
                return value.substr(start + 1,
                                    end == std::string::npos ? std::string::npos : end - start - 1);
            }
            std::size_t end = value.find_first_of(", \t", start);
            return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        // The word was found without an equals sign after it, so it is not the parameter; the
        // search goes on behind it.
        at += 5;
    }
    return {};
}

std::optional<Challenge>
ChallengeOf(const std::vector<std::pair<std::string, std::string>>& headers) {
    // The first Basic challenge is only remembered, because a later header may still offer Digest,
    // which returns at once. With neither scheme the result is empty, and ShouldHold then lets the
    // 401 through as an ordinary reply.
    std::optional<Challenge> basic;
    for (const auto& [name, value] : headers) {
        if (!SameName(name, "WWW-Authenticate")) {
            continue;
        }
        std::string scheme = value.substr(0, value.find_first_of(" \t"));
        if (SameName(scheme, "Digest")) {
            return Challenge{NSURLAuthenticationMethodHTTPDigest, CURLAUTH_DIGEST, RealmOf(value)};
        }
        if (SameName(scheme, "Basic") && !basic) {
            basic = Challenge{NSURLAuthenticationMethodHTTPBasic, CURLAUTH_BASIC, RealmOf(value)};
        }
    }
    return basic;
}

// Other 3xx codes, such as 304, are delivered to the delegate like any final reply.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// A connection's side that the caller's thread and the loading thread share.
struct NSURLConnection::State final : NSURLAuthenticationChallengeSender {
    using Event = std::function<void(NSURLConnection&, NSURLConnectionDelegate&)>;

    // Names the load in commands to the loading thread and is the key of its Transfer there. It is
    // set once in the constructor, before the other thread can see this object, and so is read
    // without the lock.
    std::uint64_t mID = 0;
    // Owned here and released by the destructor. Its info holds only a weak reference back to this
    // State, since a strong one would form a cycle and neither would ever be freed.
    CFRunLoopSourceRef mSource = nullptr;
    // The caller's thread only: null once cancelled.
    NSURLConnection* mConnection = nullptr;
    // Not owned. The delegate must stay alive until the connection is cancelled or destroyed.
    NSURLConnectionDelegate* mDelegate = nullptr;

    // The caller's thread only: the request until start() sends it, and
    // whether the connection is scheduled and started.
    std::optional<NSMutableURLRequest> mRequest;
    bool mScheduled = false;
    bool mStarted = false;

    // Guards mEvents and mCancelled, the two fields that both threads use.
    std::mutex mMutex;
    std::deque<Event> mEvents;
    bool mCancelled = false;

    ~State() {
        if (mSource) {
            CFRelease(mSource);
        }
    }

    // From the loading thread: queue a delegate call and wake the caller's
    // loop.
    void Post(Event event) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Tested under the same lock with which cancel() sets the flag and empties the queue,
            // so no event can slip in after the queue was dropped.
            if (mCancelled) {
                return;
            }
            mEvents.push_back(std::move(event));
        }
        CFRunLoopSourceSignal(mSource);
    }

    // On the caller's thread: runs the queued calls until none is left or
    // one of them cancelled the connection.
    void PerformEvents() {
        for (;;) {
            Event event;
            {
                // The lock is held only while an event is taken. The delegate may call cancel()
                // from inside the event, which takes this same mutex, so running the event under
                // the lock would deadlock.
                std::lock_guard<std::mutex> lock(mMutex);
                if (mCancelled || mEvents.empty()) {
                    return;
                }
                event = std::move(mEvents.front());
                mEvents.pop_front();
            }
            // Both pointers are good here because cancel() runs on this same thread and sets
            // mCancelled before it clears mConnection. If the event destroys the connection, the
            // next turn of the loop sees the flag and returns without touching it.
            event(*mConnection, *mDelegate);
        }
    }

    void useCredential(const NSURLCredential& credential,
                       const NSURLAuthenticationChallenge&) override;
    void continueWithoutCredentialForAuthenticationChallenge(
        const NSURLAuthenticationChallenge&) override;
    void cancelAuthenticationChallenge(const NSURLAuthenticationChallenge&) override;
};

namespace {

using State = NSURLConnection::State;

// The answers a delegate gives on the caller's thread, for the loading
// thread.
struct StartCommand {
    // Keeps the State alive on the loading thread even when the connection is destroyed before the
    // load has been removed.
    std::shared_ptr<State> state;
    NSMutableURLRequest request;
};
struct CancelCommand {};
struct CredentialCommand {
    enum Kind { kUse, kWithout, kCancel } kind;
    std::optional<NSURLCredential> credential;
};
struct RedirectCommand {
    // Empty means that the delegate refused the redirect; the redirect reply itself is then
    // delivered as the result.
    std::optional<NSMutableURLRequest> request;
};
using Command = std::variant<StartCommand, CancelCommand, CredentialCommand, RedirectCommand>;

// One load on the loading thread: the request as it now stands (after
// redirects), the curl handle of its current transfer and what the current
// reply has shown so far.
struct Transfer {
    // This strong reference lets the loading thread post at any time; after a cancel the State
    // still exists and simply drops what is posted.
    std::shared_ptr<State> state;
    NSMutableURLRequest request;
    // Parsed anew by each Begin, so it always belongs to the URL of the current transfer and is
    // what protection spaces are built from.
    URLParts parts;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    FILE* body = nullptr;
    // libcurl writes its message here while the transfer runs, so the buffer has to live as long
    // as the easy handle.
    char error[CURL_ERROR_SIZE] = {};
    int redirects = 0;

    // The credential of the current transfer, and per protection space the
    // failures and the credential tried last.
    std::optional<NSURLCredential> credential;
    // The SpaceKey for which the credential above was chosen. AskForCredential compares it with
    // the new challenge to tell a rejected credential from a challenge by some other space.
    std::string credentialSpace;
    std::map<std::string, int> failures;
    std::map<std::string, NSURLCredential> lastCredential;

    // The current reply.
    int status = 0;
    std::vector<std::pair<std::string, std::string>> replyHeaders;
    // Undecided until the first body byte or the end of the transfer. Then a reply is either
    // streamed, with its head already posted, or held until the delegate has answered; it never
    // goes from streamed to held.
    enum Mode { kUndecided, kStreaming, kHolding } mode = kUndecided;
    std::string held;
    // Waiting for the delegate's answer to a challenge or a redirect.
    bool waiting = false;
    std::optional<Challenge> challenge;
    std::string pendingRedirect;

    Transfer(std::shared_ptr<State> s, NSMutableURLRequest r)
        : state(std::move(s))
        , request(std::move(r)) {}
    ~Transfer() {
        // The easy handle goes before the file is closed, because its read and seek callbacks use
        // that file.
        Release();
        if (body) {
            std::fclose(body);
        }
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Release() {
        // The handle must already be out of the multi handle: Run or Remove takes it out first.
        // The header list is freed after the handle because libcurl does not copy the list and
        // refers to it until then.
        if (easy) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (headers) {
            curl_slist_free_all(headers);
            headers = nullptr;
        }
    }

    NSHTTPURLResponse Head() const {
        return NSHTTPURLResponse(request.URL(), status, replyHeaders);
    }

    // Identifies a protection space by scheme, host, port, method and realm together. The same
    // realm name on another port, or Digest instead of Basic, is a different space with its own
    // failure count.
    std::string SpaceKey(const Challenge& c) const {
        return parts.scheme + "://" + parts.host + ":" + std::to_string(parts.port) + "/" +
               c.method + "/" + c.realm;
    }

    void DeliverHead() {
        // The response is built now and captured by value. When the event runs on the other
        // thread, this Transfer may already be at its next reply or gone.
        state->Post(
            [head = Head()](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
                delegate.connectionDidReceiveResponse(connection, head);
            });
    }
    void DeliverData(std::string bytes) {
        // The event owns the bytes, as libcurl's buffer is only valid during the write callback.
        // The pointer given to the delegate is in turn only valid during that call.
        state->Post([bytes = std::move(bytes)](NSURLConnection& connection,
                                               NSURLConnectionDelegate& delegate) {
            delegate.connectionDidReceiveData(connection, bytes.data(), bytes.size());
        });
    }
    void DeliverFinish() {
        state->Post([](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
            delegate.connectionDidFinishLoading(connection);
        });
    }
    void DeliverFailure(int code, std::string description) {
        state->Post([code, description = std::move(description)](
                        NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
            delegate.connectionDidFailWithError(connection, NSError(code, description));
        });
    }

    // Whether the current reply is one the loader may act on instead of
    // delivering it.
    bool ShouldHold() const {
        if (status == 401) {
            return ChallengeOf(replyHeaders).has_value();
        }
        if (IsRedirect(status)) {
            for (const auto& header : replyHeaders) {
                if (SameName(header.first, "Location")) {
                    return true;
                }
            }
        }
        return false;
    }

    // libcurl calls this once for each header line, the status line included. One transfer may
    // bring several replies, for example a 100 before the real one, or the 401 that libcurl
    // answers itself during a Digest exchange; only the last one remains.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t length = size * count;
        std::string line(data, length);
        if (line.compare(0, 5, "HTTP/") == 0) {
            // A new reply (interim or real) starts from nothing.
            std::size_t space = line.find(' ');
            // For "HTTP/1.1 404 Not Found" the space is at 8 and the number is read from 9, giving
            // 404. A status line without a space leaves 0, which Done treats as no reply.
            transfer->status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
            transfer->replyHeaders.clear();
            transfer->held.clear();
            transfer->mode = kUndecided;
            return length;
        }
        // Splits at the first colon, so a value may contain more of them. The blank line that ends
        // the headers has none and is passed over.
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            transfer->replyHeaders.emplace_back(Trim(line.substr(0, colon)),
                                                Trim(line.substr(colon + 1)));
        }
        return length;
    }

    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t length = size * count;
        // The first body byte proves that the headers are complete, so this is the earliest moment
        // at which the reply can be told to be streamed or held.
        if (transfer->mode == kUndecided) {
            if (transfer->ShouldHold()) {
                transfer->mode = kHolding;
            } else {
                transfer->mode = kStreaming;
                transfer->DeliverHead();
            }
        }
        if (transfer->mode == kHolding) {
            if (transfer->held.size() < kHeldBodyLimit) {
                // Takes only what still fits: with 60 KiB held and 16 KiB arriving, 4 KiB are
                // added. What lies beyond the limit is dropped without stopping the transfer.
                transfer->held.append(data,
                                      std::min(length, kHeldBodyLimit - transfer->held.size()));
            }
        } else {
            transfer->DeliverData(std::string(data, length));
        }
        // The full length is reported even when bytes were dropped, because libcurl treats a
        // smaller number as a write error and aborts the transfer.
        return length;
    }

    static std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* context) {
        return std::fread(buffer, size, count, static_cast<Transfer*>(context)->body) * size;
    }

    // libcurl asks for this when it has to send the body again within one transfer, as in a Digest
    // exchange. Without it such a transfer would fail once part of the file had been read.
    static int OnSeek(void* context, curl_off_t offset, int origin) {
        FILE* file = static_cast<Transfer*>(context)->body;
        return ::fseeko(file, offset, origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
    }
};

class Loader {
public:
    // Made on first use, which starts the loading thread; the first connection's constructor is
    // what normally gets here.
    static Loader& Shared() {
        static Loader sLoader;
        return sLoader;
    }

    // May be called from any thread. Commands keep the order in which they were sent, so a cancel
    // can't overtake the start of its own load.
    void Send(std::uint64_t id, Command command) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mCommands.emplace_back(id, std::move(command));
        }
        // The one call on the multi handle that libcurl allows from another thread. A wake-up sent
        // while the thread isn't waiting makes its next poll return at once, so a command queued
        // just after the swap in Run is not left lying.
        curl_multi_wakeup(mMulti);
    }

    // Counts up from 1 and never hands out the same number twice, so a late command can't reach
    // another connection's load.
    std::uint64_t NextID() { return ++mLastID; }

private:
    Loader() {
        // The loading thread posts what a load reports to the event loop
        // until the destructor has joined it: the loop's state must be made
        // first, so that it ends after this object.
        Carbon::PrepareEventLoop();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        mMulti = curl_multi_init();
        mThread = std::thread([this] { Run(); });
    }
    ~Loader() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        curl_multi_wakeup(mMulti);
        // After the join no other thread uses the transfers or the multi handle, so they can be
        // taken apart here without a lock.
        mThread.join();
        for (auto& entry : mTransfers) {
            if (entry.second->easy) {
                // Easy handles have to leave the multi handle before they are cleaned up, and the
                // multi handle goes last.
                curl_multi_remove_handle(mMulti, entry.second->easy);
            }
        }
        mTransfers.clear();
        curl_multi_cleanup(mMulti);
    }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Each turn carries out the commands, moves the transfers on, settles those that ended and
    // then waits for a socket, a wake-up or one second. Everything that touches a Transfer happens
    // on this thread, which is why none of it is locked.
    void Run() {
        for (;;) {
            std::vector<std::pair<std::uint64_t, Command>> commands;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mStopping) {
                    return;
                }
                // Takes the whole batch so that Handle runs without the lock; senders never wait
                // for a transfer being set up.
                commands.swap(mCommands);
            }
            for (auto& [id, command] : commands) {
                Handle(id, command);
            }
            int running = 0;
            curl_multi_perform(mMulti, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(mMulti, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                Transfer* transfer = nullptr;
                // The pointer that Begin stored in the handle. It stays right while the load
                // lives, because the map holds each Transfer by unique_ptr and never moves the
                // object itself.
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                // Copied first, since the message is no longer valid once its handle has been
                // removed from the multi handle.
                const CURLcode result = message->data.result;
                // Taken out before Done, which may destroy the transfer or leave it waiting for
                // the delegate. Begin later cleans the handle up and relies on this having been
                // done.
                curl_multi_remove_handle(mMulti, message->easy_handle);
                if (transfer) {
                    Done(*transfer, result);
                }
            }
            curl_multi_poll(mMulti, nullptr, 0, 1000, nullptr);
        }
    }

    void Handle(std::uint64_t id, Command& command) {
        if (auto* start = std::get_if<StartCommand>(&command)) {
            auto transfer = std::make_unique<Transfer>(start->state, std::move(start->request));
            // Begin may fail and erase the map entry, so this reference is dead when it returns
            // and must not be used afterwards.
            Transfer& ref = *transfer;
            mTransfers[id] = std::move(transfer);
            Begin(ref);
            return;
        }
        auto found = mTransfers.find(id);
        // The load has already ended or been cancelled; an answer or a cancel that crossed with
        // that end is ignored.
        if (found == mTransfers.end()) {
            return;
        }
        Transfer& transfer = *found->second;
        if (std::holds_alternative<CancelCommand>(command)) {
            Remove(transfer);
            return;
        }
        // Only one answer counts for each question. If the delegate answers a challenge twice, the
        // first clears the flag and the second is dropped here unless a new question is open by
        // then.
        if (!transfer.waiting) {
            return;
        }
        transfer.waiting = false;
        if (auto* answer = std::get_if<CredentialCommand>(&command)) {
            if (answer->kind == CredentialCommand::kCancel) {
                transfer.DeliverFailure(NSURLErrorUserCancelledAuthentication,
                                        "the authentication was cancelled");
                Remove(transfer);
            } else if (answer->kind == CredentialCommand::kUse && answer->credential) {
                transfer.credential = answer->credential;
                // The challenge was set by AskForCredential when it put the question. Recording
                // the space with the credential lets a further 401 from it count as a failure.
                transfer.credentialSpace = transfer.SpaceKey(*transfer.challenge);
                Begin(transfer);
            } else {
                DeliverHeld(transfer);
            }
            return;
        }
        auto& redirect = std::get<RedirectCommand>(command);
        if (!redirect.request) {
            DeliverHeld(transfer);
            return;
        }
        transfer.request = std::move(*redirect.request);
        // The credential was given for the old URL's space. The new URL starts with none, and
        // Begin may at most take the request's own preemptive one if that matches.
        transfer.credential.reset();
        transfer.credentialSpace.clear();
        ++transfer.redirects;
        Begin(transfer);
    }

    // Ends the load and destroys the Transfer, so callers must return without touching it again.
    // Events already posted are not affected, since they live in the State.
    void Remove(Transfer& transfer) {
        if (transfer.easy) {
            curl_multi_remove_handle(mMulti, transfer.easy);
        }
        mTransfers.erase(transfer.state->mID);
    }

    void Fail(Transfer& transfer, int code, std::string description) {
        transfer.DeliverFailure(code, std::move(description));
        Remove(transfer);
    }

    // The held reply goes to the delegate after all, and the load ends.
    void DeliverHeld(Transfer& transfer) {
        transfer.DeliverHead();
        // The body of a refused redirect is left out: the delegate gets the 3xx head and then the
        // finish.
        if (!transfer.held.empty() && !IsRedirect(transfer.status)) {
            transfer.DeliverData(std::move(transfer.held));
        }
        transfer.DeliverFinish();
        Remove(transfer);
    }

    // Starts a transfer of the request as it now stands.
    void Begin(Transfer& transfer) {
        transfer.Release();
        transfer.status = 0;
        transfer.replyHeaders.clear();
        transfer.held.clear();
        transfer.mode = Transfer::kUndecided;
        transfer.error[0] = '\0';
        const NSMutableURLRequest& request = transfer.request;
        transfer.parts = ParseURL(request.URL());
        if (transfer.parts.error != 0) {
            Fail(transfer, transfer.parts.error, "the URL cannot be loaded");
            return;
        }
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            // A CR or LF in a field would end its line early and turn the rest into further
            // headers. A colon in the name would move the point at which name and value are split.
            if (name.empty() || HasControlCharacter(name) || HasControlCharacter(value) ||
                name.find(':') != std::string::npos) {
                Fail(transfer, NSURLErrorBadURL, "a header field holds a control character");
                return;
            }
        }
        if (HasControlCharacter(request.HTTPMethod()) || request.HTTPMethod().empty()) {
            Fail(transfer, NSURLErrorBadURL, "the method is not a token");
            return;
        }
        curl_off_t bodySize = 0;
        if (request.HTTPBodyFile().empty() && transfer.body) {
            // A redirect that became a GET sends no body.
            std::fclose(transfer.body);
            transfer.body = nullptr;
        }
        if (!request.HTTPBodyFile().empty()) {
            if (transfer.body) {
                std::rewind(transfer.body);
            } else {
                transfer.body = std::fopen(request.HTTPBodyFile().c_str(), "rb");
            }
            struct stat status {};
            if (!transfer.body || ::fstat(::fileno(transfer.body), &status) != 0) {
                Fail(transfer, NSURLErrorUnknown, "the body file cannot be read");
                return;
            }
            // The size is taken once, before sending, and announced as the length of the upload;
            // the file should not change while the load runs.
            bodySize = status.st_size;
        }

        CURL* easy = curl_easy_init();
        if (!easy) {
            Fail(transfer, NSURLErrorUnknown, "no transfer could be made");
            return;
        }
        transfer.easy = easy;
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_URL, request.URL().c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // libcurl must stop at a 3xx so that AskToRedirect can put it to the delegate. It still
        // works out the target, which is read there through CURLINFO_REDIRECT_URL.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which is not suitable outside a
        // single-threaded program.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
        // Zero or a negative interval means 60 seconds. An interval of 0.5 gives 500 ms for
        // connecting, while the stall limit below counts whole seconds and is rounded up to 1.
        const double timeout = request.timeoutInterval() > 0 ? request.timeoutInterval() : 60.0;
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
        // "So many seconds without progress": less than a byte a second for
        // that long.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(std::ceil(timeout))));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

        const std::string& method = request.HTTPMethod();
        bool hasContentType = false;
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            // The length always comes from the body itself.
            if (SameName(name, "Content-Length")) {
                continue;
            }
            hasContentType = hasContentType || SameName(name, "Content-Type");
            // libcurl takes "Name;" to mean a header with an empty value, whereas "Name:" would
            // remove the header.
            transfer.headers = curl_slist_append(
                transfer.headers, (value.empty() ? name + ";" : name + ": " + value).c_str());
        }
        if (method == "HEAD") {
            // Asks for the head alone. Without it libcurl would wait for a body that a reply to
            // HEAD never has.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && !transfer.body && request.HTTPBody().empty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            // Replaces only the method word in the request; whether a body is sent, and from
            // where, is settled by the options below. A DELETE without a body thus goes out like a
            // GET under another name.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (transfer.body) {
                curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, bodySize);
                curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::OnRead);
                curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
                curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Transfer::OnSeek);
                curl_easy_setopt(easy, CURLOPT_SEEKDATA, &transfer);
            } else if (!request.HTTPBody().empty() || method == "PUT" || method == "POST") {
                // The size has to be set before COPYPOSTFIELDS, which copies that many bytes;
                // otherwise it would measure the text itself and stop at the first NUL.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.HTTPBody().size()));
                curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.HTTPBody().c_str());
                if (!hasContentType) {
                    // A body is sent as given, without a form's content type.
                    transfer.headers = curl_slist_append(transfer.headers, "Content-Type:");
                }
            }
        }
        if (transfer.headers) {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
        }
        // A credential the delegate has just supplied takes precedence over the one that came with
        // the request.
        if (!transfer.credential) {
            UsePreemptiveCredential(transfer);
        }
        if (transfer.credential) {
            // A credential is never set without a challenge: either AskForCredential stored one
            // before the delegate answered, or UsePreemptiveCredential has just set both.
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, transfer.challenge->curlAuth);
            curl_easy_setopt(easy, CURLOPT_USERNAME, transfer.credential->user().c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, transfer.credential->password().c_str());
        }
        if (curl_multi_add_handle(mMulti, easy) != CURLM_OK) {
            Fail(transfer, NSURLErrorUnknown, "the transfer could not start");
        }
    }

    // The request's credential for a Basic space its server challenged for
    // before goes with this transfer when the URL lies in that space; a 401
    // then counts as that credential's failure, as if it had been asked for.
    static void UsePreemptiveCredential(Transfer& transfer) {
        const auto& preemptive = transfer.request.preemptiveCredential();
        if (!preemptive) {
            return;
        }
        const NSURLProtectionSpace& space = preemptive->second;
        // Only Basic can be sent unasked, as Digest needs values from the server's challenge.
        // Scheme, host and port must all be equal, so a redirect from https to http on the same
        // host does not carry the credential along.
        if (space.authenticationMethod() != NSURLAuthenticationMethodHTTPBasic ||
            space.protocol() != transfer.parts.scheme || space.host() != transfer.parts.host ||
            space.port() != transfer.parts.port) {
            return;
        }
        transfer.challenge =
            Challenge{NSURLAuthenticationMethodHTTPBasic, CURLAUTH_BASIC, space.realm()};
        transfer.credential = preemptive->first;
        // Because the space is recorded here, a 401 for the same realm reaches the delegate with a
        // failure count of 1 and this credential as the proposed one.
        transfer.credentialSpace = transfer.SpaceKey(*transfer.challenge);
    }

    void Done(Transfer& transfer, CURLcode result) {
        if (result != CURLE_OK) {
            // libcurl's own message is preferred, as it is more specific than the general text for
            // the code. It is copied into the description before Fail destroys the buffer it
            // stands in.
            Fail(transfer, CodeFor(result),
                 transfer.error[0] ? transfer.error : curl_easy_strerror(result));
            return;
        }
        if (transfer.status < 200) {
            Fail(transfer, NSURLErrorUnknown, "the server sent no reply");
            return;
        }
        // A reply being streamed has already had its head posted, so it can't be turned into a
        // question any more and is simply finished.
        if (transfer.mode != Transfer::kStreaming && transfer.ShouldHold()) {
            if (transfer.status == 401) {
                AskForCredential(transfer);
            } else {
                AskToRedirect(transfer);
            }
            return;
        }
        // No body byte ever arrived, as with a 204 or a HEAD, so OnData had no chance to post the
        // head; it has to come before the finish.
        if (transfer.mode == Transfer::kUndecided) {
            transfer.DeliverHead();
        }
        transfer.DeliverFinish();
        Remove(transfer);
    }

    void AskForCredential(Transfer& transfer) {
        const Challenge challenge = *ChallengeOf(transfer.replyHeaders);
        const std::string key = transfer.SpaceKey(challenge);
        // On the first 401 no credential was sent, so the delegate sees 0 failures and no
        // proposal. If its answer is rejected by the same space, the next challenge shows 1
        // failure and proposes that credential. A different realm has another key and starts at 0
        // again.
        if (transfer.credential && transfer.credentialSpace == key) {
            ++transfer.failures[key];
            transfer.lastCredential.insert_or_assign(key, *transfer.credential);
        }
        transfer.credential.reset();
        transfer.challenge = challenge;
        // Set before the question is posted. The transfer now rests, keeping its held body, until
        // Handle receives an answer or a cancel.
        transfer.waiting = true;
        std::optional<NSURLCredential> proposed;
        if (auto found = transfer.lastCredential.find(key);
            found != transfer.lastCredential.end()) {
            proposed = found->second;
        }
        NSURLProtectionSpace space(transfer.parts.scheme, transfer.parts.host, transfer.parts.port,
                                   challenge.realm, challenge.method);
        // A plain pointer, because the event is stored inside this very State and a shared one
        // would keep it alive in a cycle. While an event runs, PerformSource holds a strong
        // reference.
        State* state = transfer.state.get();
        transfer.state->Post([state, space, failures = transfer.failures[key], proposed,
                              head = transfer.Head()](NSURLConnection& connection,
                                                      NSURLConnectionDelegate& delegate) {
            NSURLAuthenticationChallenge asked(space, failures, proposed, head, *state);
            if (!delegate.connectionCanAuthenticateAgainstProtectionSpace(connection, space)) {
                // When the delegate won't authenticate for this space it is not asked for a
                // credential, and the held 401 is delivered as the result.
                state->continueWithoutCredentialForAuthenticationChallenge(asked);
                return;
            }
            delegate.connectionDidReceiveAuthenticationChallenge(connection, asked);
        });
    }

    void AskToRedirect(Transfer& transfer) {
        char* location = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
        // libcurl gives no target when it could not make a URL of the Location; the reply is then
        // delivered as it stands.
        if (!location) {
            DeliverHeld(transfer);
            return;
        }
        // The count goes up only when Handle follows a redirect, so it runs from 0 to 9 for the
        // ten that are allowed.
        if (transfer.redirects >= kMaxRedirects) {
            Fail(transfer, NSURLErrorHTTPTooManyRedirects, "too many redirects");
            return;
        }
        NSMutableURLRequest next = transfer.request;
        next.setURL(location);
        // Checked before the delegate is asked, so it is never offered a URL that can't be loaded.
        // What the delegate returns is checked again by Begin.
        const URLParts parts = ParseURL(next.URL());
        if (parts.error != 0) {
            Fail(transfer, parts.error, "the redirect leads to a URL that cannot be loaded");
            return;
        }
        const std::string& method = next.HTTPMethod();
        // A 303 turns every method but HEAD into GET, and a 301 or 302 does so for POST only. A
        // 307 or 308 keeps both method and body, so a POST is sent again in full.
        if (transfer.status == 303 ||
            ((transfer.status == 301 || transfer.status == 302) && method == "POST")) {
            if (method != "HEAD") {
                next.setHTTPMethod("GET");
            }
            next.setHTTPBody(std::string());
        }
        transfer.waiting = true;
        State* state = transfer.state.get();
        transfer.state->Post([state, next = std::move(next), head = transfer.Head()](
                                 NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
            std::optional<NSMutableURLRequest> chosen =
                delegate.connectionWillSendRequest(connection, next, head);
            // The delegate may have destroyed the connection during the call. Nothing here touches
            // it afterwards, and the answer then finds no load and is ignored, as the cancel was
            // sent first.
            Loader::Shared().Send(state->mID, RedirectCommand{std::move(chosen)});
        });
    }

    // Guards mCommands and mStopping, which callers and the loading thread share.
    std::mutex mMutex;
    std::vector<std::pair<std::uint64_t, Command>> mCommands;
    bool mStopping = false;
    std::atomic<std::uint64_t> mLastID{0};
    CURLM* mMulti = nullptr;
    std::thread mThread;
    // The loading thread only.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> mTransfers;
};

// Runs on the thread of the run loop. The strong reference taken here lasts until all events are
// done, so a delegate may destroy the connection from within one.
void PerformSource(void* info) {
    if (auto state = static_cast<std::weak_ptr<State>*>(info)->lock()) {
        state->PerformEvents();
    }
}

// Called by the run-loop source when it lets go of its info; this frees the weak_ptr that the
// NSURLConnection constructor allocated.
void ReleaseInfo(const void* info) {
    delete static_cast<const std::weak_ptr<State>*>(info);
}

} // namespace

std::optional<NSURL> NSURL::URLWithString(const std::string& text) {
    const URLParts parts = ParseURL(text);
    if (parts.error != 0) {
        return std::nullopt;
    }
    NSURL url;
    // The text is kept exactly as given, while the scheme and host stored beside it are in lower
    // case and the port is filled in from the scheme.
    url.mText = text;
    url.mScheme = parts.scheme;
    url.mHost = parts.host;
    url.mPort = parts.port;
    return url;
}

// The three sender methods only queue an answer, so the delegate may give it during the callback
// or later; the load waits until one arrives.
void NSURLConnection::State::useCredential(const NSURLCredential& credential,
                                           const NSURLAuthenticationChallenge&) {
    Loader::Shared().Send(mID, CredentialCommand{CredentialCommand::kUse, credential});
}

void NSURLConnection::State::continueWithoutCredentialForAuthenticationChallenge(
    const NSURLAuthenticationChallenge&) {
    Loader::Shared().Send(mID, CredentialCommand{CredentialCommand::kWithout, std::nullopt});
}

void NSURLConnection::State::cancelAuthenticationChallenge(const NSURLAuthenticationChallenge&) {
    Loader::Shared().Send(mID, CredentialCommand{CredentialCommand::kCancel, std::nullopt});
}

NSURLConnection::NSURLConnection(const NSMutableURLRequest& request,
                                 NSURLConnectionDelegate& delegate)
    : NSURLConnection(request, delegate, true) {}

NSURLConnection::NSURLConnection(const NSMutableURLRequest& request,
                                 NSURLConnectionDelegate& delegate, bool startImmediately)
    : mState(std::make_shared<State>()) {
    mState->mID = Loader::Shared().NextID();
    // A bare pointer back to this object, valid until cancel() clears it; the destructor calls
    // cancel() for that reason.
    mState->mConnection = this;
    mState->mDelegate = &delegate;
    mState->mRequest = request;
    CFRunLoopSourceContext context{};
    // The source takes over this allocation and frees it through ReleaseInfo.
    context.info = new std::weak_ptr<State>(mState);
    context.release = ReleaseInfo;
    context.perform = PerformSource;
    mState->mSource = CFRunLoopSourceCreate(nullptr, 0, &context);
    if (startImmediately) {
        start();
    }
}

void NSURLConnection::scheduleInRunLoop(CFRunLoopRef loop, CFStringRef mode) {
    CFRunLoopAddSource(loop, mState->mSource, mode);
    // Asks the loop whether the source was really added, since an invalidated one is not. Once
    // true it stays true, and start() then adds no default schedule of its own.
    mState->mScheduled = mState->mScheduled || CFRunLoopContainsSource(loop, mState->mSource, mode);
}

void NSURLConnection::start() {
    // A second start does nothing, and neither does a start after cancel(), which has emptied the
    // request.
    if (mState->mStarted || !mState->mRequest) {
        return;
    }
    // If the caller chose no run loop, events arrive on the current thread in the default mode,
    // and this must happen before the load starts so that they have somewhere to go.
    if (!mState->mScheduled) {
        scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    }
    mState->mStarted = true;
    NSMutableURLRequest request = std::move(*mState->mRequest);
    mState->mRequest.reset();
    Loader::Shared().Send(mState->mID, StartCommand{mState, std::move(request)});
}

NSURLConnection::~NSURLConnection() {
    cancel();
}

// May be called more than once; only the first call has an effect. It belongs on the thread that
// runs the events, because mConnection and mRequest are used without the lock.
void NSURLConnection::cancel() {
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        if (mState->mCancelled) {
            return;
        }
        mState->mCancelled = true;
        mState->mEvents.clear();
    }
    mState->mConnection = nullptr;
    mState->mRequest.reset();
    // Takes the source out of every loop it was added to, so it won't fire again.
    CFRunLoopSourceInvalidate(mState->mSource);
    // A connection that never started has no load on the other thread. If the load has already
    // ended, Handle finds no entry and ignores the command.
    if (mState->mStarted) {
        Loader::Shared().Send(mState->mID, CancelCommand{});
    }
}

void NSURLConnectionDelegate::connectionDidReceiveResponse(NSURLConnection&,
                                                           const NSHTTPURLResponse&) {}

void NSURLConnectionDelegate::connectionDidReceiveData(NSURLConnection&, const void*, std::size_t) {
}

void NSURLConnectionDelegate::connectionDidFinishLoading(NSURLConnection&) {}

void NSURLConnectionDelegate::connectionDidFailWithError(NSURLConnection&, const NSError&) {}

bool NSURLConnectionDelegate::connectionCanAuthenticateAgainstProtectionSpace(
    NSURLConnection&, const NSURLProtectionSpace&) {
    // By default every space is accepted, so each challenge goes on to the method below.
    return true;
}

void NSURLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(
    NSURLConnection&, const NSURLAuthenticationChallenge& challenge) {
    // A delegate that doesn't handle challenges gets the 401 as an ordinary response. An override
    // has to answer through the sender as well, at once or later, or the load stays waiting.
    challenge.sender().continueWithoutCredentialForAuthenticationChallenge(challenge);
}

std::optional<NSMutableURLRequest> NSURLConnectionDelegate::connectionWillSendRequest(
    NSURLConnection&, const NSMutableURLRequest& request, const NSHTTPURLResponse&) {
    // By default each redirect is followed as proposed. An override may return a changed request,
    // or nothing to receive the redirect reply itself.
    return request;
}
