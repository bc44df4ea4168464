// Vantrell::SoftwareUpdate: asks the update feed whether a newer Merrow has
// been released, and tells the user. It only checks and tells: a newer
// Merrow comes as a newer package or build, so nothing is downloaded,
// installed or run.
//
// The feed's address is the preference "UpdateFeedURL", else the bundle's
// Info key "MerrowUpdateFeedURL"; we ship none. It must be https (plain http
// only to this machine), redirects only to https, and the feed is read with
// at most 256 KiB and 15 seconds. A check the user asked for always answers;
// an automatic one (off unless the user turned it on, at most once a day)
// shows only a newer release and logs failures.
#pragma once

#include <Foundation/NSURLConnection.h>

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacFramework {
class Preferences;
class Timer;
} // namespace MacFramework

namespace Vantrell {

class SoftwareUpdate final : public NSURLConnectionDelegate {
public:
    static constexpr const char* kFeedKey = "UpdateFeedURL";
    static constexpr const char* kInfoFeedKey = "MerrowUpdateFeedURL";
    static constexpr const char* kAutomaticKey = "CheckForUpdatesAutomatically";
    // When the last automatic check started, in seconds of the clock.
    static constexpr const char* kLastCheckKey = "LastUpdateCheck";
    static constexpr std::size_t kMaximumFeedSize = 256 * 1024;
    static constexpr double kDeadline = 15.0;
    static constexpr double kCheckInterval = 24 * 60 * 60;

    struct Release {
        std::string version;
        std::string page;
        std::string notes;
    };

    // Preferences from the domain; currentVersion is the running program's.
    // The clock gives seconds (the absolute time in the program), the Info
    // key's value comes from the bundle.
    SoftwareUpdate(CFStringRef domain, std::string currentVersion,
                   std::function<double()> clock = nullptr,
                   std::function<std::string(const char*)> infoString = nullptr);
    ~SoftwareUpdate();
    SoftwareUpdate(const SoftwareUpdate&) = delete;
    SoftwareUpdate& operator=(const SoftwareUpdate&) = delete;

    // 'CkUp': checks now and answers whatever comes of it.
    void CheckForUpdates();
    // At the end of launching and of each open-documents event: checks when
    // automatic checks are on and the last one is a day old.
    void ApplicationDidFinishLaunching();

    bool IsChecking() const { return mChecking; }

    // The newest release of a feed, or nothing when it lists none; a feed
    // that is not well formed or not a Merrow feed throws.
    static std::optional<Release> ParseFeed(const std::string& feed);
    // Why the address may not be read, or empty when it may: https, or http
    // to this machine only.
    static std::string RefuseAddress(std::string_view url, bool redirected);

private:
    void Start(bool manual);
    void Finish();
    void Fail(const std::string& reason);
    void Expired();
    void Cancel();
    std::string FeedAddress() const;

    void connectionDidReceiveResponse(NSURLConnection& connection,
                                      const NSHTTPURLResponse& response) override;
    void connectionDidReceiveData(NSURLConnection& connection, const void* bytes,
                                  std::size_t length) override;
    void connectionDidFinishLoading(NSURLConnection& connection) override;
    void connectionDidFailWithError(NSURLConnection& connection, const NSError& error) override;
    std::optional<NSMutableURLRequest>
    connectionWillSendRequest(NSURLConnection& connection, const NSMutableURLRequest& request,
                              const NSHTTPURLResponse& redirectResponse) override;

    std::unique_ptr<MacFramework::Preferences> mPreferences;
    std::string mCurrentVersion;
    std::function<double()> mClock;
    std::function<std::string(const char*)> mInfoString;
    std::unique_ptr<NSURLConnection> mConnection;
    std::unique_ptr<MacFramework::Timer> mDeadline;
    bool mManual = false;
    bool mChecking = false;
    // A connection ended from inside its own delegate call goes at the next
    // check.
    std::unique_ptr<NSURLConnection> mEnded;
    int mStatus = 0;
    std::string mFeed;
    std::string mFailure;
};

} // namespace Vantrell
