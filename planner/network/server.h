// The phone sync HTTP server: accepts connections on one address and port,
// serves one request per connection through the protocol handler, and
// announces itself with DNS-SD. run() is the server's own thread; the work
// on documents runs on a thread of the server's document worker; stop()
// may be called from any thread.
#pragma once

#include "network/BonjourPublisher.h"
#include "network/connection_manager.h"
#include "network/document_worker.h"
#include "network/request_handler.h"
#include "network/server_limits.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <string>

namespace http::server {

class DocumentDelegate;

class server {
public:
    // Resolves the numeric address and the port (text; "0" lets the system
    // choose), binds, listens, starts accepting and publishes the service.
    // Resolving or binding failures throw boost::system::system_error.
    server(const std::string& address, const std::string& port,
           std::shared_ptr<DocumentDelegate> delegate, const server_limits& limits = {});
    ~server();
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    // Runs the event loop until it has no more work.
    void run();
    // Closes the acceptor and every connection on the server's thread;
    // returns at once.
    void stop();

    // The port the server listens on.
    std::uint16_t port() const { return mPort; }
    const BonjourPublisher& publisher() const { return mPublisher; }
    // The memory the replies being written hold, now and at most since
    // the server started; from any thread.
    std::size_t reply_bytes() const { return mConnectionManager.reply_bytes(); }
    std::size_t most_reply_bytes() const { return mConnectionManager.most_reply_bytes(); }
    // The most the storage of request bodies has held at once, that kept
    // for later bodies with it; from any thread.
    std::size_t most_body_bytes() const { return mConnectionManager.most_body_bytes(); }

private:
    void start_accept();
    void handle_accept(const boost::system::error_code& error);
    // Hands the connection just accepted to the manager; false when the
    // server is to accept no more until a refusal is answered.
    bool admit_accepted();
    static constexpr std::size_t kAcceptBurst = 64;
    void handle_stop();

    server_limits mLimits;
    boost::asio::io_context mIOContext;
    boost::asio::ip::tcp::acceptor mAcceptor;
    boost::asio::steady_timer mAcceptRetry;
    connection_manager mConnectionManager;
    connection_ptr mNewConnection;
    request_handler mRequestHandler;
    BonjourPublisher mPublisher;
    std::uint16_t mPort = 0;
    // No accept is pending because every refusing place is taken.
    bool mAcceptPaused = false;
    // Gone first: what it runs uses the handler and posts to the context.
    document_worker mWorker;
};

} // namespace http::server
