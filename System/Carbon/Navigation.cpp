// The file dialogs: windows of standard controls (buttons, a name field, a
// folder popup, a list of the folder's items, a format popup) whose buttons
// reach the dialog through its own event target, so that the dialog
// answers from the queue, never from inside a window's handler.
#include <Carbon/DataBrowser.h>
#include <Carbon/Dialogs.h>
#include <Carbon/EditTextControl.h>
#include <Carbon/EventClock.h>
#include <Carbon/Navigation.h>
#include <Carbon/Sound.h>
#include <Carbon/StaticControls.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>

#include "DialogInternal.h"
#include "EventInternal.h"
#include "NavigationInternal.h"
#include "StringInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The kind picks the window's layout in BuildWindow and what OK and Other mean in DialogCommand.
// The first two kinds are alert-like and have neither list nor name field; the last two browse
// folders.
enum class DialogKind { kSaveChanges, kReviewDocuments, kChooseFile, kPutFile };

// Commands the dialog's controls send, beyond OK, Cancel and Other.
enum : UInt32 {
    kCommandFolderChosen = 'NavW',
    kCommandFormatChosen = 'NavF',
    // Posted straight to the dialog's target by ItemNotification on a double click, so
    // WindowCommand does not list it among the commands it forwards.
    kCommandOpenItem = 'NavO',
};
// Identifies the list's single column; ItemData uses it to tell a request for a row's text from
// requests for other properties.
enum : DataBrowserPropertyID { kNameProperty = 'name' };

// One row of the list. The name is bare, without a path; the slash shown after a folder's name is
// added when the row is drawn or reported, so that the stored name can be joined to the dialog's
// folder as it is.
struct Entry {
    std::string name;
    bool folder = false;
};

} // namespace

// Everything one dialog holds from its creation to its disposal. The creation functions fill the
// first group, NavDialogRun builds the window and controls, browsing keeps the folder's state up
// to date, and Finish records the answer. The busy count and disposeRequested together decide when
// the object may be deleted.
struct OpaqueNavDialogRef {
    DialogKind kind = DialogKind::kSaveChanges;
    NavDialogOptionFlags flags = 0;
    // A sheet needs both window modality and a parent; with one of them lacking, the dialog runs
    // as an application-modal window.
    WindowModality modality = kWindowModalityAppModal;
    WindowRef parent = nullptr;
    std::string clientName;
    std::string windowTitle;
    std::string saveFileName;
    std::string message;
    // The format names after the native one. Their order matters: a format is reported to the
    // client by its index in this vector.
    std::vector<std::string> popupExtension;
    // Set by NavCreatePutFileDialog and shown as the first row of the format popup, ahead of
    // popupExtension.
    std::string nativeFormat;
    NavAskSaveChangesAction saveChangesAction = kNavSaveChangesOther;
    UInt32 documentCount = 0;
    // Type and creator together stand for the native format, both when the popup reports a choice
    // and when the client selects one.
    OSType fileType = 0;
    OSType fileCreator = 0;
    NavEventUPP eventProc = nullptr;
    // Set for choose dialogs and asked through Shows. Null means that no item is filtered out.
    NavObjectFilterUPP filterProc = nullptr;
    void* clientData = nullptr;

    // Null until NavDialogRun builds the window, as are the controls below, so functions a client
    // may call earlier have to check before using them.
    WindowRef window = nullptr;
    // The dialog's own target, made in NewDialog. Commands posted to it arrive in DialogCommand.
    EventTargetRef target = nullptr;
    EventHandlerRef windowHandler = nullptr;
    // Holds the name to save under in a save dialog, and the name or path to open in a choose
    // dialog. Stays null in the alert-like kinds.
    ControlRef nameField = nullptr;
    ControlRef folderPopup = nullptr;
    ControlRef list = nullptr;
    // Null unless this is a save dialog whose client gave extension names.
    ControlRef formatPopup = nullptr;

    fs::path folder;
    // The rows in the order shown. The list knows a row by its index here plus one, so entries and
    // the list's items have to be replaced together, as ShowFolder does.
    std::vector<Entry> entries;
    // The folder shown, then the folders above it up to the root, in the order of the folder
    // popup's rows.
    std::vector<fs::path> ancestors;

    NavUserAction userAction = kNavUserActionNone;
    fs::path answer;              // the chosen file, or the folder to save into
    std::vector<fs::path> chosen; // every file chosen, when several may be
    // The file name alone, for a save dialog; its folder is in answer. A reply needs the two
    // apart.
    std::string answerName;
    // True when something already stood at the target and the save was still let through; handed
    // on in the reply.
    bool replacing = false;
    // Set when the dialog is run and left set once the run succeeds, so a dialog object serves for
    // one run.
    bool running = false;
    // The first answer sets this and Finish ignores later ones. It also ends the modal loop in
    // NavDialogRun.
    bool answered = false;
    // Counts the holders now using the dialog, such as a client callback or the run itself. While
    // it is above zero, disposal is put off.
    int busy = 0;
    // Set when the client disposes of a dialog that is held. From then on no callback is made and
    // commands are swallowed, until the last Release destroys the object.
    bool disposeRequested = false;
};

namespace {

// Borrowed, not owned: this code asks the presenter but does not delete it.
Carbon::NavDialogPresenter* gNavPresenter = nullptr;
// Where the next browsing dialog opens. It is shared by all dialogs: a finished choice or save
// moves it, and SetNavStartFolder sets it directly.
std::string gStartFolder;
// Each dialog from NewDialog until Destroy. Lookups by window and by client go through this
// vector.
std::vector<NavDialogRef> gDialogs;

// An unset or empty HOME gives the root folder, so callers get an absolute path to build on in
// that case too.
fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// Tries the remembered folder, then Documents in the home folder, then the home folder itself. The
// remembered one is tested at each use because it may have been removed since it was stored.
fs::path StartFolder() {
    std::error_code error;
    if (!gStartFolder.empty() && fs::is_directory(gStartFolder, error)) {
        return gStartFolder;
    }
    fs::path documents = HomeFolder() / "Documents";
    return fs::is_directory(documents, error) ? documents : HomeFolder();
}

// Changes only the ASCII letters A to Z. Bytes of other UTF-8 characters lie outside that range
// and pass through, so the text stays valid, though accented capitals are not folded.
std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The control is given the address of the string reference, not the reference itself, which is why
// the size is that of a pointer. The string made here is released here once the control has been
// told.
void SetFieldText(ControlRef field, const std::string& text) {
    CFStringRef string = Carbon::Internal::NewCFString(text);
    SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(string),
                   &string);
    CFRelease(string);
}

// Gives an empty string when there is no field or it cannot be read, so callers need not tell
// those cases from an empty field. The string the control hands out belongs to the caller and is
// released after conversion.
std::string FieldText(ControlRef field) {
    CFStringRef string = nullptr;
    if (!field || GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag,
                                 sizeof(string), &string, nullptr) != noErr) {
        return std::string();
    }
    std::string text = Carbon::Internal::UTF8(string);
    if (string) {
        CFRelease(string);
    }
    return text;
}

// Selects the name without its extension, so that typing keeps the
// extension.
void SelectBaseName(ControlRef field, const std::string& name) {
    // The selection is counted in UTF-16 units, not UTF-8 bytes, so the dot is looked for in the
    // converted text.
    std::u16string units = Carbon::Internal::UTF16(name);
    std::size_t dot = units.rfind(u'.');
    // "report.txt" selects 0 to 6 and "a.tar.gz" selects 0 to 5, as the last dot counts. A leading
    // dot does not start an extension, so ".profile" is selected whole, 0 to 8.
    SInt16 end = static_cast<SInt16>(dot != std::u16string::npos && dot > 0 ? dot : units.size());
    ControlEditTextSelectionRec selection{0, end};
    SetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof(selection),
                   &selection);
}

