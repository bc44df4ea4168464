/*
 * Builds Navigation Services dialogs from a shared set of default options and passes the user's
 * answers to a client's virtual operations. Each display operation first records the dialog kind,
 * and for files also the types and command, in the client, then creates the dialog and hands it to
 * Run. From then on the callbacks work from the client alone, because the builder may be gone by
 * the time they fire. HandleNavEvent keeps the chosen type and the file name in step, dispatches
 * the answer through SendMessage and disposes of the dialog when it terminates; FilterObject
 * decides which items a choose-file dialog shows.
 */
#include "Interface/Documents/NavigationDialog.h"

#include "Interface/Application/FrontProcess.h"
#include "Interface/Events/EventHandler.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileType.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Notification.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreServices/Files.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

namespace MacFramework {
namespace {

// A format popup choice in a save-as dialog: the name in the dialog takes
// the chosen type's extension, and the answer will be for that type.
void FormatChosen(NavigationDialog::Client& client, NavDialogRef dialog,
                  const NavMenuItemSpec& item,
                  const std::vector<const VantPlatform::FileType*>& types,
                  const VantPlatform::FileType*& selected) {
    if (types.empty()) {
        return;
    }
    const VantPlatform::FileType* chosen = nullptr;
    // The first type is offered under its own creator and type codes, so it is recognised by those
    // and not by an index.
    if (item.menuCreator == types[0]->GetCreator() && item.menuType == types[0]->GetType()) {
        chosen = types[0];
    } else if (static_cast<std::size_t>(item.menuType) + 1 < types.size()) {
        // The other items carry their position in the popup's extension list, which leaves out the
        // first type. With types A, B and C, a menuType of 0 gives B and 1 gives C.
        chosen = types[item.menuType + 1];
    } else {
        // An item that stands for none of the types leaves both the selection and the name as they
        // were.
        return;
    }
    (void)client;
    // This is a reference to the client's mSelectedFileType, so the client sees the new choice
    // when the save-as answer reaches it.
    selected = chosen;
    String name = String::AlreadyRetained(NavDialogGetSaveFileName(dialog));
    ThrowIfError(NavDialogSetSaveFileName(dialog, chosen->AppendFileExtension(name).Get()));
}

// The format popup's item of the dialog's type: the first type's own, the
// others by their index among the popup's extensions.
NavMenuItemSpec PopupItemOf(const std::vector<const VantPlatform::FileType*>& types,
                            std::size_t index) {
    NavMenuItemSpec item{};
    item.version = kNavMenuItemSpecVersion;
    if (index == 0) {
        item.menuCreator = types[0]->GetCreator();
        item.menuType = types[0]->GetType();
    } else {
        item.menuCreator = kNavExtensionItemCreator;
        // The inverse of the lookup in FormatChosen: index 2 becomes menuType 1, which
        // FormatChosen turns back into types[2]. Change the two together.
        item.menuType = static_cast<OSType>(index - 1);
    }
    return item;
}

// A save-as answer's name and type agree before the dialog takes the name:
// a name that ends in the extension of one of the dialog's types chooses
// that type, and the format popup shows it; a name that ends in the
// extension of another known type, which the dialog does not write, takes
// the chosen type's in its place. So no file gets one kind under the
// other's name. Any other name stays as it was typed.
void NameAndTypeAgree(NavDialogRef dialog, const std::vector<const VantPlatform::FileType*>& types,
                      const VantPlatform::FileType*& selected) {
    if (types.empty() || selected == nullptr) {
        return;
    }
    const String name = String::AlreadyRetained(NavDialogGetSaveFileName(dialog));
    // The dialog's own types are tried before the known ones, so a name that already fits a type
    // on offer never has its extension replaced. Where several types match, the earliest in the
    // list wins.
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i]->Matches(name)) {
            // The name already fits, so only the selection and the popup may have to follow it;
            // when the type is the selected one there is nothing to do.
            if (types[i] != selected) {
                selected = types[i];
                NavMenuItemSpec item = PopupItemOf(types, i);
                NavCustomControl(dialog, kNavCtlSelectCustomType, &item);
            }
            return;
        }
    }
    // Reached only when none of the dialog's types matches. The selection stays, and it is the
    // name that changes.
    for (const VantPlatform::FileType* known : VantPlatform::FileType::KnownTypes()) {
        if (known->Matches(name)) {
            ThrowIfError(
                NavDialogSetSaveFileName(dialog, selected->AppendFileExtension(name).Get()));
            return;
        }
    }
}

} // namespace

// ---- Client ----

