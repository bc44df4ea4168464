// A request as the parser received it.
#pragma once

#include "network/header.h"

#include <chrono>
#include <string>
#include <vector>

namespace http::server {

struct request {
    std::string method;
    // The request target exactly as received.
    std::string uri;
    int http_version_major = 0;
    int http_version_minor = 0;
    // In the order received.
    std::vector<header> headers;
    std::string body;
    // When the server had the whole request: a copy of a document made
    // since then answers it as well as a copy made for it alone. Never,
    // unless the server sets it.
    std::chrono::steady_clock::time_point complete = std::chrono::steady_clock::time_point::max();

    // The value of the first header named exactly `name` (case-sensitive);
    // a shared empty string when there is none.
    const std::string& get_header(const std::string& name) const;
};

} // namespace http::server
