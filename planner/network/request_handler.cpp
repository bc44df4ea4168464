#include "network/request_handler.h"

#include "network/Document.h"
#include "network/backup_register.h"
#include "network/body_file.h"
#include "network/reply.h"
#include "network/request.h"
#include "network/server_limits.h"

#include "Engine/MWApplicationPrefs.h"
#include "Platform/DebugBlock.h"
#include "Platform/DebugDestination.h"
#include "Platform/FileSpecification.h"
#include "Platform/URI.h"
#include "Vantrell/TemporaryFile.h"
#include "storage/HeldFiles.h"
#include "storage/ReceivedFile.h"

#include <VantXML/StringOutputStream.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/XMLWriter.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string_view>
#include <system_error>
#include <utility>

namespace http::server {

namespace {

const char kSQLiteContentType[] = "application/vnd.vantrell.merrow.sqlite";
const char kRelative[] = "The request URI cannot be relative.";
const char kUnexpectedMethod[] = "The request URI used an unexpected method.";
const char kDocumentNotFound[] = "Could not find the requested document.";
const char kInternalFailure[] = "The computer could not finish the request. Try again; if it "
                                "fails again, the computer's log says what went wrong.";

// A request path that would leave the folder it names, or whose structure
// its escapes would change.
class relative_uri : public std::exception {
public:
    const char* what() const noexcept override { return kRelative; }
};

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A descriptor closed with its scope.
class file_descriptor {
public:
    explicit file_descriptor(int fd)
        : mFD(fd) {}
    ~file_descriptor() {
        if (mFD >= 0) {
            ::close(mFD);
        }
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return mFD; }
    // Hands the descriptor to the caller, who closes it.
    int release() { return std::exchange(mFD, -1); }
    // Closes now, reporting the failure a delayed write error gives.
    void close() {
        const int fd = mFD;
        mFD = -1;
        if (::close(fd) != 0) {
            throw_errno("close");
        }
    }

private:
    int mFD;
};

// The request's body, byte for byte, wherever the server held it.
void write_body(int fd, const request& req) {
    if (!req.write_body(fd)) {
        throw_errno("write");
    }
}

const char kTemporaryPrefix[] = "mwtemp-";

// A temporary that write_backup has not finished (or never will, when the
// server died during the upload): never a backup.
bool is_temporary_name(const std::filesystem::path& item) {
    return request_handler::starts_with(item.filename().string(), kTemporaryPrefix);
}

// Whether the name is one create_exclusive_temporary makes: the prefix, a
// decimal number and ".mwsql". A person's own "mwtemp-notes.mwsql" is not.
bool is_own_temporary_name(const std::filesystem::path& item) {
    const std::string name = item.filename().string();
    const std::string_view prefix = kTemporaryPrefix;
    const std::string_view suffix = ".mwsql";
    if (name.size() <= prefix.size() + suffix.size() ||
        !request_handler::starts_with(name, std::string(prefix)) ||
        !request_handler::ends_with(name, std::string(suffix))) {
        return false;
    }
    const std::string_view number =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the path still names the open file: a temporary that a starting
// server found unlocked and removed names nothing, or another file.
bool names_open_file(const std::filesystem::path& path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Creates a new file, readable and writable by the user only, named
// "mwtemp-<random>.mwsql" in the folder; returns its open descriptor. The
// file is locked (flock) as long as the descriptor is open: an upload
// writing it holds the lock, and the system lets go of it when the process
// dies, so that a temporary nobody holds is known to be abandoned.
int create_exclusive_temporary(const std::filesystem::path& folder, std::filesystem::path& path) {
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%llu.mwsql", kTemporaryPrefix,
                      static_cast<unsigned long long>(MWApplicationPrefs::Get().GetRandomUInt64()));
        path = folder / name;
        file_descriptor fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno != EEXIST) {
                throw_errno("open " + path.string());
            }
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                throw_errno("flock " + path.string());
            }
            continue;
        }
        if (names_open_file(path, fd.get())) {
            return fd.release();
        }
    }
}

// Gives a complete file its final name without replacing one that exists.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throw_errno("rename " + from.string());
    }
    // A file system without the flag: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw_errno("link " + to.string());
    }
    ::unlink(from.c_str());
    return true;
}

