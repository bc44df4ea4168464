/*
 * Keeps the user's settings in the preferences domain and the records of open documents in a slot
 * file, which is read once, on construction. Records from the file form the previous run's list
 * and those allocated since form the current one; a save writes both, less the previous records
 * already settled. The lists own their records, so a pointer handed out is good only until its
 * record is freed. Changes to the lists and the writing of the file happen under one mutex.
 */
#include "storage/MWUserPrefs.h"

#include "Desktop/FileInputStream.h"
#include "Desktop/FileOutputStream.h"
#include "Engine/ContextIDText.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/FileSystemAliasStreaming.h"
#include "Engine/MWApplicationPrefs.h"
#include "Platform/CFArray.h"
#include "Platform/CFData.h"
#include "Platform/DebugBlock.h"
#include "Platform/Dictionary.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "storage/OpenDocumentInfo.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreServices/Folders.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// These keys name what is already stored in users' preferences: with a changed text the old values
// would no longer be found.
constexpr const char* kCheckSpellingAsYouTypeKey = "CheckSpellingAsYouType";
constexpr const char* kTransferred3xOpenFilesKey = "Transferred3xOpenFiles";
constexpr const char* kMaxRecentFilesKey = "MaxRecentFiles";
constexpr const char* kRecentFilesKey = "RecentFiles";
constexpr const char* kICalContextIDKey = "ICalContextID";
constexpr const char* kContextIDKey = "ContextID";

constexpr std::int16_t kDefaultMaxRecentFiles = 8;

// The user's preferences folder, made when missing.
VantPlatform::FileSpecification PreferencesFolder() {
    VantPlatform::FileSpecification folder = VantPlatform::FileSpecification::SystemDisk();
    folder.FindFolder(kUserDomain, kPreferencesFolderType, true);
    return folder;
}

// The aliases of the list's data elements, in order; other elements are
// skipped.
std::vector<VantPlatform::FileSystemAlias> AliasesOf(const Vantrell::CFArray& list) {
    std::vector<VantPlatform::FileSystemAlias> aliases;
    const CFIndex count = CFArrayGetCount(list);
    for (CFIndex index = 0; index < count; ++index) {
        Vantrell::CFData data;
        if (!list.Get(static_cast<std::int32_t>(index), data)) {
            continue;
        }
        try {
            aliases.emplace_back(static_cast<CFDataRef>(data));
        } catch (const std::exception&) {
            // An element that cannot be held is skipped alone.
        }
    }
    return aliases;
}

} // namespace

MWUserPrefs& MWUserPrefs::Get() {
    // The language makes this object once even when several threads call first, and destroys it
    // when the program exits.
    static MWUserPrefs sPrefs;
    return sPrefs;
}

MWUserPrefs::MWUserPrefs()
    : mPreferences(MWApplicationPrefs::GetPreferencesDomain()) {
    // Read only: a file this user may not write still gives its records.
    try {
        VantPlatform::FileSpecification file =
            VantPlatform::FileSpecification::UserPreferencesFolder();
        file.Child(GetFileName());
        VantPlatform::OpenFileHandle handle(file, fsRdPerm);
        FileInputStream stream(handle);
        // By now all members are built, and a virtual call made during construction reaches this
        // class's ReadSlot, so records can go straight into the list. Each is added as it is read,
        // which is why damage further on costs only what follows.
        Read(stream);
    } catch (const std::exception&) {
        // No file, or damage: keep what was read before it.
    }
}

MWUserPrefs::~MWUserPrefs() {
    std::lock_guard<std::mutex> lock(mMutex);
    mPreviousOpenDocuments.clear();
    mCurrentOpenDocuments.clear();
}

MacFramework::String MWUserPrefs::GetFileName() {
    // Not localized: a name that changed with the language would lose the
    // records.
    return MacFramework::String::Constant("Merrow user prefs");
}

const VantPlatform::FileType& MWUserPrefs::GetFileType() {
    static const VantPlatform::FileType type(
        MacFramework::String::Localized("Merrow preferences", "name of the user prefs file type"),
        "", "application/octet-stream", 'Dara', 'pref');
    return type;
}

bool MWUserPrefs::GetCheckSpellingAsYouType() {
    bool checkSpelling = true;
    mPreferences.Get(kCheckSpellingAsYouTypeKey, checkSpelling);
    return checkSpelling;
}

