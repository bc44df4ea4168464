// The phone sync protocol: backups of the phone's data under "/backups/",
// and the documents open on the desktop under "/open/". Called for every
// complete request, on the server's thread or, for the documents, on the
// document worker's; always fills the reply.
#pragma once

#include "network/Document.h"
#include "network/server_limits.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace http::server {

class body_file;
struct reply;
struct request;

// $XDG_DATA_HOME/Merrow/Backups (the user's application data folder).
std::filesystem::path backup_directory();

class request_handler {
public:
    // The delegate must not be null. The limits bound the backups kept.
    explicit request_handler(std::shared_ptr<DocumentDelegate> delegate,
                             const server_limits& limits = {});
    request_handler(const request_handler&) = delete;
    request_handler& operator=(const request_handler&) = delete;

    // Never throws: every failure becomes a plain-text reply. A file's
    // bytes are sent from the file (reply::file). Requests that work on
    // documents are handled on one thread, one at a time, and those that
    // do not on another, possibly at the same time.
    void handle_request(const request& req, reply& rep);
    // No request waits for the documents: the copies made so far can
    // answer no later one (see handle_open), and go when their replies do.
    void forget_copies() { mCopies.clear(); }

    // What work on the open documents, which the main thread does, the
    // request needs: none (for a backup, or an answer to a malformed or
    // unknown request), the list of them, or more (a copy, a merge or a new
    // document). Called on any thread.
    enum class document_work { none, listing, copy };
    static document_work work_for(const request& req);

    // Removes the documents received into the temporary folder, with what
    // their merges made beside them, that a program which was killed or
    // ended while working on them left there; those another running
    // program holds stay. Never throws.
    static void remove_left_temporaries();

    static bool starts_with(const std::string& s, const std::string& prefix);
    static bool ends_with(const std::string& s, const std::string& suffix);

private:
    class temporary_files;

    // Removes the temporaries of backups whose upload never finished.
    static void remove_stale_backup_temporaries();

    void handle(const request& req, reply& rep, temporary_files& temporaries);
    void handle_backups(const request& req, reply& rep, const std::vector<std::string>& segments);
    void handle_open(const request& req, reply& rep, const std::string& path,
                     temporary_files& temporaries);
    std::shared_ptr<Document> GetOpenDocument(const std::string& path);

    // Refuses, with NoRoom, a backup that would leave less free on the
    // backup folder's disk than the server leaves to the rest of the
    // system.
    void require_room_for_backup(const request& req) const;
    // Notes which address made the backup and removes its oldest beyond
    // those an address keeps, saying so in the log.
    void keep_newest_backups(const std::filesystem::path& backup, const request& req) const;

    std::shared_ptr<DocumentDelegate> mDelegate;
    server_limits mLimits;
    // The last copy made of each document, and when it was begun, while
    // requests may wait that it answers. Only the document worker's thread
    // uses it.
    struct document_copy {
        std::shared_ptr<const body_file> file;
        std::chrono::steady_clock::time_point begun;
    };
    std::map<ContextID, document_copy> mCopies;
};

} // namespace http::server
