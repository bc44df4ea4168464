// What the network tests share: running the test's event loop until a
// callback arrived (with a watchdog), and loopback listeners that never
// answer, that echo one request back as the reply's body, or that answer
// as a plain web server without WebDAV.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs the event loop until done() holds; false when 20 seconds passed.
inline bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        RunCurrentEventLoop(0.01);
    }
    return true;
}

// Runs the event loop a little longer, for callbacks that must not come.
inline void PumpFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        RunCurrentEventLoop(0.01);
    }
}

// A listening loopback socket. It accepts nothing itself: the kernel
// completes connections, and no byte ever comes back.
class Listener {
public:
    Listener() {
        mFD = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(mFD, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(mFD, 8) == 0 &&
            ::getsockname(mFD, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            mPort = ntohs(address.sin_port);
        }
    }
    ~Listener() { ::close(mFD); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string URL(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    int FD() const { return mFD; }

private:
    int mFD = -1;
    int mPort = 0;
};

// One request read from the socket, head and body ("Content-Length" bytes);
// a peer that waits for "100 Continue" is told to go on when goOn is set.
inline std::string ReadRequest(int fd, bool goOn) {
    std::string request;
    char buffer[4096];
    std::size_t bodyStart = std::string::npos;
    std::size_t length = 0;
    for (;;) {
        if (bodyStart != std::string::npos && request.size() >= bodyStart + length) {
            break;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        if (bodyStart == std::string::npos) {
            const std::size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos) {
                bodyStart = end + 4;
                const std::size_t field = request.find("Content-Length: ");
                if (field != std::string::npos && field < end) {
                    length = std::stoul(request.substr(field + 16));
                }
                if (goOn && request.find("Expect: 100-continue") < end) {
                    const std::string goOnReply = "HTTP/1.1 100 Continue\r\n\r\n";
                    ::send(fd, goOnReply.data(), goOnReply.size(), MSG_NOSIGNAL);
                }
            }
        }
    }
    return request;
}

// Answers one request with 200 and the request itself (head and body) as
// the reply's body.
class EchoServer {
public:
    EchoServer()
        : mThread([this] { Serve(); }) {}
    ~EchoServer() {
        ::shutdown(mListener.FD(), SHUT_RDWR);
        mThread.join();
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::string URL(const std::string& path = "/") const { return mListener.URL(path); }

private:
    void Serve() {
        const int fd = ::accept(mListener.FD(), nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        const std::string request = ReadRequest(fd, true);
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
            std::to_string(request.size()) + "\r\nConnection: close\r\n\r\n" + request;
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    Listener mListener;
    std::thread mThread;
};

// A plain web server that does not do WebDAV: every request, one per
// connection, gets the status given for its method (404 for any other)
// with a short HTML page; it notes the methods in the order they came.
class PlainServer {
public:
    explicit PlainServer(std::map<std::string, int> statuses)
        : mStatuses(std::move(statuses))
        , mThread([this] { Serve(); }) {}
    ~PlainServer() {
        ::shutdown(mListener.FD(), SHUT_RDWR);
        mThread.join();
    }
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;

    std::string URL(const std::string& path = "/") const { return mListener.URL(path); }
    std::vector<std::string> Requests() {
        const std::lock_guard lock(mMutex);
        return mRequests;
    }

private:
    void Serve() {
        for (;;) {
            const int fd = ::accept(mListener.FD(), nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            const std::string request = ReadRequest(fd, false);
            const std::string line = request.substr(0, request.find("\r\n"));
            const std::string method = line.substr(0, line.find(' '));
            const auto found = mStatuses.find(method);
            const int status = found == mStatuses.end() ? 404 : found->second;
            {
                const std::lock_guard lock(mMutex);
                mRequests.push_back(line + " " + std::to_string(status));
            }
            const std::string page = "<html><body>plain</body></html>";
            const std::string reply = "HTTP/1.1 " + std::to_string(status) +
                                      " Answer\r\nContent-Type: text/html\r\nContent-Length: " +
                                      std::to_string(page.size()) +
                                      "\r\nConnection: close\r\n\r\n" + page;
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    Listener mListener;
    std::map<std::string, int> mStatuses;
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};
