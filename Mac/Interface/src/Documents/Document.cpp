#include "Interface/Documents/Document.h"

#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/AppleEventException.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEParameterURL.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileNameGenerator.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "Platform/URL.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/MacWindows.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/NavigationReply.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace MacFramework {

using AppleEventWrappers::AEParameter;
using AppleEventWrappers::Desc;
using AppleEventWrappers::Stream;
using VantPlatform::FileSpecification;

namespace {

enum : std::uint32_t {
    cDocument = 'docu',
    kAECloseEvent = 'clos',
    kAESaveEvent = 'save',
    keySaveOptions = 'savo',
    keyFile = 'kfil',
    kAEYes = 'yes ',
    kAENo = 'no  ',
    kAEAsk = 'ask ',
    pName = 'pnam',
    pID = 'ID  ',
    pIndex = 'pidx',
    pFile = 'file',
    pSaveFile = 'SvFl',
    pIsModified = 'imod',
};

std::uint32_t sNextApplescriptID = 1;
Document::WindowDocumentLookup sWindowDocumentLookup = nullptr;

// The document a framework document window shows.
Document* DocumentOfWindow(WindowRef window) {
    auto* documentWindow = dynamic_cast<DocumentWindow*>(Window::GetWindowObject(window));
    return documentWindow != nullptr ? documentWindow->GetDocument() : nullptr;
}

// The document windows, front to back over every window, hidden ones
// included, with the documents they show.
std::vector<std::pair<WindowRef, Document*>> DocumentWindows() {
    std::vector<std::pair<WindowRef, Document*>> found;
    const Document::WindowDocumentLookup lookup =
        sWindowDocumentLookup != nullptr ? sWindowDocumentLookup : &DocumentOfWindow;
    for (WindowRef window = GetWindowList(); window != nullptr; window = GetNextWindow(window)) {
        if (Document* document = lookup(window)) {
            found.emplace_back(window, document);
        }
    }
    return found;
}

WindowRef WindowOf(const Document* document) {
    for (const auto& [window, shown] : DocumentWindows()) {
        if (shown == document) {
            return window;
        }
    }
    return nullptr;
}

void WriteMissingValue(Stream& stream) {
    stream << static_cast<std::uint32_t>(cMissingValue);
}

// 'savo': an enumeration, or, from a script that wrote a type code, a type.
std::uint32_t ReadSaveOption(const AEDesc* event) {
    try {
        return AEParameter<std::uint32_t, typeEnumerated>(event, keySaveOptions, kAEAsk).Get();
    } catch (const ErrorCodeException& error) {
        if (error.GetErrorCode() != errAECoercionFail) {
            throw;
        }
    }
    return AEParameter<std::uint32_t, typeType>(event, keySaveOptions, kAEAsk).Get();
}

// 'kfil' when the event has it; one that names no file is an error.
std::optional<URL> ReadFileParameter(const AEDesc* event) {
    Desc parameter;
    if (!AppleEventWrappers::ParameterReaders::FetchParameter(event, keyFile, &parameter, false)) {
        return std::nullopt;
    }
    return AEParameter<URL, typeFileURL>(&parameter).Get();
}

bool Exists(const URL& url) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(url.GetPath(), error));
}

// Removes a file made for a save that then failed, so that a failed save
// leaves nothing behind; the save's own error is the one reported.
void RemoveMadeFile(FileSpecification& file) {
    try {
        file.Delete();
    } catch (const ErrorCodeException&) {
    }
}

} // namespace

Document::Document()
    : mApplescriptID(sNextApplescriptID++) {
    AddTokenReference();
}

Document::~Document() = default;

// ---- Scripting ----

void Document::CreateObjectSpecifier(AEDesc* specifier) const {
    AEDesc application{typeNull, nullptr};
    Desc key(static_cast<std::int32_t>(mApplescriptID));
    Desc made(cDocument, &application, formUniqueID, &key);
    made.MoveInto(specifier);
}