// Puts a finished control into the window's content view and gives up the creator's reference, so
// the pointer returned is borrowed and good for as long as the window keeps the view. An id of 0,
// used for the plain labels, leaves the control without an ID.
ControlRef AddView(NavDialogRef dialog, ControlRef view, SInt32 id) {
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(dialog->window), kHIViewWindowContentID, &content);
    HIViewAddSubview(content, view);
    Carbon::ReleaseView(view); // the window holds it
    if (id != 0) {
        ControlID controlID{Carbon::kNavControlSignature, id};
        SetControlID(view, &controlID);
    }
    return view;
}

// The command ID is what links the button to the dialog: a click sends it to WindowCommand, which
// posts it on to DialogCommand.
ControlRef AddButton(NavDialogRef dialog, Rect bounds, const char* title, UInt32 command,
                     SInt32 id) {
    ControlRef button = Carbon::Internal::NewNavPushButton(bounds, title);
    SetControlCommandID(button, command);
    return AddView(dialog, button, id);
}

ControlRef AddText(NavDialogRef dialog, Rect bounds, const std::string& text, SInt32 id,
                   ThemeFontID font = kThemeSystemFont) {
    ControlRef view = nullptr;
    CFStringRef string = Carbon::Internal::NewCFString(text);
    ControlFontStyleRec style{};
    style.flags = kControlUseThemeFontIDMask;
    style.font = static_cast<SInt16>(font);
    CreateStaticTextControl(dialog->window, &bounds, string, &style, &view);
    CFRelease(string);
    return AddView(dialog, view, id);
}

// The rows are filled in later with FillNavPopup. Choosing one sends the command, and
// DialogCommand then reads the popup's value to learn which.
ControlRef AddPopup(NavDialogRef dialog, Rect bounds, UInt32 command, SInt32 id) {
    ControlRef popup = Carbon::Internal::NewNavPopup(bounds);
    SetControlCommandID(popup, command);
    return AddView(dialog, popup, id);
}

// ---- Browsing ----

bool Shows(NavDialogRef dialog, const fs::path& path, bool folder, bool visible) {
    if (dialog->kind != DialogKind::kChooseFile || !dialog->filterProc) {
        return true;
    }
    FSRef ref{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) {
        return false;
    }
    AEDesc item{typeNull, nullptr};
    if (AECreateDesc(typeFSRef, &ref, sizeof(ref), &item) != noErr) {
        return false;
    }
    NavFileOrFolderInfo info{0, folder, visible};
    // The filter borrows the descriptor for the length of the call; it is disposed of right after,
    // whatever the verdict.
    bool shown = dialog->filterProc(&item, &info, dialog->clientData, kNavFilteringBrowserList);
    AEDisposeDesc(&item);
    return shown;
}

