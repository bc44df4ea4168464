// MacFramework::NavigationDialog: shows the file dialogs (the save-changes
// sheet, the review dialog of a quit, choose-file and save-as) for a client,
// which hears the user's answer through its virtual operations. The builder
// is short-lived; the running dialog knows only the client, which must
// outlive it.
#pragma once

#include "Platform/String.h"

#include <Carbon/Navigation.h>
#include <MacTypes.h>

#include <cstdint>
#include <vector>

namespace VantPlatform {
class FileType;
} // namespace VantPlatform

namespace MacFramework {

class NavigationDialog {
public:
    // Whoever asks for a dialog. The dialog kind says which dialog shows for
    // the client: set when one is shown, cleared when the user answers,
    // before the answer is dispatched.
    class Client {
    public:
        enum DialogKind : std::uint32_t {
            kNoDialog = 0,
            kSaveChangesDialog = 1,
            kSaveAsDialog = 2,
            kReviewDocumentsDialog = 3,
            kChooseFileDialog = 4,
        };

        Client() = default;
        // Disposes of a dialog still showing for the client, unanswered.
        virtual ~Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        virtual void SaveChanges() {}
        virtual void DiscardChanges() {}
        virtual void ReviewDocuments() {}
        virtual void DiscardDocuments() {}
        virtual void ChooseFile(NavReplyRecord& reply) { (void)reply; }
        virtual void SaveAs(NavReplyRecord& reply) { (void)reply; }
        virtual void CancelNavigation() {}

        // Turns the dialog's user action into one of the calls above. A
        // reply for a save or a choice is disposed of after the call, also
        // when it throws; an invalid one calls nothing.
        void SendMessage(NavDialogRef dialog);

        std::uint32_t GetDialogKind() const { return mDialogKind; }
        // The caller's code for the save-as or choose-file request answered.
        std::uint32_t GetDialogCommand() const { return mDialogCommand; }
        const std::vector<const VantPlatform::FileType*>& GetFileTypes() const {
            return mFileTypes;
        }
        // The type the save-as answer is for: the first type unless the
        // format popup chose another; null before any save-as.
        const VantPlatform::FileType* GetSelectedFileType() const { return mSelectedFileType; }

    private:
        friend class NavigationDialog;

        std::uint32_t mDialogKind = kNoDialog;
        std::uint32_t mDialogCommand = 0;
        std::vector<const VantPlatform::FileType*> mFileTypes;
        const VantPlatform::FileType* mSelectedFileType = nullptr;
    };

    // A reply of a dialog, disposed of with this object.
    class Reply {
    public:
        explicit Reply(NavDialogRef dialog);
        ~Reply();
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;
        bool IsValid() const { return mStatus == noErr && mRecord.validRecord; }
        NavReplyRecord& Get() { return mRecord; }

    private:
        NavReplyRecord mRecord;
        OSStatus mStatus;
    };

    // The default options with the bundle's name as the client name and the
    // flags added. Failures throw ErrorCodeException.
    NavigationDialog(Client& client, UInt32 optionFlags);

    void DisplaySaveChangesDialog(WindowRef parent, CFStringRef documentName);
    void DisplayReviewDocumentsDialog(UInt32 count);
    void DisplayChooseFileDialog(const VantPlatform::FileType& type, UInt32 command);
    void DisplayChooseFileDialog(const VantPlatform::FileType& type1,
                                 const VantPlatform::FileType& type2, UInt32 command);
    // Any number of types, at least one (paramErr otherwise). The dialog is
    // application-modal with no parent window, whatever dialog this builder
    // showed before. The default options allow several files, so the
    // client may be handed several in one reply.
    void DisplayChooseFileDialog(std::vector<const VantPlatform::FileType*> types, UInt32 command);
    // The name gets the first type's extension; with more than one type the
    // sheet has a format popup for the others.
    void DisplaySaveAsDialog(WindowRef parent, String name, const VantPlatform::FileType& type,
                             UInt32 command);
    void DisplaySaveAsDialog(WindowRef parent, String name, const VantPlatform::FileType& type1,
                             const VantPlatform::FileType& type2, UInt32 command);
    void DisplaySaveAsDialog(WindowRef parent, String name, const VantPlatform::FileType& type1,
                             const VantPlatform::FileType& type2,
                             const VantPlatform::FileType& type3, UInt32 command);

    static NavEventUPP GetNavEventUPP();
    static NavObjectFilterUPP GetNavObjectFilterUPP();
    // The event callback: nothing thrown inside escapes it; each exception
    // is shown in a stop alert.
    static void HandleNavEvent(NavEventCallbackMessage selector, NavCBRec* params, void* client);
    // Shows items that are no file reference, folders, and files that one
    // of the client's types matches.
    static Boolean FilterObject(AEDesc* item, void* info, void* client, NavFilterModes mode);
    // While another program is in front, asks for the user's attention.
    static void NotifyUser();
    static String GetInfoPlistString(CFStringRef key);

private:
    void DisplaySaveAsDialog(WindowRef parent, const String& name,
                             std::vector<const VantPlatform::FileType*> types, UInt32 command);
    // Runs a created dialog; a failure disposes of it, clears the client's
    // dialog kind and throws.
    void Run(NavDialogRef dialog, OSStatus created);

    Client* mClient;
    // What every dialog starts from; each display adds its own modality,
    // parent, name and popup to a copy, so none reaches the next dialog.
    NavDialogCreationOptions mOptions;
    String mClientName;
};

// The type-list resource of Navigation Services ('open'). This system has
// no resource files, so every list is missing: the constructor throws
// ErrorCodeException resNotFound (-192).
class NavTypeListResource {
public:
    explicit NavTypeListResource(short id);
    NavTypeListHandle Get() const { return mHandle; }

private:
    NavTypeListHandle mHandle = nullptr;
};

} // namespace MacFramework
