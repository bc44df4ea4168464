// MacFramework::Document, the base of every document of the interface: the
// link to its file (a reference plus an alias that follows the file when it
// moves), saving through a safe-save transaction, the list of open
// documents, and what scripts see of a document (identity, index, name,
// file, modified state, close and save). What a document holds and how it
// is written are the subclass's business.
#pragma once

#include "Interface/AppleEvents/AEObject.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/RegisteredDocument.h"

#include <CoreServices/Files.h>
#include <MacTypes.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct HICommand;
struct NavReplyRecord;
typedef struct OpaqueWindowPtr* WindowRef;

namespace VantPlatform {
class DocumentLock;
class FileSpecification;
class FileType;
} // namespace VantPlatform

namespace MacFramework {

class DocumentWindow;
class String;
class URL;

// Documents are listed in the one registry of open documents: each is a
// RegisteredDocument, and the open documents of this class are the ones of
// that list that are Documents, in creation order. A document is made on the
// heap and counts the tokens that name it: the creator holds one reference,
// which Close() gives up (once), and the last reference deletes it.
class Document : public AppleEventWrappers::LightweightObject, public virtual RegisteredDocument {
public:
    // Which document a window shows, or null: by default the document of
    // the window's DocumentWindow; tests may put their own in its place.
    using WindowDocumentLookup = Document* (*)(WindowRef window);

    // ---- Scripting ----

    // The application's 'docu' element whose unique ID is the document's
    // scripting ID.
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    // 'pnam' (the file's name), 'ID  ', 'pidx', 'file' and 'SvFl' (the
    // file), 'imod'; a document without a file has the missing value for
    // its name and file.
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    // close ('savo' as an enumeration or a type code; 'kfil') and save
    // ('kfil').
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

    // ---- What a document is ----

    virtual bool IsModified() = 0;
    // Tells the window that the modified state may have changed.
    virtual void CheckDocumentModificationState();
    virtual const VantPlatform::FileType& GetDefaultFileType() const = 0;
    // Saves into the document's file; nothing without one. A document
    // opened read-only throws VantPlatform::DocumentIsReadOnly.
    virtual void Save();
    // Writes the document into a new file beside the target, which then
    // takes the target's place, and binds the document to it. The target's
    // lock (VantPlatform::DocumentLock) is taken first, and kept: a file
    // that another program holds is not written (DocumentInUse), nor one
    // whose lock cannot be taken. A failure is thrown with the target as it
    // was and the document bound as before. The flag (true for a save the
    // user chose in a save dialog) is the subclass's to interpret.
    virtual void SaveAs(const FSRef& target, bool fromSaveDialog);
    // The same, into the folder and under the name a save dialog chose.
    virtual void SaveAs(NavReplyRecord& reply, bool fromSaveDialog);
    // Writes the whole document into the file.
    virtual void SaveInto(const VantPlatform::FileSpecification& file) = 0;
    virtual bool ReadyToSave();
    // Commands the document handles; the base handles none (-9874).
    virtual OSStatus UpdateMenuCommandStatus(const HICommand& command);
    virtual OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers);
    virtual void BringToFront() = 0;
    // Gives up the creator's reference, once: a document dies with its
    // window unless a script still names it. The file's lock goes now: a
    // later save takes it again.
    virtual void Close();

    // ---- The file ----

    // Binds the document to the file and makes a new alias of it. The
    // file's lock, when this process holds it (taken before the file was
    // read, or by the save that wrote it), is kept with the document.
    void SetFile(const FSRef& file);
    void SetFile(const VantPlatform::FileSpecification& file);
    bool HasFile() const { return mHasFile; }
    // A document opened read-only (another program holds its file) never
    // writes its file: Save asks for another, and a save under another
    // name, or into the file once its lock is free, makes it writable.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return mReadOnly; }
    // Whether Save writes into the document's own file: it has one and is
    // not read-only.
    bool SavesIntoFile() const { return mHasFile && !mReadOnly; }
    // Meaningful only while HasFile().
    const FSRef& GetFile() const { return mFile; }
    // The alias that follows the file; meaningful only while HasFile().
    const VantPlatform::FileSystemAlias& GetAlias() const { return mAlias; }
    bool IsForFile(const FSRef& file) const;
    // Follows the file when the user moved or renamed it (its lock moves
    // with it; where another program holds the file in its new place, the
    // document becomes read-only), and unbinds the document when the file
    // went into the trash. Never throws.
    void CheckForFileChanges();
    // Saves a document without a file as a new file of the default type in
    // the user's Documents folder, named from "Untitled".
    void SaveToUntitledDocument();
    // The window's title when a window shows the document; else the file's
    // display name; else the localized "Untitled".
    String GetDisplayName();

    // ---- Windows and scripting order ----

    DocumentWindow* GetWindow() const { return mWindow; }
    // The document window sets itself when it is made.
    void SetWindow(DocumentWindow* window) { mWindow = window; }
    std::uint32_t GetApplescriptID() const { return mApplescriptID; }
    // The 1-based position of the document's window among the document
    // windows, front to back; -1728 when no window shows the document.
    std::int32_t GetApplescriptIndex() const;

    static void SetWindowDocumentLookup(WindowDocumentLookup lookup);

    // ---- All documents ----

    // The open documents in creation order.
    static std::vector<Document*> GetOpenDocuments();
    static Document* GetDocumentForFile(const FSRef& file);
    static void CheckAllDocumentsForFileChanges();
    static std::int32_t CountUnsavedDocuments();
    // Documents in scripting order: the documents of the document windows,
    // front to back over windows of every class, hidden ones included.
    static std::int32_t CountApplescriptDocuments();
    // The document of the index-th document window, counted from 0; null
    // when there is none.
    static Document* GetDocumentByApplescriptIndex(std::int32_t index);
    // The first document in window order whose file has the name; a
    // document without a file never matches.
    static Document* GetDocumentByApplescriptName(const String& name);
    static Document* GetDocumentByApplescriptID(std::uint32_t id);

protected:
    // No file, no window, the next scripting ID; the creator's reference.
    Document();
    ~Document() override;

private:
    // The rules of the save command: to the file the URL names (made when
    // missing) unless it is the document's own; a document without a file,
    // or opened read-only, to a new untitled file; else to its file when
    // modified.
    void SaveForScript(const URL* url);
    // A scripted close of a document without a window: 'yes ' saves (see
    // SaveForScript) and closes, 'no  ' closes, 'ask ' closes an unmodified
    // document and refuses a modified one (-1708: nobody can be asked).
    void CloseWithoutWindow(std::uint32_t saving, const URL* url);
    // Takes the lock of the file in its new place, or, failing that,
    // makes the document read-only.
    void FollowLock(const std::filesystem::path& path);

    bool mHasFile = false;
    bool mReadOnly = false;
    FSRef mFile{};
    VantPlatform::FileSystemAlias mAlias;
    // Shared with the other documents of this process that hold the file
    // (a save in progress, a revert): the lock is one per process.
    std::shared_ptr<VantPlatform::DocumentLock> mLock;
    DocumentWindow* mWindow = nullptr;
    std::uint32_t mApplescriptID;
    bool mCreatorReferenceHeld = true;
};

} // namespace MacFramework