// Makes a folder the current one and brings entries, list, ancestors and folder popup into line
// with it. Pointers into entries or ancestors are invalid afterwards, so callers pass a path of
// their own rather than a reference into either. A folder that cannot be read shows as an empty
// list, with its popup still filled so that one can go back up.
void ShowFolder(NavDialogRef dialog, const fs::path& folder) {
    dialog->folder = folder;
    dialog->entries.clear();
    std::error_code error;
    // The error-code forms are used so that a failing folder ends the loop instead of throwing;
    // rows gathered before the failure are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // By Unix custom a leading dot marks an invisible item. Those are skipped before the
        // filter is asked, unless the client allowed them.
        bool visible = name.empty() || name[0] != '.';
        if (!visible && !(dialog->flags & kNavAllowInvisibleFiles)) {
            continue;
        }
        // A separate error code, so that one item whose kind cannot be read does not end the whole
        // listing; it counts as a file. A symbolic link to a folder counts as a folder.
        std::error_code kindError;
        bool isFolder = fs::is_directory(it->path(), kindError);
        if (Shows(dialog, it->path(), isFolder, visible)) {
            dialog->entries.push_back({name, isFolder});
        }
    }
    // Sorts without regard to ASCII case, then by the exact name where that ties. The second step
    // gives "Readme" and "README" a fixed order rather than one that depends on the order of the
    // disk.
    std::sort(dialog->entries.begin(), dialog->entries.end(), [](const Entry& a, const Entry& b) {
        std::string la = Lowered(a.name), lb = Lowered(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    if (dialog->list) {
        // No item IDs and a count of zero mean every row under the root. The old rows have to go
        // first, since the new ones reuse the same IDs from 1 up.
        RemoveDataBrowserItems(dialog->list, kDataBrowserNoItem, 0, nullptr, 0);
        std::vector<DataBrowserItemID> ids(dialog->entries.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // IDs start at 1 because 0 is kDataBrowserNoItem. With three entries the IDs are 1, 2
            // and 3, for indexes 0, 1 and 2.
            ids[i] = static_cast<DataBrowserItemID>(i + 1);
        }
        AddDataBrowserItems(dialog->list, kDataBrowserNoItem, ids.size(), ids.data(), 0);
        HIViewSetNeedsDisplay(dialog->list, true);
    }
    // The folder popup: the folder, then each folder above it.
    dialog->ancestors.clear();
    std::vector<std::string> names;
    // For "/a/b" this collects "/a/b", "/a" and "/", named "b", "a" and "/". The root has no file
    // name, so its full path is shown, and being its own parent it ends the loop. A relative path
    // ends it when no parent is left.
    for (fs::path p = folder;; p = p.parent_path()) {
        dialog->ancestors.push_back(p);
        names.push_back(p.has_filename() ? p.filename().string() : p.string());
        if (p == p.parent_path() || !p.has_parent_path()) {
            break;
        }
    }
    if (dialog->folderPopup) {
        Carbon::Internal::FillNavPopup(dialog->folderPopup, names, 1);
    }
}

// The first selected row in list order, or null. The pointer leads into entries and does not
// outlast the next ShowFolder.
const Entry* SelectedEntry(NavDialogRef dialog) {
    for (std::size_t i = 0; i < dialog->entries.size(); ++i) {
        if (IsDataBrowserItemSelected(dialog->list, static_cast<DataBrowserItemID>(i + 1))) {
            return &dialog->entries[i];
        }
    }
    return nullptr;
}

// A typed name or path, relative to the dialog's folder.
fs::path Resolve(NavDialogRef dialog, const std::string& text) {
    // "~" alone and "~/notes" lead to the home folder; the part after the slash is appended. A
    // name such as "~draft" is not treated this way and stays an ordinary file name.
    if (text == "~" || text.rfind("~/", 0) == 0) {
        return HomeFolder() / text.substr(text.size() > 1 ? 2 : 1);
    }
    fs::path typed(text);
    // Dots are worked out on the text alone, without looking at the disk: "../x" typed while
    // "/a/b" is shown becomes "/a/x".
    return (typed.is_absolute() ? typed : dialog->folder / typed).lexically_normal();
}

// The list asks for each row's data here instead of holding it, so what it shows comes straight
// from entries. Requests to change a value are turned down, which keeps the names read-only, and
// an ID beyond the entries is refused before it is used as an index.
OSStatus ItemData(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                  DataBrowserItemDataRef itemData, Boolean setValue) {
    auto* dialog = static_cast<NavDialogRef>(GetControlReference(browser));
    if (setValue || !dialog || item == 0 || item > dialog->entries.size()) {
        return errDataBrowserPropertyNotFound;
    }
    const Entry& entry = dialog->entries[item - 1];
    if (property == kDataBrowserItemIsEnabledProperty) {
        // A save dialog lists the folder's files for reference only: one
        // saves into a folder, so only folders can be picked there.
        return SetDataBrowserItemDataBooleanValue(itemData, dialog->kind != DialogKind::kPutFile ||
                                                                entry.folder);
    }
    if (property != kNameProperty) {
        return errDataBrowserPropertyNotFound;
    }
    CFStringRef text = Carbon::Internal::NewCFString(entry.folder ? entry.name + "/" : entry.name);
    SetDataBrowserItemDataText(itemData, text);
    CFRelease(text);
    return noErr;
}

// Sends a command to the dialog through the main queue. The post target makes the event go to the
// dialog's own target and not to the window, so a command WindowCommand forwards does not come
// round to it again. The queue keeps its own reference to the event, so the one made here is
// released.
void PostCommand(NavDialogRef dialog, UInt32 commandID) {
    HICommand command{};
    command.commandID = commandID;
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
                kEventAttributeUserEvent, &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    EventTargetRef target = dialog->target;
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// Runs inside the list's own handling of the click, so a double click is only posted: opening a
// folder at once would replace the rows while the list is still at work on them.
void ItemNotification(ControlRef browser, DataBrowserItemID item,
                      DataBrowserItemNotification message) {
    auto* dialog = static_cast<NavDialogRef>(GetControlReference(browser));
    if (!dialog || item == 0 || item > dialog->entries.size()) {
        return;
    }
    if (message == kDataBrowserItemDoubleClicked) {
        PostCommand(dialog, kCommandOpenItem);
    } else if (message == kDataBrowserItemSelected && dialog->nameField) {
        // A file or folder picked in a choose dialog's list names what to
        // open; a save dialog's files cannot be picked.
        if (dialog->kind == DialogKind::kChooseFile) {
            SetFieldText(dialog->nameField, dialog->entries[item - 1].name);
        }
    }
}

// Makes the list with its callbacks and its one column. The dialog is stored as the control's
// reference, which is how ItemData and ItemNotification, being plain functions, find it again.
ControlRef AddList(NavDialogRef dialog, Rect bounds) {
    ControlRef list = nullptr;
    CreateDataBrowserControl(dialog->window, &bounds, kDataBrowserListView, &list);
    // Set before the callbacks are installed, because both of them look the dialog up through it
    // and do nothing useful without it.
    SetControlReference(list, dialog);
    DataBrowserCallbacks callbacks{};
    InitDataBrowserCallbacks(&callbacks);
    callbacks.v1.itemDataCallback = NewDataBrowserItemDataUPP(ItemData);
    callbacks.v1.itemNotificationCallback = NewDataBrowserItemNotificationUPP(ItemNotification);
    SetDataBrowserCallbacks(list, &callbacks);
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc = {kNameProperty, kDataBrowserTextType, 0};
    // With the bounds BuildBrowser passes, 20 to 460, the column is 420 wide, which leaves 20 at
    // the side where the vertical scroll bar goes. Equal minimum and maximum keep the column from
    // being resized.
    column.headerBtnDesc.minimumWidth = static_cast<UInt16>(bounds.right - bounds.left - 20);
    column.headerBtnDesc.maximumWidth = column.headerBtnDesc.minimumWidth;
    CFStringRef title = Carbon::Internal::NewCFString("Name");
    column.headerBtnDesc.titleString = title;
    AddDataBrowserListViewColumn(list, &column, kDataBrowserListViewAppendColumn);
    CFRelease(title);
    // Several rows only for a choice of several files.
    const bool several =
        dialog->kind == DialogKind::kChooseFile && (dialog->flags & kNavAllowMultipleFiles);
    SetDataBrowserSelectionFlags(list,
                                 several ? kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection
                                         : kDataBrowserSelectOnlyOne);
    SetDataBrowserHasScrollBars(list, false, true);
    return AddView(dialog, list, Carbon::kNavFileListID);
}

// ---- The windows ----

std::string Quoted(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

void BuildAlertLike(NavDialogRef dialog, const std::string& message, const std::string& explanation,
                    const char* ok, const char* other) {
    // As an alert shows it: the caution icon, the message in bold beside
    // it and the explanation in small type below, each as tall as its
    // lines, over the buttons, each as wide as its title. The window grows
    // to hold them.
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(dialog->window), kHIViewWindowContentID, &content);
    Carbon::Internal::AddAlertIcon(content, kAlertCautionAlert);
    constexpr CGFloat kTextLeft = 100, kTextWidth = 360, kMargin = 20, kButtonGap = 10;
    constexpr CGFloat kButtonsTop = 100, kOtherGap = 24, kBottomMargin = 14;
    ControlRef messageText = Carbon::Internal::AddWrappedText(
        content, message, kThemeEmphasizedSystemFont, kTextLeft, 16, kTextWidth);
    const ControlID messageID{Carbon::kNavControlSignature, Carbon::kNavMessageTextID};
    SetControlID(messageText, &messageID);
    HIRect frame{};
    HIViewGetFrame(messageText, &frame);
    ControlRef explanationText =
        Carbon::Internal::AddWrappedText(content, explanation, kThemeSmallSystemFont, kTextLeft,
                                         CGRectGetMaxY(frame) + 8, kTextWidth);
    HIViewGetFrame(explanationText, &frame);
    // The buttons start at 100 or, if the text reaches further down, 10 below it. Rounding up
    // keeps them on whole points.
    const CGFloat buttonsTop = std::max(kButtonsTop, std::ceil(CGRectGetMaxY(frame)) + 10);

    // A placeholder: a button has to exist before its title can be measured, so all three are made
    // first and placed afterwards.
    const Rect unplaced{0, 0, 20, 80};
    ControlRef okButton =
        AddButton(dialog, unplaced, ok, kHICommandOK, Carbon::kNavDefaultButtonID);
    ControlRef cancel =
        AddButton(dialog, unplaced, "Cancel", kHICommandCancel, Carbon::kNavCancelButtonID);
    ControlRef otherButton =
        AddButton(dialog, unplaced, other, kHICommandOther, Carbon::kNavOtherButtonID);
    constexpr CGFloat kMinimumWidth = 80;
    const CGSize okSize = Carbon::Internal::FittingButtonSize(okButton, kMinimumWidth);
    const CGSize cancelSize = Carbon::Internal::FittingButtonSize(cancel, kMinimumWidth);
    const CGSize otherSize = Carbon::Internal::FittingButtonSize(otherButton, kMinimumWidth);
    // The other button at the text's left edge, the default button at the
    // right and the cancel button beside it, however long their titles.
    const CGFloat right =
        std::max(kTextLeft + kTextWidth, std::ceil(kTextLeft + otherSize.width + kOtherGap +
                                                   cancelSize.width + kButtonGap + okSize.width));
    // Placed from the right edge leftwards. In the plain case OK starts at 460 - 80 = 380 and
    // Cancel at 380 - 10 - 80 = 290, while the other button starts at 100.
    HIRect placed = CGRectMake(right - okSize.width, buttonsTop, okSize.width, 20);
    HIViewSetFrame(okButton, &placed);
    placed = CGRectMake(placed.origin.x - kButtonGap - cancelSize.width, buttonsTop,
                        cancelSize.width, 20);
    HIViewSetFrame(cancel, &placed);
    placed = CGRectMake(kTextLeft, buttonsTop, otherSize.width, 20);
    HIViewSetFrame(otherButton, &placed);
    SetWindowDefaultButton(dialog->window, okButton);
    SetWindowCancelButton(dialog->window, cancel);

    Rect bounds{};
    GetWindowBounds(dialog->window, kWindowContentRgn, &bounds);
    // For short texts and titles this gives 460 + 20 = 480 by 100 + 20 + 14 = 134, the size
    // BuildWindow made the window with; longer ones enlarge it.
    bounds.right = static_cast<short>(bounds.left + right + kMargin);
    bounds.bottom = static_cast<short>(bounds.top + buttonsTop + 20 + kBottomMargin);
    SetWindowBounds(dialog->window, kWindowContentRgn, &bounds);
}

// Lays out the save and choose windows from fixed coordinates. A save dialog has the name field on
// top and the folder popup under it; a choose dialog begins with the popup and has its field below
// the list. Either way the field ends up in nameField, which the rest of the code uses without
// asking where it stands.
void BuildBrowser(NavDialogRef dialog) {
    const bool save = dialog->kind == DialogKind::kPutFile;
    short top = 14;
    if (save) {
        AddText(dialog, Rect{16, 20, 34, 90}, "Save As:", 0);
        Rect field{top, 96, static_cast<short>(top + 22), 460};
        CreateEditUnicodeTextControl(dialog->window, &field, nullptr, false, nullptr,
                                     &dialog->nameField);
        AddView(dialog, dialog->nameField, Carbon::kNavNameFieldID);
        top = 46;
        AddText(dialog, Rect{static_cast<short>(top + 2), 20, static_cast<short>(top + 20), 90},
                "Where:", 0);
    } else {
        AddText(dialog, Rect{static_cast<short>(top + 2), 20, static_cast<short>(top + 20), 90},
                "From:", 0);
    }
    dialog->folderPopup = AddPopup(dialog, Rect{top, 96, static_cast<short>(top + 20), 460},
                                   kCommandFolderChosen, Carbon::kNavFolderPopupID);
    // The list starts 32 below the top of the folder popup: at 78 in a save dialog, where the
    // popup is at 46, and at 46 in a choose dialog, where it is at 14.
    short listTop = static_cast<short>(top + 32);
    // Without a format popup a save dialog's list takes the popup's room.
    const bool formats = save && !dialog->popupExtension.empty();
    short listBottom = static_cast<short>(!save ? 290 : formats ? 280 : 320);
    dialog->list = AddList(dialog, Rect{listTop, 20, listBottom, 460});
    short buttonsTop = 340;
    if (formats) {
        AddText(dialog, Rect{296, 20, 314, 90}, "Format:", 0);
        dialog->formatPopup = AddPopup(dialog, Rect{294, 96, 314, 460}, kCommandFormatChosen,
                                       Carbon::kNavFormatPopupID);
        // The rows come from GetNavDialogFormats, the same vector DialogCommand indexes when a row
        // is chosen, so value and name agree.
        Carbon::Internal::FillNavPopup(dialog->formatPopup, Carbon::GetNavDialogFormats(dialog), 1);
    } else if (!save) {
        AddText(dialog, Rect{302, 20, 320, 90}, "Location:", 0);
        Rect field{300, 96, 322, 460};
        CreateEditUnicodeTextControl(dialog->window, &field, nullptr, false, nullptr,
                                     &dialog->nameField);
        AddView(dialog, dialog->nameField, Carbon::kNavNameFieldID);
    }
    ControlRef okButton =
        AddButton(dialog, Rect{buttonsTop, 380, short(buttonsTop + 20), 460},
                  save ? "Save" : "Open", kHICommandOK, Carbon::kNavDefaultButtonID);
    ControlRef cancel = AddButton(dialog, Rect{buttonsTop, 290, short(buttonsTop + 20), 370},
                                  "Cancel", kHICommandCancel, Carbon::kNavCancelButtonID);
    SetWindowDefaultButton(dialog->window, okButton);
    SetWindowCancelButton(dialog->window, cancel);
    // Left until the list and the folder popup exist, because ShowFolder skips a control that is
    // not there and both would stay empty.
    ShowFolder(dialog, StartFolder());
    if (save) {
        SetFieldText(dialog->nameField, dialog->saveFileName);
    }
}

// Takes the commands of the window's controls and posts them to the dialog. Returning noErr marks
// them as dealt with; a command not listed is left for other handlers.
OSStatus WindowCommand(EventHandlerCallRef, EventRef event, void* userData) {
    auto* dialog = static_cast<NavDialogRef>(userData);
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                          nullptr, &command) != noErr) {
        return eventNotHandledErr;
    }
    switch (command.commandID) {
    case kHICommandOK:
    case kHICommandCancel:
    case kHICommandOther:
    case kCommandFolderChosen:
    case kCommandFormatChosen:
        // The dialog acts from the queue, outside the window's handlers.
        PostCommand(dialog, command.commandID);
        return noErr;
    default:
        return eventNotHandledErr;
    }
}

// Creates the window, hooks up its commands and fills it by kind. The window is left hidden:
// NavDialogRun decides whether it appears as a sheet or on its own.
OSStatus BuildWindow(NavDialogRef dialog) {
    const bool sheet = dialog->modality == kWindowModalityWindowModal && dialog->parent;
    const bool browser =
        dialog->kind == DialogKind::kChooseFile || dialog->kind == DialogKind::kPutFile;
    // The browser layout is fixed and fits in 376. For the other kinds 134 is a starting height
    // that BuildAlertLike adjusts to the text.
    short height = browser ? 376 : 134;
    Rect bounds{0, 0, height, 480};
    OSStatus status = CreateNewWindow(sheet ? kSheetWindowClass : kMovableModalWindowClass,
                                      kWindowCompositingAttribute, &bounds, &dialog->window);
    if (status != noErr) {
        return status;
    }
    std::string title = dialog->windowTitle;
    if (title.empty()) {
        // Used when the client gave no title; the two alert-like kinds then carry the client's own
        // name.
        title = dialog->kind == DialogKind::kChooseFile ? "Choose a File"
                : dialog->kind == DialogKind::kPutFile  ? "Save"
                                                        : dialog->clientName;
    }
    Carbon::SetWindowTitle(dialog->window, title);
    EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetWindowEventTarget(dialog->window), NewEventHandlerUPP(WindowCommand), 1,
                        &spec, dialog, &dialog->windowHandler);
    switch (dialog->kind) {
    case DialogKind::kSaveChanges:
        BuildAlertLike(dialog,
                       dialog->message.empty()
                           ? "Do you want to save the changes you made in the document " +
                                 Quoted(dialog->saveFileName) + "?"
                           : dialog->message,
                       "Your changes will be lost if you don't save them.", "Save", "Don't Save");
        break;
    case DialogKind::kReviewDocuments:
        BuildAlertLike(dialog,
                       "You have " + std::to_string(dialog->documentCount) +
                           " documents with unsaved changes. Do you want to review these "
                           "changes before quitting?",
                       "If you don't review your documents, all your changes will be lost.",
                       "Review Changes\u2026", "Discard Changes");
        break;
    case DialogKind::kChooseFile:
    case DialogKind::kPutFile:
        BuildBrowser(dialog);
        break;
    }
    return noErr;
}

