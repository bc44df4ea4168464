// One accepted connection: reads one request under the server's limits and
// deadlines, hands it to the protocol handler, writes the reply and closes.
// All of it runs on the server's thread, asynchronously, so a slow peer
// never holds up another.
#pragma once

#include "network/reply.h"
#include "network/request.h"
#include "network/request_parser.h"
#include "network/server_limits.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace http::server {

class connection_manager;
class request_handler;

class connection : public std::enable_shared_from_this<connection> {
public:
    connection(boost::asio::io_context& io_context, connection_manager& manager,
               request_handler& handler, const server_limits& limits);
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
    // Answers 503 with "Retry-After" without reading the request, then
    // reads what the peer still sends until it closes or the linger time
    // passes, so that closing does not discard the answer.
    void refuse();
    // Closes the socket and cancels the deadline; pending operations end
    // with operation_aborted.
    void stop();

    // While the body is being read: the moment from which it is behind the
    // least rate, allowing the grace at its start, if no more of it comes.
    // No value when no body is being read.
    std::optional<std::chrono::steady_clock::time_point>
    behind_from(std::chrono::milliseconds grace) const;
    // The body bytes reserved for this connection.
    std::size_t held_body_bytes() const { return mHeldBodyBytes; }
    // The body bytes it needs and has not been granted yet.
    std::size_t body_bytes_wanted() const {
        return mHeldBodyBytes == 0 ? mParser.body_length() : 0;
    }
    // Logs that the body came too slowly, and what became of the request.
    void log_slow_body(const std::string& outcome);

private:
    // Once: starts the header deadline and takes the body's storage.
    void begin();
    void read_some();
    void handle_read(const boost::system::error_code& error, std::size_t transferred);
    // Acts on what the parser made of the bytes so far.
    void proceed(request_parser::result_type result);
    // The deadline of the current phase: the wait's end, the headers', the
    // body's by the least rate and the one between reads, whichever comes
    // first.
    void arm_deadline();
    void write_reply();
    void handle_write(const boost::system::error_code& error);
    // Tells a peer that waits for it before sending a body to go on.
    void write_continue();
    void discard_until_closed();
    // Closes the connection without a reply when the time comes.
    void set_deadline(std::chrono::steady_clock::time_point when);
    void handle_deadline(const boost::system::error_code& error);

    boost::asio::ip::tcp::socket mSocket;
    boost::asio::steady_timer mDeadline;
    connection_manager& mManager;
    request_handler& mHandler;
    const server_limits& mLimits;
    std::array<char, 8192> mBuffer{};
    request mRequest;
    request_parser mParser;
    reply mReply;
    std::chrono::steady_clock::time_point mHeadDeadline;
    std::chrono::steady_clock::time_point mWaitUntil;
    // When reading the body began (after "100 Continue", when one was sent).
    std::chrono::steady_clock::time_point mBodyStart;
    std::size_t mHeldBodyBytes = 0;
    // The body's bytes are being read.
    bool mReadingBody = false;
    enum class phase { reading, waiting, refusing };
    phase mPhase = phase::reading;
    bool mContinueSent = false;
    bool mBegun = false;
    // A read is pending.
    bool mReading = false;
    // What the parser said when the headers were complete (or the request
    // malformed).
    bool mHeadComplete = false;
    request_parser::result_type mHeadResult = request_parser::indeterminate;
};

} // namespace http::server
