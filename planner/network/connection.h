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
    // Starts reading the request.
    void start();
    // Leaves the request unread until the manager starts the connection; at
    // the deadline the manager refuses it.
    void wait(std::chrono::steady_clock::time_point until);
    // Answers 503 with "Retry-After" without reading the request, then
    // reads what the peer still sends until it closes or the linger time
    // passes, so that closing does not discard the answer.
    void refuse();
    // Closes the socket and cancels the deadline; pending operations end
    // with operation_aborted.
    void stop();

private:
    void read_some();
    void handle_read(const boost::system::error_code& error, std::size_t transferred);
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
    std::chrono::steady_clock::time_point mRequestDeadline;
    std::size_t mHeldBodyBytes = 0;
    enum class phase { reading, waiting, refusing };
    phase mPhase = phase::reading;
    bool mContinueSent = false;
};

} // namespace http::server
