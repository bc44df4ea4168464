// The named pasteboard: text put by one user of it reaches another (another
// object, another process), the owner rules keep a newer text from being
// spoilt, and the files live in a private folder of the session.
#include "Vantrell/Pasteboard.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"

#include <Carbon/Pasteboard.h>
#include <CoreFoundation/CFData.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using MacFramework::String;

// Tests named pasteboards whose contents are kept in files, so that separate objects and processes
// using one name see each other's text. The fixture points XDG_RUNTIME_DIR at a scratch folder
// before a pasteboard is made, which keeps the tests away from the user's own session. Control
// passes by ownership: clearing a pasteboard takes it over, putting needs ownership, and
// synchronizing tells a user whether it is the owner or whether newer contents have arrived. Some
// tests use the Vantrell class alone, others the Pasteboard Manager calls, to reach states the
// class would not produce.
class PasteboardFiles : public ScratchFolder {
protected:
    // The base class goes first because PathOf needs its folder, and "run" must exist before the
    // variable names it.
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directory(PathOf("run"));
        mRuntime.emplace("XDG_RUNTIME_DIR", PathOf("run").c_str());
    }
    // The variable is reset before the base class tears down the folder it points to.
    void TearDown() override {
        mRuntime.reset();
        ScratchFolder::TearDown();
    }

    std::filesystem::path Folder() const { return PathOf("run") / "merrow" / "pasteboards"; }

    // Keeps only the nine permission bits, dropping the file type. If stat fails, the result is 0
    // as well as a test failure.
    static unsigned Mode(const std::filesystem::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    }

    // Item IDs are opaque pointer values chosen by the client, so small integers do; they are
    // never dereferenced here.
    static PasteboardItemID Item(std::uintptr_t id) {
        return reinterpret_cast<PasteboardItemID>(id);
    }

    // Puts one flavor through the Pasteboard Manager directly.
    static OSStatus Put(PasteboardRef pasteboard, std::uintptr_t item, CFStringRef flavor,
                        const std::string& bytes) {
        // CFDataCreate copies the bytes, and the test's reference is released whether or not the
        // put succeeds.
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                      static_cast<CFIndex>(bytes.size()));
        OSStatus status = PasteboardPutItemFlavor(pasteboard, Item(item), flavor, data, 0);
        CFRelease(data);
        return status;
    }

    // Optional, so that its lifetime can start after the folder is made and end before the folder
    // goes.
    std::optional<ScopedEnvironment> mRuntime;
};

TEST_F(PasteboardFiles, TextSetByOneUserIsReadByAnother) {
    // The empty text is a real value: reading it must replace "unchanged" with "", unlike reading
    // an empty pasteboard.
    const char* const texts[] = {"find me", "", "Zürich – 東京 😀", "two\nlines\tand tabs"};
    Vantrell::Pasteboard writer(CFSTR("com.apple.pasteboard.find"));
    Vantrell::Pasteboard reader(CFSTR("com.apple.pasteboard.find"));
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        writer.Set(String::UTF8(text));
        EXPECT_EQ(writer.Synchronize(), kPasteboardClientIsOwner);
        // The change is reported to the reader, not to the writer that made it. Once the reader
        // has taken the last text in, the final Synchronize gives 0.
        EXPECT_EQ(reader.Synchronize(), kPasteboardModified);
        String read = String::UTF8("unchanged");
        reader.Get(read);
        EXPECT_EQ(read.to_utf8(), text);
        String own;
        writer.Get(own);
        EXPECT_EQ(own.to_utf8(), text);
    }
    EXPECT_EQ(reader.Synchronize(), 0U);
}