void Document::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    switch (code) {
    case pName:
        if (mHasFile) {
            stream << FileSpecification(mFile).GetName();
        } else {
            WriteMissingValue(stream);
        }
        return;
    case pID:
        stream.WriteData(mApplescriptID, typeUInt32);
        return;
    case pIndex:
        stream << GetApplescriptIndex();
        return;
    case pFile:
    case pSaveFile:
        if (mHasFile) {
            stream << mFile;
        } else {
            WriteMissingValue(stream);
        }
        return;
    case pIsModified:
        stream << IsModified();
        return;
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

void Document::GetProperties(Stream& stream) {
    Object::GetProperties(stream);
    for (const std::uint32_t code : {pName, pID, pIndex, pFile, pIsModified}) {
        stream.WriteKey(code);
        if (code == pIndex && WindowOf(this) == nullptr) {
            // A document without a window has no place in the window
            // order; its other properties are still worth reading.
            WriteMissingValue(stream);
            continue;
        }
        GetProperty(code, stream, typeWildCard);
    }
}

OSErr Document::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                               const AEDesc* event, AEDesc* reply) {
    if (eventClass == AppleEventWrappers::kAECoreSuite && eventID == kAECloseEvent) {
        const std::uint32_t saving = ReadSaveOption(event);
        const std::optional<URL> url = ReadFileParameter(event);
        if (mWindow != nullptr) {
            mWindow->HandleCloseRequest(saving, url ? static_cast<CFURLRef>(*url) : nullptr);
        } else {
            CloseWithoutWindow(saving, url ? &*url : nullptr);
        }
        return noErr;
    }
    if (eventClass == AppleEventWrappers::kAECoreSuite && eventID == kAESaveEvent) {
        const std::optional<URL> url = ReadFileParameter(event);
        SaveForScript(url ? &*url : nullptr);
        return noErr;
    }
    return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

void Document::SaveForScript(const URL* url) {
    if (url != nullptr) {
        const bool existed = Exists(*url);
        // A missing file is made empty, with the type's codes, to save into.
        FileSpecification file(*url, GetDefaultFileType());
        if (!SavesIntoFile() || !IsForFile(file.GetFSRef())) {
            try {
                SaveAs(file.GetFSRef(), false);
            } catch (...) {
                if (!existed) {
                    RemoveMadeFile(file);
                }
                throw;
            }
            return;
        }
    }
    // A document opened read-only goes where an untitled one goes: nobody
    // is there to choose another name.
    if (!SavesIntoFile()) {
        SaveToUntitledDocument();
        return;
    }
    if (IsModified()) {
        Save();
    }
}

void Document::CloseWithoutWindow(std::uint32_t saving, const URL* url) {
    switch (saving) {
    case kAEYes:
        if (url != nullptr || IsModified()) {
            SaveForScript(url);
        }
        break;
    case kAENo:
        break;
    case kAEAsk:
        if (IsModified()) {
            throw Vantrell::AppleEventException(
                errAEEventNotHandled,
                String::Localized("The document has unsaved changes and no window to ask in: "
                                  "close it saving yes or no.",
                                  "a script closes a modified document without a window")
                    .to_utf8());
        }
        break;
    default:
        throw Vantrell::AppleEventException(paramErr,
                                            String::Localized("Saving must be yes, no or ask.",
                                                              "a script closes a document with "
                                                              "an unknown saving option")
                                                .to_utf8());
    }
    Close();
}

// ---- What a document is ----

void Document::CheckDocumentModificationState() {
    if (mWindow != nullptr) {
        mWindow->CheckDocumentModificationState();
    }
}

void Document::Save() {
    if (!mHasFile) {
        return;
    }
    if (mReadOnly) {
        throw VantPlatform::DocumentIsReadOnly();
    }
    SaveAs(mFile, false);
}

void Document::SaveAs(const FSRef& target, bool) {
    // Held before anything is written, and kept by SetFile.
    const std::shared_ptr<VantPlatform::DocumentLock> lock =
        VantPlatform::DocumentLock::Acquire(FileSpecification(target).AsPath());
    VantPlatform::SaveFileSafely save(FileSpecification(target), GetDefaultFileType());
    SaveInto(save.GetNewFile());
    SetFile(save.SaveWasSuccessful());
}

void Document::SaveAs(NavReplyRecord& reply, bool) {
    // Files are never translated on this system: the reply needs no
    // completing once the file is written.
    VantPlatform::SaveFileSafely save(reply, GetDefaultFileType());
    const std::shared_ptr<VantPlatform::DocumentLock> lock =
        VantPlatform::DocumentLock::Acquire(save.GetTargetPath());
    SaveInto(save.GetNewFile());
    SetFile(save.SaveWasSuccessful());
}

bool Document::ReadyToSave() {
    return true;
}

OSStatus Document::UpdateMenuCommandStatus(const HICommand&) {
    return eventNotHandledErr;
}

OSStatus Document::ProcessCommand(const HICommand&, UInt32) {
    return eventNotHandledErr;
}

void Document::Close() {
    if (!mCreatorReferenceHeld) {
        return; // a second close must not take a script's reference
    }
    mCreatorReferenceHeld = false;
    mLock.reset();
    RemoveTokenReference(); // may delete this
}

// ---- The file ----

void Document::SetFile(const FSRef& file) {
    // The alias first: when it cannot be made, the document stays as it was.
    VantPlatform::FileSystemAlias alias(file);
    const std::filesystem::path path = FileSpecification(file).AsPath();
    mAlias = alias;
    mFile = file;
    mHasFile = true;
    if (std::shared_ptr<VantPlatform::DocumentLock> held =
            VantPlatform::DocumentLock::HeldHere(path);
        held != nullptr || !mReadOnly) {
        mLock = std::move(held);
        mReadOnly = false;
    }
    if (mWindow != nullptr) {
        mWindow->SavedDocument();
    }
}

void Document::SetReadOnly(bool readOnly) {
    mReadOnly = readOnly;
    if (readOnly) {
        mLock.reset();
    }
}

void Document::SetFile(const FileSpecification& file) {
    SetFile(file.GetFSRef());
}

bool Document::IsForFile(const FSRef& file) const {
    return mHasFile && FSCompareFSRefs(&mFile, &file) == noErr;
}

void Document::CheckForFileChanges() {
    if (!mHasFile || !mAlias.HasAlias()) {
        return;
    }
    // The window may close over a file gone to the trash, and with it the
    // document: both live until the check is done.
    const AppleEventWrappers::ObjectReference hold(this);
    try {
        bool changed = false;
        const FileSpecification resolved(mAlias.GetAlias(), changed,
                                         FileSpecification::kNoUserInterface);
        if (changed) {
            mFile = resolved.GetFSRef();
            FollowLock(resolved.AsPath());
            if (mWindow != nullptr) {
                mWindow->MovedDocument();
            }
        }
        // Inside the user's trash of the file's volume, at any depth?
        const FileSpecification trash =
            FileSpecification::UserTrashFolder(resolved.GetVolumeRefNum());
        FileSpecification folder(resolved);
        for (;;) {
            folder.Parent();
            if (folder.IsRoot()) {
                break;
            }
            if (folder == trash) {
                mHasFile = false;
                if (mWindow != nullptr) {
                    mWindow->TrashedDocument();
                }
                break;
            }
        }
    } catch (...) {
        // A file that cannot be found (deleted, say) leaves the document as
        // it is; so does a trash that cannot be found, and a window that
        // fails to follow.
    }
}

void Document::FollowLock(const std::filesystem::path& path) {
    if (mReadOnly) {
        return;
    }
    try {
        mLock = VantPlatform::DocumentLock::Acquire(path);
    } catch (const std::exception& error) {
        // Another program holds the file in its new place, or its lock
        // cannot be taken there: a save from here could lose its changes.
        std::fprintf(stderr, "Merrow: %s moved: read-only from now on: %s\n", path.string().c_str(),
                     error.what());
        SetReadOnly(true);
    }
}

void Document::SaveToUntitledDocument() {
    VantPlatform::FileNameGenerator generator(
        String::Localized("Untitled", "name of untitled document saved by AppleScript"),
        GetDefaultFileType());
    FileSpecification file = FileSpecification::UserDocumentsFolder();
    file.CreateFile(generator);
    try {
        SaveAs(file.GetFSRef(), true);
    } catch (...) {
        RemoveMadeFile(file);
        throw;
    }
}

String Document::GetDisplayName() {
    if (WindowRef window = WindowOf(this)) {
        CFStringRef title = nullptr;
        if (CopyWindowTitleAsCFString(window, &title) == noErr && title != nullptr) {
            return String::AlreadyRetained(title);
        }
    }
    if (mHasFile) {
        return FileSpecification(mFile).GetDisplayName();
    }
    return String::Localized("Untitled", "name of a document that has no file");
}

// ---- Windows and scripting order ----

std::int32_t Document::GetApplescriptIndex() const {
    const auto windows = DocumentWindows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].second == this) {
            return static_cast<std::int32_t>(i + 1);
        }
    }
    throw Vantrell::AppleEventException(errAENoSuchObject);
}