NavigationDialog::Client::~Client() {
    // A dialog still showing for this client goes unanswered: nothing may
    // call back into a client that is gone.
    Carbon::DisposeNavDialogsOfClient(this);
}

// HandleNavEvent calls this after clearing the dialog kind, so a client that wants to know which
// request was answered has to go by the operation called and by GetDialogCommand.
void NavigationDialog::Client::SendMessage(NavDialogRef dialog) {
    switch (NavDialogGetUserAction(dialog)) {
    case kNavUserActionCancel:
        CancelNavigation();
        break;
    case kNavUserActionSaveAs: {
        // The braces of the case bound the reply's lifetime: the record is valid only during the
        // client's call, so a client must copy what it wants to keep.
        Reply reply(dialog);
        if (reply.IsValid()) {
            SaveAs(reply.Get());
        }
        break;
    }
    case kNavUserActionChoose: {
        Reply reply(dialog);
        if (reply.IsValid()) {
            ChooseFile(reply.Get());
        }
        break;
    }
    case kNavUserActionSaveChanges:
        SaveChanges();
        break;
    // Both actions mean that the changes are dropped, so the client hears them as one operation.
    case kNavUserActionDontSaveChanges:
    case kNavUserActionDiscardChanges:
        DiscardChanges();
        break;
    case kNavUserActionReviewDocuments:
        ReviewDocuments();
        break;
    case kNavUserActionDiscardDocuments:
        DiscardDocuments();
        break;
    // Other actions have no counterpart in the client and go unreported.
    default:
        break;
    }
}

// ---- Reply ----

NavigationDialog::Reply::Reply(NavDialogRef dialog)
    : mStatus(NavDialogGetReply(dialog, &mRecord)) {}

NavigationDialog::Reply::~Reply() {
    // Only a record that was actually obtained is given back. The test is on the status and not on
    // IsValid, because a record obtained with validRecord false still has to be disposed of.
    if (mStatus == noErr) {
        NavDisposeReply(&mRecord);
    }
}

// ---- The dialogs ----

NavigationDialog::NavigationDialog(Client& client, UInt32 optionFlags)
    : mClient(&client)
    , mOptions{}
    , mClientName(GetInfoPlistString(kCFBundleNameKey)) {
    ThrowIfError(NavGetDefaultDialogCreationOptions(&mOptions));
    // The options hold a bare reference to the string. The mClientName member keeps it alive for
    // as long as mOptions points to it.
    mOptions.clientName = mClientName.Get();
    // The caller's flags are added to the system's defaults; none of the defaults can be switched
    // off here.
    mOptions.optionFlags |= optionFlags;
}

// A dialog that could not be created is neither run nor disposed of; the creation status is simply
// passed on. One that ran without error is left alone here, since its disposal belongs to the
// terminate event in HandleNavEvent.
void NavigationDialog::Run(NavDialogRef dialog, OSStatus created) {
    OSStatus status = created;
    if (status == noErr) {
        status = NavDialogRun(dialog);
        if (status != noErr) {
            NavDialogDispose(dialog);
        }
    }
    if (status != noErr) {
        // The display operations set the kind before creating the dialog, so it has to be taken
        // back before the throw. Otherwise the client would go on reporting a dialog that never
        // showed.
        mClient->mDialogKind = Client::kNoDialog;
        ThrowIfError(status);
    }
}

void NavigationDialog::DisplaySaveChangesDialog(WindowRef parent, CFStringRef documentName) {
    NotifyUser();
    mClient->mDialogKind = Client::kSaveChangesDialog;
    // The changes go into a copy, so this window and document name do not turn up in a later
    // dialog of the same builder.
    NavDialogCreationOptions options = mOptions;
    options.modality = kWindowModalityWindowModal;
    options.saveFileName = documentName;
    options.parentWindow = parent;
    NavDialogRef dialog = nullptr;
    OSStatus created = NavCreateAskSaveChangesDialog(&options, kNavSaveChangesClosingDocument,
                                                     GetNavEventUPP(), mClient, &dialog);
    if (parent) {
        // The parent is brought forward before the dialog runs, so that the sheet opens on the
        // active window.
        SelectWindow(parent);
    }
    Run(dialog, created);
}

void NavigationDialog::DisplayReviewDocumentsDialog(UInt32 count) {
    NotifyUser();
    mClient->mDialogKind = Client::kReviewDocumentsDialog;
    NavDialogRef dialog = nullptr;
    // This dialog needs no options of its own, so mOptions is passed directly, without a copy.
    OSStatus created =
        NavCreateAskReviewDocumentsDialog(&mOptions, count, GetNavEventUPP(), mClient, &dialog);
    Run(dialog, created);
}

