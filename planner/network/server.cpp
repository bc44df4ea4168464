#include "network/server.h"

#include "network/connection.h"

#include "Platform/DebugBlock.h"
#include "Platform/DebugDestination.h"
#include "Platform/DebuggingHooks.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <cerrno>
#include <cstdio>

namespace http::server {

namespace {

// Errors after which accepting may succeed again: the peer gave up before
// the accept, or descriptors or buffers ran out for a moment.
bool is_transient_accept_error(const boost::system::error_code& error) {
    if (error.category() != boost::system::system_category()) {
        return false;
    }
    switch (error.value()) {
    case ECONNABORTED:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
        return true;
    default:
        return false;
    }
}

} // namespace

server::server(const std::string& address, const std::string& port,
               std::shared_ptr<DocumentDelegate> delegate, const server_limits& limits)
    : limits_(limits)
    , io_context_(1)
    , acceptor_(io_context_)
    , accept_retry_(io_context_)
    , connection_manager_(limits.max_held_body_bytes)
    , request_handler_(std::move(delegate)) {
    DebugBlock block('ipsy', "server");
    boost::asio::ip::tcp::resolver resolver(io_context_);
    const boost::asio::ip::tcp::endpoint endpoint = *resolver.resolve(address, port).begin();
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(boost::asio::socket_base::max_listen_connections);
    start_accept();
    port_ = acceptor_.local_endpoint().port();
    publisher_.Publish(port_);
}

server::~server() {
    DebugBlock block('ipsy', "destroying server");
}

void server::run() {
    DebugBlock block('ipsy', "run");
    try {
        io_context_.run();
    } catch (const std::exception&) {
        // The service loop is over; the thread ends.
    } catch (...) {
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAllMessages,
            "The iPhone sync server stopped due to an unknown exception.");
    }
}

void server::stop() {
    boost::asio::post(io_context_, [this] { handle_stop(); });
}

void server::start_accept() {
    new_connection_ =
        std::make_shared<connection>(io_context_, connection_manager_, request_handler_, limits_);
    acceptor_.async_accept(
        new_connection_->socket(),
        [this](const boost::system::error_code& error) { handle_accept(error); });
}

void server::handle_accept(const boost::system::error_code& error) {
    DebugBlock block('ipsy', "handle_accept");
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    if (error) {
        if (is_transient_accept_error(error)) {
            accept_retry_.expires_after(limits_.accept_retry_delay);
            accept_retry_.async_wait([this](const boost::system::error_code& waited) {
                if (!waited && acceptor_.is_open()) {
                    start_accept();
                }
            });
            return;
        }
        char message[128];
        std::snprintf(message, sizeof message, "iPhone sync server exited with error code %d",
                      error.value());
        DebuggingHooks::DisplayAlert("Merrow", message, DebuggingHooks::kStopAlert);
        return;
    }
    if (connection_manager_.size() >= limits_.max_connections) {
        boost::system::error_code ignored;
        new_connection_->socket().close(ignored);
    } else {
        connection_manager_.start(new_connection_);
    }
    start_accept();
}

void server::handle_stop() {
    DebugBlock block('ipsy', "handle_stop");
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    accept_retry_.cancel();
    connection_manager_.stop_all();
}

} // namespace http::server
