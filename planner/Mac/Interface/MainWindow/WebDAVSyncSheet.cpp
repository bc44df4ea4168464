/*
 * Runs a WebDAV sync from a sheet. The constructor fills the fields from the document's settings,
 * Start checks the address, stores what was typed and hands a WebDAVSync to the window's
 * connector, and Ended turns the result into status text. mSyncing decides whether Synchronize may
 * start and whether Finish has a sync to cancel. The sync's completion reaches the sheet through a
 * weak pointer to mLifetime, so a sync that outlasts the sheet finds nothing to call. Remembered
 * passwords sit in one map shared by the sheets and keyed by the document's context ID.
 */
#include "Mac/Interface/MainWindow/WebDAVSyncSheet.h"

#include "Engine/EventsLeftOut.h"
#include "Engine/RecordTypes.h"
#include "Engine/TasksMovedUp.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Sources/LiveWindowsProgress.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"
#include "network/CocoaConnector.h"
#include "network/WebAddress.h"
#include "network/WebDAVSync.h"
#include "storage/ICalSyncAggregator.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/MacWindows.h>

#include <boost/ref.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;
using MacFramework::TextFontStyle;

constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr float kTextWidth = 420;
constexpr short kLayoutGap = 12;
constexpr short kRightJustified = -1;
constexpr short kAddressColumns = 40;
constexpr short kNameColumns = 20;
constexpr int kUnauthorized = 401;

TextFontStyle SystemStyle() {
    return TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

TextFontStyle FieldStyle() {
    return TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack);
}

// The password given for a document in this run, with the address and the
// user it was given for. Kept in memory only.
struct GivenPassword {
    std::string address;
    std::string user;
    std::string password;
};

// A function-local static is built at the first call, so it depends on no order of construction
// among globals.
std::map<ContextID, GivenPassword>& GivenPasswords() {
    static std::map<ContextID, GivenPassword> passwords;
    return passwords;
}

// Strips white space at both ends. The backward search stops at the begin already found, so a text
// of spaces alone gives an empty string instead of letting the two iterators cross. For " a b ",
// begin is at 1 and end at 4, which leaves "a b".
std::string Trimmed(const std::string& text) {
    // Taken as unsigned char because std::isspace is undefined for negative values, and the bytes
    // of non-ASCII UTF-8 are negative where char is signed.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end =
        std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

String Text(const char* key, const char* comment) {
    return String::Localized(key, comment);
}

} // namespace

// Members are built in the order the header declares them: mTypingQueue before the fields that are
// given it, and each layout before the controls placed in it. Keep that order when adding a
// control.
WebDAVSyncSheet::WebDAVSyncSheet(MerrowWindow& window)
    : SheetWindow(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mWindow(window)
    , mLayout(GetRootControl(), kLayoutGap)
    , mIntroduction(mLayout, Text("WEBDAV_SYNC_INTRO", "introduction of the WebDAV sync sheet"),
                    SystemStyle(), 0)
    , mGrid(mLayout, 3, 2)
    , mAddressLabel(mGrid, Text("Address:", "label of the WebDAV address"), SystemStyle(),
                    kRightJustified)
    , mAddress(mGrid, mTypingQueue, FieldStyle(), kAddressColumns)
    , mUserLabel(mGrid, Text("User name:", "label of the WebDAV user name"), SystemStyle(),
                 kRightJustified)
    , mUser(mGrid, mTypingQueue, FieldStyle(), kNameColumns)
    , mPasswordLabel(mGrid, Text("Password:", "label of the WebDAV password"), SystemStyle(),
                     kRightJustified)
    , mPassword(mGrid, mTypingQueue, FieldStyle(), kNameColumns,
                MacFramework::EditText::Entry::kHidden)
    , mStatus(mLayout, 4, SystemStyle(), 0)
    , mButtons(mLayout)
    , mCancel(mButtons, Text("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mSynchronize(mButtons, Text("Synchronize", "button that starts a WebDAV sync").Get(),
                   kHICommandOK, true)
    , mLifetime(std::make_shared<WebDAVSyncSheet*>(this)) {
    // Undo and Redo in the fields act on their own typing.
    SetTypingQueue(&mTypingQueue);
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    mIntroduction.SetIdealWrappingWidth(kTextWidth);
    mStatus.SetIdealWrappingWidth(kTextWidth);
    MacFramework::StaticText* labels[] = {&mAddressLabel, &mUserLabel, &mPasswordLabel};
    MacFramework::EditText* fields[] = {&mAddress, &mUser, &mPassword};
    // Each row pairs a label in column 0 with its field in column 1. The two arrays must stay in
    // step with each other and with the three rows mGrid was made with.
    for (short row = 0; row < 3; ++row) {
        mGrid.PlaceSubControl(*labels[row], row, 0);
        mGrid.PlaceSubControl(*fields[row], row, 1);
        labels[row]->mAlignment = MacFramework::Control::kAlignControlRight;
        fields[row]->UseOneLine();
    }

    MerrowDocument& document = mWindow.GetMerrowDocument();
    const MacFramework::Dictionary settings =
        MWUserPrefs::Get().GetUserPrefsForContextID(document.GetContextID());
    String address, user;
    settings.Get(kAddressKey, address);
    settings.Get(kUserKey, user);
    mAddress.SetText(address);
    mAddress.SetSelection(0, 0); // shows the address from its start
    mUser.SetText(user);
    const auto given = GivenPasswords().find(document.GetContextID());
    // The remembered password is filled in only when both the address and the user it was given
    // for equal the stored ones, so a password typed for one server is not offered for another.
    if (given != GivenPasswords().end() && given->second.address == address.to_utf8() &&
        given->second.user == user.to_utf8()) {
        mPassword.SetText(String::UTF8(given->second.password));
    }
    ResizeToIdealSize();
    ShowSheet(mWindow);
    // The focus goes to the first field still empty, in the order address, user name; with both
    // filled it goes to the password, even when that was filled in above.
    MacFramework::EditText& first = address.empty() ? mAddress : user.empty() ? mUser : mPassword;
    first.GrabKeyboardFocus();
    first.SelectAll();
}

WebDAVSyncSheet::~WebDAVSyncSheet() = default;

OSStatus WebDAVSyncSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHICommandOK:
        // The disabled button is not the only way here: Return in a field comes through FilterKey.
        // Without this test it would start a second sync beside the first.
        if (!mSyncing) {
            Start();
        }
        return noErr;
    case kHICommandCancel:
        // Finish deletes the sheet, so no member may be touched after it.
        Finish();
        return noErr;
    default:
        return MacFramework::Window::ProcessCommand(command, modifiers);
    }
}

