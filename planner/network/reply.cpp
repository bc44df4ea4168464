/*
 * Builds plain-text replies and lays a reply out as a list of buffers for a single gathered write.
 * The factories build on one another: a stock or no-room reply is a custom one with a fixed text
 * or one more header. Laying out copies no text: the buffers point into the reply itself and into
 * constants that last as long as the program, so the reply must stay alive and unchanged until
 * they are written.
 */
#include "network/reply.h"

namespace http::server {

namespace {

// Arrays of characters rather than string literals: a buffer made from an array spans all of it,
// and a literal's closing zero byte would be sent too.
const char kNameValueSeparator[] = {':', ' '};
const char kCRLF[] = {'\r', '\n'};

// Returns a reference to a static string, never a temporary, because to_buffers keeps only a
// pointer to the text. Each line brings its own CR LF.
const std::string& status_line(reply::status_type status) {
    static const std::string kOK = "HTTP/1.0 200 OK\r\n";
    static const std::string kCreated = "HTTP/1.0 201 Created\r\n";
    static const std::string kAccepted = "HTTP/1.0 202 Accepted\r\n";
    static const std::string kNoContent = "HTTP/1.0 204 No Content\r\n";
    static const std::string kMultipleChoices = "HTTP/1.0 300 Multiple Choices\r\n";
    static const std::string kMovedPermanently = "HTTP/1.0 301 Moved Permanently\r\n";
    static const std::string kMovedTemporarily = "HTTP/1.0 302 Moved Temporarily\r\n";
    static const std::string kNotModified = "HTTP/1.0 304 Not Modified\r\n";
    static const std::string kBadRequest = "HTTP/1.0 400 Bad Request\r\n";
    static const std::string kUnauthorized = "HTTP/1.0 401 Unauthorized\r\n";
    static const std::string kForbidden = "HTTP/1.0 403 Forbidden\r\n";
    static const std::string kNotFound = "HTTP/1.0 404 Not Found\r\n";
    static const std::string kLengthRequired = "HTTP/1.0 411 Length Required\r\n";
    static const std::string kInternalServerError = "HTTP/1.0 500 Internal Server Error\r\n";
    static const std::string kNotImplemented = "HTTP/1.0 501 Not Implemented\r\n";
    static const std::string kBadGateway = "HTTP/1.0 502 Bad Gateway\r\n";
    static const std::string kServiceUnavailable = "HTTP/1.0 503 Service Unavailable\r\n";
    static const std::string kVersionNotSupported = "HTTP/1.0 505 HTTP Version Not Supported\r\n";
    switch (status) {
    case reply::ok:
        return kOK;
    case reply::created:
        return kCreated;
    case reply::accepted:
        return kAccepted;
    case reply::no_content:
        return kNoContent;
    case reply::multiple_choices:
        return kMultipleChoices;
    case reply::moved_permanently:
        return kMovedPermanently;
    case reply::moved_temporarily:
        return kMovedTemporarily;
    case reply::not_modified:
        return kNotModified;
    case reply::bad_request:
        return kBadRequest;
    case reply::unauthorized:
        return kUnauthorized;
    case reply::forbidden:
        return kForbidden;
    case reply::not_found:
        return kNotFound;
    case reply::length_required:
        return kLengthRequired;
    case reply::internal_server_error:
        return kInternalServerError;
    case reply::not_implemented:
        return kNotImplemented;
    case reply::bad_gateway:
        return kBadGateway;
    case reply::service_unavailable:
        return kServiceUnavailable;
    case reply::http_version_not_supported:
        return kVersionNotSupported;
    }
    // Reached by a number cast to status_type that has no case above, such as 418; the peer then
    // sees a 500.
    return kInternalServerError;
}

// Must list the same statuses as status_line, or a stock reply's body would disagree with its
// status line.
const char* reason_phrase(reply::status_type status) {
    switch (status) {
    case reply::ok:
        return "";
    case reply::created:
        return "Created";
    case reply::accepted:
        return "Accepted";
    case reply::no_content:
        return "No Content";
    case reply::multiple_choices:
        return "Multiple Choices";
    case reply::moved_permanently:
        return "Moved Permanently";
    case reply::moved_temporarily:
        return "Moved Temporarily";
    case reply::not_modified:
        return "Not Modified";
    case reply::bad_request:
        return "Bad Request";
    case reply::unauthorized:
        return "Unauthorized";
    case reply::forbidden:
        return "Forbidden";
    case reply::not_found:
        return "Not Found";
    case reply::length_required:
        return "Length Required";
    case reply::internal_server_error:
        return "Internal Server Error";
    case reply::not_implemented:
        return "Not Implemented";
    case reply::bad_gateway:
        return "Bad Gateway";
    case reply::service_unavailable:
        return "Service Unavailable";
    case reply::http_version_not_supported:
        return "HTTP Version Not Supported";
    }
    return "Internal Server Error";
}

} // namespace

std::vector<boost::asio::const_buffer> reply::to_buffers() const {
    std::vector<boost::asio::const_buffer> buffers;
    // Four buffers for each header, and three for the status line, the blank line and the body:
    // two headers make 11.
    buffers.reserve(4 * headers.size() + 3);
    buffers.push_back(boost::asio::buffer(status_line(status)));
    for (const header& h : headers) {
        buffers.push_back(boost::asio::buffer(h.name));
        buffers.push_back(boost::asio::buffer(kNameValueSeparator));
        buffers.push_back(boost::asio::buffer(h.value));
        buffers.push_back(boost::asio::buffer(kCRLF));
    }
    // Ends the headers, and is needed even when there are none: without it the peer would read the
    // body as more headers.
    buffers.push_back(boost::asio::buffer(kCRLF));
    // An empty body adds a buffer of no bytes. The bytes of file are not in the list; the sender
    // has to write them after it.
    buffers.push_back(boost::asio::buffer(body));
    return buffers;
}

reply reply::stock_reply(status_type status) {
    // For not_found the body is "Not Found" and Content-Length 9; for ok the body is empty and the
    // length 0.
    return custom_reply(status, reason_phrase(status));
}

reply reply::custom_reply(status_type status, const std::string& text) {
    reply rep;
    rep.status = status;
    rep.body = text;
    // Counts bytes, not characters, as the header requires: "é" in UTF-8 counts 2. It is worked
    // out once, so code that changes body or sets file afterwards must correct it.
    rep.headers.push_back({"Content-Length", std::to_string(rep.body.size())});
    rep.headers.push_back({"Content-Type", "text/plain; charset=UTF-8"});
    return rep;
}

reply reply::no_room(const std::string& text) {
    reply rep = custom_reply(service_unavailable, text);
    // Comes third, after the two headers of custom_reply; the value is in seconds.
    rep.headers.push_back({"Retry-After", "60"});
    return rep;
}

} // namespace http::server
