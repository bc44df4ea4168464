/*
 * Builds the HotSync settings sheet, fills its controls from a MWHotSyncSettings and stores them
 * back on OK. Both public constructors hand over to a private one that lays out the controls from
 * top to bottom and ends with Initialize. Afterwards ProcessCommand drives everything: action
 * buttons change the settings in memory at once, while the encoding, file and snapshot controls
 * are read only in Save. Two orders must stay in step: the action rows with the action values, and
 * the pop-up's encoding items with mEncodings. Finish ends either form, by quitting the modal loop
 * or by closing the sheet.
 */
#include "Conduit/Settings/HotSyncSettingsSheet.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/FileChooserView.h"
#include "Interface/Controls/NumericEditText.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Drawing/Image.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Menus/NibReference.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/FileType.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "Platform/URL.h"

#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFBundle.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <stdexcept>

using MacFramework::String;

namespace {

// A Rect is top, left, bottom, right, so this is 200 high and 300 wide.
constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kLayoutGap = 6;
constexpr float kPictureSize = 32.0f;
// The pop-up's items: the nib's two choices and a separator, then the
// encodings.
constexpr MenuItemIndex kAskHandheldItem = 1;
constexpr MenuItemIndex kSystemEncodingItem = 2;
// Menu items count from 1 and the separator is item 3, so mEncodings[0] is item 4. Adding an item
// to the nib's menu means changing this number too.
constexpr MenuItemIndex kFirstEncodingItem = 4;
// Metacharacters in an encoding's name are shown as they are.
constexpr MenuItemAttributes kIgnoreMetacharacters = 256;

String Localized(CFBundleRef bundle, const char* key, const char* comment) {
    return String::Localized(bundle, key, comment);
}

// The action's name as the default-action text shows it.
String ActionName(CFBundleRef bundle, std::uint16_t action) {
    switch (action) {
    case MWHotSyncSettings::kSynchronize:
        return Localized(bundle, "Synchronize", "HotSync action");
    case MWHotSyncSettings::kDesktopOverwritesHandheld:
        return Localized(bundle, "Macintosh overwrites handheld", "HotSync action");
    case MWHotSyncSettings::kHandheldOverwritesDesktop:
        return Localized(bundle, "Handheld overwrites Macintosh", "HotSync action");
    // Takes in every value but the three above, so an unknown action also reads as "Do nothing".
    default:
        return Localized(bundle, "Do nothing", "HotSync action");
    }
}

// Loads the user's settings and replaces their desktop file with the given document, in memory
// only until the sheet is saved.
std::unique_ptr<MWHotSyncSettings> SettingsFor(const Vantrell::Palm::User& user,
                                               const VantPlatform::FileSystemAlias& document) {
    auto settings = std::make_unique<MWHotSyncSettings>(user);
    // An untitled document has no file: pairing it would unpair the user's.
    if (document.HasAlias()) {
        settings->mDesktopFile = document;
    }
    return settings;
}

} // namespace

const std::vector<unsigned short>& HotSyncSettingsSheet::PalmEncodings() {
    // The order counts twice: it is the menu's order, and of several codes for one encoding
    // AppendEncoding keeps the first. Each code must fit in an unsigned char, to which
    // AppendEncoding narrows it.
    static const std::vector<unsigned short> encodings = {3,  5,  25, 38, 39, 44, 40, 41,
                                                          45, 58, 59, 82, 83, 60, 79, 80,
                                                          81, 67, 34, 47, 70, 71, 72, 73};
    return encodings;
}

// The window class is settled here, from the front window at the time of construction.
// ShowOnFrontWindow looks for a front window again, since it may have changed by then.
HotSyncSettingsSheet::HotSyncSettingsSheet(CFBundleRef bundle, CSyncPreference& preference)
    : HotSyncSettingsSheet(
          bundle, std::make_unique<MWHotSyncSettings>(preference), true,
          FrontWindow() != nullptr ? kSheetWindowClass : kMovableModalWindowClass,
          Localized(bundle, "HotSync settings for Merrow", "title of the conduit's settings"),
          String()) {}