bool WebDAVSyncSheet::FilterKey(MacFramework::Control& control, std::u16string& text,
                                UInt32& modifiers) {
    // Return arrives as \r and the keypad's Enter as \x03. Text holding either is dropped whole
    // and false is returned, so no line break gets into a field.
    if (text.find_first_of(u"\r\x03") != std::u16string::npos) {
        HICommand command{};
        command.commandID = kHICommandOK;
        ProcessCommand(command, modifiers);
        return false;
    }
    return MacFramework::Window::FilterKey(control, text, modifiers);
}

// Checks scheme, then host, then file, and names the first thing found wrong. An empty string
// means the address is accepted.
MacFramework::String WebDAVSyncSheet::RefuseAddress(const std::string& address) {
    const std::string lower =
        WebAddress::Lowercase(address.substr(0, std::min<std::size_t>(address.size(), 8)));
    const bool secure = lower.rfind("https://", 0) == 0;
    if (!secure && lower.rfind("http://", 0) != 0) {
        return Text("WEBDAV_ADDRESS_NOT_HTTPS", "WebDAV address without https");
    }
    const std::string host = WebAddress::HostOf(address);
    const std::string path = WebAddress::PathOf(address);
    if (host.empty()) {
        return Text("WEBDAV_ADDRESS_NO_HOST", "WebDAV address without a server");
    }
    // Plain http is not encrypted, so it gets past this point only for a loopback host.
    if (!secure && !WebAddress::IsLoopback(host)) {
        return Text("WEBDAV_ADDRESS_NOT_HTTPS", "WebDAV address without https");
    }
    // Query and fragment are cut off before the last character is looked at: "/dav/?a=b" becomes
    // "/dav/" and is refused as a folder. With neither mark, find_first_of gives npos and the
    // whole path is kept.
    const std::string file = path.substr(0, path.find_first_of("?#"));
    if (file.empty() || file.back() == '/') {
        return Text("WEBDAV_ADDRESS_NO_FILE", "WebDAV address of a folder");
    }
    return String();
}

// Empties the map for all documents at once. A sheet already open keeps what stands in its
// password field.
void WebDAVSyncSheet::ForgetPasswords() {
    GivenPasswords().clear();
}

