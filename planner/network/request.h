// A request as the parser received it.
#pragma once

#include "network/header.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace http::server {

class body_file;

struct request {
    std::string method;
    // The request target exactly as received.
    std::string uri;
    int http_version_major = 0;
    int http_version_minor = 0;
    // In the order received.
    std::vector<header> headers;
    // A small body; a large one is in body_spool instead, a file written
    // as the body came, and body is empty.
    std::string body;
    std::shared_ptr<const body_file> body_spool;
    // When the server had the whole request: a copy of a document made
    // since then answers it as well as a copy made for it alone. Never,
    // unless the server sets it.
    std::chrono::steady_clock::time_point complete = std::chrono::steady_clock::time_point::max();
    // The peer's own address, as host_key gives it, which the server sets;
    // empty when it is not known.
    std::string peer;

    // The value of the first header named exactly `name` (case-sensitive);
    // a shared empty string when there is none.
    const std::string& get_header(const std::string& name) const;

    // The body's size, and its first bytes (at most count of them),
    // wherever it is held.
    std::size_t body_size() const;
    std::string body_head(std::size_t count) const;
    // Writes the whole body to the descriptor; false, with errno set, on
    // failure.
    bool write_body(int fd) const;
};

} // namespace http::server
