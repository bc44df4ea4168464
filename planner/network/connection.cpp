#include "network/connection.h"

#include "network/connection_manager.h"
#include "network/request_handler.h"

#include "Platform/DebugDestination.h"

#include <boost/asio/write.hpp>

namespace http::server {

namespace {

std::string peer_address(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    return error ? std::string("an unknown peer") : endpoint.address().to_string();
}

} // namespace

connection::connection(boost::asio::io_context& io_context, connection_manager& manager,
                       request_handler& handler, const server_limits& limits)
    : socket_(io_context)
    , deadline_(io_context)
    , manager_(manager)
    , handler_(handler)
    , limits_(limits)
    , parser_(limits) {}

void connection::start() {
    request_deadline_ = std::chrono::steady_clock::now() + limits_.request_deadline;
    read_some();
}

void connection::stop() {
    boost::system::error_code ignored;
    socket_.close(ignored);
    deadline_.cancel();
    if (held_body_bytes_ != 0) {
        manager_.release_body(held_body_bytes_);
        held_body_bytes_ = 0;
    }
}

void connection::read_some() {
    set_deadline(
        std::min(request_deadline_, std::chrono::steady_clock::now() + limits_.idle_deadline));
    socket_.async_read_some(boost::asio::buffer(buffer_),
                            [self = shared_from_this()](const boost::system::error_code& error,
                                                        std::size_t transferred) {
                                self->handle_read(error, transferred);
                            });
}

void connection::handle_read(const boost::system::error_code& error, std::size_t transferred) {
    if (error) {
        if (error != boost::asio::error::operation_aborted) {
            manager_.stop(shared_from_this());
        }
        return;
    }
    const auto [result, stop] =
        parser_.parse(request_, buffer_.data(), buffer_.data() + transferred);
    (void)stop; // bytes after the request are ignored
    if ((result == request_parser::good || result == request_parser::indeterminate) &&
        parser_.body_length() != 0 && held_body_bytes_ == 0) {
        if (!manager_.reserve_body(parser_.body_length())) {
            reply_ = reply::stock_reply(reply::service_unavailable);
            write_reply();
            return;
        }
        held_body_bytes_ = parser_.body_length();
    }
    switch (result) {
    case request_parser::good:
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAllMessages, "Phone sync: " + request_.method + " " +
                                                   request_.uri + " from " + peer_address(socket_));
        handler_.handle_request(request_, reply_);
        write_reply();
        return;
    case request_parser::bad:
        reply_ = reply::stock_reply(reply::bad_request);
        write_reply();
        return;
    case request_parser::too_large:
        reply_ = reply::custom_reply(reply::bad_request, "The request is too large.");
        write_reply();
        return;
    case request_parser::indeterminate:
        read_some();
        return;
    }
}

void connection::write_reply() {
    set_deadline(std::chrono::steady_clock::now() + limits_.write_deadline);
    boost::asio::async_write(
        socket_, reply_.to_buffers(),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            self->handle_write(error);
        });
}

void connection::handle_write(const boost::system::error_code& error) {
    if (!error) {
        boost::system::error_code ignored;
        socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    }
    if (error != boost::asio::error::operation_aborted) {
        manager_.stop(shared_from_this());
    }
}

void connection::set_deadline(std::chrono::steady_clock::time_point when) {
    deadline_.expires_at(when);
    deadline_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        self->handle_deadline(error);
    });
}

void connection::handle_deadline(const boost::system::error_code& error) {
    if (error == boost::asio::error::operation_aborted || !socket_.is_open()) {
        return;
    }
    if (deadline_.expiry() <= std::chrono::steady_clock::now()) {
        manager_.stop(shared_from_this());
    }
}

} // namespace http::server