void Document::SetWindowDocumentLookup(WindowDocumentLookup lookup) {
    sWindowDocumentLookup = lookup;
}

// ---- All documents ----

std::vector<Document*> Document::GetOpenDocuments() {
    return AllOf<Document>();
}

Document* Document::GetDocumentForFile(const FSRef& file) {
    for (Document* document : GetOpenDocuments()) {
        if (document->IsForFile(file)) {
            return document;
        }
    }
    return nullptr;
}

void Document::CheckAllDocumentsForFileChanges() {
    for (Document* document : GetOpenDocuments()) {
        document->CheckForFileChanges();
    }
}

std::int32_t Document::CountUnsavedDocuments() {
    std::int32_t count = 0;
    for (Document* document : GetOpenDocuments()) {
        if (document->IsModified()) {
            ++count;
        }
    }
    return count;
}

std::int32_t Document::CountApplescriptDocuments() {
    return static_cast<std::int32_t>(DocumentWindows().size());
}

Document* Document::GetDocumentByApplescriptIndex(std::int32_t index) {
    const auto windows = DocumentWindows();
    if (index < 0 || static_cast<std::size_t>(index) >= windows.size()) {
        return nullptr;
    }
    return windows[static_cast<std::size_t>(index)].second;
}

Document* Document::GetDocumentByApplescriptName(const String& name) {
    for (const auto& [window, document] : DocumentWindows()) {
        if (!document->mHasFile) {
            continue;
        }
        try {
            if (FileSpecification(document->mFile).GetName() == name) {
                return document;
            }
        } catch (const ErrorCodeException&) {
            // A file that cannot be read has no name to match.
        }
    }
    return nullptr;
}

Document* Document::GetDocumentByApplescriptID(std::uint32_t id) {
    for (Document* document : GetOpenDocuments()) {
        if (document->mApplescriptID == id) {
            return document;
        }
    }
    return nullptr;
}

} // namespace MacFramework