// ---- Answers ----

void Destroy(NavDialogRef dialog) {
    std::erase(gDialogs, dialog);
    if (dialog->windowHandler) {
        RemoveEventHandler(dialog->windowHandler);
    }
    if (dialog->window) {
        WindowRef parent = nullptr;
        if (GetSheetWindowParent(dialog->window, &parent) == noErr) {
            HideSheetWindow(dialog->window);
        }
        DisposeWindow(dialog->window);
    }
    Carbon::DisposeEventTarget(dialog->target);
    delete dialog;
}

// Whoever held the dialog (its callback, its loop, its run) lets go; the
// last one destroys a dialog disposed of meanwhile.
void Release(NavDialogRef dialog) {
    // Suppose the callback disposes of a modal dialog while hearing the answer. The run holds one
    // count and Deliver a second; Deliver's release brings it from 2 to 1, and the run's own from
    // 1 to 0, where the dialog is destroyed. After calling this, do not touch the dialog unless
    // another count is still held.
    if (--dialog->busy == 0 && dialog->disposeRequested) {
        Destroy(dialog);
    }
}

// Tells the client something, with a record that lives on this stack frame and is good for the
// length of the call only. The client may dispose of the dialog from inside, so callers raise busy
// first.
void Call(NavDialogRef dialog, NavEventCallbackMessage message, void* param = nullptr) {
    // A disposed dialog calls back no more: its client may be gone.
    if (!dialog->eventProc || dialog->disposeRequested) {
        return;
    }
    // The record is filled afresh for each message, so it carries the user action as it stands at
    // that moment.
    NavCBRec record{};
    record.context = dialog;
    record.window = dialog->window;
    record.userAction = dialog->userAction;
    record.eventData.eventDataParms.param = param;
    dialog->eventProc(message, &record, dialog->clientData);
}