// Not modal, so it has no file chooser and Finish closes the sheet itself. The note is empty for a
// document with a file, which leaves the note's text out of the layout.
HotSyncSettingsSheet::HotSyncSettingsSheet(const Vantrell::Palm::User& user,
                                           const VantPlatform::FileSystemAlias& document)
    : HotSyncSettingsSheet(
          CFBundleGetMainBundle(), SettingsFor(user, document), false, kSheetWindowClass,
          String::Format(Localized(CFBundleGetMainBundle(), "HOTSYNC_ACTION_TITLE",
                                   "title of the HotSync settings for a user"),
                         user.Name()),
          document.HasAlias() ? String()
                              : Localized(CFBundleGetMainBundle(), "HOTSYNC_SAVE_DOCUMENT_FIRST",
                                          "HotSync settings of a document never saved")) {}

// Creates the controls in the order they appear. Each goes into mViews after the layout that holds
// it, an order the destructor relies on.
HotSyncSettingsSheet::HotSyncSettingsSheet(CFBundleRef bundle,
                                           std::unique_ptr<MWHotSyncSettings> settings, bool modal,
                                           WindowClass windowClass, const String& title,
                                           const String& note)
    : SheetWindow(windowClass, kWindowStandardHandlerAttribute, &kInitialBounds)
    , mBundle(bundle)
    , mSettings(std::move(settings))
    , mModal(modal) {
    using namespace MacFramework;
    GetRootControl().SetStandardMargins(true);
    // Takes ownership and returns the control itself. The control lives on the heap, so the
    // references and member pointers taken from it stay valid when mViews grows.
    auto add = [this](std::unique_ptr<Control> view) -> Control& {
        mViews.push_back(std::move(view));
        return *mViews.back();
    };
    mLayout = static_cast<VerticalLayout*>(
        &add(std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap)));
    add(std::make_unique<StaticText>(
        *mLayout, title, TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack), 0));
    if (!note.empty()) {
        auto& text = static_cast<StaticText&>(add(std::make_unique<StaticText>(
            *mLayout, note, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0)));
        text.SetIdealWrappingWidth(300.0f);
    }
    add(std::make_unique<BlankControl>(*mLayout, Geometry(8, 8)));
    if (mModal) {
        auto chooser = std::make_unique<VerticalLayout>(*mLayout, kLayoutGap);
        // The reference is taken before the move, because the unique_ptr is null afterwards; the
        // other nested layouts below do the same.
        VerticalLayout& selector = *chooser;
        add(std::move(chooser));
        add(std::make_unique<StaticText>(selector,
                                         Localized(bundle,
                                                   "Synchronize handheld with desktop file:",
                                                   "label of the conduit's desktop file"),
                                         TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0));
        // Stays null in the application's form, and the later tests of mFileChooser rely on that.
        mFileChooser = static_cast<FileChooserView*>(&add(std::make_unique<FileChooserView>(
            selector, VantPlatform::FileType::MerrowDocument(), bundle)));
    }
    // The order of these four rows gives each button its index in mActionButtons, which
    // UpdateRadioButtons compares with the action's value. Handheld overwrites Macintosh, the
    // third row, has index 2. The commands array in ProcessCommand must keep the same order.
    AddActionRow("Synchronize", "Synchronize", kSynchronizeCommand);
    AddActionRow("DesktopOverwritesHandheld", "Macintosh overwrites handheld",
                 kDesktopOverwritesCommand);
    AddActionRow("HandheldOverwritesDesktop", "Handheld overwrites Macintosh",
                 kHandheldOverwritesCommand);
    AddActionRow("DoNothing", "Do nothing", kDoNothingCommand);
    add(std::make_unique<BlankControl>(*mLayout, Geometry(8, 8)));
    mDefaultActionText = static_cast<VariableText*>(&add(std::make_unique<VariableText>(
        *mLayout, 1, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0)));
    add(std::make_unique<BlankControl>(*mLayout, Geometry(8, 8)));
    // Made before the pop-up, which is given its MenuRef. The menu also outlives the pop-up, as
    // the destructor empties mViews before any member is destroyed.
    mEncodingMenu = std::make_unique<Menu>(NibReference(bundle, CFSTR("ConduitMenus")),
                                           CFSTR("HotSyncEncoding"));
    auto encodingRow = std::make_unique<HorizontalLayout>(*mLayout);
    HorizontalLayout& encoding = *encodingRow;
    add(std::move(encodingRow));
    add(std::make_unique<StaticText>(
        encoding, Localized(bundle, "Encoding:", "Label for HotSync encoding popup menu"),
        TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0));
    mEncodingPopup = static_cast<PopupButton*>(&add(std::make_unique<PopupButton>(
        encoding, mEncodingMenu->GetMenuRef(), false, CFSTR(""), 0, 0, 0, false)));
    add(std::make_unique<BlankControl>(*mLayout, Geometry(8, 8)));
    auto snapshots = std::make_unique<HorizontalLayout>(*mLayout);
    HorizontalLayout& row = *snapshots;
    add(std::move(snapshots));
    mKeepSnapshots = static_cast<CheckBox*>(&add(std::make_unique<CheckBox>(
        row, Localized(bundle, "Save up to", "HotSync snapshots check box").Get(), 0, true)));
    mSnapshotCount = static_cast<NumericEditText*>(&add(std::make_unique<NumericEditText>(
        row, mActionQueue, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), CFSTR("##0"))));
    add(std::make_unique<StaticText>(
        row, Localized(bundle, "HotSync snapshots", "after the HotSync snapshot count"),
        TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0));
    // A row of its own, so that the button keeps its own width.
    auto makeDefault = std::make_unique<PushButtonRowLayout>(*mLayout);
    PushButtonRowLayout& makeDefaultRow = *makeDefault;
    add(std::move(makeDefault));
    add(std::make_unique<PushButton>(
        makeDefaultRow, Localized(bundle, "Make Default", "HotSync settings button").Get(),
        kMakeDefaultCommand, false));
    auto buttons = std::make_unique<PushButtonRowLayout>(*mLayout);
    PushButtonRowLayout& buttonRow = *buttons;
    add(std::move(buttons));
    add(std::make_unique<PushButton>(buttonRow, Localized(bundle, "Cancel", "Cancel button").Get(),
                                     kHICommandCancel, false));
    add(std::make_unique<PushButton>(buttonRow, Localized(bundle, "OK", "OK button").Get(),
                                     kHICommandOK, true));
    if (mFileChooser) {
        // The settings' document, or the user folder with a default name.
        try {
            // Thrown to share the handler below, so a missing alias and one that cannot be turned
            // into a file specification end in the same default name.
            if (!mSettings->mDesktopFile.HasAlias()) {
                throw std::runtime_error("no desktop file");
            }
            mFileChooser->SetFile(VantPlatform::FileSpecification(
                                      mSettings->mDesktopFile.GetAlias(),
                                      VantPlatform::FileSpecification::kAllowUserInterface),
                                  String());
        } catch (const std::exception&) {
            mFileChooser->SetFile(mSettings->mUserFolder,
                                  Localized(bundle, "Merrow document.mwd",
                                            "default name of the HotSync desktop file"));
        }
    }
    // Comes last, because it writes to controls that must all exist by now.
    Initialize();
}

