// The bounds the phone sync server puts on a peer: sizes, deadlines and
// counts. The defaults serve the phone; tests set small ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

namespace http::server {

struct server_limits {
    // The request line with its CR LF.
    std::size_t max_request_line = 8 * 1024;
    // All header lines with their line ends and the blank line.
    std::size_t max_header_bytes = 64 * 1024;
    std::size_t max_header_lines = 100;
    // A larger "Content-Length" is refused before any of the body is read,
    // as is one larger than max_held_body_bytes.
    std::size_t max_body = 256 * 1024 * 1024;
    // From the accept to the end of the request line and headers, however
    // the bytes come: a peer that trickles its headers gives up its place
    // soon.
    std::chrono::milliseconds header_deadline{5'000};
    // Between two reads that bring data.
    std::chrono::milliseconds idle_deadline{10'000};
    // A body is read to its end, however long it takes, while it keeps
    // coming at this least rate (bytes a second, 0 for none) since its
    // headers were in, its first body_grace not counted: at every moment it
    // has brought min_body_rate * (time since then - body_grace) bytes.
    // What it brings ahead of that is credit for a later pause, which
    // idle_deadline still bounds. A phone on a slow link (16 KB/s and
    // more) is far above it; a peer that trickles a few bytes a second is
    // cut off soon after the grace. A reply is written to its end on the
    // same terms, counting the bytes that have reached the peer (what the
    // system still holds for it does not count), from when writing began.
    std::size_t min_body_rate = 4 * 1024;
    std::chrono::milliseconds body_grace{5'000};
    // While a request whose headers are in waits for a place, or a body for
    // room among the held body bytes, a body (or a reply) that is behind
    // the least rate with only this grace gives up its place and its bytes
    // to it: a trickling peer never holds back one that keeps up.
    std::chrono::milliseconds crowded_body_grace{1'000};
    // For an answer written while the request is still to come: the
    // refusal, and "100 Continue".
    std::chrono::milliseconds write_deadline{30'000};
    // Connections served at once; those accepted beyond wait for a place.
    // The places are shared among the peer addresses that want them (an
    // IPv6 /64 counts as one, its hosts sharing its places among
    // themselves): when every place is taken and none by a body behind the
    // least rate, a request whose headers are in takes the place of the
    // slowest connection of the address holding the most places, if that
    // address holds at least two more than the request's (a body being
    // read first, the one furthest behind the least rate for its age; else
    // the connection served longest). A request from an address that holds
    // no place, and has not been cut off or turned away in the last minute,
    // takes, when none of those is to be had, the place of the transfer
    // cheapest to cut, of those that have had theirs for
    // crowded_body_grace: a peer that came back first, then the slowest
    // (else of one waiting for the document worker's answer whose address
    // came at least half as often lately as the request's, the one that
    // came the most). It first waits, up to twice crowded_body_grace, for a
    // place that will be free within crowded_body_grace; and an address
    // that came before lately takes no place of one that came half as
    // often (each ten seconds a place has been held counting as one more
    // coming): a transfer that keeps above the least rate is never cut for
    // peers that keep coming back. A host of a /64 whose network holds
    // places, held by its other hosts, takes one of those places in the
    // same way. Nothing tells the phone from any other peer, so a host
    // holding many addresses that keeps reconnecting, or whose fresh
    // addresses keep taking places, can keep a phone's request from being
    // served for as long as it keeps at it.
    std::size_t max_connections = 256;
    // The same for the connections from one peer address (one /64), so that
    // one peer holding idle connections cannot take every place.
    std::size_t max_connections_per_peer = 16;
    // Connections waiting for a place. A waiting connection's request line
    // and headers are read (under header_deadline), the body only once it
    // has a place; those whose headers are complete get a place first, and
    // among them those of the address holding the fewest places. One that
    // still waits after wait_deadline is answered 503 with "Retry-After".
    // A connection that finds every waiting place taken is answered so too,
    // unless an address waits with at least two more connections than its
    // own, or its address holds nothing, served or waiting, and another
    // holds two or more: then the last waiting connection of that address
    // (of the one holding the most) is answered so, and it waits in its
    // place.
    std::size_t max_waiting_connections = 256;
    std::chrono::milliseconds wait_deadline{30'000};
    // Connections being refused at once: each is answered and then read to
    // its end for at most refusal_linger, so that the peer sees the answer
    // before the close. A refusal beyond these ends the oldest one answered
    // at once; while this many are still being answered the server accepts
    // no more: further peers wait in the system's listen queue, so none is
    // closed unanswered.
    std::size_t max_refusing_connections = 64;
    std::chrono::milliseconds refusal_linger{2'000};
    // A body of at most this many bytes is held in memory; a larger one is
    // written to a file of its own in body_folder as it comes (a file no
    // other process can open, gone when the request is done), so that the
    // memory a connection holds is a read's worth however large its body.
    std::size_t max_memory_body = 64 * 1024;
    // Empty for the user's temporary folder, as it is when a body comes (a
    // folder named once could be gone by then).
    std::filesystem::path body_folder;
    std::filesystem::path body_folder_now() const;

    // The room on the disk that holds the folder: its free space (with own
    // bytes, which files of the server's there take, counted as free) less
    // the margin left to the rest of the system. Not known when the folder
    // cannot be looked at.
    struct disk_room {
        bool known = false;
        std::size_t free = 0;
        std::size_t margin = 0;
        std::size_t room = 0;
    };
    disk_room room_on_disk_of(const std::filesystem::path& folder, std::size_t own = 0) const;
    // The bytes the bodies of the served connections hold together, in
    // memory and in their files: the storage each has (growing by half at
    // a time, never beyond its announced length, never for what is only
    // announced), and storage kept for later bodies, which is the first to
    // go when room is needed. Never more than the room on the body
    // folder's disk (see room_on_disk_of), measured whenever a body comes
    // or its storage grows, the bytes the bodies' files take there counted
    // as free: a body that could not be held whole at that moment, even
    // with every other body gone, is answered 503 with "Retry-After" and
    // words saying so before any of it is read. What a
    // connection holds besides is bounded by the limits above (its
    // headers, a read's worth of its body while it waits for a place). Each
    // address holding body bytes has an equal share (the hosts of a /64
    // share what their network holds in the same way). A body whose next
    // read would go beyond takes the bytes of bodies behind the least rate
    // (see crowded_body_grace), else, when its address (or, within its
    // network, its host) holds less than its share, those of addresses
    // (hosts) that hold more: of a host that came back first, then the
    // body with the most still to come, then the youngest, never one with
    // less than three quarters of what the body itself has still to come,
    // and each address only while it holds more than its share. Else it
    // waits, keeping its place, for bytes to be freed, its time waiting not
    // counted against the least rate; bodies that wait get the bytes freed
    // in the order they began to wait, and it is answered 503 with
    // "Retry-After" at wait_deadline. When every body holding bytes waits
    // so, the one cheapest to cut in that order is cut off.
    std::size_t max_held_body_bytes = std::numeric_limits<std::size_t>::max();
    // What the server leaves free on a disk it writes to (the body
    // folder's, the backup folder's) for the rest of the system: a quarter
    // of the free space, and at least this.
    std::size_t disk_margin = std::size_t{256} * 1024 * 1024;
    // The backups the server keeps of each peer address (each IPv6 address
    // apart, so that another device of the phone's /64 never pushes the
    // phone's out): once an address has made one more, its oldest goes.
    // Backups are also never written beyond the room on the backup
    // folder's disk.
    std::size_t max_backups_per_address = 10;
    // Storage of bodies held in memory kept between requests: this many
    // buffers, each of at most this size; a larger one is freed when its connection
    // ends, and one that would take the bytes bodies may hold beyond their
    // limit is freed at once. (A file a reply sends is read a piece at a
    // time.)
    std::size_t max_spare_buffers = 2;
    std::size_t max_spare_buffer_bytes = 64 * 1024 * 1024;
    // After an accept error that may pass (no descriptor free, a peer that
    // gave up), the next accept waits this long.
    std::chrono::milliseconds accept_retry_delay{100};
};

// The words that tell a peer there is no room for what it sent (a
// "document", a "backup") of the size given, and what to do ("sync again").
std::string no_room_words(const std::string& what, std::size_t size,
                          const server_limits::disk_room& room, const std::string& then);
// The words for a write that found the disk full.
std::string disk_full_words();
// A size in words: "15 KB", "44 MB".
std::string size_in_words(std::size_t bytes);

} // namespace http::server
