// One accepted connection: reads one request under the server's limits and
// deadlines, hands it to the protocol handler, writes the reply and closes.
// All of it runs on the server's thread, asynchronously, so a slow peer
// never holds up another; a request that works on documents is answered on
// the document worker's thread meanwhile.
#pragma once

#include "network/reply.h"
#include "network/request.h"
#include "network/request_parser.h"
#include "network/server_limits.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace http::server {

class body_file;
class connection_manager;
class document_worker;
class request_handler;

class connection : public std::enable_shared_from_this<connection> {
public:
    connection(boost::asio::io_context& io_context, connection_manager& manager,
               request_handler& handler, document_worker& worker, const server_limits& limits);
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    boost::asio::ip::tcp::socket& socket() { return mSocket; }
    // Starts serving the request: reads it, or what is left of it after
    // waiting.
    void start();
    // Reads the request line and headers while the connection waits for a
    // place (or, with its headers in, for its body's bytes), and no further
    // until the manager starts it; at the deadline the manager refuses it.
    // A peer that has not sent its headers by the header deadline is cut
    // off.
    void wait(std::chrono::steady_clock::time_point until);
    // The request line and headers are in.
    bool head_complete() const { return mHeadComplete || mParser.body_length() != 0; }
    // Answers 503 with "Retry-After" (the answer given, else the stock
    // one) without reading the request further, then reads what the peer
    // still sends until it closes or the linger time passes, so that
    // closing does not discard the answer.
    void refuse(std::optional<reply> answer = std::nullopt);
    // The refusal's answer is written; what the peer still sends is read
    // and dropped.
    bool answered() const { return mAnswered; }
    // Closes the socket and cancels the deadline; pending operations end
    // with operation_aborted.
    void stop();

    // The manager has room for the body again: reading goes on, the time
    // spent waiting not counted against the least rate.
    void resume();

    // While the body is being read, or the reply written: the moment from
    // which it is behind the least rate, allowing the grace at its start,
    // if no more of it comes (or is taken by the peer). No value when
    // neither is under way, or while the body waits for room.
    std::optional<std::chrono::steady_clock::time_point>
    behind_from(std::chrono::milliseconds grace) const;
    // While the body is being read or waits for room, or the reply is
    // written: the moment from which it is behind the least rate without
    // any grace, the earlier the slower it went for its age (when it began,
    // without a least rate).
    std::optional<std::chrono::steady_clock::time_point> body_pace() const;
    // How long the connection would still hold its place at the pace it
    // has kept: what is left of its body over the rate at which the body
    // has come, or of its reply over the rate at which the peer has taken
    // it. The longest there is while its headers are still to come or
    // nothing has gone either way; zero while its request is answered, and
    // while its reply has been written for less than the crowded grace.
    std::chrono::steady_clock::duration time_left(std::chrono::steady_clock::time_point now) const;
    // The body being read (not waiting for room), or the reply written for
    // at least the time given, will end within that time at the pace it
    // has kept; a reply begun since, when the system can take what is
    // left of it at once.
    bool ends_within(std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration within) const;
    // While the body is being read or waits for room: the bytes of it not
    // read yet, and those of them waiting in the system's buffers to be
    // read; zero otherwise.
    std::size_t body_to_come() const;
    // The bytes its body's file takes on the disk, from when the body
    // begins until the request is answered.
    std::size_t body_on_disk() const;
    std::size_t body_waiting() const;
    // The pace of the transfer under way: the bytes of its body a second
    // since the body began (its waits for room not counted), or of its
    // reply that have reached the peer a second since writing began. Zero
    // while its headers are still to come, and when neither is under way.
    double pace(std::chrono::steady_clock::time_point now) const;
    // The request is whole and waits for its answer (at the document
    // worker).
    bool waits_for_answer() const { return mPhase == phase::answering; }
    // Its reply was written whole.
    bool finished() const { return mFinished; }
    // Logs that the body came, or the reply was read, too slowly, and what
    // became of the request.
    void log_too_slow(const std::string& outcome);
    // Logs that the connection was closed for another's sake, and why.
    void log_closed(const std::string& outcome);

private:
    // Once: starts the header deadline and takes the body's storage.
    void begin();
    void read_some();
    void handle_read(const boost::system::error_code& error, std::size_t transferred);
    // Acts on what the parser made of the bytes so far.
    void proceed(request_parser::result_type result);
    // Has the whole request answered here, or on the worker's thread when
    // it works on documents, and then writes the reply.
    void answer();
    void hand_to_worker(bool urgent);
    void answered_by_worker();
    // Writes the request to the log, with the address it came from.
    void log_request() const;
    // The request has been answered: its body's bytes go to others while
    // the reply is written.
    void finish_request();
    // The deadline of the current phase: the wait's end, the headers', the
    // body's by the least rate and the one between reads, whichever comes
    // first; while the body waits for room, the end of that wait.
    void arm_deadline();
    // Takes room for the body's next read from the manager, growing its
    // storage with it; false, waiting for the manager to resume it, when
    // there is none.
    bool hold_next_read();
    // The body's storage as the manager counts it: what it holds from the
    // heap.
    std::size_t body_storage() const;
    // The body's bytes read so far, in its file and in memory.
    std::size_t received() const;
    // Answers 503 to a request whose body cannot be taken (its file could
    // not be made or written, for the error given), logging why.
    void refuse_body(const std::string& why, int error);
    // What the request and its body have come to, for the log.
    std::string describe() const;
    // Writes the reply a piece at a time, counting what the system took.
    void write_reply();
    void write_more();
    void write_file();
    void handle_written(const boost::system::error_code& error, std::size_t transferred);
    void handle_write(const boost::system::error_code& error);
    // The bytes of the reply that have reached the peer, and of the whole
    // reply.
    std::size_t delivered() const;
    std::size_t reply_size() const;
    // At the reply's deadline: cuts off a peer that takes it too slowly,
    // else looks again later.
    void check_reader(std::chrono::steady_clock::time_point now);
    // Tells a peer that waits for it before sending a body to go on.
    void write_continue();
    void discard_until_closed();
    // Closes the connection without a reply when the time comes.
    void set_deadline(std::chrono::steady_clock::time_point when);
    void handle_deadline(const boost::system::error_code& error);