void NavigationDialog::DisplayChooseFileDialog(const VantPlatform::FileType& type, UInt32 command) {
    // Only the address of the type is kept, and the callbacks use it while the dialog is open, so
    // the caller's FileType must live at least that long.
    DisplayChooseFileDialog(std::vector<const VantPlatform::FileType*>{&type}, command);
}

void NavigationDialog::DisplayChooseFileDialog(const VantPlatform::FileType& type1,
                                               const VantPlatform::FileType& type2,
                                               UInt32 command) {
    DisplayChooseFileDialog(std::vector<const VantPlatform::FileType*>{&type1, &type2}, command);
}

void NavigationDialog::DisplayChooseFileDialog(std::vector<const VantPlatform::FileType*> types,
                                               UInt32 command) {
    // The list is checked before the client is touched, so a rejected call leaves its kind,
    // command and types unchanged.
    if (types.empty() || std::find(types.begin(), types.end(), nullptr) != types.end()) {
        ThrowIfError(paramErr);
    }
    // The list is stored in the client and not in the builder, because FilterObject reads it there
    // for each item the dialog wants to show.
    mClient->mFileTypes = std::move(types);
    mClient->mDialogCommand = command;
    mClient->mDialogKind = Client::kChooseFileDialog;
    NavDialogCreationOptions options = mOptions;
    options.modality = kWindowModalityAppModal;
    options.parentWindow = nullptr;
    NavDialogRef dialog = nullptr;
    OSStatus created = NavCreateChooseFileDialog(&options, nullptr, GetNavEventUPP(), nullptr,
                                                 GetNavObjectFilterUPP(), mClient, &dialog);
    Run(dialog, created);
}

void NavigationDialog::DisplaySaveAsDialog(WindowRef parent, String name,
                                           const VantPlatform::FileType& type, UInt32 command) {
    DisplaySaveAsDialog(parent, name, std::vector<const VantPlatform::FileType*>{&type}, command);
}

void NavigationDialog::DisplaySaveAsDialog(WindowRef parent, String name,
                                           const VantPlatform::FileType& type1,
                                           const VantPlatform::FileType& type2, UInt32 command) {
    DisplaySaveAsDialog(parent, name, std::vector<const VantPlatform::FileType*>{&type1, &type2},
                        command);
}

void NavigationDialog::DisplaySaveAsDialog(WindowRef parent, String name,
                                           const VantPlatform::FileType& type1,
                                           const VantPlatform::FileType& type2,
                                           const VantPlatform::FileType& type3, UInt32 command) {
    DisplaySaveAsDialog(
        parent, name, std::vector<const VantPlatform::FileType*>{&type1, &type2, &type3}, command);
}

