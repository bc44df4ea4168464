// Which address made each backup the phone sync server keeps, so that each
// address keeps only its newest few however many it sends. The list is a
// file beside the backup folder ("Backup senders"), never served to a
// peer, one line for each backup, oldest first: the address (as host_key
// gives it) and the backup's path within the folder. Backups the
// list does not name (the person's own files, those made before it was
// kept) are never removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace http::server {

// Notes that the address made the backup, a file below the backup folder,
// and removes that address's oldest backups beyond the newest keep (at
// least the new one stays); returns the backups removed. Backups named in
// the list that are gone, or are no longer regular files, leave it. Throws
// std::system_error when the list cannot be read or written.
std::vector<std::filesystem::path> register_backup(const std::filesystem::path& folder,
                                                   const std::filesystem::path& backup,
                                                   const std::string& address, std::size_t keep);

} // namespace http::server
