/*
 * Fetches the update feed, picks its newest release and compares that with the running version. A
 * check goes through Start, then the connection's delegate calls, and ends in either Finish or
 * Fail, both of which stop the deadline timer and the connection through Cancel. One check runs at
 * a time, and the members for its status, text and manual flag belong to that check. Whether the
 * user asked for it decides if failures and "up to date" are shown or kept quiet.
 */
#include "Mac/Interface/MainWindow/SoftwareUpdate.h"

#include "Interface/Application/Application.h"
#include "Interface/Events/Timer.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/MainWindow/UpdateAvailableWindow.h"
#include "Mac/Sources/VersionComparison.h"
#include "Platform/ErrorMessages.h"
#include "Platform/Preferences.h"
#include "Platform/String.h"
#include "network/WebAddress.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>

#include <CoreFoundation/CFDate.h>

#include <Carbon/Dialogs.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

using MacFramework::String;

namespace Vantrell {

namespace {

// A refused request, in words: the status alone tells a person nothing.
std::string StatusInWords(int status) {
    // The number stays in the message so that a report can be traced: 404 gives "the server has no
    // feed at that address (HTTP status 404)", 503 "the server failed to answer (HTTP status
    // 503)".
    const std::string code = " (HTTP status " + std::to_string(status) + ")";
    switch (status) {
    case 401:
    case 403:
        return "the server refused access to the feed" + code;
    case 404:
    case 410:
        return "the server has no feed at that address" + code;
    default:
        return status >= 500 ? "the server failed to answer" + code
                             : "the server refused the request" + code;
    }
}

// The text of the current element, children left out; reads past its end.
std::string ElementText(VantXML::XMLReader& reader) {
    // An empty element has no text and no end tag, so it must be skipped whole; ReadEndElement
    // would have nothing of its own to read.
    if (!reader.IsNotEmptyElementRead()) {
        reader.Skip();
        return {};
    }
    std::string text = reader.ReadString(VantXML::TextEncoding::UTF8());
    // Each child element splits the text into another piece. Notes made of "a", a child holding
    // "b", then "c" come out as "ac".
    while (reader.MoveToContent() == VantXML::XMLReader::kNodeElement) {
        reader.Skip();
        text += reader.ReadString(VantXML::TextEncoding::UTF8());
    }
    reader.ReadEndElement();
    return text;
}

void ShowNote(const String& message, const String& explanation) {
    MacFramework::StdAlert alert;
    alert.DisplayAlert(kAlertNoteAlert, message, explanation);
}

} // namespace

// An empty clock or infoString falls back to the system's time and the bundle's Info keys, so both
// members can be called without a test.
SoftwareUpdate::SoftwareUpdate(CFStringRef domain, std::string currentVersion,
                               std::function<double()> clock,
                               std::function<std::string(const char*)> infoString)
    : mPreferences(std::make_unique<MacFramework::Preferences>(domain))
    , mCurrentVersion(std::move(currentVersion))
    , mClock(clock ? std::move(clock) : [] { return CFAbsoluteTimeGetCurrent(); })
    , mInfoString(infoString ? std::move(infoString) : [](const char* key) {
        const String name = String::UTF8(key);
        return MacFramework::Application::GetInfoPlistString(name.Get()).to_utf8();
    }) {}

// The timer and the connection both call back into this object, so they are stopped before its
// members go.
SoftwareUpdate::~SoftwareUpdate() {
    Cancel();
}

std::string SoftwareUpdate::FeedAddress() const {
    std::string address;
    // The preference wins when it is set and not empty. It is read afresh at each call, so a
    // changed address applies from the next check.
    mPreferences->Get(kFeedKey, address);
    if (address.empty()) {
        address = mInfoString(kInfoFeedKey);
    }
    return address;
}

std::string SoftwareUpdate::RefuseAddress(std::string_view url, bool redirected) {
    const std::string lower =
        WebAddress::Lowercase(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    if (lower.rfind("https://", 0) == 0) {
        return WebAddress::HostOf(url).empty() ? "the address names no host" : "";
    }
    // Plain http passes only for an address that was configured directly. A redirect to http is
    // refused even when it leads back to this machine.
    if (lower.rfind("http://", 0) == 0 && !redirected &&
        WebAddress::IsLoopback(WebAddress::HostOf(url))) {
        return {};
    }
    return redirected ? "the feed was redirected to an address that is not https"
                      : "the feed's address is not https";
}

void SoftwareUpdate::CheckForUpdates() {
    if (mChecking) {
        mManual = true; // the running check answers the user
        return;
    }
    // Caught before Start, where an empty address would be reported as "not https" instead of with
    // this explanation.
    if (FeedAddress().empty()) {
        ShowNote(String::Localized("Merrow cannot look for a newer version.",
                                   "update check without a feed"),
                 String::Localized("No update feed is set for this copy of Merrow. To update "
                                   "it, install a newer Merrow package, or build Merrow again "
                                   "from newer sources.",
                                   "update check without a feed, explanation"));
        return;
    }
    Start(true);
}

void SoftwareUpdate::ApplicationDidFinishLaunching() {
    bool automatic = false;
    mPreferences->Get(kAutomaticKey, automatic);
    // Returns before the time is recorded, so launching without a feed, or during a running check,
    // does not use up the day's check.
    if (!automatic || mChecking || FeedAddress().empty()) {
        return;
    }
    std::int32_t last = 0;
    const bool checked = mPreferences->Get(kLastCheckKey, last);
    const double now = mClock();
    // A clock set back counts as a day gone.
    if (checked && now >= last && now - last < kCheckInterval) {
        return;
    }
    // Recorded before the outcome is known, so a failed automatic check also waits a day before it
    // is tried again.
    mPreferences->Set(kLastCheckKey, static_cast<std::int32_t>(std::floor(now)));
    mPreferences->Synchronize();
    Start(false);
}

void SoftwareUpdate::Start(bool manual) {
    // Frees the previous check's connection, which Cancel had to keep alive because it may have
    // been inside its own delegate call.
    mEnded.reset();
    // Set before the address is judged: a refusal goes straight to Fail, which reads the flag to
    // choose between an alert and the log.
    mManual = manual;
    mChecking = true;
    mFeed.clear();
    mFailure.clear();
    mStatus = 0;
    const std::string address = FeedAddress();
    if (const std::string refused = RefuseAddress(address, false); !refused.empty()) {
        Fail(refused);
        return;
    }
    NSMutableURLRequest request(address, NSURLRequestUseProtocolCachePolicy, kDeadline);
    // Bounds the check as a whole, however the data trickles in; it is stopped by Cancel on every
    // way out.
    mDeadline = std::make_unique<MacFramework::Timer>(
        fastdelegate::FastDelegate0<void>(this, &SoftwareUpdate::Expired));
    mDeadline->StartTimer(kDeadline, -1.0);
    mConnection = std::make_unique<NSURLConnection>(request, *this);
}

// May be called repeatedly: Finish calls it and may then call Fail, which calls it again. By then
// mConnection is null, so the connection held in mEnded is not overwritten.
void SoftwareUpdate::Cancel() {
    if (mConnection) {
        mConnection->cancel();
        mEnded = std::move(mConnection);
    }
    if (mDeadline) {
        mDeadline->StopTimer();
    }
}

void SoftwareUpdate::Expired() {
    Fail("the feed did not arrive within 15 seconds");
}

void SoftwareUpdate::Fail(const std::string& reason) {
    Cancel();
    mChecking = false;
    // Read at the end, not at the start, because CheckForUpdates may have turned an automatic
    // check into a manual one while it ran.
    if (!mManual) {
        std::fprintf(stderr, "SoftwareUpdate: could not check for updates: %s\n", reason.c_str());
        return;
    }
    MacFramework::StdAlert alert;
    alert.DisplayAlert(kAlertCautionAlert,
                       String::Localized("Could not check for updates", "update check failure"),
                       String::UTF8(reason));
}

void SoftwareUpdate::Finish() {
    // Comes first so that the deadline cannot expire while the feed is parsed or an alert is up.
    Cancel();
    if (mStatus != 200) {
        Fail(StatusInWords(mStatus));
        return;
    }
    std::optional<Release> newest;
    try {
        newest = ParseFeed(mFeed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SoftwareUpdate: %s\n", Vantrell::DescribeErrorForLog(e).c_str());
        Fail("the feed cannot be read: " + Vantrell::DescribeErrorCause(e).to_utf8());
        return;
    }
    mChecking = false;
    // An equal or older release counts as up to date, and so does a feed that lists no release.
    if (newest && CompareVersions(newest->version, mCurrentVersion) > 0) {
        UpdateAvailableWindow::Open(*newest);
        return;
    }
    if (mManual) {
        ShowNote(String::Format(String::Localized("Merrow %@ is up to date.", "update check"),
                                String::UTF8(mCurrentVersion)),
                 String());
    }
}

// Walks the root's children and keeps the highest version seen, so the feed's order does not
// matter. Malformed XML anywhere makes the whole feed fail, even after a good release has been
// read.
std::optional<SoftwareUpdate::Release> SoftwareUpdate::ParseFeed(const std::string& feed) {
    using VantXML::XMLReader;
    VantXML::StringInputStream input(feed);
    XMLReader reader(input, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    reader.MoveToContent();
    if (!reader.IsStartElement("merrow-updates")) {
        throw std::runtime_error("it is not a Merrow update feed");
    }
    std::optional<Release> newest;
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            // Unknown elements are skipped, here and inside a release, so a feed may carry more
            // than this reader knows.
            if (!reader.IsStartElement("release")) {
                reader.Skip();
                continue;
            }
            Release release;
            if (reader.IsNotEmptyElementRead()) {
                while (reader.MoveToSubElement()) {
                    if (reader.IsStartElement("version")) {
                        release.version = ElementText(reader);
                    } else if (reader.IsStartElement("page")) {
                        release.page = ElementText(reader);
                    } else if (reader.IsStartElement("notes")) {
                        release.notes = ElementText(reader);
                    } else {
                        reader.Skip();
                    }
                }
            }
            // Without a version a release cannot be compared, so it is dropped. The page and notes
            // may be empty.
            if (release.version.empty()) {
                continue;
            }
            // Strictly greater, so of two entries with the same version the first is kept.
            if (!newest || CompareVersions(release.version, newest->version) > 0) {
                newest = std::move(release);
            }
        }
    }
    // Whatever follows the root must still be well formed.
    while (reader.Read()) {
    }
    return newest;
}

void SoftwareUpdate::connectionDidReceiveResponse(NSURLConnection&,
                                                  const NSHTTPURLResponse& response) {
    mStatus = response.statusCode();
    // A response starts a new body; anything gathered before it must not end up in front of the
    // feed.
    mFeed.clear();
}

void SoftwareUpdate::connectionDidReceiveData(NSURLConnection&, const void* bytes,
                                              std::size_t length) {
    // Subtracting avoids an overflow in the sum, and mFeed never exceeds the limit, so the
    // difference cannot wrap. With 262,000 bytes held, 144 more fit exactly and 145 fail the
    // check.
    if (length > kMaximumFeedSize - mFeed.size()) {
        Fail("the feed is larger than 256 KiB");
        return;
    }
    mFeed.append(static_cast<const char*>(bytes), length);
}

void SoftwareUpdate::connectionDidFinishLoading(NSURLConnection&) {
    Finish();
}

void SoftwareUpdate::connectionDidFailWithError(NSURLConnection&, const NSError& error) {
    Fail(error.localizedDescription());
}

std::optional<NSMutableURLRequest>
SoftwareUpdate::connectionWillSendRequest(NSURLConnection&, const NSMutableURLRequest& request,
                                          const NSHTTPURLResponse&) {
    if (const std::string refused = RefuseAddress(request.URL(), true); !refused.empty()) {
        Fail(refused);
        // Fail has already cancelled the connection; returning no request keeps the redirect from
        // being followed.
        return std::nullopt;
    }
    return request;
}

} // namespace Vantrell