void NavigationDialog::DisplaySaveAsDialog(WindowRef parent, const String& name,
                                           std::vector<const VantPlatform::FileType*> types,
                                           UInt32 command) {
    // The list must not be empty, as front() is used on the next line. The public overloads ensure
    // this by passing one to three types.
    mClient->mFileTypes = std::move(types);
    const VantPlatform::FileType& first = *mClient->mFileTypes.front();
    mClient->mDialogKind = Client::kSaveAsDialog;
    mClient->mDialogCommand = command;
    // The first type is the answer's type until the popup or the typed extension chooses another.
    // Setting it here also clears the choice left by an earlier save-as.
    mClient->mSelectedFileType = &first;
    String fileName = first.AppendFileExtension(name);
    NavDialogCreationOptions options = mOptions;
    options.saveFileName = fileName.Get();
    options.optionFlags |= kNavPreserveSaveFileExtension;
    options.modality = kWindowModalityWindowModal;
    options.parentWindow = parent;
    RetainedCFTypeRef<CFMutableArrayRef> extensions;
    // With a single type there is nothing to choose from: no array is made and popupExtension
    // stays null.
    if (mClient->mFileTypes.size() >= 2) {
        extensions.Reset(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        // The first type is left out because the dialog gets it by type and creator below. That is
        // why popup indexes run one behind mFileTypes: types[1] is extension 0.
        for (std::size_t i = 1; i < mClient->mFileTypes.size(); ++i) {
            CFArrayAppendValue(extensions.Get(),
                               static_cast<CFStringRef>(mClient->mFileTypes[i]->GetName()));
        }
    }
    options.popupExtension = extensions.Get();
    NavDialogRef dialog = nullptr;
    OSStatus created = NavCreatePutFileDialog(&options, first.GetType(), first.GetCreator(),
                                              GetNavEventUPP(), mClient, &dialog);
    if (parent) {
        SelectWindow(parent);
    }
    Run(dialog, created);
}

// ---- Callbacks ----

NavEventUPP NavigationDialog::GetNavEventUPP() {
    // The callback pointer is made on first use, then shared by all dialogs and kept until the
    // program ends, so no dialog can outlive it.
    static const NavEventUPP sUPP = NewNavEventUPP(HandleNavEvent);
    return sUPP;
}

NavObjectFilterUPP NavigationDialog::GetNavObjectFilterUPP() {
    static const NavObjectFilterUPP sUPP = NewNavObjectFilterUPP(FilterObject);
    return sUPP;
}

void NavigationDialog::HandleNavEvent(NavEventCallbackMessage selector, NavCBRec* params,
                                      void* clientData) {
    auto* client = static_cast<Client*>(clientData);
    try {
        switch (selector) {
        case kNavCBPopupMenuSelect:
            // The selected type and the name matter only to a save-as dialog, so popup choices in
            // other kinds are ignored.
            if (client && client->mDialogKind == Client::kSaveAsDialog && params &&
                params->eventData.eventDataParms.param) {
                FormatChosen(*client, params->context,
                             *static_cast<NavMenuItemSpec*>(params->eventData.eventDataParms.param),
                             client->mFileTypes, client->mSelectedFileType);
            }
            break;
        case kNavCBAccept:
            // This must happen on accept, before the user action is dispatched, so that SaveAs
            // finds the final name and the matching selected type.
            if (client && client->mDialogKind == Client::kSaveAsDialog && params) {
                NameAndTypeAgree(params->context, client->mFileTypes, client->mSelectedFileType);
            }
            break;
        case kNavCBUserAction:
            if (client && params) {
                // The kind is cleared before the dispatch and not after it, because the client may
                // show another dialog from within its answer, and that dialog's kind must survive.
                client->mDialogKind = Client::kNoDialog;
                client->SendMessage(params->context);
            }
            break;
        case kNavCBTerminate:
            // Disposal needs no client, so it also takes place when clientData is null.
            if (params) {
                NavDialogDispose(params->context);
            }
            break;
        default:
            break;
        }
    } catch (...) {
        // The caller is Navigation Services, whose frames an exception must not unwind through, so
        // everything ends here.
        EventHandler::ReportUnhandledException();
    }
}

Boolean NavigationDialog::FilterObject(AEDesc* item, void* info, void* clientData, NavFilterModes) {
    if (!item || (item->descriptorType != typeFSRef && item->descriptorType != 'fss ')) {
        return true;
    }
    auto* client = static_cast<Client*>(clientData);
    auto* itemInfo = static_cast<NavFileOrFolderInfo*>(info);
    // Folders stay visible whatever the types are, so that the user can still navigate into them.
    if (!client || (itemInfo && itemInfo->isFolder)) {
        return true;
    }
    FSRef ref{};
    UInt8 path[4096];
    // Anything that cannot be turned into a path is hidden, because there is no name to match.
    // This includes every non-folder 'fss ' item, which fails the first test.
    if (item->descriptorType != typeFSRef || AEGetDescDataSize(item) != sizeof(ref) ||
        AEGetDescData(item, &ref, sizeof(ref)) != noErr ||
        FSRefMakePath(&ref, path, sizeof(path)) != noErr) {
        return false;
    }
    const std::filesystem::path file(reinterpret_cast<const char*>(path));
    for (const VantPlatform::FileType* type : client->mFileTypes) {
        if (type && type->Matches(file)) {
            return true;
        }
    }
    return false;
}

void NavigationDialog::NotifyUser() {
    // Stays installed (and valid) until the program becomes active.
    static NMRec sRequest = [] {
        NMRec request{};
        request.qType = nmType;
        request.nmMark = 1;
        return request;
    }();
    // The front program needs no notification, since the user is already looking at it.
    if (!IsFrontProcess()) {
        NMInstall(&sRequest);
    }
}

String NavigationDialog::GetInfoPlistString(CFStringRef key) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), key);
    // A missing key and a value that is not a string both give an empty String, so callers need no
    // check for null.
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) {
        return String();
    }
    // The bundle keeps ownership of the value it returns, so the String has to take a reference of
    // its own.
    return String::Retain(static_cast<CFStringRef>(value));
}

// ---- NavTypeListResource ----

NavTypeListResource::NavTypeListResource(short id) {
    (void)id;
    ThrowErrorCodeException(ErrorCodeException::kUnknown, resNotFound);
}

} // namespace MacFramework