// The callback hears the answer, then the end; it may dispose of the dialog
// meanwhile, which happens once it returns.
void Deliver(NavDialogRef dialog) {
    ++dialog->busy;
    // If the client disposes of the dialog during this message, Call drops the next one.
    Call(dialog, kNavCBUserAction);
    Call(dialog, kNavCBTerminate);
    Release(dialog);
}

// Records the answer and closes the dialog. Callers must have set answer, answerName, chosen and
// replacing before this, since a sheet's client hears of it before Finish returns. In that case
// the client may also have disposed of the dialog, so callers leave it alone afterwards.
void Finish(NavDialogRef dialog, NavUserAction action) {
    if (dialog->answered) {
        return;
    }
    dialog->answered = true;
    dialog->userAction = action;
    if (action == kNavUserActionChoose || action == kNavUserActionSaveAs) {
        gStartFolder =
            (action == kNavUserActionSaveAs ? dialog->answer : dialog->answer.parent_path())
                .string();
    }
    WindowRef parent = nullptr;
    // NavDialogRun returned long ago for a sheet, so its answer is delivered from here. Any other
    // dialog still has its run waiting in a loop, which is woken below and delivers the answer
    // itself.
    if (dialog->window && GetSheetWindowParent(dialog->window, &parent) == noErr) {
        HideSheetWindow(dialog->window);
        Deliver(dialog);
    } else {
        if (dialog->window) {
            HideWindow(dialog->window);
        }
        Carbon::WakeEventLoop();
    }
}

// True means go ahead. The question is skipped when the client turned it off.
bool ConfirmReplace(NavDialogRef dialog, const fs::path& target) {
    if (dialog->flags & kNavDontConfirmReplacement) {
        return true;
    }
    Carbon::AlertDescription alert;
    alert.type = kAlertCautionAlert;
    alert.message =
        Quoted(target.filename().string()) + " already exists. Do you want to replace it?";
    alert.explanation = "A file with the same name already exists in " +
                        Quoted(target.parent_path().filename().string()) +
                        ". Replacing it will overwrite its current contents.";
    alert.okText = "Replace";
    alert.cancelText = "Cancel";
    // Cancel is also the default button, so pressing Return does not overwrite the file.
    alert.defaultButton = kAlertStdAlertCancelButton;
    alert.cancelButton = kAlertStdAlertCancelButton;
    DialogRef ask = nullptr;
    // Starts out as Cancel, and an alert that cannot be made or run counts as a refusal: without a
    // clear yes nothing is replaced.
    DialogItemIndex hit = kAlertStdAlertCancelButton;
    if (Carbon::CreateAlert(alert, &ask) != noErr ||
        RunStandardAlert(ask, nullptr, &hit) != noErr) {
        return false;
    }
    return hit == kAlertStdAlertOKButton;
}

// Shows a stop alert over the dialog until the person answers it; where it
// cannot be shown, a beep says at least that something went wrong.
void ShowStopAlert(const Carbon::AlertDescription& alert) {
    DialogRef tell = nullptr;
    DialogItemIndex hit = kAlertStdAlertOKButton;
    if (Carbon::CreateAlert(alert, &tell) != noErr ||
        RunStandardAlert(tell, nullptr, &hit) != noErr) {
        AlertSoundPlay();
    }
}

// A typed path into a folder that is not there: the person is told which
// folder, and the dialog stays up for another name.
void SayFolderIsMissing(const fs::path& folder) {
    Carbon::AlertDescription alert;
    alert.type = kAlertStopAlert;
    alert.message = "The folder " + Quoted(folder.string()) + " does not exist.";
    // The dialog is still open behind the alert, which is why the text can ask for another try.
    alert.explanation = "Check the folder\u2019s name, or choose a folder that exists, "
                        "then save again.";
    ShowStopAlert(alert);
}

// A typed path to open in a folder the person may not open: the file may
// be there, but cannot be read. The dialog stays up for another.
void SayFileCannotBeRead(const fs::path& target) {
    Carbon::AlertDescription alert;
    alert.type = kAlertStopAlert;
    alert.message = Quoted(target.filename().string()) + " cannot be read.";
    alert.explanation = "You are not allowed to open the folder " +
                        Quoted(target.parent_path().string()) +
                        " or a folder it is in. Ask the folders\u2019 owner for access, or copy "
                        "the file to a folder of your own, then open it again.";
    ShowStopAlert(alert);
}

// Works out what the typed text means: a folder to go to, a place that does not exist, or a file
// to save. In the last case it settles replacement and finishes. On every other path the dialog
// stays up, unanswered.
void Save(NavDialogRef dialog) {
    // The client hears of the name first, and may make it and the format
    // agree; it may also dispose of the dialog meanwhile.
    ++dialog->busy;
    Call(dialog, kNavCBAccept);
    // Copied before Release, which may delete the dialog; after that only the local copy can be
    // looked at.
    const bool disposed = dialog->disposeRequested;
    Release(dialog);
    if (disposed) {
        return;
    }
    // Read after the callback, because the client may have changed the name there through
    // NavDialogSetSaveFileName, which writes into this field.
    std::string text = FieldText(dialog->nameField);
    if (text.empty()) {
        AlertSoundPlay();
        return;
    }
    std::error_code error;
    fs::path target = Resolve(dialog, text);
    // "notes.txt" goes into the folder shown. Text with a slash, and ".", ".." and "~", keep the
    // path from Resolve and are tested as a folder first.
    if (text.find('/') == std::string::npos && text != "." && text != ".." && text != "~") {
        target = dialog->folder / text; // a plain name: into the folder shown
    } else if (fs::is_directory(target, error)) {
        // A typed folder: go there and keep the name.
        ShowFolder(dialog, target);
        // The typed path was a destination, not a name, so the field gets back the name last set
        // by the client.
        SetFieldText(dialog->nameField, dialog->saveFileName);
        SelectBaseName(dialog->nameField, dialog->saveFileName);
        return;
    } else if (!fs::is_directory(target.parent_path(), error) || !target.has_filename()) {
        SayFolderIsMissing(target.parent_path());
        return;
    }
    // A plain name can also turn out to be a folder in the one shown; the dialog enters it rather
    // than trying to replace it.
    if (fs::is_directory(target, error)) {
        ShowFolder(dialog, target);
        return;
    }
    // Looks at the link itself and not at what it points to, so a symbolic link to nowhere still
    // counts as something that would be replaced.
    dialog->replacing = fs::exists(fs::symlink_status(target, error));
    if (dialog->replacing && !ConfirmReplace(dialog, target)) {
        return;
    }
    // Split for the reply: "/a/b.txt" gives the folder "/a" and the name "b.txt".
    dialog->answer = target.parent_path();
    dialog->answerName = target.filename().string();
    Finish(dialog, kNavUserActionSaveAs);
}

