/*
 * Keeps at most one DNS-SD registration alive, which Stop releases before each new one and on
 * destruction.
 */
#include "network/BonjourPublisher.h"

#include "Platform/DebugBlock.h"

#include <arpa/inet.h>
#include <dns_sd.h>

namespace http::server {

BonjourPublisher::~BonjourPublisher() {
    Stop();
}

void BonjourPublisher::Publish(std::uint16_t port) {
    DebugBlock block('ipsy', "BonjourPublisher::Publish");
    Stop();
    DNSServiceRef service = nullptr;
    // With no callback passed, mError holds only this call's immediate result.
    mError = DNSServiceRegister(&service, 0, 0, nullptr, "_merrow._tcp.", nullptr, nullptr,
                                htons(port), 0, nullptr, nullptr, nullptr);
    if (mError == kDNSServiceErr_NoError) {
        mService = service;
    }
}

void BonjourPublisher::Stop() {
    // After a failed Publish the reference is null, so its error outlasts a Stop.
    if (mService != nullptr) {
        DNSServiceRefDeallocate(static_cast<DNSServiceRef>(mService));
        mService = nullptr;
        mError = kNotInitialized;
    }
}

} // namespace http::server
