// HotSyncSettingsSheet: what the next HotSync does for one HotSync user (the
// action and the default action), the handheld's text encoding, how many
// snapshots are kept and, in the conduit's form, the desktop document. It
// edits a MWHotSyncSettings and writes it only on OK.
//
// Two forms: the conduit's, which the sync software runs modally when the
// user configures the conduit (OK and Cancel end the modal loop; the caller
// destroys the sheet), and the application's, opened from the HotSync menu
// for a user and the front document (the sheet deletes itself).
#pragma once

#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/User.h"
#include "Interface/Windows/SheetWindow.h"
#include "Platform/ActionQueue.h"
#include "Platform/Bundle.h"
#include "Platform/TextEncoding.h"

#include <memory>
#include <vector>

namespace MacFramework {
class BlankControl;
class CheckBox;
class FileChooserView;
class HorizontalLayout;
class Menu;
class NumericEditText;
class PictureControl;
class PopupButton;
class PushButton;
class PushButtonRowLayout;
class RadioButton;
class StaticText;
class VariableText;
class VerticalLayout;
} // namespace MacFramework

class HotSyncSettingsSheet : public MacFramework::SheetWindow {
public:
    static constexpr UInt32 kSynchronizeCommand = 'Sync';
    static constexpr UInt32 kDesktopOverwritesCommand = 'Desk';
    static constexpr UInt32 kHandheldOverwritesCommand = 'Palm';
    static constexpr UInt32 kDoNothingCommand = 'Noth';
    static constexpr UInt32 kMakeDefaultCommand = 'MDef';
    // Snapshot counts outside these are refused.
    static constexpr int kMaximumSnapshotCount = 999;
    // The Palm OS encodings offered, in menu order (several may name one
    // encoding; it is offered once).
    static const std::vector<unsigned short>& PalmEncodings();

    // The conduit's form, for the sync software's user: with the desktop
    // document chooser. Made as a sheet when a window is in front to show
    // it on, else as a movable-modal window.
    HotSyncSettingsSheet(CFBundleRef bundle, CSyncPreference& preference);
    // The application's form: the user's settings for the document. A
    // document never saved has no file to pair with: the user's file stays
    // and the sheet says to save the document first.
    HotSyncSettingsSheet(const Vantrell::Palm::User& user,
                         const VantPlatform::FileSystemAlias& document);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // The settings being edited.
    MWHotSyncSettings& GetSettings() { return *mSettings; }
    MacFramework::PopupButton& GetEncodingPopup() const { return *mEncodingPopup; }
    MacFramework::NumericEditText& GetSnapshotCountField() const { return *mSnapshotCount; }
    // The pop-up item that shows the settings' encoding, and the encoding
    // an item stands for (stored into the settings).
    void SetMenuItemFromEncoding();
    void SetEncodingFromMenuItem();
    bool IsModal() const { return mModal; }
    // Shows the conduit's form: as a sheet on the front window, or, with
    // none, as a window centred on the screen.
    void ShowOnFrontWindow();

protected:
    ~HotSyncSettingsSheet() override;

private:
    HotSyncSettingsSheet(CFBundleRef bundle, std::unique_ptr<MWHotSyncSettings> settings,
                         bool modal, WindowClass windowClass, const MacFramework::String& title,
                         const MacFramework::String& note);
    void AddActionRow(const char* picture, const char* label, UInt32 command);
    void Initialize();
    void AppendEncoding(unsigned short palmEncoding);
    void UpdateRadioButtons();
    void UpdateDefaultActionText();
    void Finish();
    // Stores the controls into the settings and saves them; false (and the
    // sheet stays) when the snapshot count is refused.
    bool Save();

    MacFramework::Bundle mBundle;
    std::unique_ptr<MWHotSyncSettings> mSettings;
    std::unique_ptr<MacFramework::Menu> mEncodingMenu;
    std::vector<Vantrell::TextEncoding> mEncodings;
    bool mModal;
    ActionQueue mActionQueue{3};
    std::vector<std::unique_ptr<MacFramework::Control>> mViews;
    MacFramework::VerticalLayout* mLayout = nullptr;
    MacFramework::FileChooserView* mFileChooser = nullptr;
    std::vector<MacFramework::RadioButton*> mActionButtons;
    MacFramework::VariableText* mDefaultActionText = nullptr;
    MacFramework::PopupButton* mEncodingPopup = nullptr;
    MacFramework::CheckBox* mKeepSnapshots = nullptr;
    MacFramework::NumericEditText* mSnapshotCount = nullptr;
};