// Several files selected in the list of a dialog that takes several: they
// are the answer when every one is a file the dialog shows. True when it
// answered.
bool OpenSeveral(NavDialogRef dialog) {
    if (!(dialog->flags & kNavAllowMultipleFiles)) {
        return false;
    }
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < dialog->entries.size(); ++i) {
        if (IsDataBrowserItemSelected(dialog->list, static_cast<DataBrowserItemID>(i + 1))) {
            files.push_back(dialog->folder / dialog->entries[i].name);
        }
    }
    // A single selected row, or none, is left to Open, which also weighs the text in the name
    // field.
    if (files.size() < 2) {
        return false;
    }
    for (const fs::path& file : files) {
        std::error_code error;
        // One unfit item refuses the whole selection, so the client does not get part of what was
        // picked. The filter is asked again here, on top of its answer when the folder was listed.
        if (!fs::is_regular_file(file, error) ||
            !Shows(dialog, file, false, file.filename().string()[0] != '.')) {
            AlertSoundPlay();
            return true; // refused: a folder or a file the dialog does not take
        }
    }
    // The first file stands for all of them, so that Finish can take the start folder from it. It
    // is copied before the vector is moved away.
    dialog->answer = files.front();
    dialog->chosen = std::move(files);
    Finish(dialog, kNavUserActionChoose);
    return true;
}

// Decides between the selected row and the typed text, then enters a folder or answers with a
// file. With fromList true, after a double click, the row counts and the field's text is ignored.
void Open(NavDialogRef dialog, bool fromList) {
    std::string text = FieldText(dialog->nameField);
    if (OpenSeveral(dialog)) {
        return;
    }
    const Entry* selected = SelectedEntry(dialog);
    std::error_code error;
    fs::path target;
    bool typed = false;
    // For OK the row counts if the field is empty or still shows its name. If "a.txt" is selected
    // but the field has been changed to "b.txt", the typed name wins.
    if (selected && (fromList || text.empty() || text == selected->name)) {
        // Builds a path of its own, since selected points into entries and ShowFolder below clears
        // them.
        target = dialog->folder / selected->name;
    } else if (!text.empty() && !fromList) {
        target = Resolve(dialog, text);
        typed = true;
    } else {
        return;
    }
    if (fs::is_directory(target, error)) {
        ShowFolder(dialog, target);
        // The old name belonged to the folder just left; kept, it would be looked up in the new
        // one at the next OK.
        SetFieldText(dialog->nameField, std::string());
        return;
    }
    const fs::file_status status = fs::status(target, error);
    // Only a typed path gets the explanation, since it may lead through folders the person has not
    // been able to see in the list. Other failures, such as a name that does not exist, end in the
    // beep below.
    if (typed && error == std::errc::permission_denied) {
        SayFileCannotBeRead(target);
        return;
    }
    if (!fs::is_regular_file(status) ||
        !Shows(dialog, target, false, target.filename().string()[0] != '.')) {
        AlertSoundPlay();
        return;
    }
    dialog->answer = target;
    Finish(dialog, kNavUserActionChoose);
}

// Where the posted commands arrive. After a branch that may have finished or released the dialog,
// nothing here touches it again; keep it so, since a sheet's client may dispose of the dialog in
// its callback.
OSStatus DialogCommand(NavDialogRef dialog, EventRef event) {
    HICommand command{};
    if (GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess ||
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                          nullptr, &command) != noErr) {
        return eventNotHandledErr;
    }
    // Commands still in the queue after an answer or a disposal, such as a second quick click on
    // OK, are swallowed here.
    if (dialog->answered || dialog->disposeRequested) {
        return noErr;
    }
    switch (command.commandID) {
    case kHICommandCancel:
        Finish(dialog, kNavUserActionCancel);
        break;
    case kHICommandOther:
        Finish(dialog, dialog->kind == DialogKind::kReviewDocuments
                           ? kNavUserActionDiscardDocuments
                           : kNavUserActionDontSaveChanges);
        break;
    case kHICommandOK:
        switch (dialog->kind) {
        case DialogKind::kSaveChanges:
            Finish(dialog, kNavUserActionSaveChanges);
            break;
        case DialogKind::kReviewDocuments:
            Finish(dialog, kNavUserActionReviewDocuments);
            break;
        case DialogKind::kChooseFile:
            Open(dialog, false);
            break;
        case DialogKind::kPutFile:
            Save(dialog);
            break;
        }
        break;
    case kCommandOpenItem:
        if (dialog->kind == DialogKind::kChooseFile) {
            Open(dialog, true);
        } else if (const Entry* entry = SelectedEntry(dialog); entry && entry->folder) {
            ShowFolder(dialog, dialog->folder / entry->name);
        }
        break;
    case kCommandFolderChosen: {
        // Popup values count from 1 and ancestors from 0. With "/a/b" shown, value 2 gives index
        // 1, which is "/a".
        SInt32 index = GetControl32BitValue(dialog->folderPopup) - 1;
        if (index >= 0 && static_cast<std::size_t>(index) < dialog->ancestors.size()) {
            // A copy, because ShowFolder clears ancestors while it still needs the path.
            fs::path folder = dialog->ancestors[static_cast<std::size_t>(index)];
            ShowFolder(dialog, folder);
        }
        break;
    }
    case kCommandFormatChosen: {
        // Row 1 is the native format, described by the client's type and creator; later rows are
        // described by their index in popupExtension. With "PNG" and "JPEG" given, "JPEG" is row
        // 3, so menuType is 3 - 2 = 1 and the name is formats[2]. NavCustomControl does the
        // reverse.
        SInt32 value = GetControl32BitValue(dialog->formatPopup);
        NavMenuItemSpec item{};
        item.version = kNavMenuItemSpecVersion;
        if (value <= 1) {
            item.menuCreator = dialog->fileCreator;
            item.menuType = dialog->fileType;
        } else {
            item.menuCreator = kNavExtensionItemCreator;
            item.menuType = static_cast<OSType>(value - 2);
        }
        std::vector<std::string> formats = Carbon::GetNavDialogFormats(dialog);
        if (value >= 1 && static_cast<std::size_t>(value) <= formats.size()) {
            item.menuItemName = formats[static_cast<std::size_t>(value - 1)];
        }
        // The client may dispose of the dialog while it handles the new format, so it is held for
        // the call.
        ++dialog->busy;
        Call(dialog, kNavCBPopupMenuSelect, &item);
        Release(dialog);
        break;
    }
    default:
        return eventNotHandledErr;
    }
    return noErr;
}

// Shared by the four creation functions: checks the arguments, copies the options and registers
// the dialog. No window is made yet. The texts are converted to strings of the dialog's own, so
// later use does not depend on the client's CFStrings.
OSStatus NewDialog(DialogKind kind, const NavDialogCreationOptions* options, NavEventUPP eventProc,
                   void* clientData, NavDialogRef* outDialog) {
    if (!options || !outDialog) {
        return paramErr;
    }
    auto* dialog = new OpaqueNavDialogRef;
    dialog->kind = kind;
    dialog->flags = options->optionFlags;
    dialog->modality = options->modality;
    dialog->parent = options->parentWindow;
    dialog->clientName = Carbon::Internal::UTF8(options->clientName);
    dialog->windowTitle = Carbon::Internal::UTF8(options->windowTitle);
    dialog->saveFileName = Carbon::Internal::UTF8(options->saveFileName);
    dialog->message = Carbon::Internal::UTF8(options->message);
    if (options->popupExtension) {
        for (CFIndex i = 0; i < CFArrayGetCount(options->popupExtension); ++i) {
            auto text =
                static_cast<CFStringRef>(CFArrayGetValueAtIndex(options->popupExtension, i));
            dialog->popupExtension.push_back(Carbon::Internal::UTF8(text));
        }
    }
    dialog->eventProc = eventProc;
    dialog->clientData = clientData;
    dialog->target = Carbon::CreateEventTarget(nullptr);
    Carbon::SetEventTargetStandardHandler(
        dialog->target, [dialog](EventTargetRef, EventHandlerCallRef, EventRef event) {
            return DialogCommand(dialog, event);
        });
    gDialogs.push_back(dialog);
    *outDialog = dialog;
    return noErr;
}

