// Runs the phone sync server from the two settings of the application's
// preferences domain: "enableiPhoneSync" turns it on and
// "iPhoneSyncPortNumber" names its port (empty lets the system choose). The
// application owns one, and so does the reminder monitor while the
// application is closed; each says how a failure to start is told.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace http::server {
class DocumentDelegate;
}

namespace MacFramework {
class Preferences;
}

namespace Vantrell::Merrow {

class SyncServer;

class PhoneSyncControl {
public:
    static constexpr const char* kEnableKey = "enableiPhoneSync";
    static constexpr const char* kPortKey = "iPhoneSyncPortNumber";

    // Makes the delegate a new server hands the phone's requests to.
    using DelegateFactory = std::function<std::shared_ptr<http::server::DocumentDelegate>()>;
    // Told why the server could not start (the system's text).
    using FailureHandler = std::function<void(const std::string& reason)>;

    // Reads and writes the settings in the domain (the application's,
    // MWApplicationPrefs::GetPreferencesDomain, in the program).
    PhoneSyncControl(CFStringRef domain, DelegateFactory delegates, FailureHandler failure);
    // Stops the server.
    ~PhoneSyncControl();
    PhoneSyncControl(const PhoneSyncControl&) = delete;
    PhoneSyncControl& operator=(const PhoneSyncControl&) = delete;

    // Stops any running server and starts a new one from the current
    // settings: nothing when sync is off or the database library is
    // missing; all IPv6 addresses first, then all IPv4 addresses. When both
    // fail the failure handler hears why and no server runs; the settings
    // stay as they are.
    void RestartSyncServer();
    void StopSyncServer();

    bool IsRunning() const { return mServer != nullptr; }
    // The port the running server listens on; 0 when none runs.
    std::uint16_t GetPort() const;
    // Why the last start failed; empty when it did not fail.
    const std::string& GetFailure() const { return mFailure; }

    // The settings as stored; a stored port that is not a port number reads
    // as empty.
    bool IsEnabled() const;
    std::string GetPortSetting() const;
    void SetEnabled(bool enabled);
    // Writes the port text, which IsPortText accepts.
    void SetPortSetting(const std::string& port);

    // Whether the text is a port a user may give: 1 to 65535 in decimal
    // digits, or empty. Service names are not ports: they would resolve
    // through the system's services file.
    static bool IsPortText(std::string_view text);

    // Whether the database library the server needs is there; the program
    // asks the database, tests may say otherwise.
    void SetLibraryAvailability(std::function<bool()> available) {
        mLibraryAvailable = std::move(available);
    }

    // The stop alert the application shows when the server does not start.
    static void ShowFailureAlert(const std::string& reason);

private:
    std::unique_ptr<MacFramework::Preferences> mPreferences;
    DelegateFactory mDelegates;
    FailureHandler mFailureHandler;
    std::function<bool()> mLibraryAvailable;
    std::unique_ptr<SyncServer> mServer;
    std::string mFailure;
};

} // namespace Vantrell::Merrow
