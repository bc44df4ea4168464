#include "network/connection.h"

#include "network/address_key.h"
#include "network/body_file.h"
#include "network/connection_manager.h"
#include "network/document_worker.h"
#include "network/request_handler.h"

#include "Platform/DebugDestination.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace http::server {

namespace {

// An HTTP/1.1 request that waits for "100 Continue" before its body.
bool expects_continue(const request& r) {
    if (r.http_version_major < 1 || (r.http_version_major == 1 && r.http_version_minor < 1)) {
        return false;
    }
    auto lower = [](std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    for (const header& h : r.headers) {
        if (lower(h.name) == "expect" && lower(h.value) == "100-continue") {
            return true;
        }
    }
    return false;
}

std::string error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string peer_address(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    return error ? std::string("an unknown peer") : endpoint.address().to_string();
}

// The peer's own address as the server keys it; empty when it is gone.
std::string peer_key(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    return error ? std::string() : host_key(endpoint.address());
}

} // namespace

connection::connection(boost::asio::io_context& io_context, connection_manager& manager,
                       request_handler& handler, document_worker& worker,
                       const server_limits& limits)
    : mIOContext(io_context)
    , mSocket(io_context)
    , mDeadline(io_context)
    , mManager(manager)
    , mHandler(handler)
    , mWorker(worker)
    , mLimits(limits)
    , mParser(limits) {}

void connection::begin() {
    if (mBegun) {
        return;
    }
    mBegun = true;
    mPeer = peer_address(mSocket);
    mRequest.peer = peer_key(mSocket);
    mSocketFD = mSocket.native_handle();
    mHeadDeadline = std::chrono::steady_clock::now() + mLimits.header_deadline;
}

void connection::wait(std::chrono::steady_clock::time_point until) {
    mPhase = phase::waiting;
    mWaitUntil = until;
    begin();
    if (head_complete()) {
        // Back from a place, waiting for its body's bytes: nothing more is
        // read until they are granted.
        arm_deadline();
    } else {
        read_some();
    }
}

void connection::refuse(std::optional<reply> answer) {
    // Refused as it came: the log still names its address.
    begin();
    mPhase = phase::refusing;
    mReadingBody = false;
    mPaused = false;
    // A read of the waiting phase may still be pending: the answer and the
    // reads after it replace it.
    boost::system::error_code ignored;
    mSocket.cancel(ignored);
    // What came of the body is not needed to refuse it.
    mManager.keep_storage(std::move(mRequest.body));
    mRequest.body.clear();
    mSpool.reset();
    mSpooled = 0;
    if (answer) {
        mReply = std::move(*answer);
    } else {
        mReply = reply::stock_reply(reply::service_unavailable);
        mReply.headers.push_back({"Retry-After", "1"});
    }
    set_deadline(std::chrono::steady_clock::now() + mLimits.write_deadline);
    boost::asio::async_write(
        mSocket, mReply.to_buffers(),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (error) {
                if (error != boost::asio::error::operation_aborted) {
                    self->mManager.stop(self);
                }
                return;
            }
            boost::system::error_code ignored;
            self->mSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
            self->set_deadline(std::chrono::steady_clock::now() + self->mLimits.refusal_linger);
            self->discard_until_closed();
            self->mAnswered = true;
            self->mManager.refusal_answered();
        });
}

void connection::discard_until_closed() {
    mSocket.async_read_some(
        boost::asio::buffer(mBuffer),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (!error) {
                self->discard_until_closed();
            } else if (error != boost::asio::error::operation_aborted) {
                self->mManager.stop(self);
            }
        });
}

void connection::start() {
    mPhase = phase::reading;
    begin();
    if (head_complete()) {
        // The headers came while the connection waited.
        proceed(mHeadResult);
    } else if (mReading) {
        arm_deadline();
    } else {
        read_some();
    }
}

void connection::stop() {
    if (mJob) {
        // The worker may still be at it: what it makes is thrown away, and
        // it leaves alone what it has not begun.
        mJob->dropped = true;
    }
    boost::system::error_code ignored;
    mSocket.close(ignored);
    mDeadline.cancel();
    mReadingBody = false;
    mPaused = false;
    // The socket is closed, so no write still reads the reply: the
    // request's storage serves the next connection.
    mManager.keep_storage(std::move(mRequest.body));
    mRequest.body.clear();
    mSpool.reset();
    mSpooled = 0;
    mRequest.body_spool.reset();
    mReply.body = std::string();
    // The file and the piece of it held go as soon as the peer is gone.
    mReply.file.reset();
    mChunk = std::vector<char>();
    mManager.release_reply(std::exchange(mReplyHeld, 0));
}

