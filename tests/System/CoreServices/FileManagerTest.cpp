// The File Manager, Folder Manager and Memory Manager stand-ins' own logic:
// which item a reference finds, safe replacement's preconditions, listings
// of a changing folder, the special folders and handle bookkeeping.
#include "Support/ScratchFolder.h"

#include <CoreServices/Files.h>
#include <CoreServices/Folders.h>
#include <CoreServices/MacMemory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

class FileManager : public ScratchFolder {
protected:
    // Uses EXPECT because the ASSERT macros return without a value and so work only in void
    // functions. The tests pass an empty name to get the scratch folder itself.
    FSRef Ref(const std::string& name) {
        FSRef ref{};
        EXPECT_EQ(
            FSPathMakeRef(reinterpret_cast<const UInt8*>(PathOf(name).c_str()), &ref, nullptr),
            noErr);
        return ref;
    }
    std::string PathOfRef(const FSRef& ref) {
        UInt8 path[4096];
        return FSRefMakePath(&ref, path, sizeof path) == noErr ? reinterpret_cast<char*>(path)
                                                               : "(none)";
    }
    // Failure gives "(none)". The code behind it goes to error when the caller passes one, and is
    // written on success too.
    std::string FolderPath(OSType type, Boolean create, OSErr* error = nullptr) {
        FSRef ref{};
        const OSErr result = FSFindFolder(kUserDomain, type, create, &ref);
        if (error) {
            *error = result;
        }
        return result == noErr ? PathOfRef(ref) : "(none)";
    }
};

} // namespace

TEST_F(FileManager, ReferencesFindTheirItem) {
    Write("a", "1");
    Write("b", "2");
    // Both references are taken before any renaming, so what follows tests how they find an item
    // that has changed since.
    const FSRef a = Ref("a");
    const FSRef b = Ref("b");
    EXPECT_EQ(FSCompareFSRefs(&a, &a), noErr);
    EXPECT_EQ(FSCompareFSRefs(&a, &b), errFSRefsDifferent);

    // Renamed within its folder: found by device and inode.
    std::filesystem::rename(PathOf("a"), PathOf("renamed"));
    EXPECT_EQ(PathOfRef(a), PathOf("renamed").string());
    // Another item now at the path: the path wins, as after a safe save.
    Write("a", "new");
    EXPECT_EQ(PathOfRef(a), PathOf("a").string());
    std::filesystem::remove(PathOf("a"));
    // The renamed file is still the item first referred to. It has to go as well, or the reference
    // could find it by its inode.
    std::filesystem::remove(PathOf("renamed"));
    EXPECT_EQ(PathOfRef(a), "(none)");
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(&a, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr), fnfErr);

    // The replacement must sit beside the original.
    std::filesystem::create_directories(PathOf("sub"));
    Write("sub/c", "");
    const FSRef c = Ref("sub/c");
    // c lies in sub while b is in the folder above, so the call is refused. The next call shows
    // that an item cannot replace itself either.
    EXPECT_EQ(FSReplaceObject(&b, &c, nullptr, nullptr, nullptr, 0, nullptr), paramErr);
    EXPECT_EQ(FSReplaceObject(&b, &b, nullptr, nullptr, nullptr, 0, nullptr), paramErr);
    // A refused replacement leaves the original's contents alone.
    EXPECT_EQ(Read(PathOf("b")), "2");
}

TEST_F(FileManager, ListingsSkipItemsRemovedMeanwhile) {
    // Written out of order, so that the sorted result below cannot come from the order of
    // creation.
    for (const char* name : {"c", "a", "b"}) {
        Write(name, "");
    }
    const FSRef folder = Ref("");
    FSIterator iterator = nullptr;
    ASSERT_EQ(FSOpenIterator(&folder, kFSIterateFlat, &iterator), noErr);
    // Removed after the iterator was opened but before anything is read from it.
    std::filesystem::remove(PathOf("b"));
    HFSUniStr255 names[4];
    ItemCount count = 0;
    Boolean changed = false;
    // Asks for up to four items and gets two. A short batch still returns noErr, and only the next
    // call, with nothing left, reports errFSNoMoreItems.
    EXPECT_EQ(FSGetCatalogInfoBulk(iterator, 4, &count, &changed, kFSCatInfoNone, nullptr, nullptr,
                                   nullptr, names),
              noErr);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(changed);
    EXPECT_EQ(names[0].unicode[0], 'a'); // in name order
    EXPECT_EQ(names[1].unicode[0], 'c');
    EXPECT_EQ(FSGetCatalogInfoBulk(iterator, 4, &count, nullptr, kFSCatInfoNone, nullptr, nullptr,
                                   nullptr, nullptr),
              errFSNoMoreItems);
    EXPECT_EQ(FSCloseIterator(iterator), noErr);
    // Only the flat listing above is opened; walking a whole subtree is refused.
    EXPECT_EQ(FSOpenIterator(&folder, kFSIterateSubtree, &iterator), paramErr);
}

