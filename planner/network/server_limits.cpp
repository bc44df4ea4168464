/*
 * Measures how much of a disk the server may fill and words the replies for when that is too
 * little. The figures of room_on_disk_of go as one disk_room into no_room_words, which picks its
 * sentence by them and has size_in_words write each size.
 */
#include "network/server_limits.h"

#include "Vantrell/TemporaryFile.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

namespace http::server {

std::filesystem::path server_limits::body_folder_now() const {
    return body_folder.empty() ? Vantrell::TemporaryFilesDirectory() : body_folder;
}

server_limits::disk_room server_limits::room_on_disk_of(const std::filesystem::path& folder,
                                                        std::size_t own) const {
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0) {
        // The defaults, known false and all sizes 0, so a failed look reads as no room.
        return {};
    }
    disk_room measured;
    measured.known = true;
    // f_bavail counts blocks of f_frsize bytes open to ordinary users, without those kept for
    // root.
    measured.free = static_cast<std::size_t>(status.f_bavail) * status.f_frsize + own;
    // With the default disk_margin, 400 MB free gives a margin of 256 MB and room for 144 MB; 2 GB
    // free gives 512 MB and 1.5 GB.
    measured.margin = std::max(disk_margin, measured.free / 4);
    // The sizes are unsigned: without the comparison a margin above the free space would wrap to a
    // huge room.
    measured.room = measured.free > measured.margin ? measured.free - measured.margin : 0;
    return measured;
}

std::string size_in_words(std::size_t bytes) {
    constexpr double kKB = 1024;
    constexpr double kMB = 1024 * kKB;
    constexpr double kGB = 1024 * kMB;
    const auto value = static_cast<double>(bytes);
    char text[64];
    if (value >= kGB) {
        std::snprintf(text, sizeof text, "%.1f GB", value / kGB);
    } else if (value >= 10 * kMB) {
        std::snprintf(text, sizeof text, "%.0f MB", value / kMB);
    } else if (value >= kMB) {
        std::snprintf(text, sizeof text, "%.1f MB", value / kMB);
    } else if (bytes >= 1024) {
        std::snprintf(text, sizeof text, "%.0f KB", value / kKB);
    } else {
        std::snprintf(text, sizeof text, "%zu bytes", bytes);
    }
    return text;
}

std::string no_room_words(const std::string& what, std::size_t size,
                          const server_limits::disk_room& room, const std::string& then) {
    std::string text = "The computer has no room for the " + what + " just now: ";
    // Must come before the test for no room, since an unmeasured disk has room 0 too.
    if (!room.known) {
        text += "it is " + size_in_words(size) +
                ", and the free space on the computer's disk cannot be measured.";
    } else if (room.room == 0) {
        text += "its disk has only " + size_in_words(room.free) +
                " free, and Merrow leaves at least " + size_in_words(room.margin) +
                " free for the rest of the system.";
    } else {
        text += "it is " + size_in_words(size) + ", and Merrow can take only " +
                size_in_words(room.room) + " of the " + size_in_words(room.free) +
                " free on its disk, leaving the rest to the system.";
    }
    // `then` continues the sentence, so it is given without a capital or full stop.
    return text + " Free some space on the computer's disk, then " + then + ".";
}

std::string disk_full_words() {
    return "The computer's disk is full just now. Free some space on it, then try again.";
}

} // namespace http::server
