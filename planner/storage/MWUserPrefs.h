// The user's own settings: whether text views check spelling as the user
// types, the recent-files list and its length, the identity under which
// documents sync with the calendar, per-document settings keyed by the
// document's ContextID, all in the application's preferences domain; and a
// small slot file in the user's preferences folder recording the documents
// open in this run and their auto-save files, so that the next launch can
// reopen them or recover their unsaved changes.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Platform/CheckSpellingSetting.h"
#include "Platform/Preferences.h"

#include <CoreFoundation/CFBase.h>
#include <CoreServices/Files.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace MacFramework {
class Dictionary;
class String;
} // namespace MacFramework

namespace VantPlatform {
class FileSpecification;
class FileType;
} // namespace VantPlatform

class OpenDocumentInfo;

class MWUserPrefs : public StorableObject, public Vantrell::Interface::CheckSpellingSetting {
public:
    // The slot file's tags.
    static constexpr std::uint32_t kUserPrefsOpenDocInfoCode = 'ODoc';
    // Written by older versions: a document to reopen, one alias.
    static constexpr std::uint32_t kUserPrefsReopenAliasCode = 'Ropn';

    // The program's one object, made by its first caller; it reads the slot
    // file then.
    static MWUserPrefs& Get();
    // Reads the slot file; a missing, unreadable or damaged file leaves the
    // records read up to the damage. The program uses Get(); another object
    // works on the same files.
    MWUserPrefs();
    // Destroys the records of both lists; saves nothing.
    ~MWUserPrefs() override;
    MWUserPrefs(const MWUserPrefs&) = delete;
    MWUserPrefs& operator=(const MWUserPrefs&) = delete;

    // The slot file's name in the user's preferences folder.
    static MacFramework::String GetFileName();
    static const VantPlatform::FileType& GetFileType();

    // Default true. Setting a changed value stores it, writes the domain and
    // broadcasts the value on this channel; the same value does nothing.
    bool GetCheckSpellingAsYouType() override;
    void SetCheckSpellingAsYouType(bool checkSpelling) override;

    // Whether the documents an older version recorded as open have been
    // moved into the favourites; default false. The setter does not write.
    bool GetTransferred3xOpenFiles() const;
    void SetTransferred3xOpenFiles(bool transferred);

    // The recent-files list's length, default 8; 0 or less records none.
    // The setter does not write.
    std::int16_t GetMaxRecentFiles() const;
    void SetMaxRecentFiles(std::int16_t maximum);
    // The recent files that still resolve (without asking the user), newest
    // first. Entries that do not resolve stay stored.
    void GetRecentFiles(std::vector<VantPlatform::FileSpecification>& files) const;
    // Puts the file first, once, and trims the list to the maximum; writes
    // the domain. A file that cannot be made an alias changes nothing.
    void RecordRecentFile(const FSRef& file);
    void ClearRecentFiles();

    // The document's own settings, or an empty dictionary.
    MacFramework::Dictionary GetUserPrefsForContextID(ContextID id) const;
    // Replaces the document's settings (null removes them), keeping other
    // documents'; does not write.
    void SetUserPrefsForContextID(ContextID id, CFDictionaryRef settings);

    // The identity under which this user's documents sync with the
    // calendar: drawn (never 0) and stored on first use, the same ever
    // after. Stored text that is not a number throws the ContextID parser's
    // exception and is kept.
    ContextID GetICalContextID();

    // The documents open when the slot file was last written. Until the
    // start has dealt with a record (settled it, or freed them all), every
    // save writes it again: a start cut short (a signal, a kill) while it
    // asks about a record leaves it for the next start.
    std::uint32_t CountPreviousOpenDocumentInfo() const;
    // Null for an index beyond the count. The object keeps the record.
    OpenDocumentInfo* GetPreviousOpenDocumentInfo(std::uint32_t index) const;
    // The first record whose document alias resolves to the file, or null.
    OpenDocumentInfo* FindPreviousOpenDocumentInfo(const FSRef& file) const;

    // A new empty record of a document opened in this run; the object keeps
    // it until FreeOpenDocumentInfo.
    OpenDocumentInfo* AllocateOpenDocumentInfo();
    // Removes and destroys the record; null does nothing.
    void FreeOpenDocumentInfo(OpenDocumentInfo* info);
    // The start has dealt with the previous run's record: later saves leave
    // it out. The record stays readable until FreeAllPreviousOpenDocumentInfo;
    // one that is not the previous run's changes nothing.
    void SettlePreviousOpenDocumentInfo(const OpenDocumentInfo* info);
    // Destroys the previous run's records and saves.
    void FreeAllPreviousOpenDocumentInfo();
    // Writes the slot file with this run's records and the previous run's
    // not yet settled (a failure leaves the old file and is not reported),
    // then the preferences domain.
    void Save();

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    using RecordList = std::vector<std::unique_ptr<OpenDocumentInfo>>;

    // The caller holds mMutex.
    void SaveInternal();

    std::mutex mMutex;
    RecordList mPreviousOpenDocuments;
    // Those of mPreviousOpenDocuments no longer written.
    std::vector<const OpenDocumentInfo*> mSettledPreviousOpenDocuments;
    RecordList mCurrentOpenDocuments;
    MacFramework::Preferences mPreferences;
};
