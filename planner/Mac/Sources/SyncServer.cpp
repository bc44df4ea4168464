#include "Mac/Sources/SyncServer.h"

#include "Platform/DebugBlock.h"
#include "network/Document.h"
#include "network/server.h"

namespace Vantrell::Merrow {

SyncServer::SyncServer(const std::string& address, const std::string& port,
                       const std::shared_ptr<http::server::DocumentDelegate>& delegate)
    : mPort(port)
    , mDelegate(delegate)
    , mServer(std::make_unique<http::server::server>(address, port, delegate))
    , mThread([server = mServer.get()] { server->run(); }) {
    DebugBlock block('ipsy', "SyncServer");
}

SyncServer::~SyncServer() {
    DebugBlock block('ipsy', "~SyncServer");
    // The server thread may be waiting for this (the main) thread, which
    // will not run its work before the join ends.
    mDelegate->AbandonPendingWork();
    DebugBlock::Print("telling server thread to stop");
    mServer->stop();
    DebugBlock::Print("waiting for server thread to complete");
    mThread.join();
}

std::uint16_t SyncServer::GetPort() const {
    return mServer->port();
}

} // namespace Vantrell::Merrow