void sync_folder(const std::filesystem::path& folder) {
    file_descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        throw_errno("fsync " + folder.string());
    }
}

// Writes the body as a new backup in the folder, named by the local time;
// when that second's name is taken, by the next free second. The bytes go
// to a temporary at the top of the backup folder first, so a backup is
// whole or absent, and the temporaries a dead server leaves are found there
// alone, never among the folders a person keeps below.
std::filesystem::path write_backup(const std::filesystem::path& folder, const request& req) {
    std::filesystem::path temporary;
    file_descriptor fd(create_exclusive_temporary(backup_directory(), temporary));
    try {
        write_body(fd.get(), req);
        if (::fsync(fd.get()) != 0) {
            throw_errno("fsync " + temporary.string());
        }
        // The descriptor, and with it the lock, stays open until the file
        // has its final name: unlocked, a starting server would take the
        // temporary for an abandoned one. The bytes reached the disk.
        std::time_t when = std::time(nullptr);
        for (int attempt = 0;; ++attempt, ++when) {
            if (attempt == 100'000) {
                throw std::system_error(EEXIST, std::generic_category(), "no free backup name");
            }
            std::tm local{};
            localtime_r(&when, &local);
            char name[64];
            std::strftime(name, sizeof name, "%Y-%m-%d %H-%M-%S.mwsql", &local);
            if (rename_without_replacing(temporary, folder / name)) {
                sync_folder(folder);
                return folder / name;
            }
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// A reply that sends the file's bytes, read from the file as they are
// written to the peer.
void file_reply(reply& rep, std::shared_ptr<const body_file> file) {
    rep = reply();
    rep.status = reply::ok;
    rep.headers.push_back({"Content-Length", std::to_string(file->size())});
    rep.headers.push_back({"Content-Type", kSQLiteContentType});
    rep.file = std::move(file);
}

// A reply that sends the temporary the request made; its name goes with
// the request, and what is open of it stays until the reply is sent. The
// file, or null when it cannot be opened.
std::shared_ptr<const body_file> send_temporary(reply& rep, const std::filesystem::path& path) {
    std::shared_ptr<const body_file> file = body_file::open(path);
    if (!file) {
        rep = reply::custom_reply(reply::not_found, "The requested file could not be found.");
        return nullptr;
    }
    file_reply(rep, file);
    return file;
}

// A listing: the root "directory" element around what the body writes.
void listing_reply(reply& rep, const std::function<void(VantXML::XMLWriter&)>& entries) {
    VantXML::StringOutputStream output;
    {
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        writer.StartDocument("1.0", "UTF-8", "yes");
        writer.StartElement("directory");
        entries(writer);
        writer.EndDocument();
    }
    rep = reply();
    rep.status = reply::ok;
    rep.body = output.GetText();
    rep.headers.push_back({"Content-Type", "application/xml"});
    rep.headers.push_back({"Content-Length", std::to_string(rep.body.size())});
}

void write_entry(VantXML::XMLWriter& writer, const char* kind, const std::string& name,
                 const std::string& path) {
    writer.StartElement(kind);
    writer.StartElement("name");
    writer.WriteString(name.c_str());
    writer.EndElement();
    writer.StartElement("path");
    writer.WriteString(path.c_str());
    writer.EndElement();
    writer.EndElement();
}

// The length of the well-formed UTF-8 sequence at the start of the bytes
// (no overlong forms, surrogates or code points above U+10FFFF), 0 when
// there is none.
std::size_t utf8_sequence_length(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Whether the bytes are UTF-8 throughout.
bool is_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = utf8_sequence_length(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

// The bytes for a log line: each one outside printable ASCII as %XX.
std::string escaped_bytes(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '%') {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

// The listing is UTF-8 and the server takes only UTF-8 request paths, so an
// entry whose file name is other bytes could be neither shown nor restored:
// it is left out of the listing, with a log line naming it.
bool listable_name(const std::filesystem::path& item) {
    const std::string name = item.filename().string();
    if (is_utf8(name)) {
        return true;
    }
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAllMessages,
                                                 "Phone sync: the backup listing leaves out " +
                                                     escaped_bytes(item.string()) +
                                                     ": its name is not UTF-8");
    return false;
}

bool is_digit_text(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether every component of the folder begins the path.
bool lies_in(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (const auto& component : folder) {
        if (component.empty()) {
            continue; // the empty last element of a path with a final "/"
        }
        if (p == path.end() || *p != component) {
            return false;
        }
        ++p;
    }
    return true;
}

// The file system path a "/backups/..." request names: each segment after
// "backups" a plain name, and the result, with links resolved, inside the
// backup folder. Anything else throws relative_uri.
std::filesystem::path request_to_backup_path(const std::vector<std::string>& segments,
                                             bool folder) {
    const std::filesystem::path base = backup_directory();
    std::filesystem::path path = base;
    const std::size_t end = folder ? segments.size() - 1 : segments.size();
    for (std::size_t i = 2; i < end; ++i) {
        const std::string& segment = segments[i];
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
            throw relative_uri();
        }
        path /= segment;
    }
    if (!lies_in(std::filesystem::weakly_canonical(path),
                 std::filesystem::weakly_canonical(base))) {
        throw relative_uri();
    }
    return path;
}

// "/backups" and the file's path below the backup folder, URL-encoded,
// with a final "/" for a folder; empty for a file elsewhere.
std::string path_to_absolute_url_path(const std::filesystem::path& file, bool is_folder) {
    const std::string base = backup_directory().string();
    const std::string text = file.string();
    if (!request_handler::starts_with(text, base)) {
        return {};
    }
    return "/backups" + Vantrell::url_encode(text.substr(base.size()), false) +
           (is_folder ? "/" : "");
}

std::string path_to_url(const request& req, const std::filesystem::path& file) {
    const std::string path = path_to_absolute_url_path(file, false);
    if (path.empty()) {
        return {};
    }
    return "http://" + req.get_header("Host") + path;
}

// A document the phone sends is a SQLite database: at least the 100 bytes
// of its header, which begins with the format's own text. Anything else
// (an empty body too, which SQLite would take for a new database) is
// refused before any document is opened or made.
void require_sqlite_file(const request& req) {
    static constexpr char kHeader[] = "SQLite format 3";
    if (req.body_size() < 100 ||
        req.body_head(sizeof kHeader).compare(0, sizeof kHeader, kHeader, sizeof kHeader) != 0) {
        throw BadDocument();
    }
}

// Whether the failure is a write that found the disk (or the user's
// quota) full.
bool found_disk_full(const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (system == nullptr) {
        return false;
    }
    const std::error_condition condition = system->code().default_error_condition();
    return condition.category() == std::generic_category() &&
           (condition.value() == ENOSPC || condition.value() == EDQUOT);
}

void log_no_room(const request& req, const std::string& words) {
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAllMessages,
                                                 "Phone sync: " + req.method + " " + req.uri +
                                                     " was answered 503: " + words);
}

} // namespace

// The temporaries of one request, removed when its reply is built or it
// failed.
class request_handler::temporary_files {
public:
    temporary_files() = default;
    temporary_files(const temporary_files&) = delete;
    temporary_files& operator=(const temporary_files&) = delete;
    ~temporary_files() {
        for (const auto& path : mPaths) {
            ::unlink(path.c_str());
            Vantrell::Merrow::HeldFiles::LetGo(path);
        }
    }

    // A new empty file in the user's temporary folder.
    std::filesystem::path GetTemporaryFilePath() {
        const std::filesystem::path folder = Vantrell::TemporaryFilesDirectory();
        std::filesystem::create_directories(folder);
        std::filesystem::path path;
        file_descriptor fd(create_exclusive_temporary(folder, path));
        Hold(path, fd.get());
        fd.close();
        return path;
    }

    // The body, byte for byte, in a new temporary file.
    std::filesystem::path SaveRemoteToTemporary(const request& req) {
        const std::filesystem::path folder = Vantrell::TemporaryFilesDirectory();
        std::filesystem::create_directories(folder);
        std::filesystem::path path;
        file_descriptor fd(create_exclusive_temporary(folder, path));
        Hold(path, fd.get());
        write_body(fd.get(), req);
        fd.close();
        return path;
    }

private:
    // Held (its lock kept) until the request is done, through the merge
    // that writes it back, so that another copy of the program starting
    // meanwhile leaves it alone.
    void Hold(const std::filesystem::path& path, int fd) {
        mPaths.push_back(path);
        const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lock >= 0) {
            Vantrell::Merrow::HeldFiles::Keep(path, lock);
        }
    }

    std::vector<std::filesystem::path> mPaths;
};

std::filesystem::path backup_directory() {
    return VantPlatform::FileSpecification::UserApplicationSupportFolder().AsPath() / "Merrow" /
           "Backups";
}

request_handler::request_handler(std::shared_ptr<DocumentDelegate> delegate,
                                 const server_limits& limits)
    : mDelegate(std::move(delegate))
    , mLimits(limits) {
    remove_stale_backup_temporaries();
    remove_left_temporaries();
}

void request_handler::remove_left_temporaries() {
    Vantrell::Merrow::ReceivedDocument::RemoveLeftBehind(
        Vantrell::TemporaryFilesDirectory(),
        [](std::string_view name) { return is_own_temporary_name(std::filesystem::path(name)); });
}

// An upload whose server died while writing leaves its temporary behind,
// and nothing else would ever remove it. A temporary of the user's that no
// upload holds locked (another server may share the folder) belongs to no
// upload still running, however recently it was written. Only the top of
// the backup folder holds temporaries: what lies below is the person's.
void request_handler::remove_stale_backup_temporaries() {
    std::error_code error;
    std::filesystem::directory_iterator entries(backup_directory(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& item = entries->path();
        if (!is_own_temporary_name(item)) {
            continue;
        }
        file_descriptor fd(::open(item.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::getuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            !names_open_file(item, fd.get())) {
            continue;
        }
        ::unlink(item.c_str());
    }
}

bool request_handler::starts_with(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool request_handler::ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void request_handler::handle_request(const request& req, reply& rep) {
    DebugBlock block('ipsy', "handle_request");
    try {
        temporary_files temporaries;
        handle(req, rep, temporaries);
    } catch (const Vantrell::InvalidURISyntax&) {
        rep = reply::custom_reply(reply::bad_request, "The request URI was malformed.");
    } catch (const relative_uri&) {
        rep = reply::custom_reply(reply::bad_request, kRelative);
    } catch (const DocumentClosed&) {
        rep = reply::custom_reply(reply::not_found, kDocumentNotFound);
    } catch (const ServerStopping&) {
        rep = reply::stock_reply(reply::service_unavailable);
    } catch (const DocumentBusy&) {
        rep = reply::stock_reply(reply::service_unavailable);
        rep.headers.push_back({"Retry-After", "1"});
    } catch (const BadDocument& error) {
        rep = reply::custom_reply(reply::bad_request, error.what());
    } catch (const NoRoom& error) {
        log_no_room(req, error.what());
        rep = reply::no_room(error.what());
    } catch (const WorkStopped& error) {
        rep = reply::custom_reply(reply::service_unavailable, error.what());
    } catch (const FailureSaid& error) {
        // The desktop showed why in words; the phone gets the same ones.
        rep = reply::custom_reply(reply::internal_server_error, error.what());
    } catch (const std::exception& error) {
        // What failed inside (a storage error's code, a local path, a
        // source line) goes to the log; the peer is told in words only.
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAllMessages,
            std::string("Phone sync: ") + req.method + " " + req.uri + " failed: " + error.what());
        // A full disk is told as a body with no room is: to come again.
        rep = found_disk_full(error)
                  ? reply::no_room(disk_full_words())
                  : reply::custom_reply(reply::internal_server_error, kInternalFailure);
    } catch (...) {
        Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kAllMessages,
                                                     std::string("Phone sync: ") + req.method +
                                                         " " + req.uri + " failed.");
        rep = reply::custom_reply(reply::internal_server_error, kInternalFailure);
    }
}

namespace {

// The request target's path, percent-decoded, and its segments. The path is
// split at its "/" before decoding: an encoded "/" or NUL would change which
// file it names. Throws relative_uri for a path that would leave the folder
// it names, Vantrell::InvalidURISyntax for a malformed target.
std::string decoded_path(const request& req, std::vector<std::string>& segments) {
    const Vantrell::URI uri(req.uri.c_str(), Vantrell::URI::PathQueryFragment{});
    segments = uri.PathSegments();
    std::string path;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].find_first_of(std::string("/\0", 2)) != std::string::npos) {
            throw relative_uri();
        }
        path += (i == 0 ? "" : "/") + segments[i];
    }
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
        throw relative_uri();
    }
    return path;
}

} // namespace

