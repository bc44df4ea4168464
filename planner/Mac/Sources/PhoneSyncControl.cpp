/*
 * Turns two stored preferences into a running SyncServer. RestartSyncServer is the one place that
 * creates a server: it reads the settings, drops the old server, then tries IPv6 and after it
 * IPv4. The setters only store, so a new setting takes effect at the next restart. A failed start
 * leaves its reason in mFailure, which the next restart clears.
 */
#include "Mac/Sources/PhoneSyncControl.h"

#include "Interface/Windows/StdAlert.h"
#include "Mac/Sources/SyncServer.h"
#include "Platform/ErrorMessages.h"
#include "Platform/Preferences.h"
#include "Platform/String.h"
#include "storage/SQLite.h"

#include <Carbon/Dialogs.h>

#include <cstdio>
#include <exception>

using MacFramework::String;

namespace Vantrell::Merrow {

PhoneSyncControl::PhoneSyncControl(CFStringRef domain, DelegateFactory delegates,
                                   FailureHandler failure)
    : mPreferences(std::make_unique<MacFramework::Preferences>(domain))
    , mDelegates(std::move(delegates))
    , mFailureHandler(std::move(failure))
    , mLibraryAvailable(&SQLite::Database::IsLibraryAvailable) {}

PhoneSyncControl::~PhoneSyncControl() {
    StopSyncServer();
}

void PhoneSyncControl::RestartSyncServer() {
    const bool enabled = IsEnabled();
    // Goes before the early return, so a restart with sync turned off also ends the running
    // server, and before the new start, so the old server does not hold the port the new one asks
    // for.
    StopSyncServer();
    // Cleared even when no server is wanted, so an old reason does not outlast the restart.
    mFailure.clear();
    if (!enabled || !mLibraryAvailable()) {
        return;
    }
    // The outer try also covers the delegate factory. The inner catch drops the IPv6 error, so
    // when both addresses fail the reason told is the IPv4 one.
    try {
        // An empty port lets the system choose one.
        std::string port = GetPortSetting();
        if (port.empty()) {
            port = "0";
        }
        // Made once and shared by both attempts.
        const std::shared_ptr<http::server::DocumentDelegate> delegate = mDelegates();
        try {
            mServer = std::make_unique<SyncServer>("::", port, delegate);
        } catch (...) {
            // A system without IPv6, or IPv6 that cannot take the port.
            mServer = std::make_unique<SyncServer>("0.0.0.0", port, delegate);
        }
    } catch (const std::exception& e) {
        // Shown to the user: in words, the details in the log.
        std::fprintf(stderr, "Merrow: the phone sync server did not start: %s\n",
                     Vantrell::DescribeErrorForLog(e).c_str());
        // Set before the handler runs, so GetFailure already answers inside it.
        mFailure = Vantrell::DescribeErrorCause(e).to_utf8();
        if (mFailure.empty()) {
            mFailure = "unknown error";
        }
        // An empty std::function throws when called, so the handler is optional.
        if (mFailureHandler) {
            mFailureHandler(mFailure);
        }
    }
}

void PhoneSyncControl::StopSyncServer() {
    // The server's destructor stops its thread and waits for it.
    mServer.reset();
}

std::uint16_t PhoneSyncControl::GetPort() const {
    return mServer ? mServer->GetPort() : 0;
}

bool PhoneSyncControl::IsEnabled() const {
    // Sync counts as off when Get leaves this untouched.
    bool enabled = false;
    mPreferences->Get(kEnableKey, enabled);
    return enabled;
}

std::string PhoneSyncControl::GetPortSetting() const {
    std::string port;
    mPreferences->Get(kPortKey, port);
    // Checked on reading because the stored text need not have come through SetPortSetting, which
    // stores what it is given.
    if (!IsPortText(port)) {
        std::fprintf(stderr,
                     "PhoneSyncControl: the stored port \"%s\" is not a port number; "
                     "the system chooses one\n",
                     port.c_str());
        port.clear();
    }
    return port;
}

void PhoneSyncControl::SetEnabled(bool enabled) {
    mPreferences->Set(kEnableKey, enabled);
    mPreferences->Synchronize();
}

void PhoneSyncControl::SetPortSetting(const std::string& port) {
    mPreferences->Set(kPortKey, port.c_str());
    mPreferences->Synchronize();
}

bool PhoneSyncControl::IsPortText(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow. Leading zeros
    // count: "00080" passes as 80, "000080" does not.
    if (text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (const char c : text) {
        // Signs, spaces and letters all end here.
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Refuses "0" and "65536"; a user asks for a system-chosen port with empty text, not with
    // zero.
    return value >= 1 && value <= 65535;
}

void PhoneSyncControl::ShowFailureAlert(const std::string& reason) {
    MacFramework::StdAlert alert;
    alert.SetOKButton(String::Localized("OK", "OK button"));
    alert.DisplayAlert(
        kAlertStopAlert,
        String::Localized("Unable to start iPhone Sync Server", "phone sync failure alert"),
        String::Format(String::Localized("Merrow was unable to start the iPhone Sync Server.\n\n%@",
                                         "phone sync failure alert explanation"),
                       String::UTF8(reason)));
}

} // namespace Vantrell::Merrow