std::optional<std::chrono::steady_clock::time_point>
connection::behind_from(std::chrono::milliseconds grace) const {
    if (mPaused) {
        return std::nullopt;
    }
    const auto pace = body_pace();
    if (!pace || mLimits.min_body_rate == 0) {
        return std::nullopt;
    }
    return *pace + grace;
}

std::optional<std::chrono::steady_clock::time_point> connection::body_pace() const {
    if (mPhase == phase::writing) {
        if (mLimits.min_body_rate == 0) {
            return mWriteStart;
        }
        const std::chrono::duration<double> earned(static_cast<double>(delivered()) /
                                                   static_cast<double>(mLimits.min_body_rate));
        return mWriteStart +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(earned);
    }
    if (!mReadingBody) {
        return std::nullopt;
    }
    if (mLimits.min_body_rate == 0) {
        return mBodyStart;
    }
    const std::chrono::duration<double> earned(static_cast<double>(received()) /
                                               static_cast<double>(mLimits.min_body_rate));
    return mBodyStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(earned);
}

std::chrono::steady_clock::duration
connection::time_left(std::chrono::steady_clock::time_point now) const {
    using clock = std::chrono::steady_clock;
    if (!head_complete()) {
        return clock::duration::max();
    }
    std::size_t done = 0;
    std::size_t length = 0;
    clock::duration taken{};
    if (mPhase == phase::writing) {
        if (now - mWriteStart < mLimits.crowded_body_grace) {
            // A reply that has only begun has had no time to show its pace:
            // the peer may not have taken its first bytes yet.
            return clock::duration::zero();
        }
        done = delivered();
        length = reply_size();
        taken = now - mWriteStart;
    } else if (mReadingBody) {
        done = received();
        length = mParser.body_length();
        // A body that waits for room is not to blame for the wait.
        taken = (mPaused ? mPausedAt : now) - mBodyStart;
    } else {
        return clock::duration::zero();
    }
    if (done == 0) {
        return clock::duration::max();
    }
    const double left = static_cast<double>(length > done ? length - done : 0) /
                        static_cast<double>(done) *
                        static_cast<double>(std::max(taken.count(), clock::duration::rep{0}));
    if (left >= static_cast<double>(clock::duration::max().count())) {
        return clock::duration::max();
    }
    return clock::duration(static_cast<clock::duration::rep>(left));
}

bool connection::ends_within(std::chrono::steady_clock::time_point now,
                             std::chrono::steady_clock::duration within) const {
    if (mPhase == phase::writing && now - mWriteStart < within) {
        // A reply just begun has shown no pace yet: one the system takes
        // whole at once ends at once, unless its peer takes none of it.
        return reply_size() - std::min(reply_size(), delivered()) <= kUnsentBytes;
    }
    if (!head_complete() || mPaused || (mPhase != phase::writing && !mReadingBody)) {
        return false;
    }
    return time_left(now) <= within;
}

double connection::pace(std::chrono::steady_clock::time_point now) const {
    if (!head_complete()) {
        return 0;
    }
    std::size_t done = 0;
    std::chrono::duration<double> taken{};
    if (mPhase == phase::writing) {
        done = delivered();
        taken = now - mWriteStart;
    } else if (mReadingBody) {
        done = received();
        taken = (mPaused ? mPausedAt : now) - mBodyStart;
    } else {
        return 0;
    }
    // A transfer just begun goes at what it brought in its first moment.
    return static_cast<double>(done) / std::max(taken.count(), 0.001);
}

std::string connection::describe() const {
    std::string text =
        mRequest.method.empty() ? std::string("a request") : mRequest.method + " " + mRequest.uri;
    // The socket may be closed by now; the address is what it was.
    text += " from " + mPeer;
    if (mBodyBegun) {
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - mBodyStart;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", taken.count());
        text += " (" + std::to_string(received()) + " of " + std::to_string(mParser.body_length()) +
                " body bytes in " + seconds + " s)";
    }
    return text;
}

void connection::log_too_slow(const std::string& outcome) {
    if (mPhase == phase::writing) {
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - mWriteStart;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", taken.count());
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAllMessages,
            "Phone sync: the reply to " + describe() + " (" + std::to_string(delivered()) + " of " +
                std::to_string(reply_size()) + " bytes taken in " + seconds +
                " s) was read too slowly; " + outcome + ".");
        return;
    }
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAllMessages,
                                                 "Phone sync: the body of " + describe() +
                                                     " came too slowly; " + outcome + ".");
}

