/*
 * Keeps a list file of which address made which backup and deletes an address's surplus ones.
 * register_backup drives everything: under an exclusive lock it reads the list, drops stale lines,
 * appends the new backup, unlinks the oldest surplus files and writes the list back. Position in
 * the list is the only record of age, so entries must keep their order from reading to writing.
 * Failed system calls surface as std::system_error.
 */
#include "network/backup_register.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

namespace http::server {

namespace {

const char kRegister[] = "Backup senders";
// Written in the same directory as the list itself, so that the rename stays within one file
// system and can replace the list in one step.
const char kNextRegister[] = "Backup senders.new";

// Copies errno into the exception before unwinding closes any descriptor, so a close on the way
// out cannot change the code reported.
[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A descriptor closed with its scope.
struct descriptor {
    // Negative when the open failed, and then nothing is closed. Do not copy a descriptor: both
    // copies would close the same number.
    int fd;
    ~descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Every byte that could end a field or a line, or is no printable ASCII,
// as %XX, so that any name or key fits on its line.
std::string encoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Without the cast, a byte such as 0xC3 could be negative where char is signed and index
        // before kHex; as unsigned it gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses encoded, and gives nothing for a damaged escape. Only upper-case hex digits count, as
// encoded writes them.
std::optional<std::string> decoded(const std::string& text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%41" passes with i = 0 (2 < 3), while "%4" is refused (2 >=
        // 2).
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = digit(text[i + 1]);
        const int low = digit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

struct entry {
    // Compared as plain text, so one sender must be spelled the same way on every call.
    std::string address;
    // Within the backup folder.
    std::filesystem::path backup;
};

// A path within the folder that cannot lead out of it.
bool stays_inside(const std::filesystem::path& relative) {
    if (relative.empty() || !relative.is_relative()) {
        return false;
    }
    return std::none_of(relative.begin(), relative.end(),
                        [](const std::filesystem::path& part) { return part == ".."; });
}

// The list as the file holds it; a line that does not read whole (one a
// crash cut short) is left out, so that its backup is never removed.
std::vector<entry> read_register(const std::filesystem::path& file) {
    std::vector<entry> entries;
    const descriptor fd{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (fd.fd < 0) {
        // No list yet counts as an empty one; any other failure throws, so that an unreadable list
        // is not taken for empty and overwritten.
        if (errno == ENOENT) {
            return entries;
        }
        throw_errno("open " + file.string());
    }
    std::string text;
    char block[8192];
    for (;;) {
        const ssize_t count = ::read(fd.fd, block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw_errno("read " + file.string());
        }
        if (count == 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(count));
    }
    std::size_t start = 0;
    // Only text ended by a newline is taken as a line; a remainder after the last newline is
    // ignored.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const auto address = decoded(line.substr(0, tab));
        const auto backup = decoded(line.substr(tab + 1));
        if (address && backup && stays_inside(*backup)) {
            entries.push_back({*address, *backup});
        }
    }
    return entries;
}

// Replaces the list of the backup folder whole: a crash leaves the old
// one or the new one.
void write_register(const std::filesystem::path& folder, const std::vector<entry>& entries) {
    std::string text;
    for (const entry& e : entries) {
        text += encoded(e.address) + '\t' + encoded(e.backup.string()) + '\n';
    }
    const std::filesystem::path next = folder.parent_path() / kNextRegister;
    {
        const descriptor fd{
            ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (fd.fd < 0) {
            throw_errno("open " + next.string());
        }
        std::size_t done = 0;
        // write may take only part of the text, so the loop goes on from what is done.
        while (done < text.size()) {
            const ssize_t written = ::write(fd.fd, text.data() + done, text.size() - done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw_errno("write " + next.string());
            }
            done += static_cast<std::size_t>(written);
        }
        // The data must reach the disk before the rename, or a crash could leave the list's name
        // on an incomplete file.
        if (::fsync(fd.fd) != 0) {
            throw_errno("fsync " + next.string());
        }
    }
    if (::rename(next.c_str(), (folder.parent_path() / kRegister).c_str()) != 0) {
        throw_errno("rename " + next.string());
    }
}

// Looks at the path itself without following a final symbolic link. A missing file or a failed
// query gives false instead of throwing.
bool names_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

} // namespace

std::vector<std::filesystem::path> register_backup(const std::filesystem::path& folder,
                                                   const std::filesystem::path& backup,
                                                   const std::string& address, std::size_t keep) {
    // One server changes the list at a time, also another program's.
    const descriptor lock{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (lock.fd < 0) {
        throw_errno("open " + folder.string());
    }
    // The folder is locked rather than the list, because each write replaces the list by a new
    // file, and a lock on the old one would not hold off later openers. The lock lasts until the
    // function returns, after the write.
    while (::flock(lock.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw_errno("flock " + folder.string());
        }
    }
    const std::filesystem::path made = backup.lexically_relative(folder);
    std::vector<entry> entries;
    // An old line for a reused name must go, whichever address it carries: pruning it later would
    // delete the new file.
    for (entry& e : read_register(folder.parent_path() / kRegister)) {
        // A backup the person removed, or a name a new backup took again.
        if (e.backup != made && names_regular_file(folder / e.backup)) {
            entries.push_back(std::move(e));
        }
    }
    entries.push_back({address, made});
    std::size_t held = std::count_if(entries.begin(), entries.end(),
                                     [&](const entry& e) { return e.address == address; });
    std::vector<std::filesystem::path> removed;
    // The new entry is last and the limit at least 1, so the loop stops before reaching it. With
    // keep 2 and three older backups, held starts at 4, the two oldest go, and the third stays
    // with the new one.
    for (auto e = entries.begin(); held > std::max<std::size_t>(keep, 1) && e != entries.end();) {
        if (e->address != address) {
            ++e;
            continue;
        }
        const std::filesystem::path old = folder / e->backup;
        if (::unlink(old.c_str()) != 0 && errno != ENOENT) {
            throw_errno("unlink " + old.string());
        }
        removed.push_back(old);
        e = entries.erase(e);
        --held;
    }
    // Written after the unlinks: if the process stops in between, the old list still names the
    // deleted files, and the next call drops those lines.
    write_register(folder, entries);
    return removed;
}

} // namespace http::server