HotSyncSettingsSheet::~HotSyncSettingsSheet() {
    // Children before their parents.
    while (!mViews.empty()) {
        mViews.pop_back();
    }
}

// Adds one row with a picture and a radio button that sends the command when chosen. The raw
// pointer in mActionButtons is only a view; mViews owns the button.
void HotSyncSettingsSheet::AddActionRow(const char* picture, const char* label, UInt32 command) {
    using namespace MacFramework;
    auto layout = std::make_unique<HorizontalLayout>(*mLayout);
    HorizontalLayout& row = *layout;
    mViews.push_back(std::move(layout));
    // A missing picture costs only the picture. The button is still added, since leaving it out
    // would shift the indexes of the rows after it.
    try {
        const URL url(mBundle, String::UTF8(picture).Get(), CFSTR("png"), CFSTR("HotSync"));
        const Vantrell::Image image(url, kPictureSize);
        mViews.push_back(std::make_unique<PictureControl>(row, image.GetCGImage()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HotSyncSettingsSheet: no picture %s: %s\n", picture, e.what());
    }
    auto button = std::make_unique<RadioButton>(row, Localized(mBundle, label, "HotSync action"));
    button->SetCommandID(command);
    mActionButtons.push_back(button.get());
    mViews.push_back(std::move(button));
}

void HotSyncSettingsSheet::Initialize() {
    UpdateDefaultActionText();
    UpdateRadioButtons();
    for (unsigned short encoding : PalmEncodings()) {
        AppendEncoding(encoding);
    }
    // Runs after the encodings are added and before one is selected, so that the pop-up's range
    // takes in the new items.
    mEncodingPopup->RecomputeMaxValue();
    SetMenuItemFromEncoding();
    mKeepSnapshots->SetValue(mSettings->mKeepSnapshots ? 1 : 0);
    mSnapshotCount->Set(mSettings->mSnapshotCount);
}

// Adds the encoding to the menu and to mEncodings together, or to neither, so that item 4 + n
// keeps standing for mEncodings[n].
void HotSyncSettingsSheet::AppendEncoding(unsigned short palmEncoding) {
    try {
        const Vantrell::TextEncoding encoding =
            Vantrell::TextEncoding::Palm(static_cast<unsigned char>(palmEncoding));
        // Skips encodings this system lacks and those already listed under another Palm code.
        // Skipped ones leave no gap in the numbering.
        if (!encoding.IsAvailable() ||
            std::any_of(mEncodings.begin(), mEncodings.end(), [&](const auto& listed) {
                return listed.GetValue() == encoding.GetValue();
            })) {
            return;
        }
        // The name is fetched before the item is appended, so an exception from it leaves menu and
        // list as they were.
        mEncodingMenu->AppendItem(encoding.Name().Get(), kIgnoreMetacharacters, 0);
        mEncodings.push_back(encoding);
    } catch (const std::exception&) {
        // One encoding fewer.
    }
}

// Starts from the ask-the-handheld item, which also stands when the stored encoding is not in the
// list. A stored encoding found at mEncodings[2] selects item 4 + 2 = 6.
void HotSyncSettingsSheet::SetMenuItemFromEncoding() {
    MenuItemIndex item = kAskHandheldItem;
    if (mSettings->mEncodingChoice == MWHotSyncSettings::kSystemEncoding) {
        item = kSystemEncodingItem;
    } else if (mSettings->mEncodingChoice == MWHotSyncSettings::kStoredEncoding) {
        const auto found =
            std::find_if(mEncodings.begin(), mEncodings.end(), [&](const auto& listed) {
                return listed.GetValue() == mSettings->mStoredEncoding.GetValue();
            });
        if (found != mEncodings.end()) {
            item = static_cast<MenuItemIndex>(kFirstEncodingItem + (found - mEncodings.begin()));
        }
    }
    mEncodingPopup->SelectMenuItem(item);
}

void HotSyncSettingsSheet::SetEncodingFromMenuItem() {
    const MenuItemIndex item = mEncodingPopup->SelectedMenuItemIndex();
    // The reverse of SetMenuItemFromEncoding: item 7 gives mEncodings[3]. The separator, item 3,
    // or an index past the list matches neither of the first two branches and falls to asking the
    // handheld.
    if (item >= kFirstEncodingItem &&
        static_cast<std::size_t>(item - kFirstEncodingItem) < mEncodings.size()) {
        mSettings->SetEncoding(mEncodings[item - kFirstEncodingItem]);
    } else if (item == kSystemEncodingItem) {
        mSettings->SetEncoding(MWHotSyncSettings::kSystemEncoding);
    } else {
        mSettings->SetEncoding(MWHotSyncSettings::kAskHandheld);
    }
}

void HotSyncSettingsSheet::UpdateRadioButtons() {
    for (std::size_t action = 0; action < mActionButtons.size(); ++action) {
        // Sets every button, so choosing one clears the others. An action value of 4 or more
        // matches no index and leaves all four off.
        mActionButtons[action]->SetValue(action == mSettings->mCurrentAction ? 1 : 0);
    }
}

void HotSyncSettingsSheet::UpdateDefaultActionText() {
    // A translation of this text must keep the %@, which is where the action's name goes.
    mDefaultActionText->SetText(
        String::Format(Localized(mBundle, "Default setting: %@", "HotSync default action"),
                       ActionName(mBundle, mSettings->mDefaultAction)));
}

OSStatus HotSyncSettingsSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kSynchronizeCommand:
    case kDesktopOverwritesCommand:
    case kHandheldOverwritesCommand:
    case kDoNothingCommand: {
        const UInt32 commands[] = {kSynchronizeCommand, kDesktopOverwritesCommand,
                                   kHandheldOverwritesCommand, kDoNothingCommand};
        // The command's place in the array is the action's value: kHandheldOverwritesCommand is at
        // index 2, so the action becomes 2. The search cannot miss, because the case labels are
        // the same four commands.
        mSettings->mCurrentAction = static_cast<std::uint16_t>(
            std::find(std::begin(commands), std::end(commands), command.commandID) -
            std::begin(commands));
        UpdateRadioButtons();
        return noErr;
    }
    case kMakeDefaultCommand:
        // Changes the default in memory only. It is written with the rest on OK, and Cancel drops
        // it.
        mSettings->mDefaultAction = mSettings->mCurrentAction;
        UpdateDefaultActionText();
        return noErr;
    case kHICommandOK:
        // When Save refuses the count the command still counts as handled, and the sheet stays
        // open for another try.
        if (Save()) {
            Finish();
        }
        return noErr;
    case kHICommandCancel:
        // Leaves without Save, so the changes made in memory are not written.
        Finish();
        return noErr;
    default:
        return SheetWindow::ProcessCommand(command, modifiers);
    }
}