std::size_t connection::delivered() const {
    // What the system still holds of what it took, unsent or not yet
    // acknowledged, has not reached the peer.
    int queued = 0;
    if (mSocketFD < 0 || ::ioctl(mSocketFD, SIOCOUTQ, &queued) != 0 || queued < 0) {
        queued = 0;
    }
    const auto unacknowledged = static_cast<std::size_t>(queued);
    return mWritten > unacknowledged ? mWritten - unacknowledged : 0;
}

std::size_t connection::reply_size() const {
    return mHeadSize + (mReply.file ? mReply.file->size() : 0);
}

void connection::log_closed(const std::string& outcome) {
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAllMessages,
                                                 "Phone sync: " + describe() + " was closed; " +
                                                     outcome + ".");
}

void connection::resume() {
    if (!mPaused || !mSocket.is_open()) {
        return;
    }
    mBodyStart += std::chrono::steady_clock::now() - mPausedAt;
    mPaused = false;
    read_some();
}

std::size_t connection::received() const {
    const std::size_t spooled = mSpool                ? mSpool->size()
                                : mRequest.body_spool ? mRequest.body_spool->size()
                                                      : 0;
    return spooled + mRequest.body.size();
}

std::size_t connection::body_storage() const {
    if (mSpool) {
        return mSpoolHeld;
    }
    // A string's own small storage is part of the connection.
    return mRequest.body.capacity() > std::string().capacity() ? mRequest.body.capacity() : 0;
}

bool connection::hold_next_read() {
    const std::size_t length = mParser.body_length();
    const std::size_t got = std::min(length, received());
    const std::size_t total = got + std::min(mBuffer.size(), length - got);
    if (body_storage() >= total) {
        return true;
    }
    // The storage grows by half at a time, at least by a read's bytes, and
    // never beyond the length announced: what it holds that no byte fills
    // yet is a third of it at most, and counts as held.
    const std::size_t grown =
        std::min(length, std::max(total, body_storage() + body_storage() / 2));
    if (!mManager.hold_body(shared_from_this(), grown)) {
        mPaused = true;
        mPausedAt = std::chrono::steady_clock::now();
        arm_deadline();
        return false;
    }
    if (mSpool) {
        // The file grows as the bytes come; the disk they take is counted
        // from now.
        mSpoolHeld = grown;
        return true;
    }
    // Storage of just that size: a string asked to reserve more than it has
    // may take twice what it had.
    std::string storage;
    storage.reserve(grown);
    storage.append(mRequest.body);
    storage.swap(mRequest.body);
    // What the allocator gave beyond it counts too.
    mManager.body_arrived(shared_from_this(), body_storage());
    return true;
}

std::size_t connection::body_to_come() const {
    if (!mReadingBody) {
        return 0;
    }
    return mParser.body_length() - std::min(mParser.body_length(), received());
}

std::size_t connection::body_on_disk() const {
    return mSpool ? mSpool->size() : mSpooled;
}

std::size_t connection::body_waiting() const {
    int waiting = 0;
    if (!mReadingBody || mSocketFD < 0 || ::ioctl(mSocketFD, FIONREAD, &waiting) != 0 ||
        waiting < 0) {
        return 0;
    }
    return static_cast<std::size_t>(waiting);
}

