#include "network/request.h"

namespace http::server {

const std::string& request::get_header(const std::string& name) const {
    static const std::string kEmpty;
    for (const header& h : headers) {
        if (h.name == name) {
            return h.value;
        }
    }
    return kEmpty;
}

} // namespace http::server