bool HotSyncSettingsSheet::Save() {
    // Stands for text that GetInteger cannot read: its exception leaves -1 in place, which the
    // range check below refuses like any other bad count.
    int count = -1;
    try {
        count = mSnapshotCount->GetInteger();
    } catch (const std::exception&) {
    }
    // Checked before any control is stored, and even when the snapshots box is off. 0 and 999
    // pass; 1000 is refused.
    if (count < 0 || count > kMaximumSnapshotCount) {
        // A count the file cannot hold: the user corrects it.
        MacFramework::StdAlert alert;
        alert.DisplayAlert(kAlertCautionAlert,
                           Localized(mBundle, "HOTSYNC_SNAPSHOT_COUNT_REFUSED",
                                     "HotSync snapshot count out of range"),
                           String());
        return false;
    }
    SetEncodingFromMenuItem();
    if (mFileChooser) {
        const auto& file = mFileChooser->GetFile();
        // With no file chosen, or one that is not a file, the settings keep the desktop file they
        // had.
        if (file && file->IsFile()) {
            mSettings->mDesktopFile = VantPlatform::FileSystemAlias(file->GetFSRef());
        }
    }
    mSettings->mKeepSnapshots = mKeepSnapshots->GetValue() != 0;
    // The range check above makes this narrowing lossless, as 999 fits easily in 16 bits.
    mSettings->mSnapshotCount = static_cast<std::int16_t>(count);
    mSettings->Save();
    return true;
}