void connection::arm_deadline() {
    if (mPhase == phase::writing) {
        // The reply is looked at again when it would fall behind the least
        // rate, or when it would have been taken by nothing for the time
        // allowed between reads.
        auto when = mLastProgress + mLimits.idle_deadline;
        if (const auto due = behind_from(mLimits.body_grace)) {
            when = std::min(when, *due);
        }
        set_deadline(when);
        return;
    }
    if (mPaused) {
        set_deadline(mPausedAt + mLimits.wait_deadline);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    auto when = mPhase == phase::waiting ? mWaitUntil : now + mLimits.idle_deadline;
    if (!head_complete()) {
        when = std::min({when, mHeadDeadline, now + mLimits.idle_deadline});
    }
    if (const auto due = behind_from(mLimits.body_grace)) {
        when = std::min(when, *due);
    }
    set_deadline(when);
}

void connection::read_some() {
    if (mReadingBody && !hold_next_read()) {
        return;
    }
    arm_deadline();
    mReading = true;
    mSocket.async_read_some(boost::asio::buffer(mBuffer),
                            [self = shared_from_this()](const boost::system::error_code& error,
                                                        std::size_t transferred) {
                                self->handle_read(error, transferred);
                            });
}

void connection::handle_read(const boost::system::error_code& error, std::size_t transferred) {
    mReading = false;
    if (error) {
        if (error != boost::asio::error::operation_aborted) {
            mManager.stop(shared_from_this());
        }
        return;
    }
    if (mPhase == phase::refusing) {
        // Read before the refusal cancelled it; the refusal reads on.
        return;
    }
    const auto [result, stop] =
        mParser.parse(mRequest, mBuffer.data(), mBuffer.data() + transferred);
    (void)stop; // bytes after the request are ignored
    if (result != request_parser::indeterminate) {
        mHeadComplete = true;
    }
    if (mPhase == phase::waiting) {
        if (result == request_parser::indeterminate && !head_complete()) {
            read_some();
            return;
        }
        if (result == request_parser::good || result == request_parser::indeterminate) {
            // The rest waits, unread, for a place, which may be given now.
            mHeadResult = result;
            arm_deadline();
            mManager.headers_in(shared_from_this());
            return;
        }
        // A malformed request is answered at once; it needs no place.
        mManager.leave_waiting(shared_from_this());
        mPhase = phase::reading;
    }
    proceed(result);
}

void connection::proceed(request_parser::result_type result) {
    if ((result == request_parser::good || result == request_parser::indeterminate) &&
        mParser.body_length() != 0 && !mBodyBegun) {
        // Storage a body before this one left, no larger than this body,
        // takes the place of what holds the bytes that came with the
        // headers (a read's worth, which the connection holds as it holds
        // its read buffer, until the body's storage first grows): it costs
        // nothing more, and a large body need not touch memory afresh.
        mBodyBegun = true;
        mBodyStart = std::chrono::steady_clock::now();
        // Only a body the disk has room for now is read; the manager
        // answers one that has none.
        if (!mManager.room_for_body(shared_from_this(), mParser.body_length())) {
            return;
        }
        mReadingBody = true;
        if (mParser.body_length() > mLimits.max_memory_body) {
            // A large body goes to a file as it comes, in the body folder
            // of the moment (which measuring its room made again, had it
            // been removed).
            const std::filesystem::path folder = mLimits.body_folder_now();
            mSpool = body_file::temporary(folder);
            if (!mSpool) {
                const int error = errno;
                refuse_body("its body could not be given a file in " + folder.string(), error);
                return;
            }
            mBuffer.resize(kFileReadBytes);
        } else {
            std::string kept = mManager.take_storage(mParser.body_length());
            if (kept.capacity() > mRequest.body.capacity()) {
                kept.append(mRequest.body);
                kept.swap(mRequest.body);
                mManager.body_arrived(shared_from_this(), body_storage());
            }
            mManager.keep_storage(std::move(kept));
        }
    }
    if (mSpool && !mRequest.body.empty()) {
        // What this read brought of the body goes to its file at once.
        if (!mSpool->append(mRequest.body.data(), mRequest.body.size())) {
            const int error = errno;
            refuse_body("its body could not be written to its file", error);
            return;
        }
        mRequest.body.clear();
    }
    if (mSpool && result == request_parser::good) {
        mSpooled = mSpool->size();
        mRequest.body_spool = std::move(mSpool);
        mSpoolHeld = 0;
    }
    // The headers are in and the body is still to come: a peer that asked
    // to hear first is told to go on.
    if (result == request_parser::indeterminate && mBodyBegun && !mContinueSent &&
        received() == 0 && expects_continue(mRequest)) {
        mContinueSent = true;
        write_continue();
        return;
    }
    if (result != request_parser::indeterminate) {
        mReadingBody = false;
    }
    switch (result) {
    case request_parser::good:
        answer();
        return;
    case request_parser::bad:
        mReply = reply::stock_reply(reply::bad_request);
        write_reply();
        return;
    case request_parser::too_large:
        mReply = reply::custom_reply(reply::bad_request, "The request is too large.");
        write_reply();
        return;
    case request_parser::length_required:
        mReply = reply::stock_reply(reply::length_required);
        write_reply();
        return;
    case request_parser::not_implemented:
        mReply = reply::custom_reply(reply::not_implemented,
                                     "Transfer-Encoding is not supported; send Content-Length.");
        write_reply();
        return;
    case request_parser::version_not_supported:
        mReply = reply::stock_reply(reply::http_version_not_supported);
        write_reply();
        return;
    case request_parser::indeterminate:
        read_some();
        return;
    }
}

void connection::refuse_body(const std::string& why, int error) {
    Vantrell::Debugging::DebugDestination::Write(
        Vantrell::Debugging::kAllMessages,
        "Phone sync: " + describe() + " was answered 503; " + why + ": " + error_text(error) + ".");
    mReadingBody = false;
    mSpool.reset();
    mRequest.body.clear();
    if (error == ENOSPC || error == EDQUOT) {
        mManager.refuse_body(shared_from_this(), reply::no_room(disk_full_words()));
        return;
    }
    const bool folder =
        error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS;
    reply answer = reply::custom_reply(
        reply::service_unavailable,
        folder ? "The computer could not store the document it was sent: its temporary folder "
                 "cannot be written to. The computer's log says why."
               : "The computer could not store the document it was sent just now. Try again; "
                 "the computer's log says why.");
    answer.headers.push_back({"Retry-After", "1"});
    mManager.refuse_body(shared_from_this(), std::move(answer));
}

void connection::answer() {
    mRequest.complete = std::chrono::steady_clock::now();
    switch (request_handler::work_for(mRequest)) {
    case request_handler::document_work::none:
        log_request();
        mHandler.handle_request(mRequest, mReply);
        finish_request();
        return;
    case request_handler::document_work::listing:
        hand_to_worker(true);
        return;
    case request_handler::document_work::copy:
        hand_to_worker(false);
        return;
    }
}

void connection::hand_to_worker(bool urgent) {
    mPhase = phase::answering;
    mDeadline.cancel();
    auto job = std::make_shared<worker_job>();
    job->req = std::move(mRequest);
    // What the log says of the request.
    mRequest.method = job->req.method;
    mRequest.uri = job->req.uri;
    mJob = job;
    // The server's thread runs until the answer is back.
    auto work =
        std::make_shared<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
            mIOContext.get_executor());
    auto done = [self = shared_from_this()] { self->answered_by_worker(); };
    mWorker.post(
        [job, work, done = std::move(done), &handler = mHandler,
         &io_context = mIOContext]() mutable {
            if (!job->dropped) {
                handler.handle_request(job->req, job->rep);
            }
            // The connection is let go on the server's thread only.
            boost::asio::post(io_context, std::move(done));
            work->reset();
        },
        urgent);
    // Once it is in the worker's hands, so that what the log shows waits
    // there.
    log_request();
}

