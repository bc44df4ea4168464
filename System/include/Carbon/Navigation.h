// Navigation Services: the file dialogs. Each dialog is a window of standard
// controls that a person (or a test, through the same controls) answers:
// the ask-save-changes sheet, the review-documents dialog, the choose-file
// dialog and the put-file (save-as) dialog. A window-modal dialog is a sheet
// on its parent: running it returns at once, and its answer comes later
// through the event callback (kNavCBUserAction, then kNavCBTerminate). An
// application-modal dialog runs in a loop of its own, and the callback hears
// the answer before NavDialogRun returns. The callback disposes of the
// dialog on kNavCBTerminate. A put-file dialog asked to save calls back
// with kNavCBAccept first: the client may then change the name (and the
// format shown) before the dialog looks at it.
#pragma once

#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>
#include <CoreServices/NavigationReply.h>
#include <MacTypes.h>

#include <string>
#include <vector>

typedef struct OpaqueNavDialogRef* NavDialogRef;
typedef const struct __CFArray* CFArrayRef;

using NavDialogOptionFlags = UInt32;
enum : NavDialogOptionFlags {
    kNavDefaultNavDlogOptions = 0x000000E4,
    kNavNoTypePopup = 0x00000001,
    kNavDontAutoTranslate = 0x00000002,
    kNavDontAddTranslateItems = 0x00000004,
    kNavAllFilesInPopup = 0x00000010,
    kNavAllowStationery = 0x00000020,
    kNavAllowPreviews = 0x00000040,
    kNavAllowMultipleFiles = 0x00000080,
    kNavAllowInvisibleFiles = 0x00000100,
    kNavDontResolveAliases = 0x00000200,
    kNavSelectDefaultLocation = 0x00000400,
    kNavSelectAllReadableItem = 0x00000800,
    kNavSupportPackages = 0x00001000,
    kNavAllowOpenPackages = 0x00002000,
    kNavDontAddRecents = 0x00004000,
    kNavDontUseCustomFrame = 0x00008000,
    kNavDontConfirmReplacement = 0x00010000,
    kNavPreserveSaveFileExtension = 0x00020000,
};

using NavEventCallbackMessage = SInt32;
enum : NavEventCallbackMessage {
    kNavCBEvent = 0,
    kNavCBCustomize = 1,
    kNavCBStart = 2,
    kNavCBTerminate = 3,
    kNavCBAdjustRect = 4,
    kNavCBNewLocation = 5,
    kNavCBShowDesktop = 6,
    kNavCBSelectEntry = 7,
    kNavCBPopupMenuSelect = 8,
    kNavCBAccept = 9,
    kNavCBCancel = 10,
    kNavCBAdjustPreview = 11,
    kNavCBUserAction = 12,
};

using NavUserAction = UInt32;
enum : NavUserAction {
    kNavUserActionNone = 0,
    kNavUserActionCancel = 1,
    kNavUserActionOpen = 2,
    kNavUserActionSaveAs = 3,
    kNavUserActionChoose = 4,
    kNavUserActionNewFolder = 5,
    kNavUserActionSaveChanges = 6,
    kNavUserActionDontSaveChanges = 7,
    kNavUserActionDiscardChanges = 8,
    kNavUserActionReviewDocuments = 9,
    kNavUserActionDiscardDocuments = 10,
};

using NavAskSaveChangesAction = UInt32;
enum : NavAskSaveChangesAction {
    kNavSaveChangesClosingDocument = 1,
    kNavSaveChangesQuittingApplication = 2,
    kNavSaveChangesOther = 0,
};

using NavFilterModes = SInt16;
enum : NavFilterModes { kNavFilteringBrowserList = 0 };

enum : UInt16 { kNavDialogCreationOptionsVersion = 0, kNavMenuItemSpecVersion = 0 };

// The popup-extension items of a put-file dialog's format popup carry this
// creator and their index in the popup-extension array as their type; the
// native item carries the dialog's file creator and type.
enum : OSType { kNavExtensionItemCreator = 'extn' };

struct NavDialogCreationOptions {
    UInt16 version;
    NavDialogOptionFlags optionFlags;
    Point location;
    CFStringRef clientName;
    CFStringRef windowTitle;
    CFStringRef actionButtonLabel;
    CFStringRef cancelButtonLabel;
    CFStringRef saveFileName;
    CFStringRef message;
    UInt32 preferenceKey;
    CFArrayRef popupExtension;
    WindowModality modality;
    WindowRef parentWindow;
};

// An item of the format popup, as kNavCBPopupMenuSelect hands it over.
struct NavMenuItemSpec {
    UInt16 version;
    OSType menuCreator;
    OSType menuType;
    std::string menuItemName;
};

struct NavEventData {
    union {
        EventRef event;
        void* param;
    } eventDataParms;
    SInt16 itemHit;
};

struct NavCBRec {
    UInt16 version;
    NavDialogRef context;
    WindowRef window;
    Rect customRect;
    Rect previewRect;
    NavEventData eventData;
    NavUserAction userAction;
};
typedef NavCBRec* NavCBRecPtr;

// What the object filter learns of an item besides its descriptor.
struct NavFileOrFolderInfo {
    UInt16 version;
    Boolean isFolder;
    Boolean visible;
};

typedef void (*NavEventProcPtr)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms,
                                void* callBackUD);
typedef NavEventProcPtr NavEventUPP;
typedef Boolean (*NavObjectFilterProcPtr)(AEDesc* theItem, void* info, void* callBackUD,
                                          NavFilterModes filterMode);
