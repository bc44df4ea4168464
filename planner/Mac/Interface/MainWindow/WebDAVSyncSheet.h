// The sheet of the main window's Synchronize with WebDAV command: it asks
// for the address of the document's copy on a WebDAV server, the user name
// and the password, runs the sync through the window's connector and shows
// how it goes and how it ended. The address and the user name stay with the
// document's per-user settings; the password only in memory, for this run
// of the program.
#pragma once

#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Windows/SheetWindow.h"
#include "Platform/ActionQueue.h"

#include <memory>
#include <string>

namespace Vantrell::Merrow {
class WebDAVSync;
}

namespace Vantrell::Merrow::Interface {

class MerrowWindow;

class WebDAVSyncSheet : public MacFramework::SheetWindow {
public:
    // The document's per-user settings that keep the address and the user.
    static constexpr const char* kAddressKey = "WebDAVAddress";
    static constexpr const char* kUserKey = "WebDAVUser";

    // Builds the sheet, fills it from the settings (and the password given
    // earlier in this run for the same address and user) and shows it on
    // the window. Made on the heap; it deletes itself when closed.
    explicit WebDAVSyncSheet(MerrowWindow& window);

    // 'ok  ' starts a sync (with an address that is refused, it says why
    // and starts nothing); 'not!' cancels a sync under way and closes the
    // sheet.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // Return or Enter in a field presses Synchronize.
    bool FilterKey(MacFramework::Control& control, std::u16string& text,
                   UInt32& modifiers) override;

    // Why the address cannot be synced with, or empty when it can: it must
    // be https, or http to this computer only, and name a file.
    static MacFramework::String RefuseAddress(const std::string& address);
    // Forgets the passwords given in this run.
    static void ForgetPasswords();

    bool IsSyncing() const { return mSyncing; }
    MacFramework::EditText& GetAddressField() { return mAddress; }
    MacFramework::EditText& GetUserField() { return mUser; }
    MacFramework::EditText& GetPasswordField() { return mPassword; }
    const MacFramework::String& GetStatus() const { return mStatus.GetText(); }

protected:
    ~WebDAVSyncSheet() override;

private:
    void Start();
    void Ended(Vantrell::Merrow::WebDAVSync& sync);
    // Enables the fields and Synchronize, or disables them while a sync runs.
    void ShowSyncing(bool syncing);
    void Finish();

    MerrowWindow& mWindow;
    // The fields record their typing here, away from the document's undo.
    ActionQueue mTypingQueue{1};
    MacFramework::VerticalLayout mLayout;
    MacFramework::StaticText mIntroduction;
    MacFramework::GridLayout mGrid;
    MacFramework::StaticText mAddressLabel;
    MacFramework::EditText mAddress;
    MacFramework::StaticText mUserLabel;
    MacFramework::EditText mUser;
    MacFramework::StaticText mPasswordLabel;
    MacFramework::EditText mPassword;
    MacFramework::VariableText mStatus;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mSynchronize;
    bool mSyncing = false;
    bool mClosing = false;
    // What a sync's completion holds: it tells the sheet only while the
    // sheet lives.
    std::shared_ptr<WebDAVSyncSheet*> mLifetime;
};

} // namespace Vantrell::Merrow::Interface
