// One HTTP header line: its name and value as received or to be sent.
#pragma once

#include <string>

namespace http::server {

struct header {
    std::string name;
    std::string value;
};

} // namespace http::server
