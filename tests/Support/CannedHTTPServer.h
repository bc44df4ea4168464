// A small HTTP server on the loopback address for tests of clients: it
// answers each path with a reply the test gives as raw text, or holds the
// connection without answering (a stalled server), and counts the requests
// of each path. One thread serves every connection, one request each.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A background thread runs Serve, which takes one connection at a time, reads the request head,
// looks up the path and writes the reply or keeps the connection open. The test's thread fills
// mReplies through Answer, AnswerBody and Stall and reads mSeen through Requests, so both are
// touched under mMutex. The port is known once the constructor returns, and replies may be set or
// changed while the server runs. The destructor wakes the thread through a pipe, waits for it and
// then closes the descriptors.
class CannedHTTPServer {
public:
    CannedHTTPServer() {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 here, so the system picks a free one, and getsockname writes it back
        // into the address. Listening starts before the constructor returns, so a client that
        // connects at once waits in the backlog.
        if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(mListener, 16) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(mWake, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot start the canned HTTP server");
        }
        mPort = ntohs(address.sin_port);
        // The thread starts last, since Serve uses the listener and the pipe straight away.
        mThread = std::thread([this] { Serve(); });
    }
    ~CannedHTTPServer() {
        // The byte is never read, so the pipe stays readable and ends whichever of Serve's two
        // polls comes next, also the one waiting for the rest of a request.
        [[maybe_unused]] const ssize_t woken = ::write(mWake[1], "x", 1);
        // Serve uses mHeld and the descriptors without a lock, so they may be closed only after
        // the join.
        mThread.join();
        for (const int held : mHeld) {
            ::close(held);
        }
        ::close(mListener);
        ::close(mWake[0]);
        ::close(mWake[1]);
    }
    CannedHTTPServer(const CannedHTTPServer&) = delete;
    CannedHTTPServer& operator=(const CannedHTTPServer&) = delete;

    std::uint16_t Port() const { return mPort; }
    std::string URL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

    // The raw reply (status line, header fields, body) for the path; a path
    // with no reply is answered 404.
    void Answer(const std::string& path, std::string reply) {
        const std::lock_guard lock(mMutex);
        mReplies[path] = std::move(reply);
    }
    // A 200 reply with the body.
    void AnswerBody(const std::string& path, const std::string& body,
                    const std::string& type = "application/xml") {
        Answer(path, "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    // Requests for the path are read and never answered.
    void Stall(const std::string& path) {
        const std::lock_guard lock(mMutex);
        mReplies[path] = std::nullopt;
    }
    // The requests that arrived for the path, or for every path.
    int Requests(const std::string& path = {}) const {
        const std::lock_guard lock(mMutex);
        int count = 0;
        for (const std::string& seen : mSeen) {
            // A request whose path could not be read is stored as an empty path, so it counts in
            // the total alone.
            count += path.empty() || seen == path ? 1 : 0;
        }
        return count;
    }

private:
    void Serve() {
        for (;;) {
            pollfd fds[2] = {{mListener, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
                return;
            }
            const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd in[2] = {{connection, POLLIN, 0}, {mWake[0], POLLIN, 0}};
                if (::poll(in, 2, -1) < 0 || (in[1].revents & POLLIN)) {
                    ::close(connection);
                    return;
                }
                const ssize_t got = ::read(connection, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                head.append(buffer, static_cast<std::size_t>(got));
            }
            // "GET /path HTTP/1.1"
            const std::size_t start = head.find(' ');
            // For "GET /feed HTTP/1.1" start is 3 and end is 9, so the path is the 5 characters
            // from 4, "/feed".
            const std::size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
            const std::string path =
                end == std::string::npos ? std::string() : head.substr(start + 1, end - start - 1);
            std::optional<std::string> reply = "HTTP/1.1 404 Not Found\r\nContent-Length: "
                                               "0\r\nConnection: close\r\n\r\n";
            {
                const std::lock_guard lock(mMutex);
                // Counted before the reply goes out: a client that has its answer is already in
                // Requests.
                mSeen.push_back(path);
                if (const auto found = mReplies.find(path); found != mReplies.end()) {
                    reply = found->second;
                }
            }
            if (!reply) {
                // Left open until the destructor, so the client sees neither data nor an end of
                // the connection.
                mHeld.push_back(connection);
                continue;
            }
            std::size_t sent = 0;
            while (sent < reply->size()) {
                // One send may take just part of the reply, hence the loop. MSG_NOSIGNAL turns a
                // client that has hung up into an error here, where SIGPIPE would end the test
                // program.
                const ssize_t wrote =
                    ::send(connection, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(wrote);
            }
            ::close(connection);
        }
    }

    int mListener = -1;
    int mWake[2] = {-1, -1};
    std::uint16_t mPort = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    // No entry means 404, an empty optional means stall, and a text is sent as it stands.
    std::map<std::string, std::optional<std::string>> mReplies;
    std::vector<std::string> mSeen;
    std::vector<int> mHeld;
};
