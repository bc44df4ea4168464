/*
 * Looks up a request's headers and reads its body, taking the spooled file whenever one is set and
 * the in-memory string otherwise.
 */
#include "network/request.h"

#include "network/body_file.h"

#include <unistd.h>

#include <cerrno>

namespace http::server {

const std::string& request::get_header(const std::string& name) const {
    // Static because a reference to it is returned and must outlive the call.
    static const std::string kEmpty;
    for (const header& h : headers) {
        if (h.name == name) {
            return h.value;
        }
    }
    return kEmpty;
}

std::size_t request::body_size() const {
    return body_spool ? body_spool->size() : body.size();
}

std::string request::body_head(std::size_t count) const {
    return body_spool ? body_spool->head(count) : body.substr(0, count);
}

bool request::write_body(int fd) const {
    if (body_spool) {
        return body_spool->copy_to(fd);
    }
    std::size_t done = 0;
    // A write may be partial: of 10 bytes, if 4 go, the next pass sends 6 from offset 4.
    while (done < body.size()) {
        const ssize_t written = ::write(fd, body.data() + done, body.size() - done);
        if (written < 0) {
            // Interrupted before any byte was written, so done is still right and the same write
            // is repeated.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace http::server
