// Announces the phone sync service on the local network with DNS Service
// Discovery, as "_merrow._tcp." on the given port.
#pragma once

#include <cstdint>

namespace http::server {

class BonjourPublisher {
public:
    // The interface's "not initialized" error: nothing registered.
    static constexpr std::int32_t kNotInitialized = -65545;

    BonjourPublisher() = default;
    ~BonjourPublisher();
    BonjourPublisher(const BonjourPublisher&) = delete;
    BonjourPublisher& operator=(const BonjourPublisher&) = delete;

    // Withdraws a registration held, then registers the service on all
    // interfaces under the computer's name. The result is kept: without a
    // DNS-SD daemon it is an error, which is harmless.
    void Publish(std::uint16_t port);
    void Stop();
    bool IsAvailable() const { return true; }
    std::int32_t GetLastError() const { return mError; }

private:
    // The DNS-SD service reference, or null.
    void* mService = nullptr;
    std::int32_t mError = kNotInitialized;
};

} // namespace http::server