TEST_F(PasteboardFiles, AnotherProcessSeesTheText) {
    // Made before the fork, so the reader already exists when the child writes and must notice the
    // change through the files.
    Vantrell::Pasteboard reader(CFSTR("com.apple.pasteboard.find"));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Vantrell::Pasteboard writer(CFSTR("com.apple.pasteboard.find"));
        writer.Set(String::UTF8("from the child"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Separates a child that crashed from one whose text did not arrive.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reader.Synchronize(), kPasteboardModified);
    String read;
    reader.Get(read);
    EXPECT_EQ(read.to_utf8(), "from the child");
}

TEST_F(PasteboardFiles, GetLeavesTheTextUnlessThereIsExactlyOneItem) {
    Vantrell::Pasteboard empty(CFSTR("empty"));
    String text = String::UTF8("kept");
    EXPECT_NO_THROW(empty.Get(text));
    EXPECT_EQ(text.to_utf8(), "kept");

    PasteboardRef pasteboard = nullptr;
    ASSERT_EQ(PasteboardCreate(CFSTR("two items"), &pasteboard), noErr);
    // Clearing makes this reference the owner; without it both puts would be refused.
    ASSERT_EQ(PasteboardClear(pasteboard), noErr);
    ASSERT_EQ(Put(pasteboard, 1, CFSTR("public.utf8-plain-text"), "one"), noErr);
    ASSERT_EQ(Put(pasteboard, 2, CFSTR("public.utf8-plain-text"), "two"), noErr);
    {
        Vantrell::Pasteboard two(pasteboard);
        // The wrapper adds a reference of its own to the one from PasteboardCreate, and gives it
        // back at the end of the scope.
        EXPECT_EQ(CFGetRetainCount(pasteboard), 2);
        two.Get(text);
        EXPECT_EQ(text.to_utf8(), "kept");
    }
    EXPECT_EQ(CFGetRetainCount(pasteboard), 1);

    // One item without text is an error of the pasteboard; so are bytes
    // that are not UTF-8.
    ASSERT_EQ(PasteboardClear(pasteboard), noErr);
    ASSERT_EQ(Put(pasteboard, 1, CFSTR("public.png"), "\x89PNG"), noErr);
    // The same wrapper serves both error cases: it holds the pasteboard, not its contents, so it
    // sees what is put after the next clear.
    Vantrell::Pasteboard image(pasteboard);
    try {
        image.Get(text);
        ADD_FAILURE() << "no exception";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), badPasteboardFlavorErr);
    }
    ASSERT_EQ(PasteboardClear(pasteboard), noErr);
    // C3 announces a second byte in the range 80 to BF, and "(" is 28, so the flavor exists but
    // its bytes cannot become a string.
    ASSERT_EQ(Put(pasteboard, 1, CFSTR("public.utf8-plain-text"), "\xC3("), noErr);
    try {
        image.Get(text);
        ADD_FAILURE() << "no exception";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), coreFoundationUnknownErr);
    }
    // Neither the failed reads nor the skipped ones touched the caller's string.
    EXPECT_EQ(text.to_utf8(), "kept");
    CFRelease(pasteboard);
}

TEST_F(PasteboardFiles, OnlyTheOwnerPutsAndAFlavorIsPutOnce) {
    PasteboardRef first = nullptr;
    PasteboardRef second = nullptr;
    ASSERT_EQ(PasteboardCreate(CFSTR("shared"), &first), noErr);
    ASSERT_EQ(PasteboardCreate(CFSTR("shared"), &second), noErr);
    // Creating a reference does not make it the owner, even though nobody else has claimed the
    // pasteboard.
    EXPECT_EQ(Put(first, 1, CFSTR("public.utf8-plain-text"), "x"), notPasteboardOwnerErr);
    ASSERT_EQ(PasteboardClear(first), noErr);
    ASSERT_EQ(Put(first, 1, CFSTR("public.utf8-plain-text"), "first"), noErr);
    // A flavor can be put once per item; replacing it takes another clear.
    EXPECT_EQ(Put(first, 1, CFSTR("public.utf8-plain-text"), "again"),
              duplicatePasteboardFlavorErr);

    // The second takes the pasteboard over: the first may no longer add to
    // it, and learns so when it synchronizes.
    ASSERT_EQ(PasteboardClear(second), noErr);
    ASSERT_EQ(Put(second, 1, CFSTR("public.utf8-plain-text"), "second"), noErr);
    EXPECT_EQ(Put(first, 2, CFSTR("public.utf8-plain-text"), "late"), notPasteboardOwnerErr);
    EXPECT_EQ(PasteboardSynchronize(first), 0U) << "the failed put already took the new contents";
    Vantrell::Pasteboard reader(first);
    String text;
    reader.Get(text);
    EXPECT_EQ(text.to_utf8(), "second");

    PasteboardItemID item = nullptr;
    // Indexes start at 1, so 2 is already past the single item.
    EXPECT_EQ(PasteboardGetItemIdentifier(first, 2, &item), badPasteboardIndexErr);
    CFDataRef data = nullptr;
    EXPECT_EQ(PasteboardCopyItemFlavorData(first, Item(9), CFSTR("public.utf8-plain-text"), &data),
              badPasteboardItemErr);
    // reader still holds its own reference to first, so the object lives until reader is
    // destroyed.
    CFRelease(first);
    CFRelease(second);
}