void MWUserPrefs::SetCheckSpellingAsYouType(bool checkSpelling) {
    // A listener that answers the broadcast by setting the same value ends here, since the new
    // value is stored before the broadcast goes out.
    if (checkSpelling == GetCheckSpellingAsYouType()) {
        return;
    }
    mPreferences.Set(kCheckSpellingAsYouTypeKey, checkSpelling);
    mPreferences.Synchronize();
    Broadcast(&Vantrell::Interface::CheckSpellingMonitor::CheckSpellingAsYouTypeChanged,
              checkSpelling);
}

bool MWUserPrefs::GetTransferred3xOpenFiles() const {
    bool transferred = false;
    mPreferences.Get(kTransferred3xOpenFilesKey, transferred);
    return transferred;
}

void MWUserPrefs::SetTransferred3xOpenFiles(bool transferred) {
    mPreferences.Set(kTransferred3xOpenFilesKey, transferred);
}

std::int16_t MWUserPrefs::GetMaxRecentFiles() const {
    std::int16_t maximum = 0;
    // The result of Get decides, not the number: a stored 0 comes back as 0 and turns recording
    // off, while a missing value gives 8.
    return mPreferences.Get(kMaxRecentFilesKey, maximum) ? maximum : kDefaultMaxRecentFiles;
}

void MWUserPrefs::SetMaxRecentFiles(std::int16_t maximum) {
    mPreferences.Set(kMaxRecentFilesKey, maximum);
}

void MWUserPrefs::GetRecentFiles(std::vector<VantPlatform::FileSpecification>& files) const {
    files.clear();
    Vantrell::CFArray list;
    mPreferences.Get(kRecentFilesKey, list);
    for (const VantPlatform::FileSystemAlias& alias : AliasesOf(list)) {
        if (!alias.HasAlias()) {
            continue;
        }
        try {
            files.emplace_back(alias.GetAlias(), VantPlatform::FileSpecification::kNoUserInterface);
        } catch (const std::exception&) {
            // Gone for now: left out, and kept in the list.
        }
    }
}