request_handler::document_work request_handler::work_for(const request& req) {
    std::vector<std::string> segments;
    std::string path;
    try {
        path = decoded_path(req, segments);
    } catch (...) {
        // Answered with what is wrong with it, at once.
        return document_work::none;
    }
    if (!starts_with(path, "/open/")) {
        return document_work::none;
    }
    return path == "/open/" && req.method == "GET" ? document_work::listing : document_work::copy;
}

void request_handler::handle(const request& req, reply& rep, temporary_files& temporaries) {
    std::vector<std::string> segments;
    const std::string path = decoded_path(req, segments);
    if (starts_with(path, "/backups/")) {
        handle_backups(req, rep, segments);
    } else if (starts_with(path, "/open/")) {
        handle_open(req, rep, path, temporaries);
    } else {
        rep = reply::custom_reply(reply::bad_request,
                                  "The request URI did not start with a recognized prefix.");
    }
}

void request_handler::handle_backups(const request& req, reply& rep,
                                     const std::vector<std::string>& segments) {
    const bool folder = segments.back().empty();
    const std::filesystem::path path = request_to_backup_path(segments, folder);
    if (folder) {
        if (req.method == "POST") {
            DebugBlock block('ipsy', "Creating a backup");
            std::filesystem::create_directories(path);
            // Checked again now that the folders exist.
            request_to_backup_path(segments, folder);
            require_room_for_backup(req);
            const std::filesystem::path file = write_backup(path, req);
            keep_newest_backups(file, req);
            rep = reply();
            rep.status = reply::created;
            rep.headers.push_back({"Location", path_to_url(req, file)});
        } else if (req.method == "GET") {
            // A folder that does not exist yet (no backup was ever made
            // there) holds nothing.
            std::error_code missing;
            std::filesystem::directory_iterator entries(path, missing);
            if (missing && missing != std::errc::no_such_file_or_directory) {
                throw std::filesystem::filesystem_error("list", path, missing);
            }
            listing_reply(rep, [&](VantXML::XMLWriter& writer) {
                for (const auto& entry : entries) {
                    // Links are never served, so they are not listed.
                    const auto status = entry.symlink_status();
                    const std::filesystem::path& item = entry.path();
                    if (!listable_name(item)) {
                        continue;
                    }
                    if (std::filesystem::is_directory(status)) {
                        write_entry(writer, "directory", item.filename().string(),
                                    path_to_absolute_url_path(item, true));
                    } else if (std::filesystem::is_regular_file(status) &&
                               item.extension() == ".mwsql" && !is_temporary_name(item)) {
                        write_entry(writer, "file", item.stem().string(),
                                    path_to_absolute_url_path(item, false));
                    }
                }
            });
        } else {
            rep = reply::custom_reply(reply::bad_request, kUnexpectedMethod);
        }
        return;
    }
    if (req.method != "GET") {
        rep = reply::custom_reply(reply::bad_request, kUnexpectedMethod);
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) ||
        is_temporary_name(path)) {
        rep = reply::custom_reply(reply::forbidden, "Only regular files can be restored.");
        return;
    }
    std::shared_ptr<const body_file> backup = body_file::open(path);
    if (!backup) {
        rep = reply::custom_reply(reply::not_found, "The file to restore could not be opened.");
        return;
    }
    file_reply(rep, std::move(backup));
}

