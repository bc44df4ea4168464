// The user preferences on real files: the preferences domain and the slot
// file of open documents in a scratch configuration folder.
#include "storage/MWUserPrefs.h"

#include "Engine/ContextIDText.h"
#include "Engine/MWApplicationPrefs.h"
#include "Platform/CFArray.h"
#include "Platform/CFData.h"
#include "Platform/CheckSpellingSetting.h"
#include "Platform/Dictionary.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/Number.h"
#include "Platform/Preferences.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"
#include "planner/support/ProcessFolders.h"
#include "storage/OpenDocumentInfo.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Highest byte first, so 5 becomes 00 00 00 05. The bytes are listed one by one, which keeps the
// zeros that a C string would end at.
std::string U32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The size counts the payload alone, without the eight bytes of tag and size before it. An alias
// field of "doc-1" is 1 + 4 + 5 = 10 bytes, for example.
std::string Slot(std::uint32_t tag, const std::string& payload) {
    return U32(tag) + U32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// An alias field of an 'ODoc' slot: present or not, then the record.
std::string AliasField(const std::string& record) {
    // An absent alias is the single byte 0, with no size after it.
    if (record.empty()) {
        return std::string(1, '\0');
    }
    return "\x01" + U32(static_cast<std::uint32_t>(record.size())) + record;
}

// The bytes need not be a real alias: the slot tests only store them and compare them again, and
// never resolve them to a file.
VantPlatform::FileSystemAlias AliasOfBytes(const std::string& bytes) {
    return VantPlatform::FileSystemAlias(
        Vantrell::CFData(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

// The length is passed explicitly so that zero bytes survive, and the local data object keeps the
// bytes alive until they are copied.
std::string BytesOf(const VantPlatform::FileSystemAlias& alias) {
    const Vantrell::CFData data = alias.AsCFData();
    return {reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
            static_cast<std::size_t>(CFDataGetLength(data))};
}

// Attached to the preferences it is constructed with, it keeps every broadcast value in order, so
// a test sees how often one was sent as well as what it said.
class SpellingLog : public Vantrell::Interface::CheckSpellingMonitor {
public:
    using CheckSpellingMonitor::CheckSpellingMonitor;
    void CheckSpellingAsYouTypeChanged(bool checkSpelling) override {
        mValues.push_back(checkSpelling);
    }
    std::vector<bool> mValues;
};

class MWUserPrefsTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // Must be in place before a test makes its MWUserPrefs or Domain(), so that both work in
        // the scratch folder and not in the user's own configuration.
        mConfig = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", PathOf("config").c_str());
        // Only the path is set. The folder is not made here, and the spelling test relies on that
        // to show that nothing was written.
        mPreferencesFolder = PathOf("config") / "Merrow";
    }
    void TearDown() override {
        // Ends the environment override while the folder it points to still exists.
        mConfig.reset();
        ScratchFolder::TearDown();
    }

    fs::path SlotFile() const { return mPreferencesFolder / "Merrow user prefs"; }
    fs::path DomainFile() const { return mPreferencesFolder / "com.vantrell.Merrow.plist"; }
    void WriteSlotFile(const std::string& bytes) {
        // A test calls this before any preferences have been written, so the folder may not be
        // there yet.
        fs::create_directories(mPreferencesFolder);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a test reads the file.
        std::ofstream(SlotFile(), std::ios::binary) << bytes;
    }
    // A real file in the scratch folder.
    VantPlatform::FileSpecification Document(const std::string& name) {
        return VantPlatform::FileSpecification(Write(name, "document"));
    }
    static MacFramework::Preferences Domain() {
        return MacFramework::Preferences(MWApplicationPrefs::GetPreferencesDomain());
    }

    std::unique_ptr<ScopedEnvironment> mConfig;
    fs::path mPreferencesFolder;
};

TEST_F(MWUserPrefsTest, DefaultsAndStoredTypes) {
    MWUserPrefs prefs;
    EXPECT_TRUE(prefs.GetCheckSpellingAsYouType());
    EXPECT_FALSE(prefs.GetTransferred3xOpenFiles());
    EXPECT_EQ(prefs.GetMaxRecentFiles(), 8);
    std::vector<VantPlatform::FileSpecification> recent;
    prefs.GetRecentFiles(recent);
    EXPECT_TRUE(recent.empty());
    EXPECT_EQ(prefs.CountPreviousOpenDocumentInfo(), 0u);
    // An index past the end gives null, not an error.
    EXPECT_EQ(prefs.GetPreviousOpenDocumentInfo(0), nullptr);
    // A document without settings gives an empty dictionary, not null, so the caller can count or
    // search it without a check.
    EXPECT_EQ(CFDictionaryGetCount(prefs.GetUserPrefsForContextID(42)), 0);

    // A number is read as a flag; a string is another type, so the default.
    MacFramework::Preferences domain = Domain();
    // Set behind the back of prefs, which was made earlier. The new value is seen because the
    // getter looks it up at each call.
    domain.Set("CheckSpellingAsYouType", std::int32_t{0});
    EXPECT_FALSE(prefs.GetCheckSpellingAsYouType());
    domain.Set("CheckSpellingAsYouType", "no");
    EXPECT_TRUE(prefs.GetCheckSpellingAsYouType());
    // The text "3" is not converted to a number, so the limit stays at 8.
    domain.Set("MaxRecentFiles", "3");
    EXPECT_EQ(prefs.GetMaxRecentFiles(), 8);
}

TEST_F(MWUserPrefsTest, SpellingChangesAreWrittenAndBroadcastOnce) {
    MWUserPrefs prefs;
    SpellingLog log(prefs);
    prefs.SetCheckSpellingAsYouType(true); // the default: nothing happens
    EXPECT_TRUE(log.mValues.empty());
    EXPECT_FALSE(fs::exists(mPreferencesFolder));

    prefs.SetCheckSpellingAsYouType(false);
    prefs.SetCheckSpellingAsYouType(false);
    // Two calls with the same value give one broadcast: only the change from true to false counts.
    EXPECT_EQ(log.mValues, std::vector<bool>{false});
    ASSERT_TRUE(fs::exists(DomainFile()));
    const std::string written = Read(DomainFile());
    prefs.SetCheckSpellingAsYouType(false);
    EXPECT_EQ(Read(DomainFile()), written);
    // A new object has nothing but the stored value to go by, so the setting was written without a
    // call of Save.
    EXPECT_FALSE(MWUserPrefs().GetCheckSpellingAsYouType());
}

TEST_F(MWUserPrefsTest, SlotFileRecordsAreReadAndOnlyThisRunsAreWritten) {
    // The size 8 is given because the bytes start with NUL, where a C string would end: three
    // bytes, a space and "kept".
    const std::string unknown = Slot('Xtra', std::string("\x00\x01\xff kept", 8));
    // An 'ODoc' slot holds two alias fields, the document's and then the autosave's. A 'Ropn' slot
    // holds one document only, as a size and its bytes with no presence byte, and size 0 means
    // none. A zero tag ends the file.
    WriteSlotFile(Slot('ODoc', AliasField("") + AliasField("autosave-1")) +
                  Slot('Ropn', U32(5) + "old-1") + Slot('Ropn', U32(0)) +
                  Slot('ODoc', AliasField("doc-2") + AliasField("")) + unknown + U32(0));
    // A file this user may not write still gives its records.
    fs::permissions(SlotFile(), fs::perms::owner_read);

    MWUserPrefs prefs;
    // Both kinds of slot give records, in file order and with one index running through them. The
    // 'Xtra' slot gives none.
    ASSERT_EQ(prefs.CountPreviousOpenDocumentInfo(), 4u);
    struct Expected {
        std::string document;
        std::string autoSave;
    };
    const Expected expected[] = {{"", "autosave-1"}, {"old-1", ""}, {"", ""}, {"doc-2", ""}};
    for (std::uint32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const OpenDocumentInfo* info = prefs.GetPreviousOpenDocumentInfo(index);
        EXPECT_EQ(info->GetDocumentAlias().HasAlias(), !expected[index].document.empty());
        EXPECT_EQ(BytesOf(info->GetDocumentAlias()), expected[index].document);
        EXPECT_EQ(BytesOf(info->GetAutoSaveAlias()), expected[index].autoSave);
    }

    OpenDocumentInfo* kept = prefs.AllocateOpenDocumentInfo();
    kept->SetDocumentAlias(AliasOfBytes("now-1"));
    kept->SetAutoSaveAlias(AliasOfBytes("now-auto"));
    OpenDocumentInfo* closed = prefs.AllocateOpenDocumentInfo();
    closed->SetDocumentAlias(AliasOfBytes("closed"));
    // A freed record must be missing from the file written below.
    prefs.FreeOpenDocumentInfo(closed);
    // Freeing null is allowed and does nothing.
    prefs.FreeOpenDocumentInfo(nullptr);
    prefs.AllocateOpenDocumentInfo(); // a window whose document has no file yet

    // Drops the previous run's records and also writes the slot file, with no call of Save. The
    // file was made read-only above, so the write must not depend on opening that same file for
    // writing.
    prefs.FreeAllPreviousOpenDocumentInfo();
    EXPECT_EQ(prefs.CountPreviousOpenDocumentInfo(), 0u);
    // This run's records, then the slot nobody knew, byte for byte; no 'Ropn'.
    EXPECT_EQ(Read(SlotFile()), Slot('ODoc', AliasField("now-1") + AliasField("now-auto")) +
                                    Slot('ODoc', AliasField("") + AliasField("")) + unknown +
                                    U32(0));
    // The record without any alias counts too: it was written as two absent fields and is read
    // back as a record.
    EXPECT_EQ(MWUserPrefs().CountPreviousOpenDocumentInfo(), 2u);
}

// A start cut short while it asks about a record (a signal ends it) saves
// what it has: the previous run's records it has not dealt with go with
// this run's, so the next start finds them again.
TEST_F(MWUserPrefsTest, PreviousRecordsAreWrittenUntilSettled) {
    WriteSlotFile(Slot('ODoc', AliasField("doc-1") + AliasField("auto-1")) +
                  Slot('ODoc', AliasField("") + AliasField("auto-2")) + U32(0));
    MWUserPrefs prefs;
    ASSERT_EQ(prefs.CountPreviousOpenDocumentInfo(), 2u);
    // The record belongs to prefs. The pointer is only for filling it in, and Save finds the
    // record by itself.
    prefs.AllocateOpenDocumentInfo()->SetDocumentAlias(AliasOfBytes("now-1"));
    prefs.Save();
    // This run's records come first, then the previous run's in their old order.
    EXPECT_EQ(Read(SlotFile()), Slot('ODoc', AliasField("now-1") + AliasField("")) +
                                    Slot('ODoc', AliasField("doc-1") + AliasField("auto-1")) +
                                    Slot('ODoc', AliasField("") + AliasField("auto-2")) + U32(0));

    // Settling takes a record out of what is written from now on. The file itself changes at the
    // next Save.
    prefs.SettlePreviousOpenDocumentInfo(prefs.GetPreviousOpenDocumentInfo(0));
    OpenDocumentInfo other;
    // Records are told apart by their address, so a record that prefs did not hand out matches
    // nothing.
    prefs.SettlePreviousOpenDocumentInfo(&other); // not the previous run's: nothing
    prefs.Save();
    EXPECT_EQ(Read(SlotFile()), Slot('ODoc', AliasField("now-1") + AliasField("")) +
                                    Slot('ODoc', AliasField("") + AliasField("auto-2")) + U32(0));
    // Index 0 is still the settled record: settling does not move the others down, so a loop over
    // the indexes may settle as it goes.
    EXPECT_EQ(BytesOf(prefs.GetPreviousOpenDocumentInfo(0)->GetAutoSaveAlias()), "auto-1")
        << "a settled record is still read until all are freed";

    prefs.FreeAllPreviousOpenDocumentInfo();
    EXPECT_EQ(Read(SlotFile()), Slot('ODoc', AliasField("now-1") + AliasField("")) + U32(0));
}

TEST_F(MWUserPrefsTest, DamagedSlotFileKeepsTheRecordsBeforeTheDamage) {
    // The second record's alias runs past its slot into the terminator.
    const std::string bad = Slot('ODoc', AliasField("doc-1") + AliasField("")) +
                            Slot('ODoc', "\x01" + U32(6) + "doc-") + "2x" + U32(0);
    // The second slot's payload is 1 + 4 + 4 = 9 bytes, but its alias claims 6 bytes where 4 are
    // left. Reading must stop at the slot's end and not take the "2x" behind it as the rest of the
    // name.
    WriteSlotFile(bad);
    MWUserPrefs prefs;
    // The damaged record is dropped whole, not kept with a shortened alias, and the one before it
    // stays.
    ASSERT_EQ(prefs.CountPreviousOpenDocumentInfo(), 1u);
    EXPECT_EQ(BytesOf(prefs.GetPreviousOpenDocumentInfo(0)->GetDocumentAlias()), "doc-1");
    EXPECT_EQ(Read(SlotFile()), bad); // reading never writes
}

TEST_F(MWUserPrefsTest, PreviousRecordsAreFoundByTheirDocument) {
    const VantPlatform::FileSpecification first = Document("first.mwd");
    const VantPlatform::FileSpecification second = Document("second.mwd");
    {
        // The first object writes the records and is gone before the second reads them, since only
        // a later object sees them as the previous run's.
        MWUserPrefs prefs;
        prefs.AllocateOpenDocumentInfo()->SetDocumentAlias(
            VantPlatform::FileSystemAlias(first.GetFSRef()));
        prefs.AllocateOpenDocumentInfo()->SetDocumentAlias(
            VantPlatform::FileSystemAlias(second.GetFSRef()));
        prefs.Save();
    }
    MWUserPrefs prefs;
    // Compares pointers: the very record in the list is returned, not a copy, so it can be passed
    // on to SettlePreviousOpenDocumentInfo.
    EXPECT_EQ(prefs.FindPreviousOpenDocumentInfo(second.GetFSRef()),
              prefs.GetPreviousOpenDocumentInfo(1));
    // The file exists but no record names it, and the answer is null.
    EXPECT_EQ(prefs.FindPreviousOpenDocumentInfo(Document("other.mwd").GetFSRef()), nullptr);
}

TEST_F(MWUserPrefsTest, RecentFilesList) {
    struct Row {
        const char* name;
        std::int16_t maximum;
        std::vector<int> recorded;
        std::vector<int> expected; // newest first
    };
    // The numbers are indexes into files, recorded from left to right. In the second row the list
    // is 7 6 5 4 3 2 1 0 when 5 is recorded again: it leaves its place and goes to the front, and
    // nothing drops out because the count stays at 8.
    const Row rows[] = {
        {"a ninth drops the oldest", 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"a third moves to the front", 8, {0, 1, 2, 3, 4, 5, 6, 7, 5}, {5, 7, 6, 4, 3, 2, 1, 0}},
        {"one keeps the newest", 1, {0, 1, 2}, {2}},
        {"zero records nothing", 0, {0, 1}, {}},
    };
    std::vector<VantPlatform::FileSpecification> files;
    for (int index = 0; index < 9; ++index) {
        // The files must really exist, because an entry is recorded from a file reference and
        // resolved again when the list is read.
        files.push_back(Document("file-" + std::to_string(index) + ".mwd"));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MWUserPrefs prefs;
        // The rows share one preferences domain, so without this a row would start with the files
        // of the row before.
        prefs.ClearRecentFiles();
        prefs.SetMaxRecentFiles(row.maximum);
        for (int index : row.recorded) {
            prefs.RecordRecentFile(files[index].GetFSRef());
        }
        std::vector<VantPlatform::FileSpecification> recent;
        // Read through a new object, which shows that recording stores the list without a call of
        // Save.
        MWUserPrefs().GetRecentFiles(recent);
        // Stops here on a wrong count, since the loop below indexes expected by the size of
        // recent.
        ASSERT_EQ(recent.size(), row.expected.size());
        for (std::size_t index = 0; index < recent.size(); ++index) {
            EXPECT_EQ(recent[index], files[row.expected[index]]) << "entry " << index;
        }
    }
}

TEST_F(MWUserPrefsTest, RecentFilesSkipOtherElementsAndKeepWhatDoesNotResolve) {
    const VantPlatform::FileSpecification kept = Document("kept.mwd");
    const VantPlatform::FileSpecification gone = Document("gone.mwd");
    // Made before gone.mwd goes, so that it cannot take over its inode.
    const VantPlatform::FileSpecification newest = Document("newest.mwd");
    // Both aliases are made while their files exist. Only later is gone.mwd removed, which leaves
    // an alias that is well formed but finds nothing.
    const Vantrell::CFData keptData = VantPlatform::FileSystemAlias(kept.GetFSRef()).AsCFData();
    const Vantrell::CFData goneData = VantPlatform::FileSystemAlias(gone.GetFSRef()).AsCFData();
    const MacFramework::Number number(std::int32_t{5});
    // One element of a wrong type, one alias that will not resolve and one good alias, in this
    // order, so the good one is reached only if the first two are passed over.
    const void* elements[] = {static_cast<CFNumberRef>(number), static_cast<CFDataRef>(goneData),
                              static_cast<CFDataRef>(keptData)};
    const RetainedCFTypeRef<CFArrayRef> stored(
        CFArrayCreate(nullptr, elements, 3, &kCFTypeArrayCallBacks));
    MacFramework::Preferences domain = Domain();
    domain.Set("RecentFiles", stored.Get());
    fs::remove(gone.AsPath());

    MWUserPrefs prefs;
    std::vector<VantPlatform::FileSpecification> recent;
    prefs.GetRecentFiles(recent);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0], kept);

    // Recording drops the number and keeps the alias that does not resolve.
    prefs.RecordRecentFile(newest.GetFSRef());
    Vantrell::CFArray list;
    ASSERT_TRUE(domain.Get("RecentFiles", list));
    // The new file, then the two aliases in their old order: three entries from a list of three,
    // because the number made room. An alias that does not resolve is hidden from readers but not
    // thrown away.
    ASSERT_EQ(CFArrayGetCount(list), 3);
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(list, 1), goneData));
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(list, 2), keptData));
}

