// A folder at the name of the single-program hand-over's socket, holding a
// file, with every name it could be moved aside to (.moved-1 to .moved-100)
// taken as well: the hand-over cannot listen there. Block puts it in place
// (and its parent folders), Unblock takes it all away.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport {

inline std::filesystem::path MovedAside(const std::filesystem::path& socket, int n) {
    return socket.string() + ".moved-" + std::to_string(n);
}

inline void BlockSocketPlace(const std::filesystem::path& socket) {
    std::filesystem::create_directories(socket);
    std::ofstream(socket / "kept.txt") << "kept";
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::create_directory(MovedAside(socket, n));
    }
}

inline void UnblockSocketPlace(const std::filesystem::path& socket) {
    std::filesystem::remove_all(socket);
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::remove(MovedAside(socket, n));
    }
}

} // namespace TestSupport
