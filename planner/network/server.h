// The phone sync HTTP server: accepts connections on one address and port,
// serves one request per connection through the protocol handler, and
// announces itself with DNS-SD. run() is the server's own thread; stop()
// may be called from any thread.
#pragma once

#include "network/BonjourPublisher.h"
#include "network/connection_manager.h"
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
    std::uint16_t port() const { return port_; }
    const BonjourPublisher& publisher() const { return publisher_; }

private:
    void start_accept();
    void handle_accept(const boost::system::error_code& error);
    void handle_stop();

    server_limits limits_;
    boost::asio::io_context io_context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer accept_retry_;
    connection_manager connection_manager_;
    connection_ptr new_connection_;
    request_handler request_handler_;
    BonjourPublisher publisher_;
    std::uint16_t port_ = 0;
};

} // namespace http::server
