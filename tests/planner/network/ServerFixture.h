// A phone sync server on 127.0.0.1 with a port of the system's choosing, run
// on its own thread over a scratch folder that holds the user's data and
// temporary folders; documents are small in-memory stand-ins that the
// delegate lists. Peers talk to it over real sockets.
#pragma once

#include "Support/ScratchFolder.h"

#include "Platform/DebugDestination.h"
#include "network/Document.h"
#include "network/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

// Documents of the test: a name and bytes each, keyed by their identity.
// SaveTo writes the bytes; SyncWith appends the bytes to the received file.
class FakeDelegate : public http::server::DocumentDelegate {
public:
    struct Entry {
        std::string name;
        std::string bytes;
        bool failing = false;
        // Still listed, but closed by the time work on it runs.
        bool closed = false;
        // The server stops while the work waits.
        bool stopping = false;
    };

    std::mutex mutex;
    std::map<http::server::ContextID, Entry> documents;
    std::vector<std::string> received;
    // The documents written out so far; each write calls afterSave, when
    // set, once the file is written.
    int saves = 0;
    std::function<void()> afterSave;

    class FakeDocument : public http::server::Document {
    public:
        FakeDocument(FakeDelegate& owner, http::server::ContextID id, std::string name)
            : mOwner(owner)
            , mID(id)
            , mName(std::move(name)) {}
        http::server::ContextID GetContextID() override { return mID; }
        std::string GetName() override { return mName; }
        void SyncWith(const std::filesystem::path& path) override {
            const Entry entry = Find();
            std::ofstream(path, std::ios::binary | std::ios::app) << entry.bytes;
        }
        void SaveTo(const std::filesystem::path& path) override {
            std::ofstream(path, std::ios::binary) << Find().bytes;
            std::function<void()> afterSave;
            {
                const std::lock_guard lock(mOwner.mutex);
                ++mOwner.saves;
                afterSave = mOwner.afterSave;
            }
            if (afterSave) {
                afterSave();
            }
        }

    private:
        Entry Find() {
            const std::lock_guard lock(mOwner.mutex);
            const auto found = mOwner.documents.find(mID);
            if (found == mOwner.documents.end() || found->second.closed) {
                throw http::server::DocumentClosed();
            }
            if (found->second.stopping) {
                throw http::server::ServerStopping();
            }
            if (found->second.failing) {
                // As the storage words a failure: for the log, not the peer.
                throw std::runtime_error(
                    "sqlite3 error 19: NOT NULL constraint failed: wishes.priority");
            }
            return found->second;
        }
        FakeDelegate& mOwner;
        http::server::ContextID mID;
        std::string mName;
    };

    class Enumerator : public http::server::DocumentEnumerator {
    public:
        explicit Enumerator(FakeDelegate& owner)
            : mOwner(owner) {
            const std::lock_guard lock(owner.mutex);
            for (const auto& [id, entry] : owner.documents) {
                mSnapshot.emplace_back(id, entry.name);
            }
        }
        bool IsValid() override { return mPosition < mSnapshot.size(); }
        std::shared_ptr<http::server::Document> GetDocument() override {
            return std::make_shared<FakeDocument>(mOwner, mSnapshot[mPosition].first,
                                                  mSnapshot[mPosition].second);
        }
        void Next() override { ++mPosition; }

    private:
        FakeDelegate& mOwner;
        std::vector<std::pair<http::server::ContextID, std::string>> mSnapshot;
        std::size_t mPosition = 0;
    };