TEST_F(PasteboardFiles, DamagedFilesReadAsAnEmptyPasteboard) {
    Vantrell::Pasteboard writer(CFSTR("find"));
    writer.Set(String::UTF8("whole"));
    const std::filesystem::path file = Folder() / "find";
    const std::string whole = Read(file);
    // An empty file would make the damaged copies below meaningless, and size() - 1 would wrap
    // around.
    ASSERT_FALSE(whole.empty());
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 1),                     // cut off
        whole + "x",                                           // trailing bytes
        "not a pasteboard",                                    // another format
        whole.substr(0, 16) + std::string("\xff\xff\xff\x7f"), // a count beyond the file
    };
    for (const std::string& bytes : damaged) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the reader opens the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        Vantrell::Pasteboard reader(CFSTR("find"));
        String text = String::UTF8("kept");
        EXPECT_NO_THROW(reader.Get(text));
        EXPECT_EQ(text.to_utf8(), "kept");
    }
    // A damaged pasteboard is written over as usual.
    writer.Set(String::UTF8("again"));
    Vantrell::Pasteboard reader(CFSTR("find"));
    String text;
    reader.Get(text);
    EXPECT_EQ(text.to_utf8(), "again");
}

TEST_F(PasteboardFiles, FilesStayInAPrivateFolder) {
    std::filesystem::create_directories(PathOf("run") / "merrow");
    // Starts the folder with wider permissions to show that an existing one is tightened to 0700,
    // not just a new one.
    std::filesystem::permissions(PathOf("run") / "merrow", std::filesystem::perms(0755));
    Vantrell::Pasteboard escaping(CFSTR("../../escape"));
    escaping.Set(String::UTF8("text"));
    EXPECT_EQ(Mode(PathOf("run") / "merrow"), 0700U);
    EXPECT_EQ(Mode(Folder()), 0700U);
    // Each "/" becomes %2F and the leading dot %2E, so the name is a single file name. Unencoded,
    // "../../escape" would climb from pasteboards through merrow and land in "run", which must
    // hold nothing but merrow.
    EXPECT_EQ(Listing(Folder()), "%2E.%2F..%2Fescape %2E.%2F..%2Fescape.lock");
    EXPECT_EQ(Mode(Folder() / "%2E.%2F..%2Fescape"), 0600U);
    EXPECT_EQ(Listing(PathOf("run")), "merrow");

    // Without a runtime folder the pasteboards go to the private temporary
    // folder.
    ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnvironment temporary("TMPDIR", PathOf("tmp").c_str());
    std::filesystem::create_directory(PathOf("tmp"));
    Vantrell::Pasteboard fallback(CFSTR("find"));
    fallback.Set(String::UTF8("text"));
    // The user ID is part of the folder name, so users who share a temporary folder get separate
    // ones.
    const std::filesystem::path folder =
        PathOf("tmp") / ("merrow-" + std::to_string(::getuid())) / "pasteboards";
    EXPECT_TRUE(std::filesystem::exists(folder / "find"));
    EXPECT_EQ(Mode(folder), 0700U);
}

TEST_F(PasteboardFiles, APasteboardThatCannotBeMadeDoesNothing) {
    // The runtime folder's merrow entry is a file, so no folder can be made.
    Write("run/merrow", "in the way");
    Vantrell::Pasteboard none(CFSTR("find"));
    // The failure shows neither here nor in the constructor: synchronizing reports no flags, Set
    // drops the text, and Get leaves the caller's string as it was.
    EXPECT_EQ(none.Synchronize(), 0U);
    EXPECT_NO_THROW(none.Set(String::UTF8("lost")));
    String text = String::UTF8("kept");
    EXPECT_NO_THROW(none.Get(text));
    EXPECT_EQ(text.to_utf8(), "kept");
}

} // namespace
