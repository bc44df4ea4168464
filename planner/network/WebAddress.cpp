#include "network/WebAddress.h"

#include <algorithm>
#include <cctype>

namespace WebAddress {

namespace {

// What follows "scheme://" up to the path, with the rest in
// afterAuthority; both empty when the URL has no scheme.
std::string_view Authority(std::string_view url, std::string_view* afterAuthority) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        *afterAuthority = {};
        return {};
    }
    std::string_view rest = url.substr(scheme + 3);
    const std::size_t pathStart = rest.find_first_of("/?#");
    *afterAuthority =
        pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    return rest.substr(0, pathStart);
}

} // namespace

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string HostOf(std::string_view url) {
    std::string_view path;
    std::string_view rest = Authority(url, &path);
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest = rest.substr(at + 1);
    }
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string()
                                               : std::string(rest.substr(1, close - 1));
    }
    return Lowercase(rest.substr(0, rest.find(':')));
}

std::string WithoutUserInfo(std::string_view url) {
    std::string_view path;
    const std::string_view authority = Authority(url, &path);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    const std::size_t start = static_cast<std::size_t>(authority.data() - url.data());
    std::string shown(url.substr(0, start));
    shown += authority.substr(at + 1);
    shown += path;
    return shown;
}

std::string PathOf(std::string_view url) {
    std::string_view path;
    Authority(url, &path);
    return std::string(path);
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    if (host.rfind("127.", 0) != 0) {
        return false;
    }
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return dots == 3;
}

} // namespace WebAddress