void request_handler::require_room_for_backup(const request& req) const {
    const server_limits::disk_room room = mLimits.room_on_disk_of(backup_directory());
    if (room.known && req.body_size() > room.room) {
        throw NoRoom(no_room_words("backup", req.body_size(), room, "back up again"));
    }
}

void request_handler::keep_newest_backups(const std::filesystem::path& backup,
                                          const request& req) const {
    // The backup is whole and kept whatever becomes of the list: a list
    // that cannot be kept up to date is for the log, not the phone.
    try {
        for (const std::filesystem::path& removed : register_backup(
                 backup_directory(), backup, req.peer, mLimits.max_backups_per_address)) {
            Vantrell::Debugging::DebugDestination::Write(
                Vantrell::Debugging::kAllMessages,
                "Phone sync: removed the backup " + escaped_bytes(removed.string()) + " of " +
                    req.peer + ": an address keeps its " +
                    std::to_string(mLimits.max_backups_per_address) + " newest backups");
        }
    } catch (const std::exception& error) {
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAllMessages,
            "Phone sync: the backup " + escaped_bytes(backup.string()) + " of " + req.peer +
                " is not in the list of backups each address keeps: " + error.what());
    }
}

void request_handler::handle_open(const request& req, reply& rep, const std::string& path,
                                  temporary_files& temporaries) {
    if (path == "/open/") {
        if (req.method == "GET") {
            const std::unique_ptr<DocumentEnumerator> documents = mDelegate->AllDocuments();
            listing_reply(rep, [&](VantXML::XMLWriter& writer) {
                for (; documents->IsValid(); documents->Next()) {
                    const std::shared_ptr<Document> document = documents->GetDocument();
                    // Offered once it is whole.
                    if (!document->IsOpen()) {
                        continue;
                    }
                    write_entry(writer, "file", document->GetName(),
                                "/open/" + std::to_string(document->GetContextID()));
                }
            });
        } else if (req.method == "POST") {
            require_sqlite_file(req);
            mDelegate->NewDocument(temporaries.SaveRemoteToTemporary(req));
            rep = reply::stock_reply(reply::ok);
        } else {
            rep = reply::custom_reply(reply::bad_request, kUnexpectedMethod);
        }
        return;
    }
    if (req.method != "GET" && req.method != "POST") {
        rep = reply::custom_reply(reply::bad_request, kUnexpectedMethod);
        return;
    }
    const std::shared_ptr<Document> document = GetOpenDocument(path);
    if (!document) {
        rep = reply::custom_reply(reply::not_found, kDocumentNotFound);
        return;
    }
    if (req.method == "GET") {
        // A copy begun after the request was whole holds what the document
        // held at some moment while the request waited for its answer: it
        // serves every such request, however many peers fetch the document
        // at once.
        const ContextID id = document->GetContextID();
        if (const auto found = mCopies.find(id);
            found != mCopies.end() && req.complete <= found->second.begun) {
            file_reply(rep, found->second.file);
            return;
        }
        const auto begun = std::chrono::steady_clock::now();
        const std::filesystem::path file = temporaries.GetTemporaryFilePath();
        document->SaveTo(file);
        if (std::shared_ptr<const body_file> copy = send_temporary(rep, file)) {
            mCopies[id] = {std::move(copy), begun};
        }
        return;
    }
    require_sqlite_file(req);
    const std::filesystem::path file = temporaries.SaveRemoteToTemporary(req);
    document->SyncWith(file);
    send_temporary(rep, file);
}

std::shared_ptr<Document> request_handler::GetOpenDocument(const std::string& path) {
    // Plain decimal digits within the range of an identity; anything else
    // (a sign, hexadecimal, an exponent, too many digits) names no document.
    const std::string digits = path.substr(6);
    ContextID id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || !is_digit_text(digits) || error != std::errc() ||
        end != digits.data() + digits.size()) {
        return nullptr;
    }
    const std::unique_ptr<DocumentEnumerator> documents = mDelegate->AllDocuments();
    bool opening = false;
    for (; documents->IsValid(); documents->Next()) {
        std::shared_ptr<Document> document = documents->GetDocument();
        if (document->GetContextID() == id) {
            return document;
        }
        opening = opening || !document->IsOpen();
    }
    // A document still being opened (a question about its repairs up) may
    // not have its identity yet: it may be the one asked for, which a phone
    // told "not found" would take for gone. It is told to come again.
    if (opening) {
        throw DocumentBusy();
    }
    return nullptr;
}

} // namespace http::server