    boost::asio::io_context& mIOContext;
    boost::asio::ip::tcp::socket mSocket;
    boost::asio::steady_timer mDeadline;
    connection_manager& mManager;
    request_handler& mHandler;
    document_worker& mWorker;
    // The request while the worker's thread answers it, and the reply it
    // makes. Only the worker touches them until it hands them back; the
    // connection only says that it no longer wants the answer.
    struct worker_job {
        request req;
        reply rep;
        std::atomic<bool> dropped = false;
    };
    std::shared_ptr<worker_job> mJob;
    const server_limits& mLimits;
    // What one read takes: a few kilobytes for a request's headers and a
    // small body; more for a large body written to its file, so that it
    // comes in few reads however busy the server is.
    static constexpr std::size_t kReadBytes = 8 * 1024;
    static constexpr std::size_t kFileReadBytes = 64 * 1024;
    std::vector<char> mBuffer = std::vector<char>(kReadBytes);
    request mRequest;
    // The file a large body is written to as it comes, until it is whole,
    // and the bytes of disk the manager counts for it.
    std::shared_ptr<body_file> mSpool;
    std::size_t mSpoolHeld = 0;
    // The size of the body's file once it is whole, while the request is
    // answered.
    std::size_t mSpooled = 0;
    request_parser mParser;
    reply mReply;
    // The reply's memory counted by the manager.
    std::size_t mReplyHeld = 0;
    // The bytes of the reply's head and in-memory body, and those of the
    // whole reply the system has taken so far.
    std::size_t mHeadSize = 0;
    std::size_t mWritten = 0;
    int mSocketFD = -1;
    // When writing the reply began, and when the peer last took more of it
    // (as last seen).
    std::chrono::steady_clock::time_point mWriteStart;
    std::chrono::steady_clock::time_point mLastProgress;
    std::size_t mLastDelivered = 0;
    // The piece of a file body being written, and how much of it is.
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // What the system may hold of a reply beyond what is on its way.
    static constexpr std::size_t kUnsentBytes = 128 * 1024;
    std::vector<char> mChunk;
    std::size_t mChunkAt = 0;
    // The peer's address, for the log.
    std::string mPeer;
    std::chrono::steady_clock::time_point mHeadDeadline;
    std::chrono::steady_clock::time_point mWaitUntil;
    // When reading the body began (after "100 Continue", when one was sent),
    // moved on by the time it waited for room.
    std::chrono::steady_clock::time_point mBodyStart;
    // When the body began to wait for room.
    std::chrono::steady_clock::time_point mPausedAt;
    // The body's bytes are being read, and it waits for room.
    bool mReadingBody = false;
    bool mPaused = false;
    // answering: the request is whole and the worker's thread answers it.
    enum class phase { reading, waiting, refusing, answering, writing };
    phase mPhase = phase::reading;
    // The headers of a request with a body are in.
    bool mBodyBegun = false;
    bool mContinueSent = false;
    bool mAnswered = false;
    bool mFinished = false;
    bool mBegun = false;
    // A read is pending.
    bool mReading = false;
    // What the parser said when the headers were complete (or the request
    // malformed).
    bool mHeadComplete = false;
    request_parser::result_type mHeadResult = request_parser::indeterminate;
};

} // namespace http::server
