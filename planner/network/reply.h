// A reply to send: status, headers in order, body; and the ready-made
// plain-text replies.
#pragma once

#include "network/header.h"

#include <boost/asio/buffer.hpp>

#include <memory>
#include <string>
#include <vector>

namespace http::server {

class body_file;

struct reply {
    enum status_type {
        ok = 200,
        created = 201,
        accepted = 202,
        no_content = 204,
        multiple_choices = 300,
        moved_permanently = 301,
        moved_temporarily = 302,
        not_modified = 304,
        bad_request = 400,
        unauthorized = 401,
        forbidden = 403,
        not_found = 404,
        length_required = 411,
        internal_server_error = 500,
        not_implemented = 501,
        bad_gateway = 502,
        service_unavailable = 503,
        http_version_not_supported = 505,
    };

    status_type status = ok;
    std::vector<header> headers;
    std::string body;
    // A body sent from a file, after body (then empty): the file's bytes
    // up to the size it had when it was opened. Replies that send the same
    // file share it.
    std::shared_ptr<const body_file> file;

    // The status line (that of 500 for an unknown status), each header as
    // "name: value" CR LF, a blank line and the body; a file's bytes follow
    // them. The buffers refer to this reply's strings.
    std::vector<boost::asio::const_buffer> to_buffers() const;

    // The reason phrase of the status as body (empty for 200), with
    // "Content-Length" and "Content-Type" text/plain in that order.
    static reply stock_reply(status_type status);
    // The same with the text as body.
    static reply custom_reply(status_type status, const std::string& text);
    // 503 with the text, for what the computer's disk has no room for just
    // now: the peer is told to come again in a minute ("Retry-After"), as
    // room is made by a person, not in moments.
    static reply no_room(const std::string& text);
};

} // namespace http::server