void HotSyncSettingsSheet::ShowOnFrontWindow() {
    // This starting value stands if the window's class cannot be read.
    WindowClass windowClass = kSheetWindowClass;
    GetWindowClass(GetWindowRef(), &windowClass);
    WindowRef front = FrontWindow();
    // Both conditions are needed: a window made as movable-modal is not shown as a sheet even if a
    // front window has appeared since, and a sheet needs a window to hang on. All other cases are
    // centred below.
    if (windowClass == kSheetWindowClass && front != nullptr) {
        ThrowIfError(ShowSheetWindow(GetWindowRef(), front));
    } else {
        SetWindowTitleWithCFString(GetWindowRef(), CFSTR("Merrow"));
        // Placed before it is shown, so it does not appear elsewhere and then jump.
        ThrowIfError(RepositionWindow(GetWindowRef(), nullptr, kWindowCenterOnMainScreen));
        ShowWindow(GetWindowRef());
        SelectWindow(GetWindowRef());
    }
}

// Ends the sheet after OK or Cancel. In the modal form it only stops the loop, since ShowAndWait
// still holds the pointer and closes the sheet once the loop returns. Callers must not touch a
// member afterwards, because the other form may be gone; ProcessCommand just returns noErr.
void HotSyncSettingsSheet::Finish() {
    Hide();
    if (mModal) {
        QuitAppModalLoopForWindow(GetWindowRef());
    } else {
        Close(); // may delete this
    }
}