// Names the kind for the message NavDialogRun prints when nobody can answer.
const char* KindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::kSaveChanges:
        return "save changes";
    case DialogKind::kReviewDocuments:
        return "review documents";
    case DialogKind::kChooseFile:
        return "choose file";
    default:
        return "save as";
    }
}

} // namespace

// Clears the whole record before setting the defaults, so texts and parent start out empty
// whatever the caller's memory held.
OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions) {
    if (!outOptions) {
        return paramErr;
    }
    *outOptions = NavDialogCreationOptions{};
    outOptions->version = kNavDialogCreationOptionsVersion;
    outOptions->optionFlags = kNavDefaultNavDlogOptions;
    outOptions->location = Point{-1, -1};
    outOptions->modality = kWindowModalityAppModal;
    return noErr;
}

OSStatus NavCreateAskSaveChangesDialog(const NavDialogCreationOptions* options,
                                       NavAskSaveChangesAction action, NavEventUPP eventProc,
                                       void* clientData, NavDialogRef* outDialog) {
    OSStatus status =
        NewDialog(DialogKind::kSaveChanges, options, eventProc, clientData, outDialog);
    // The dialog pointer is written only on success, so it may not be followed before this check.
    if (status == noErr) {
        (*outDialog)->saveChangesAction = action;
    }
    return status;
}

OSStatus NavCreateAskReviewDocumentsDialog(const NavDialogCreationOptions* options,
                                           UInt32 documentCount, NavEventUPP eventProc,
                                           void* clientData, NavDialogRef* outDialog) {
    OSStatus status =
        NewDialog(DialogKind::kReviewDocuments, options, eventProc, clientData, outDialog);
    if (status == noErr) {
        (*outDialog)->documentCount = documentCount;
    }
    return status;
}

OSStatus NavCreateChooseFileDialog(const NavDialogCreationOptions* options,
                                   NavTypeListHandle typeList, NavEventUPP eventProc, NavPreviewUPP,
                                   NavObjectFilterUPP filterProc, void* clientData,
                                   NavDialogRef* outDialog) {
    // A type list is refused outright rather than ignored, since an ignored one would show files
    // the client meant to keep out. Clients narrow the choice with filterProc.
    if (typeList) {
        return paramErr;
    }
    OSStatus status = NewDialog(DialogKind::kChooseFile, options, eventProc, clientData, outDialog);
    if (status == noErr) {
        (*outDialog)->filterProc = filterProc;
    }
    return status;
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* options, OSType fileType,
                                OSType fileCreator, NavEventUPP eventProc, void* clientData,
                                NavDialogRef* outDialog) {
    OSStatus status = NewDialog(DialogKind::kPutFile, options, eventProc, clientData, outDialog);
    if (status == noErr) {
        NavDialogRef dialog = *outDialog;
        dialog->fileType = fileType;
        dialog->fileCreator = fileCreator;
        // The native format, named by the suggested name's extension.
        std::string extension = fs::path(dialog->saveFileName).extension().string();
        // "sketch.png" gives "Document (.png)", as the extension includes its dot; a name without
        // one gives plain "Document". This has to be set before the run, which fills the format
        // popup from it.
        dialog->nativeFormat = extension.empty() ? "Document" : "Document (" + extension + ")";
    }
    return status;
}

// Builds and shows the dialog. An application-modal one is run to its end here, and the client has
// heard the answer by the time this returns. A sheet returns as soon as it is up, and its answer
// comes later through Finish. A second run of the same dialog is refused.
OSStatus NavDialogRun(NavDialogRef dialog) {
    if (!dialog || dialog->running) {
        return paramErr;
    }
    const bool sheet = dialog->modality == kWindowModalityWindowModal && dialog->parent;
    OSStatus status = BuildWindow(dialog);
    if (status != noErr) {
        return status;
    }
    dialog->running = true;
    if (sheet) {
        status = ShowSheetWindow(dialog->window, dialog->parent);
        if (status != noErr) {
            dialog->running = false;
            return status;
        }
    } else {
        SetWindowModality(dialog->window, kWindowModalityAppModal, nullptr);
        RepositionWindow(dialog->window, nullptr, kWindowAlertPositionOnMainScreen);
        ShowWindow(dialog->window);
        SelectWindow(dialog->window);
    }
    // Follows showing the window, so the person can type at once, with the suggested name's base
    // selected and its extension kept.
    if (dialog->nameField) {
        SetKeyboardFocus(dialog->window, dialog->nameField, kControlEditTextPart);
        SelectBaseName(dialog->nameField, dialog->saveFileName);
    }
    // Held until this returns: a dialog disposed of meanwhile (its client
    // went) ends its loop and goes then, unanswered.
    ++dialog->busy;
    // Who answers: the presenter that takes the dialog (a test), else the
    // person at the screen; with neither, the dialog is cancelled.
    bool presented = gNavPresenter && gNavPresenter->PresentNavDialog(dialog);
    if (!presented && !Carbon::Internal::HasEventLoopHooks()) {
        std::fprintf(stderr, "navigation dialog (%s): nobody to answer; cancelled\n",
                     KindName(dialog->kind));
        // Posted like a click and not carried out on the spot, so that it takes the same path: the
        // loop below handles it, or the main queue does for a sheet.
        PostCommand(dialog, kHICommandCancel);
    }
    if (!sheet) {
        // Finish and NavDialogDispose both call WakeEventLoop, so that this condition is looked at
        // again even when no other event arrives.
        Carbon::RunModalEventLoopUntil(
            dialog->window, [dialog] { return dialog->answered || dialog->disposeRequested; });
        if (!dialog->disposeRequested) {
            Deliver(dialog);
        }
    }
    Release(dialog);
    return noErr;
}

// Deletes the dialog at once if nobody holds it. A sheet that is simply waiting on screen is not
// held, as its run has returned, so disposing of it takes it down immediately.
void NavDialogDispose(NavDialogRef dialog) {
    if (!dialog) {
        return;
    }
    if (dialog->busy == 0) {
        Destroy(dialog);
        return;
    }
    // In use by its callback or its loop: it takes no answer and shows no
    // more, and goes once they let go.
    dialog->disposeRequested = true;
    WindowRef parent = nullptr;
    if (dialog->window && GetSheetWindowParent(dialog->window, &parent) == noErr) {
        HideSheetWindow(dialog->window);
    } else if (dialog->window) {
        HideWindow(dialog->window);
    }
    // A modal run may be asleep waiting for events; woken, it sees disposeRequested and ends
    // without delivering an answer.
    Carbon::WakeEventLoop();
}

NavUserAction NavDialogGetUserAction(NavDialogRef dialog) {
    return dialog ? dialog->userAction : kNavUserActionNone;
}

WindowRef NavDialogGetWindow(NavDialogRef dialog) {
    return dialog ? dialog->window : nullptr;
}

// Reads the field while there is one, so a client asking from its accept callback gets what was
// typed; before the run it gives the suggested name. The string is new and the caller releases it.
CFStringRef NavDialogGetSaveFileName(NavDialogRef dialog) {
    if (!dialog || dialog->kind != DialogKind::kPutFile) {
        return nullptr;
    }
    std::string name = dialog->nameField ? FieldText(dialog->nameField) : dialog->saveFileName;
    return Carbon::Internal::NewCFString(name);
}