TEST_F(FileManager, SpecialFolders) {
    // Points HOME at the scratch folder, so the folders made below do not land in the real home.
    ScopedEnvironment home("HOME", mFolder.c_str());
    // The XDG rules say a relative path here is to be ignored, so the default .local/share under
    // HOME is expected.
    ScopedEnvironment data("XDG_DATA_HOME", "relative/ignored");
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment tmp("TMPDIR", PathOf("tmp").c_str());

    EXPECT_EQ(FolderPath(kApplicationSupportFolderType, true), PathOf(".local/share").string());
    // Checks the parent, not the folder asked for: folders made along the way get owner-only
    // permissions too.
    EXPECT_EQ(std::filesystem::status(PathOf(".local")).permissions(),
              std::filesystem::perms::owner_all); // made private
    EXPECT_EQ(FolderPath(kPreferencesFolderType, true), PathOf(".config/Merrow").string());
    EXPECT_EQ(FolderPath(kTrashFolderType, true), PathOf(".local/share/Trash/files").string());
    EXPECT_EQ(FolderPath(kDocumentsFolderType, true), PathOf("Documents").string());
    OSErr error = noErr;
    // An unknown type fails even though create is true.
    FolderPath('zzzz', true, &error);
    EXPECT_EQ(error, fnfErr);

    // The temporary folder is the user's alone.
    std::filesystem::create_directories(PathOf("tmp"));
    const std::string temporary = FolderPath(kTemporaryFolderType, true);
    // The result is a folder inside TMPDIR, not TMPDIR itself.
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), PathOf("tmp"));
    ::chmod(temporary.c_str(), 0777);
    // The mode was just opened to everyone. Asking again must give the same folder with its
    // permissions set back to owner only.
    EXPECT_EQ(FolderPath(kTemporaryFolderType, true), temporary);
    EXPECT_EQ(std::filesystem::status(temporary).permissions(), std::filesystem::perms::owner_all);
    std::filesystem::remove(temporary);
    // The folder was removed first to free its name for the link. The link leads to a real folder,
    // but a link in this place is refused all the same.
    std::filesystem::create_directory_symlink(PathOf("tmp"), temporary);
    FolderPath(kTemporaryFolderType, true, &error);
    EXPECT_EQ(error, afpAccessDenied);
}

TEST(MemoryManager, HandlesKnowTheirSizeAndState) {
    Handle h = NewHandleClear(4);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "abcd", 4);
    // Grows the block from 4 to 65536 bytes, so the contents may have to move. The handle stays
    // the same, but a pointer taken from *h earlier would no longer be good.
    SetHandleSize(h, 1 << 16);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 1 << 16);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0); // kept through the move
    // HandToHand overwrites the handle it is given with that of the duplicate. Working on a second
    // variable keeps h, and both must be disposed of.
    Handle copy = h;
    EXPECT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(std::memcmp(*copy, "abcd", 4), 0);
    // Turns the bit number into a mask. The same cast on both sides makes them compare as equal
    // signed values.
    HSetState(h, static_cast<SInt8>(1 << kHandleLockedBit));
    EXPECT_EQ(HGetState(h), static_cast<SInt8>(1 << kHandleLockedBit));
    // The handle is still locked at this point, and shrinking it succeeds.
    SetHandleSize(h, 2); // shrinking never moves
    EXPECT_EQ(MemError(), noErr);
    DisposeHandle(h);
    DisposeHandle(copy);
    GetHandleSize(h); // a disposed handle is refused, not touched
    // MemError tells about the latest call, so it has to be read before the next one.
    EXPECT_EQ(MemError(), memWZErr);
    DisposeHandle(h);
    EXPECT_EQ(MemError(), memWZErr);
    // A negative size gives no handle and is reported as lack of memory.
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
}

TEST_F(FileManager, UnicodeNamesBecomeUTF8OnDisk) {
    const FSRef folder = Ref("");
    struct Row {
        std::u16string name;
        OSErr result;
        std::string onDisk;
    };
    // Names are UTF-16. U+1F600 takes two units: less 0x10000 it is 0xF600, whose upper ten bits
    // 0x3D give D83D and lower ten bits 0x200 give DE00. Together they become the four bytes F0 9F
    // 98 80. The refused names have one half alone: at the end, without a first half, or followed
    // by x. ".." is refused because it names the parent folder.
    const Row rows[] = {
        {u"plain", noErr, "plain"},
        {u"caf\u00e9", noErr, "caf\xC3\xA9"},
        {u"\u20AC 5", noErr, "\xE2\x82\xAC 5"},
        {u"smile \U0001F600", noErr, "smile \xF0\x9F\x98\x80"},
        // A surrogate without its partner is no character.
        {std::u16string(u"lone ") + char16_t(0xD83D), bdNamErr, ""},
        {std::u16string(u"lone ") + char16_t(0xDE00) + u"x", bdNamErr, ""},
        {std::u16string(1, char16_t(0xD83D)) + u"x", bdNamErr, ""},
        {u"..", bdNamErr, ""},
    };
    for (const Row& row : rows) {
        // Refused rows have no name on disk, and half a surrogate pair cannot be printed as UTF-8,
        // so they are traced by a fixed word.
        SCOPED_TRACE(std::string(row.onDisk.empty() ? "refused" : row.onDisk));
        FSRef made{};
        // The size counts UTF-16 units, not characters, so the emoji adds two.
        EXPECT_EQ(FSCreateFileUnicode(&folder, row.name.size(),
                                      reinterpret_cast<const UniChar*>(row.name.data()),
                                      kFSCatInfoNone, nullptr, &made, nullptr),
                  row.result);
        // The new reference is looked at only after success.
        if (row.result == noErr) {
            EXPECT_TRUE(std::filesystem::exists(PathOf(row.onDisk)));
            EXPECT_EQ(PathOfRef(made), PathOf(row.onDisk).string());
        }
    }
}