void WebDAVSyncSheet::Start() {
    const std::string address = Trimmed(mAddress.GetText().to_utf8());
    const String refusal = RefuseAddress(address);
    // Nothing has been stored yet, so a refused address leaves the settings and the remembered
    // password as they were.
    if (!refusal.empty()) {
        mStatus.SetText(refusal);
        mAddress.GrabKeyboardFocus();
        mAddress.SelectAll();
        return;
    }
    const std::string user = Trimmed(mUser.GetText().to_utf8());
    // Not trimmed, unlike the address and the user name: a space may belong to a password.
    const std::string password = mPassword.GetText().to_utf8();
    MerrowDocument& document = mWindow.GetMerrowDocument();
    MWUserPrefs& prefs = MWUserPrefs::Get();
    // The preferences are replaced as a whole dictionary, so the two keys are set on one that
    // starts from the present settings. Starting from an empty one would lose the document's other
    // settings.
    MacFramework::MutableDictionary settings(
        static_cast<CFDictionaryRef>(prefs.GetUserPrefsForContextID(document.GetContextID())));
    settings.Set(kAddressKey, String::UTF8(address).Get());
    settings.Set(kUserKey, String::UTF8(user).Get());
    prefs.SetUserPrefsForContextID(document.GetContextID(), settings);
    prefs.Save();
    // Remembered before the server has judged it; Ended erases it again on a 401. The address and
    // user are the same trimmed texts that went into the settings, which the constructor's
    // comparison relies on.
    GivenPasswords()[document.GetContextID()] = GivenPassword{address, user, password};

    document.GetActionQueue().FinishPendingAction(nullptr);
    // Must come before sync->Start: the sync may end inside that call, and Ended then clears the
    // flag. Set afterwards, it would leave the sheet disabled with no sync running.
    ShowSyncing(true);
    mStatus.SetText(Text("Synchronizing with the server…", "status of a WebDAV sync under way"));
    std::weak_ptr<WebDAVSyncSheet*> sheet = mLifetime;
    Vantrell::WebDAV::CocoaConnector& connector = mWindow.GetWebDAVConnector(user, password);
    // The completion holds the sheet weakly, but the aggregator's factory captures the document by
    // reference, so the document must outlive the sync.
    auto* sync = new Vantrell::Merrow::WebDAVSync(
        boost::ref(connector), document, address,
        [sheet](Vantrell::Merrow::WebDAVSync& ended) {
            if (const std::shared_ptr<WebDAVSyncSheet*> alive = sheet.lock()) {
                (*alive)->Ended(ended);
            }
        },
        [&document](Context&) {
            return std::make_unique<Vantrell::Merrow::ICalSyncAggregator>(document);
        });
    // The name, the monitor and the waiter are set before Start, since there may be no later
    // moment to set them.
    sync->SetLocalName(document.GetListedName());
    // A large document's merge keeps the windows on the screen meanwhile,
    // and renews the lock on the server's copy, hearing the server's answer
    // alone.
    sync->SetProgressMonitor(std::make_unique<LiveWindowsProgress>());
    sync->SetWaiter(connector.GetWaiter());
    sync->Start(); // may end at once, inside the call
}

void WebDAVSyncSheet::Ended(Vantrell::Merrow::WebDAVSync& sync) {
    ShowSyncing(false);
    // Finish cancels the sync before it drops mLifetime, so a completion that comes during the
    // cancelling still finds the sheet. mClosing then keeps it from writing an outcome into a
    // sheet that is going away.
    if (mClosing) {
        return;
    }
    // A lock the sync could not release stays until its time-out: said
    // after the outcome, whichever it was.
    const auto withLock = [&sync](String text) {
        if (sync.LeftLockOnServer()) {
            text = String::UTF8(
                text.to_utf8() + " " +
                Text("WEBDAV_LOCK_LEFT", "a WebDAV sync's lock stays on the server").to_utf8());
        }
        return text;
    };
    if (sync.Succeeded()) {
        String done = Text("WEBDAV_SYNC_DONE", "status of a WebDAV sync that succeeded");
        // The success text grows by one part at a time: tasks moved up, then events left out, and
        // last the lock.
        if (sync.GetTasksMovedUp() > 0) {
            done = String::UTF8(done.to_utf8() + " " +
                                TasksMovedUpExplanation(sync.GetTasksMovedUp()).to_utf8());
        }
        if (!sync.GetEventsLeftOut().empty()) {
            done = String::UTF8(done.to_utf8() + " " +
                                EventsLeftOutExplanation(sync.GetEventsLeftOut()).to_utf8());
        }
        mStatus.SetText(withLock(done));
        // Only the title changes. The button still sends kHICommandCancel, so Done closes the
        // sheet through Finish.
        mCancel.SetTitle(Text("Done", "button that closes the WebDAV sync sheet").Get());
        return;
    }
    mStatus.SetText(withLock(String::UTF8(sync.GetMessage())));
    // After other failures the password stays in the field and in the map, so Synchronize can
    // simply be pressed again.
    if (sync.GetStatus() == kUnauthorized) {
        // A refused password is not offered again: the user types it anew.
        GivenPasswords().erase(mWindow.GetMerrowDocument().GetContextID());
        mPassword.SetText(String());
        mPassword.GrabKeyboardFocus();
    }
}

// Cancel is left out of the list, since it must stay usable to stop a running sync. The casts give
// the braced list one element type, which the loop needs.
void WebDAVSyncSheet::ShowSyncing(bool syncing) {
    mSyncing = syncing;
    for (MacFramework::Control* control : {static_cast<MacFramework::Control*>(&mAddress),
                                           static_cast<MacFramework::Control*>(&mUser),
                                           static_cast<MacFramework::Control*>(&mPassword),
                                           static_cast<MacFramework::Control*>(&mSynchronize)}) {
        if (syncing) {
            control->Disable();
        } else {
            control->Enable();
        }
    }
}

// The order matters. mClosing is set first, for a completion that arrives during the cancelling;
// mLifetime is reset before Close, so that one arriving later finds an expired pointer instead of
// a deleted sheet.
void WebDAVSyncSheet::Finish() {
    mClosing = true;
    if (mSyncing) {
        // The request under way is cancelled: the sync ends there and
        // releases its lock.
        mWindow.CancelWebDAVSync();
    }
    mLifetime.reset();
    Hide();
    Close(); // deletes this
}

} // namespace Vantrell::Merrow::Interface
