// The phone sync server while phone sync is on: the HTTP server with the
// phone's protocol, announced on the local network, and the thread it runs
// on. Made and destroyed on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace http::server {
class DocumentDelegate;
class server;
} // namespace http::server

namespace Vantrell::Merrow {

class SyncServer {
public:
    // Binds the numeric address and the port (text; "0" lets the system
    // choose), publishes the service and starts serving on a thread of its
    // own. An address or port that cannot be bound throws
    // boost::system::system_error, and no thread is left.
    SyncServer(const std::string& address, const std::string& port,
               const std::shared_ptr<http::server::DocumentDelegate>& delegate);
    // Lets a request that waits for the main thread go (it is answered 503
    // and its work, should it still come up, does nothing), then stops the
    // server and waits for its thread to end.
    ~SyncServer();
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // The port the server listens on.
    std::uint16_t GetPort() const;

private:
    std::string mPort;
    std::shared_ptr<http::server::DocumentDelegate> mDelegate;
    std::unique_ptr<http::server::server> mServer;
    std::thread mThread;
};

} // namespace Vantrell::Merrow