TEST_F(MWUserPrefsTest, ICalContextIDIsDrawnOnceAndKept) {
    // The getter draws the number and stores it at once: the temporary object is gone by the next
    // line, and a second one must give the same id.
    const ContextID id = MWUserPrefs().GetICalContextID();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(MWUserPrefs().GetICalContextID(), id);
    MacFramework::String stored;
    ASSERT_TRUE(Domain().Get("ICalContextID", stored));
    // Stored as text, not as a number, in the form ContextIDAsString gives.
    EXPECT_EQ(stored, ContextIDAsString(id));
    EXPECT_NE(Read(DomainFile()).find(ContextIDAsString(id).to_utf8()), std::string::npos);

    // Text that is not a number is an error, and stays.
    MacFramework::Preferences domain = Domain();
    domain.Set("ICalContextID", "-12");
    MWUserPrefs prefs;
    // Drawing a new id here would replace the stored one, so the getter throws and leaves the text
    // as it was.
    EXPECT_THROW(prefs.GetICalContextID(), ErrorCodeException);
    ASSERT_TRUE(domain.Get("ICalContextID", stored));
    EXPECT_EQ(stored, MacFramework::String::UTF8("-12"));
}

TEST_F(MWUserPrefsTest, PerDocumentSettingsKeepOtherDocuments) {
    // All 64 bits set, the largest id, to show that ids keep their full range as keys.
    const ContextID largest = ~ContextID{0};
    auto settings = [](std::int32_t left) {
        MacFramework::MutableDictionary dictionary;
        dictionary.Set("Left", left);
        return dictionary;
    };
    {
        MWUserPrefs prefs;
        prefs.SetUserPrefsForContextID(7, settings(1));
        prefs.SetUserPrefsForContextID(largest, settings(2));
        // Replaces the first settings of document 7. Hence Left is 3 below, and the stored
        // dictionary has two entries, not three.
        prefs.SetUserPrefsForContextID(7, settings(3));
        prefs.Save();
    }
    MWUserPrefs prefs;
    std::int32_t left = 0;
    EXPECT_TRUE(prefs.GetUserPrefsForContextID(7).Get("Left", left));
    EXPECT_EQ(left, 3);
    EXPECT_TRUE(prefs.GetUserPrefsForContextID(largest).Get("Left", left));
    EXPECT_EQ(left, 2);
    MacFramework::Dictionary documents;
    ASSERT_TRUE(Domain().Get("ContextID", documents));
    // The keys are the ids as unsigned decimal text. Through a signed type this one would have
    // become "-1".
    EXPECT_TRUE(documents.ContainsKey(CFSTR("18446744073709551615")));
    EXPECT_EQ(CFDictionaryGetCount(documents), 2);

    // Null removes the document's settings. Reading them then gives the same empty dictionary as
    // for an unknown document, and the other document's entry is untouched.
    prefs.SetUserPrefsForContextID(7, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(prefs.GetUserPrefsForContextID(7)), 0);
    EXPECT_TRUE(prefs.GetUserPrefsForContextID(largest).Get("Left", left));
}

} // namespace