void MWUserPrefs::RecordRecentFile(const FSRef& file) {
    DebugBlock block('ASav', "MWUserPrefs::RecordRecentFile");
    const std::int16_t maximum = GetMaxRecentFiles();
    // This also keeps maximum - 1 below from going negative, which as a size would become a huge
    // number and trim nothing.
    if (maximum <= 0) {
        return;
    }
    VantPlatform::FileSystemAlias newest;
    try {
        // The alias is made before the stored list is touched, so a failure here leaves the list
        // as it was.
        newest = file;
    } catch (const std::exception&) {
        return;
    }
    Vantrell::CFArray stored;
    mPreferences.Get(kRecentFilesKey, stored);
    std::vector<VantPlatform::FileSystemAlias> aliases = AliasesOf(stored);
    // A file recorded again moves to the front instead of appearing twice. With a maximum of 3 and
    // A, B, C stored, recording B leaves A and C and stores B, A, C; recording D trims the rest to
    // A and B and stores D, A, B.
    std::erase_if(
        aliases, [&newest](const VantPlatform::FileSystemAlias& alias) { return alias == newest; });
    if (aliases.size() > static_cast<std::size_t>(maximum - 1)) {
        aliases.resize(static_cast<std::size_t>(maximum - 1));
    }
    const RetainedCFTypeRef<CFMutableArrayRef> list(
        CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // The array's callbacks retain each value, so the data object need not outlive the call that
    // appends it.
    CFArrayAppendValue(list.Get(), static_cast<CFDataRef>(newest.AsCFData()));
    for (const VantPlatform::FileSystemAlias& alias : aliases) {
        CFArrayAppendValue(list.Get(), static_cast<CFDataRef>(alias.AsCFData()));
    }
    mPreferences.Set(kRecentFilesKey, static_cast<CFArrayRef>(list.Get()));
    mPreferences.Synchronize();
}

void MWUserPrefs::ClearRecentFiles() {
    mPreferences.Set(kRecentFilesKey, static_cast<CFArrayRef>(Vantrell::CFArray()));
    mPreferences.Synchronize();
}

MacFramework::Dictionary MWUserPrefs::GetUserPrefsForContextID(ContextID id) const {
    MacFramework::Dictionary documents;
    MacFramework::Dictionary settings;
    if (mPreferences.Get(kContextIDKey, documents)) {
        documents.Get(static_cast<CFStringRef>(ContextIDAsString(id)), settings);
    }
    return settings;
}

void MWUserPrefs::SetUserPrefsForContextID(ContextID id, CFDictionaryRef settings) {
    MacFramework::Dictionary stored;
    mPreferences.Get(kContextIDKey, stored);
    // All documents share one dictionary under one key, so it is read whole, changed in one entry
    // and stored whole; storing only this document's settings would drop the others'.
    const MacFramework::MutableDictionary documents(static_cast<CFDictionaryRef>(stored));
    const MacFramework::String key = ContextIDAsString(id);
    if (settings != nullptr) {
        CFDictionarySetValue(documents, static_cast<CFStringRef>(key), settings);
    } else {
        CFDictionaryRemoveValue(documents, static_cast<CFStringRef>(key));
    }
    mPreferences.Set(kContextIDKey, static_cast<CFDictionaryRef>(documents));
}

ContextID MWUserPrefs::GetICalContextID() {
    // Held across both the look-up and the drawing: otherwise two threads could each find nothing
    // stored and go away with different identities.
    std::lock_guard<std::mutex> lock(mMutex);
    MacFramework::String text;
    if (mPreferences.Get(kICalContextIDKey, text)) {
        // Text that does not parse throws here, before the code that draws a new identity, and so
        // is not overwritten.
        return ContextIDFromString(text);
    }
    ContextID id = 0;
    // Starting from 0 enters the loop, and a 0 that is drawn is drawn again.
    while (id == 0) {
        id = MWApplicationPrefs::Get().GetRandomUInt64();
    }
    mPreferences.Set(kICalContextIDKey, static_cast<CFStringRef>(ContextIDAsString(id)));
    mPreferences.Synchronize();
    return id;
}

std::uint32_t MWUserPrefs::CountPreviousOpenDocumentInfo() const {
    return static_cast<std::uint32_t>(mPreviousOpenDocuments.size());
}

OpenDocumentInfo* MWUserPrefs::GetPreviousOpenDocumentInfo(std::uint32_t index) const {
    return index < mPreviousOpenDocuments.size() ? mPreviousOpenDocuments[index].get() : nullptr;
}

OpenDocumentInfo* MWUserPrefs::FindPreviousOpenDocumentInfo(const FSRef& file) const {
    // Settled records are searched too, since settling only keeps a record out of later saves. No
    // lock is taken here or in the two methods above.
    for (const std::unique_ptr<OpenDocumentInfo>& info : mPreviousOpenDocuments) {
        if (info->GetDocumentAlias().Matches(file)) {
            return info.get();
        }
    }
    return nullptr;
}

OpenDocumentInfo* MWUserPrefs::AllocateOpenDocumentInfo() {
    DebugBlock block('ASav', "MWUserPrefs::AllocateOpenDocumentInfo");
    std::lock_guard<std::mutex> lock(mMutex);
    // Each record has its own allocation, so the pointer returned stays valid when the vector
    // grows and moves its elements.
    return mCurrentOpenDocuments.emplace_back(std::make_unique<OpenDocumentInfo>()).get();
}

void MWUserPrefs::FreeOpenDocumentInfo(OpenDocumentInfo* info) {
    DebugBlock block('ASav', "MWUserPrefs::FreeOpenDocumentInfo");
    if (info == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // Compared by address and only among this run's records: a pointer to a previous run's record,
    // or one not in the list, removes nothing.
    std::erase_if(mCurrentOpenDocuments, [info](const std::unique_ptr<OpenDocumentInfo>& owned) {
        return owned.get() == info;
    });
}

void MWUserPrefs::SettlePreviousOpenDocumentInfo(const OpenDocumentInfo* info) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Only records of the previous run are noted, and each once, so settling a record twice is
    // harmless. Nothing is written here; the next save leaves the record out.
    const bool previous = std::any_of(
        mPreviousOpenDocuments.begin(), mPreviousOpenDocuments.end(),
        [info](const std::unique_ptr<OpenDocumentInfo>& owned) { return owned.get() == info; });
    if (previous &&
        std::find(mSettledPreviousOpenDocuments.begin(), mSettledPreviousOpenDocuments.end(),
                  info) == mSettledPreviousOpenDocuments.end()) {
        mSettledPreviousOpenDocuments.push_back(info);
    }
}

void MWUserPrefs::FreeAllPreviousOpenDocumentInfo() {
    DebugBlock block('ASav', "MWUserPrefs::FreeAllPreviousOpenDocumentInfo");
    std::lock_guard<std::mutex> lock(mMutex);
    // This list holds bare addresses of the records destroyed on the next line, so the two are
    // emptied together under the lock.
    mSettledPreviousOpenDocuments.clear();
    mPreviousOpenDocuments.clear();
    // Save would lock the mutex again, and a std::mutex must not be locked twice by the same
    // thread.
    SaveInternal();
}

void MWUserPrefs::Save() {
    DebugBlock block('ASav', "MWUserPrefs::Save");
    std::lock_guard<std::mutex> lock(mMutex);
    SaveInternal();
}

void MWUserPrefs::SaveInternal() {
    try {
        VantPlatform::SaveFileSafely save(PreferencesFolder(), GetFileName(), GetFileType());
        {
            // The inner block destroys the stream and the handle before the new file is declared
            // good. An exception from the writing or from Commit skips that declaration.
            VantPlatform::OpenFileHandle file(save.GetNewFile(), fsRdWrPerm);
            FileOutputStream stream(file);
            Write(stream);
            stream.Commit();
        }
        save.SaveWasSuccessful();
    } catch (const std::exception&) {
        // The old file stays; the next save tries again.
    }
    // Outside the try, so that the settings are still synchronized when the slot file could not be
    // written.
    mPreferences.Synchronize();
}

void MWUserPrefs::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kUserPrefsOpenDocInfoCode && tag != kUserPrefsReopenAliasCode) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // The slot's limit as a stream position: with the marker at 100 and a length of 20, a record
    // may end at 120 or before, and one that reads on to 124 is refused below.
    const std::uint32_t end = stream.GetMarker() + length;
    VantPlatform::FileSystemAlias documentAlias;
    VantPlatform::FileSystemAlias autoSaveAlias;
    if (tag == kUserPrefsOpenDocInfoCode) {
        stream >> documentAlias >> autoSaveAlias;
    } else {
        // The older form holds a byte count and the bytes of one alias. A count of 0 leaves the
        // alias empty, and the record is still added.
        std::uint32_t size = 0;
        stream >> size;
        if (size > 0) {
            // The count comes from the file, so it is checked before a buffer of that size is
            // allocated.
            stream.RequireRemaining(size);
            std::vector<unsigned char> bytes(size);
            stream.ReadData(bytes.data(), size);
            documentAlias = VantPlatform::FileSystemAlias(
                Vantrell::CFData(bytes.data(), static_cast<std::int32_t>(size)));
        }
    }
    // A record that ran into the next slot is no record.
    if (stream.GetMarker() > end) {
        throw DataFormatError();
    }
    // A record in the older form gets an empty auto-save alias. If it is still unsettled at the
    // next save, it is written back in the newer form.
    mPreviousOpenDocuments.push_back(
        std::make_unique<OpenDocumentInfo>(documentAlias, autoSaveAlias));
}

void MWUserPrefs::WriteSlots(DataOutputStream& stream) {
    const auto write = [&stream](const OpenDocumentInfo& info) {
        SlotWriter slot(stream, kUserPrefsOpenDocInfoCode);
        stream << info.GetDocumentAlias() << info.GetAutoSaveAlias();
    };
    // Both lists are written under the same tag, so the next launch reads all of these records as
    // its previous run's, this run's first.
    for (const std::unique_ptr<OpenDocumentInfo>& info : mCurrentOpenDocuments) {
        write(*info);
    }
    for (const std::unique_ptr<OpenDocumentInfo>& info : mPreviousOpenDocuments) {
        if (std::find(mSettledPreviousOpenDocuments.begin(), mSettledPreviousOpenDocuments.end(),
                      info.get()) == mSettledPreviousOpenDocuments.end()) {
            write(*info);
        }
    }
    StorableObject::WriteSlots(stream);
}