OSStatus NavDialogSetSaveFileName(NavDialogRef dialog, CFStringRef fileName) {
    if (!dialog || !fileName || dialog->kind != DialogKind::kPutFile) {
        return paramErr;
    }
    // Kept as well as shown: Save puts this name back in the field after going to a typed folder,
    // and a dialog not yet run starts with it.
    dialog->saveFileName = Carbon::Internal::UTF8(fileName);
    if (dialog->nameField) {
        SetFieldText(dialog->nameField, dialog->saveFileName);
        SelectBaseName(dialog->nameField, dialog->saveFileName);
    }
    return noErr;
}

// Turns the answer into a record the caller owns and gives back with NavDisposeReply. A dialog
// that was cancelled or not yet answered returns noErr, so callers must look at validRecord and
// not just at the status.
OSStatus NavDialogGetReply(NavDialogRef dialog, NavReplyRecord* outReply) {
    if (!dialog || !outReply) {
        return paramErr;
    }
    *outReply = NavReplyRecord{};
    if (dialog->userAction != kNavUserActionChoose && dialog->userAction != kNavUserActionSaveAs) {
        return noErr; // nothing chosen: an invalid record
    }
    // Filled only when several files were picked; otherwise the single answer is used. For a save
    // that answer is the folder, which exists and so can be given an FSRef, while the new file may
    // not exist yet.
    std::vector<fs::path> files = dialog->chosen;
    if (files.empty()) {
        files.push_back(dialog->answer);
    }
    // All the references are made before the list, so a path that fails, for instance because the
    // file has been removed, returns with nothing to dispose of.
    std::vector<FSRef> refs(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        OSStatus status =
            FSPathMakeRef(reinterpret_cast<const UInt8*>(files[i].c_str()), &refs[i], nullptr);
        if (status != noErr) {
            return status;
        }
    }
    OSStatus status = AECreateList(nullptr, 0, false, &outReply->selection);
    for (std::size_t i = 0; status == noErr && i < refs.size(); ++i) {
        // Descriptor lists count from 1, so the first file goes in at index 1.
        status = AEPutPtr(&outReply->selection, static_cast<SInt32>(i + 1), typeFSRef, &refs[i],
                          sizeof(refs[i]));
    }
    if (status != noErr) {
        NavDisposeReply(outReply);
        return status;
    }
    if (dialog->userAction == kNavUserActionSaveAs) {
        // The name fixed when the save was answered, not the field's present text.
        outReply->saveFileName = Carbon::Internal::NewCFString(dialog->answerName);
        outReply->replacing = dialog->replacing;
    }
    // Set last, so the record counts as valid only once it is complete.
    outReply->validRecord = true;
    return noErr;
}

// Releases what NavDialogGetReply put in and clears the record, so that calling it again on the
// same record finds no string to release.
OSStatus NavDisposeReply(NavReplyRecord* reply) {
    if (!reply) {
        return paramErr;
    }
    AEDisposeDesc(&reply->selection);
    if (reply->saveFileName) {
        CFRelease(reply->saveFileName);
    }
    *reply = NavReplyRecord{};
    return noErr;
}

// The dialog writes no file itself, so only the argument is checked here.
OSStatus NavCompleteSave(NavReplyRecord* reply, UInt32) {
    return reply ? OSStatus{noErr} : OSStatus{paramErr};
}

// Lets the client select a row of the format popup, for example to follow an extension typed in
// the name. Selectors other than kNavCtlSelectCustomType are refused.
OSStatus NavCustomControl(NavDialogRef dialog, NavCustomControlMessage selector, void* parms) {
    if (!dialog || selector != kNavCtlSelectCustomType || !parms) {
        return paramErr;
    }
    if (!dialog->formatPopup) {
        return noErr; // no format popup: nothing to show
    }
    const auto& item = *static_cast<const NavMenuItemSpec*>(parms);
    SInt32 value = 0;
    // The reverse of the numbering in DialogCommand: type and creator of the native format give
    // row 1, and an extension item with menuType 1 gives row 3. An index past the last extension
    // matches neither and is refused.
    if (item.menuCreator == dialog->fileCreator && item.menuType == dialog->fileType) {
        value = 1;
    } else if (item.menuCreator == kNavExtensionItemCreator &&
               item.menuType < dialog->popupExtension.size()) {
        value = static_cast<SInt32>(item.menuType) + 2;
    } else {
        return paramErr;
    }
    SetControl32BitValue(dialog->formatPopup, value);
    return noErr;
}

// ---- What this system adds ----

void Carbon::SetNavDialogPresenter(NavDialogPresenter* presenter) {
    gNavPresenter = presenter;
}

Carbon::NavDialogPresenter* Carbon::GetNavDialogPresenter() {
    return gNavPresenter;
}

// Disposes of the dialogs whose callbacks would be handed this client data, for a client that is
// going away. A null pointer matches nothing, so dialogs created without client data are left
// alone.
void Carbon::DisposeNavDialogsOfClient(const void* clientData) {
    // Collected first and disposed of afterwards, because disposal can erase a dialog from
    // gDialogs and so upset a loop running over it.
    std::vector<NavDialogRef> dialogs;
    for (NavDialogRef dialog : gDialogs) {
        if (clientData && dialog->clientData == clientData && !dialog->disposeRequested) {
            dialogs.push_back(dialog);
        }
    }
    for (NavDialogRef dialog : dialogs) {
        NavDialogDispose(dialog);
    }
}

// Answers the sheet on a window with Cancel, directly and not through the queue, so the client has
// been told before this returns. Does nothing when the window's sheet is not one of these dialogs
// or has been answered already.
void Carbon::Internal::CancelNavSheet(WindowRef parent) {
    NavDialogRef dialog = Carbon::GetNavDialogOfWindow(Carbon::GetWindowSheet(parent));
    if (dialog && !dialog->answered && !dialog->disposeRequested) {
        Finish(dialog, kNavUserActionCancel);
    }
}

NavDialogRef Carbon::GetNavDialogOfWindow(WindowRef window) {
    for (NavDialogRef dialog : gDialogs) {
        // A dialog that has not been run has a null window, so a null argument must not be
        // compared, or it would match that dialog.
        if (window && dialog->window == window) {
            return dialog;
        }
    }
    return nullptr;
}

// Stored unchecked; StartFolder tests it when a dialog opens and falls back if it is not a folder.
// The next finished choice or save overwrites it.
void Carbon::SetNavStartFolder(const std::string& path) {
    gStartFolder = path;
}

std::string Carbon::GetNavDialogFolder(NavDialogRef dialog) {
    return dialog ? dialog->folder.string() : std::string();
}

// The rows as the list shows them, in the same order and with a slash after each folder, so the
// position here plus one is the row's item ID.
std::vector<std::string> Carbon::GetNavDialogItems(NavDialogRef dialog) {
    std::vector<std::string> names;
    if (dialog) {
        for (const Entry& entry : dialog->entries) {
            names.push_back(entry.folder ? entry.name + "/" : entry.name);
        }
    }
    return names;
}

// The rows of the format popup, native format first; index 0 is popup value 1. Empty when the
// client gave no extensions, in which case no popup is built.
std::vector<std::string> Carbon::GetNavDialogFormats(NavDialogRef dialog) {
    std::vector<std::string> formats;
    if (!dialog || dialog->popupExtension.empty()) {
        return formats;
    }
    formats.push_back(dialog->nativeFormat);
    formats.insert(formats.end(), dialog->popupExtension.begin(), dialog->popupExtension.end());
    return formats;
}

// Stays false for a dialog disposed of before anybody answered.
bool Carbon::IsNavDialogAnswered(NavDialogRef dialog) {
    return dialog && dialog->answered;
}