void connection::log_request() const {
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAllMessages,
                                                 "Phone sync: " + mRequest.method + " " +
                                                     mRequest.uri + " from " + mPeer);
}

void connection::answered_by_worker() {
    const std::shared_ptr<worker_job> job = std::exchange(mJob, nullptr);
    if (!job) {
        return;
    }
    mRequest.body = std::move(job->req.body);
    if (!mSocket.is_open() || mPhase != phase::answering) {
        mManager.keep_storage(std::move(mRequest.body));
        mRequest.body.clear();
        return;
    }
    mReply = std::move(job->rep);
    finish_request();
}

void connection::finish_request() {
    // A body's file goes back to the system now.
    mRequest.body_spool.reset();
    mSpooled = 0;
    mManager.body_done(shared_from_this());
    mManager.keep_storage(std::move(mRequest.body));
    mRequest.body.clear();
    write_reply();
}

void connection::write_continue() {
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    set_deadline(std::chrono::steady_clock::now() + mLimits.write_deadline);
    boost::asio::async_write(
        mSocket, boost::asio::buffer(kContinue),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (error) {
                if (error != boost::asio::error::operation_aborted) {
                    self->mManager.stop(self);
                }
                return;
            }
            // The peer sends its body only now.
            self->mBodyStart = std::chrono::steady_clock::now();
            self->read_some();
        });
}

