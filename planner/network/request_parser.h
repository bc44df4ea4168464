// The incremental parser of one HTTP/1.0 request: request line, headers
// (with folded lines) and, for PUT and POST, a body of "Content-Length"
// bytes. Sizes are bounded by server_limits. The body's framing must be
// known before any of it is taken: a body without a length, or one sent
// with a transfer coding (which this server does not decode), is refused.
#pragma once

#include "network/server_limits.h"

#include <cstddef>
#include <utility>

namespace http::server {

struct request;

class request_parser {
public:
    enum result_type {
        // A complete request.
        good,
        // A malformed request: 400 "Bad Request".
        bad,
        // A request line, header section or announced body over its limit.
        too_large,
        // More bytes are needed.
        indeterminate,
        // A PUT or POST without "Content-Length": 411.
        length_required,
        // A PUT or POST with "Transfer-Encoding": 501.
        not_implemented,
        // A major version other than 1: 505.
        version_not_supported,
    };

    explicit request_parser(const server_limits& limits = server_limits());

    // Ready for a new request.
    void reset();

    // Consumes bytes from begin to end into the request; returns the result
    // and where it stopped. Bytes after a complete or malformed request are
    // not consumed.
    std::pair<result_type, const char*> parse(request& req, const char* begin, const char* end);

    // The announced body length once the header section is complete, else 0.
    std::size_t body_length() const { return mBodyLength; }

private:
    enum state {
        method_start,
        method,
        uri_start,
        uri,
        http_version_h,
        http_version_t_1,
        http_version_t_2,
        http_version_p,
        http_version_slash,
        http_version_major_start,
        http_version_major,
        http_version_minor_start,
        http_version_minor,
        expecting_newline_1,
        header_line_start,
        header_lws,
        header_name,
        space_before_header_value,
        header_value,
        expecting_newline_2,
        expecting_newline_3,
        body,
    };

    result_type consume(request& req, char input);
    result_type end_of_headers(request& req, char input);
    // Counts one byte against the request line or header section limit.
    bool within_limits();

    server_limits mLimits;
    state mState = method_start;
    std::size_t mBodyRemaining = 0;
    std::size_t mBodyLength = 0;
    std::size_t mLineBytes = 0;
    std::size_t mHeaderBytes = 0;
    std::size_t mHeaderLines = 0;
    int mVersionDigits = 0;
};

} // namespace http::server
