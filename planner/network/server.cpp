#include "network/server.h"

#include "network/address_key.h"
#include "network/connection.h"

#include "Platform/DebugBlock.h"
#include "Platform/DebugDestination.h"
#include "Platform/DebuggingHooks.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace http::server {

namespace {

// Errors after which accepting may succeed again: the peer gave up before
// the accept, or descriptors or buffers ran out for a moment.
bool is_transient_accept_error(const boost::system::error_code& error) {
    if (error.category() != boost::system::system_category()) {
        return false;
    }
    switch (error.value()) {
    case ECONNABORTED:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
        return true;
    default:
        return false;
    }
}

// The limits as the server keeps them: a body larger than all bodies may
// hold together could never be read whole, so it is refused at once. (The
// room on the disk is measured when a body comes, not here: it changes
// while the server runs.)
server_limits within_budget(server_limits limits) {
    limits.max_body = std::min(limits.max_body, limits.max_held_body_bytes);
    return limits;
}

} // namespace

server::server(const std::string& address, const std::string& port,
               std::shared_ptr<DocumentDelegate> delegate, const server_limits& limits)
    : mLimits(within_budget(limits))
    , mIOContext(1)
    , mAcceptor(mIOContext)
    , mAcceptRetry(mIOContext)
    , mConnectionManager(mIOContext, mLimits)
    , mRequestHandler(std::move(delegate), mLimits) {
    DebugBlock block('ipsy', "server");
    mWorker.on_idle([this] { mRequestHandler.forget_copies(); });
    boost::asio::ip::tcp::resolver resolver(mIOContext);
    const boost::asio::ip::tcp::endpoint endpoint = *resolver.resolve(address, port).begin();
    mAcceptor.open(endpoint.protocol());
    mAcceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
    mAcceptor.bind(endpoint);
    mAcceptor.listen(boost::asio::socket_base::max_listen_connections);
    // Queued connections are taken in bursts (handle_accept), never waited
    // for.
    mAcceptor.non_blocking(true);
    // Accepting resumes as soon as a connection ends.
    mConnectionManager.on_room([this] {
        if (mAcceptPaused && !mConnectionManager.refusals_full() && mAcceptor.is_open()) {
            mAcceptPaused = false;
            start_accept();
        }
    });
    start_accept();
    mPort = mAcceptor.local_endpoint().port();
    mPublisher.Publish(mPort);
}

server::~server() {
    DebugBlock block('ipsy', "destroying server");
}

void server::run() {
    DebugBlock block('ipsy', "run");
    try {
        mIOContext.run();
    } catch (const std::exception&) {
        // The service loop is over; the thread ends.
    } catch (...) {
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAllMessages,
            "The iPhone sync server stopped due to an unknown exception.");
    }
}

void server::stop() {
    boost::asio::post(mIOContext, [this] { handle_stop(); });
}

void server::start_accept() {
    mNewConnection = std::make_shared<connection>(mIOContext, mConnectionManager, mRequestHandler,
                                                  mWorker, mLimits);
    mAcceptor.async_accept(
        mNewConnection->socket(),
        [this](const boost::system::error_code& error) { handle_accept(error); });
}

void server::handle_accept(const boost::system::error_code& error) {
    DebugBlock block('ipsy', "handle_accept");
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    if (!mAcceptor.is_open()) {
        // The server is stopping: an accept that completed before the stop
        // (or one started after it, which fails at once on the closed
        // acceptor) ends here, the peer closed unserved, without a word to
        // the person.
        boost::system::error_code ignored;
        mNewConnection->socket().close(ignored);
        return;
    }
    if (error) {
        if (is_transient_accept_error(error)) {
            mAcceptRetry.expires_after(mLimits.accept_retry_delay);
            mAcceptRetry.async_wait([this](const boost::system::error_code& waited) {
                if (!waited && mAcceptor.is_open()) {
                    start_accept();
                }
            });
            return;
        }
        // The code goes to the log; the person reads what it means and what
        // to do.
        std::fprintf(stderr, "iPhone sync server exited with error code %d (%s)\n", error.value(),
                     error.message().c_str());
        const std::string message = "The iPhone sync server stopped: " + error.message() +
                                    ". Turn iPhone Sync off and on again in Phone Sync Settings "
                                    "to start it again.";
        DebuggingHooks::DisplayAlert("Merrow", message.c_str(), DebuggingHooks::kStopAlert);
        return;
    }
    if (!admit_accepted()) {
        return;
    }
    // The connections queued behind it are taken at once, a burst at a
    // time, rather than one for each turn of the service loop: however many
    // peers keep coming back, a phone's connection waits in the listen
    // queue only moments behind theirs.
    for (std::size_t taken = 0; taken < kAcceptBurst; ++taken) {
        mNewConnection = std::make_shared<connection>(mIOContext, mConnectionManager,
                                                      mRequestHandler, mWorker, mLimits);
        boost::system::error_code next;
        mAcceptor.accept(mNewConnection->socket(), next);
        if (next == boost::asio::error::would_block || next == boost::asio::error::try_again) {
            break;
        }
        if (next) {
            handle_accept(next);
            return;
        }
        if (!admit_accepted()) {
            return;
        }
    }
    start_accept();
}

bool server::admit_accepted() {
    boost::system::error_code peerError;
    const auto peer = mNewConnection->socket().remote_endpoint(peerError);
    if (peerError) {
        // The peer is gone already.
        boost::system::error_code ignored;
        mNewConnection->socket().close(ignored);
        return true;
    }
    mConnectionManager.admit(mNewConnection, address_key(peer.address()), host_key(peer.address()));
    if (mConnectionManager.refusals_full()) {
        // Further peers wait in the listen queue rather than being closed
        // unanswered.
        mAcceptPaused = true;
        return false;
    }
    return true;
}

void server::handle_stop() {
    DebugBlock block('ipsy', "handle_stop");
    boost::system::error_code ignored;
    mAcceptor.close(ignored);
    mAcceptRetry.cancel();
    mConnectionManager.stop_all();
}

} // namespace http::server