void connection::write_reply() {
    mManager.release_reply(mReplyHeld);
    mReplyHeld = mReply.body.capacity();
    mManager.hold_reply(mReplyHeld);
    mHeadSize = boost::asio::buffer_size(mReply.to_buffers());
    mWritten = 0;
    mSocketFD = mSocket.native_handle();
    // The system takes little more of the reply than is on its way to the
    // peer: what a slow reader has not taken stays in the file, not in the
    // system's buffers, and this thread does not copy megabytes there for
    // each of them.
    const int unsent = static_cast<int>(kUnsentBytes);
    ::setsockopt(mSocketFD, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
    mPhase = phase::writing;
    mWriteStart = std::chrono::steady_clock::now();
    mLastDelivered = 0;
    mLastProgress = mWriteStart;
    arm_deadline();
    mManager.reply_begun();
    write_more();
}

void connection::write_more() {
    if (mWritten < mHeadSize) {
        // What is left of the head and the body in memory.
        std::vector<boost::asio::const_buffer> rest;
        std::size_t skip = mWritten;
        for (const boost::asio::const_buffer& buffer : mReply.to_buffers()) {
            if (skip >= buffer.size()) {
                skip -= buffer.size();
                continue;
            }
            rest.push_back(buffer + skip);
            skip = 0;
        }
        mSocket.async_write_some(rest,
                                 [self = shared_from_this()](const boost::system::error_code& error,
                                                             std::size_t transferred) {
                                     self->handle_written(error, transferred);
                                 });
        return;
    }
    if (mReply.file && mWritten - mHeadSize < mReply.file->size()) {
        write_file();
        return;
    }
    handle_write({});
}

void connection::write_file() {
    const std::size_t offset = mWritten - mHeadSize;
    if (mChunkAt == mChunk.size()) {
        // The next piece of the file: only this much of a file's bytes is
        // ever held, however slowly the peer reads.
        if (mChunk.capacity() == 0) {
            mChunk.reserve(kChunkBytes);
            mManager.hold_reply(mChunk.capacity());
            mReplyHeld += mChunk.capacity();
        }
        mChunk.resize(std::min(kChunkBytes, mReply.file->size() - offset));
        mChunkAt = 0;
        for (;;) {
            const ssize_t count = ::pread(mReply.file->descriptor(), mChunk.data(), mChunk.size(),
                                          static_cast<off_t>(offset));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                // The file is gone short of what the reply announced: the
                // peer must not take what it got for all of it.
                Vantrell::Debugging::DebugDestination::Write(
                    Vantrell::Debugging::kAllMessages,
                    "Phone sync: the file sent to " + describe() +
                        " could not be read to its end; the connection is closed.");
                handle_write(boost::asio::error::eof);
                return;
            }
            mChunk.resize(static_cast<std::size_t>(count));
            break;
        }
    }
    mSocket.async_write_some(
        boost::asio::buffer(mChunk.data() + mChunkAt, mChunk.size() - mChunkAt),
        [self = shared_from_this()](const boost::system::error_code& error,
                                    std::size_t transferred) {
            self->mChunkAt += transferred;
            self->handle_written(error, transferred);
        });
}

void connection::handle_written(const boost::system::error_code& error, std::size_t transferred) {
    if (error) {
        handle_write(error);
        return;
    }
    mWritten += transferred;
    write_more();
}

void connection::handle_write(const boost::system::error_code& error) {
    if (!error) {
        mFinished = true;
        boost::system::error_code ignored;
        mSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    }
    if (error != boost::asio::error::operation_aborted) {
        mManager.stop(shared_from_this());
    }
}

void connection::check_reader(std::chrono::steady_clock::time_point now) {
    const std::size_t taken = delivered();
    if (taken > mLastDelivered) {
        mLastDelivered = taken;
        mLastProgress = now;
    }
    const auto due = behind_from(mLimits.body_grace);
    if ((due && *due <= now) || mLastProgress + mLimits.idle_deadline <= now) {
        log_too_slow("the connection is closed");
        mManager.cut(shared_from_this());
        return;
    }
    arm_deadline();
}

void connection::set_deadline(std::chrono::steady_clock::time_point when) {
    mDeadline.expires_at(when);
    mDeadline.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        self->handle_deadline(error);
    });
}

void connection::handle_deadline(const boost::system::error_code& error) {
    if (error == boost::asio::error::operation_aborted || !mSocket.is_open()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (mPhase == phase::writing) {
        check_reader(now);
        return;
    }
    if (mDeadline.expiry() <= now) {
        // A waiting peer that is still sending its headers at their
        // deadline is cut off like any other; one whose wait is over is
        // told to come again.
        if ((mPhase == phase::waiting && mWaitUntil <= now) || mPaused) {
            mManager.waited_too_long(shared_from_this());
        } else {
            if (mReadingBody) {
                log_too_slow("the connection is closed");
            }
            mManager.cut(shared_from_this());
        }
    }
}

} // namespace http::server