typedef NavObjectFilterProcPtr NavObjectFilterUPP;
typedef void* NavPreviewUPP;
typedef struct OpaqueNavTypeList** NavTypeListHandle;

inline NavEventUPP NewNavEventUPP(NavEventProcPtr proc) {
    return proc;
}
inline NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr proc) {
    return proc;
}

// The defaults: kNavDefaultNavDlogOptions, application-modal, no texts.
OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);

// The dialogs. The texts of the options are copied; the popup-extension
// array too, so the caller may release it once the dialog exists.
OSStatus NavCreateAskSaveChangesDialog(const NavDialogCreationOptions* options,
                                       NavAskSaveChangesAction action, NavEventUPP eventProc,
                                       void* clientData, NavDialogRef* outDialog);
OSStatus NavCreateAskReviewDocumentsDialog(const NavDialogCreationOptions* options,
                                           UInt32 documentCount, NavEventUPP eventProc,
                                           void* clientData, NavDialogRef* outDialog);
// The type list must be null here: the object filter does the filtering.
OSStatus NavCreateChooseFileDialog(const NavDialogCreationOptions* options,
                                   NavTypeListHandle typeList, NavEventUPP eventProc,
                                   NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
                                   void* clientData, NavDialogRef* outDialog);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* options, OSType fileType,
                                OSType fileCreator, NavEventUPP eventProc, void* clientData,
                                NavDialogRef* outDialog);

// Shows the dialog: a sheet returns at once; an application-modal dialog
// returns once it was answered and its callback heard the answer.
OSStatus NavDialogRun(NavDialogRef dialog);
// Safe inside the dialog's own callback: the dialog then goes once the
// callback returns.
void NavDialogDispose(NavDialogRef dialog);
NavUserAction NavDialogGetUserAction(NavDialogRef dialog);
WindowRef NavDialogGetWindow(NavDialogRef dialog);
// The name in a put-file dialog's name field: a new string the caller
// releases (null for other dialogs).
CFStringRef NavDialogGetSaveFileName(NavDialogRef dialog);
OSStatus NavDialogSetSaveFileName(NavDialogRef dialog, CFStringRef fileName);

// The answer of a choose-file or put-file dialog: valid after a choice
// (kNavUserActionChoose or kNavUserActionSaveAs), with the chosen file or
// the folder to save into as an 'fsrf' and, for a save, the name. A
// choose-file dialog made with kNavAllowMultipleFiles takes several files
// selected in its list (command or shift clicks); the selection then holds
// each of them, in the list's order.
OSStatus NavDialogGetReply(NavDialogRef dialog, NavReplyRecord* outReply);
OSStatus NavDisposeReply(NavReplyRecord* reply);
// Nothing to complete here: files carry no translation.
OSStatus NavCompleteSave(NavReplyRecord* reply, UInt32 howToTranslate);

// What a client asks of its running dialog. kNavCtlSelectCustomType shows
// the format given (a NavMenuItemSpec, as kNavCBPopupMenuSelect hands
// them over) in a put-file dialog's format popup, without calling back.
using NavCustomControlMessage = SInt32;
enum : NavCustomControlMessage { kNavCtlSelectCustomType = 21 };
OSStatus NavCustomControl(NavDialogRef dialog, NavCustomControlMessage selector, void* parms);

// What this system adds: the controls of a dialog by their IDs (signature
// kNavControlSignature), so that a test drives them as a person would, and
// the folder a choose-file or put-file dialog starts in.
namespace Carbon {

enum : OSType { kNavControlSignature = 'Nav ' };
enum : SInt32 {
    kNavDefaultButtonID = 1, // Save, Review Changes, Open
    kNavCancelButtonID = 2,
    kNavOtherButtonID = 3, // Don't Save, Discard Changes
    kNavNameFieldID = 4,   // the put-file name; the choose-file location
    kNavFolderPopupID = 5,
    kNavFileListID = 6,
    kNavFormatPopupID = 7,
    kNavMessageTextID = 8,
};

// Shows dialogs to a test: told when a dialog starts to run, after its
// window is shown. A presenter that takes it (true) answers it later through
// its controls; an application-modal dialog's loop runs meanwhile, so the
// answer may also come before this returns.
class NavDialogPresenter {
public:
    virtual ~NavDialogPresenter() = default;
    virtual bool PresentNavDialog(NavDialogRef dialog) = 0;
};
// Null: none. Without a presenter a person answers at the screen; with no
// screen either, the dialog is cancelled.
void SetNavDialogPresenter(NavDialogPresenter* presenter);
NavDialogPresenter* GetNavDialogPresenter();
// Whether a button already answered the dialog.
bool IsNavDialogAnswered(NavDialogRef dialog);

// The dialog a window shows (its own window), or null.
NavDialogRef GetNavDialogOfWindow(WindowRef window);
// Disposes of every dialog whose callbacks carry this client data,
// unanswered: a client going away calls it, so that nothing calls it back
// afterwards. A dialog running its own loop ends it and goes.
void DisposeNavDialogsOfClient(const void* clientData);
// The folder the browsing dialogs start in; empty: the user's Documents
// folder, else the home folder.
void SetNavStartFolder(const std::string& path);
// The folder a browsing dialog shows, and the names it lists in order
// (folders end in "/").
std::string GetNavDialogFolder(NavDialogRef dialog);
std::vector<std::string> GetNavDialogItems(NavDialogRef dialog);
// The texts of the format popup's items, the native one first.
std::vector<std::string> GetNavDialogFormats(NavDialogRef dialog);

} // namespace Carbon
