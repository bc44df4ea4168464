// File Manager forks over real files: reading, writing, positions, sizes and
// the error codes callers act on.
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class Files : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, and
        // mFolder is set from it afterwards.
        char pattern[] = "/tmp/merrow-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::string Write(const std::string& name, const std::string& contents) {
        const std::string path = (mFolder / name).string();
        // The stream is a temporary that closes at the end of this statement, so the contents are
        // written out before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns the status unchecked, because some tests expect it to be an error.
    static OSStatus MakeRef(const std::string& path, FSRef& ref) {
        return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    }

    std::filesystem::path mFolder;
};

TEST_F(Files, ReadsWritesAndTruncatesTheDataFork) {
    const std::string path = Write("a.txt", "0123456789");
    FSRef ref;
    ASSERT_EQ(MakeRef(path, ref), noErr);
    HFSUniStr255 dataFork;
    ASSERT_EQ(FSGetDataForkName(&dataFork), noErr);
    FSIORefNum fork = 0;
    ASSERT_EQ(FSOpenFork(&ref, dataFork.length, dataFork.unicode, fsCurPerm | fsWrDenyPerm, &fork),
              noErr);

    char buffer[8];
    ByteCount count = 0;
    // Asks for eight bytes from offset 6 of ten. The four that remain are delivered along with
    // eofErr, so callers must use count even on this error. The position ends at 10.
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 6, sizeof buffer, buffer, &count), eofErr);
    EXPECT_EQ(std::string(buffer, count), "6789");
    SInt64 position = 0;
    EXPECT_EQ(FSGetForkPosition(fork, &position), noErr);
    EXPECT_EQ(position, 10);

    // Overwrites the first three bytes and leaves the position at 3. The next call cuts the file
    // at that position, so "abc3456789" becomes "abc".
    EXPECT_EQ(FSWriteFork(fork, fsFromStart, 0, 3, "abc", &count), noErr);
    EXPECT_EQ(FSSetForkSize(fork, fsAtMark, 0), noErr);
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 3);
    // Offset 0 from the logical end appends. The count may be null when the caller does not need
    // it.
    EXPECT_EQ(FSWriteFork(fork, fsFromLEOF, 0, 2, "de", nullptr), noErr);
    // A position before the start of the file is refused.
    EXPECT_EQ(FSSetForkPosition(fork, fsFromStart, -1), posErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    EXPECT_EQ(Read(path), "abcde");

    // After closing, the number is no longer valid for closing again or for reading.
    EXPECT_EQ(FSCloseFork(fork), rfNumErr);
    EXPECT_EQ(FSReadFork(fork, fsAtMark, 0, 1, buffer, &count), rfNumErr);
}

TEST_F(Files, ErrorsCallersActOn) {
    FSRef ref;
    EXPECT_EQ(MakeRef((mFolder / "missing").string(), ref), fnfErr);
    ASSERT_EQ(MakeRef(mFolder.string(), ref), noErr);
    FSIORefNum fork = 0;
    // A folder can have a reference, but it has no data fork to open.
    EXPECT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork), notAFileErr);

    ASSERT_EQ(MakeRef(Write("b.txt", "x"), ref), noErr);
    const UniChar resourceFork[] = {'R', 'E', 'S'};
    // The length 3 is passed because the name has no terminator. A zero length with a null name,
    // as below, means the data fork.
    EXPECT_EQ(FSOpenFork(&ref, 3, resourceFork, fsRdPerm, &fork), errFSForkNotFound);
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork), noErr);
    // The fork was opened for reading only, so the write is refused.
    EXPECT_EQ(FSWriteFork(fork, fsAtMark, 0, 1, "y", nullptr), wrPermErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
}

TEST_F(Files, ForkNumbersAreReusedAfterClosing) {
    FSRef ref;
    ASSERT_EQ(MakeRef(Write("c.txt", ""), ref), noErr);
    FSIORefNum first = 0;
    FSIORefNum second = 0;
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &first), noErr);
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &second), noErr);
    // Opening the same file twice gives two separate numbers while both are open.
    EXPECT_NE(first, second);
    EXPECT_EQ(FSCloseFork(first), noErr);
    FSIORefNum third = 0;
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &third), noErr);
    // The freed number is handed out again, so one kept after closing may come to mean another
    // open fork.
    EXPECT_EQ(third, first);
    FSCloseFork(second);
    FSCloseFork(third);
}

} // namespace