    std::unique_ptr<http::server::DocumentEnumerator> AllDocuments() override {
        return std::make_unique<Enumerator>(*this);
    }
    // What was received, read while the server may still be running.
    std::vector<std::string> Received() {
        const std::lock_guard lock(mutex);
        return received;
    }
    void NewDocument(const std::filesystem::path& path) override {
        std::ifstream in(path, std::ios::binary);
        const std::lock_guard lock(mutex);
        received.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Lines written to the log while it lives.
class LogLines : public Vantrell::Debugging::DebugDestination {
public:
    LogLines()
        : DebugDestination(Vantrell::Debugging::kAllMessages) {
        List();
    }
    // The server's thread may still be writing.
    ~LogLines() override { Unlist(); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::string Text() {
        const std::lock_guard lock(GetMutex());
        return mText;
    }

protected:
    void WriteLine(Vantrell::Debugging::DebugMessageTypes, const std::string& line) override {
        mText += line + "\n";
    }

private:
    std::string mText;
};

class ServerFixture : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directories(PathOf("tmp"));
        mData = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", PathOf("data").c_str());
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", PathOf("tmp").c_str());
    }
    void TearDown() override {
        StopServer();
        mData.reset();
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    void StartServer(const http::server::server_limits& limits = {},
                     const std::string& address = "127.0.0.1") {
        mServer = std::make_unique<http::server::server>(address, "0", mDelegate, limits);
        mPort = mServer->port();
        mThread = std::thread([server = mServer.get()] { server->run(); });
    }
    void StopServer() {
        if (mServer) {
            mServer->stop();
            mThread.join();
            mServer.reset();
        }
    }

    // The port of the server started last. Peer threads read it while the
    // test stops a server and starts the next, so never through mServer.
    std::uint16_t Port() const { return mPort; }

    std::filesystem::path Backups() const { return PathOf("data") / "Merrow" / "Backups"; }

    // A connected socket, or -1.
    int Connect() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static void SendAll(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            done += static_cast<std::size_t>(sent);
        }
    }
    // Everything the server sends until it closes (at most 10 s of waiting).
    static std::string ReadAll(int fd) {
        std::string text;
        char block[65536];
        for (;;) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 10'000) <= 0) {
                text += "<no end>";
                return text;
            }
            const ssize_t count = ::recv(fd, block, sizeof block, 0);
            if (count <= 0) {
                return text;
            }
            text.append(block, static_cast<std::size_t>(count));
        }
    }
    // Sends the request whole and returns the reply.
    std::string Exchange(const std::string& request) const {
        const int fd = Connect();
        SendAll(fd, request);
        std::string reply = ReadAll(fd);
        ::close(fd);
        return reply;
    }
    // The reply to a GET of the target.
    std::string Get(const std::string& target) const {
        return Exchange("GET " + target + " HTTP/1.0\r\nHost: phone\r\n\r\n");
    }
    std::string Post(const std::string& target, const std::string& body) const {
        return Exchange("POST " + target + " HTTP/1.0\r\nHost: phone\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // Runs curl, as the phone's side, against the server with the arguments
    // and returns what it prints: the reply with its headers.
    std::string Curl(const std::string& options, const std::string& path) const {
        const std::string command = "curl -sS -i --http1.0 " + options +
                                    " 'http://127.0.0.1:" + std::to_string(Port()) + path + "'";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char block[4096];
        std::size_t count = 0;
        while ((count = std::fread(block, 1, sizeof block, pipe)) > 0) {
            output.append(block, count);
        }
        ::pclose(pipe);
        return output;
    }

public:
    // A plain-text reply as the server writes it.
    static std::string TextReply(const std::string& status, const std::string& body) {
        return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + body;
    }
    static std::string FileReply(const std::string& bytes) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) +
               "\r\nContent-Type: application/vnd.vantrell.merrow.sqlite\r\n\r\n" + bytes;
    }

protected:
    std::shared_ptr<FakeDelegate> mDelegate = std::make_shared<FakeDelegate>();
    std::unique_ptr<http::server::server> mServer;
    std::thread mThread;

private:
    std::atomic<std::uint16_t> mPort = 0;
    std::unique_ptr<ScopedEnvironment> mData;
    std::unique_ptr<ScopedEnvironment> mTemporary;
};
