// The file streams over real files, and documents saved through the safe
// path with a fault injected at every change of the file system: no step of
// a save can lose the old document or leave a temporary file behind.
#include "Desktop/FileInputStream.h"
#include "Desktop/FileOutputStream.h"

#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/SaveFileSafely.h"
#include "Support/ScratchFolder.h"

#include <CoreServices/FilesFaultInjection.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;
using VantPlatform::OpenFileHandle;
using VantPlatform::SaveFileSafely;

namespace {

class FileStreams : public ScratchFolder {
protected:
    void TearDown() override {
        SystemFiles::FailNthFileChange(0, noErr);
        ScratchFolder::TearDown();
    }
};

// A document body: one slot holding a nested slot and a string, with the
// lengths patched as the slot writers close.
void WriteDocument(DataOutputStream& out, const std::string& text) {
    {
        StorableObject::SlotWriter outer(out, 'DOCt');
        {
            StorableObject::SlotWriter inner(out, 'TEXt');
            out << text;
        }
        out << std::uint32_t(42);
    }
    out << std::uint32_t(0);
}

std::string DocumentBytes(const std::string& text) {
    VectorOutputStream out;
    WriteDocument(out, text);
    return std::string(out.GetData().begin(), out.GetData().end());
}

// Saves the document the way the document code does: into the new file of
// a safe save, committed, then declared successful.
void Save(SaveFileSafely& save, const std::string& text,
          std::size_t pieceBytes = FileOutputStream::kPieceBytes) {
    {
        OpenFileHandle file(save.GetNewFile(), fsRdWrPerm);
        FileOutputStream out(file, pieceBytes);
        WriteDocument(out, text);
        out.Commit();
    }
    save.SaveWasSuccessful();
}

// Many slots, nested three deep, with texts of many lengths: the slot
// writers patch lengths before, across and after every piece boundary.
void WriteNestedDocument(DataOutputStream& out) {
    for (int section = 0; section < 6; ++section) {
        StorableObject::SlotWriter outer(out, 'SECt');
        for (int record = 0; record < 9; ++record) {
            StorableObject::SlotWriter middle(out, 'RECd');
            out << std::uint32_t(record) << std::uint16_t(section);
            {
                StorableObject::SlotWriter inner(out, 'NAMe');
                out << std::string(std::size_t(section * 9 + record), char('a' + record));
            }
            out << 1.5 * record;
        }
    }
    out << std::uint32_t(0);
}

} // namespace

TEST_F(FileStreams, ReadingWholeFiles) {
    Write("empty", "");
    {
        OpenFileHandle file(PathOf("empty"), fsRdWrPerm);
        FileInputStream in(file);
        EXPECT_TRUE(in.EndOfFile());
        unsigned char byte = 0x55;
        in.ReadData(&byte, 0);
        try {
            in.ReadData(&byte, 1);
            FAIL() << "read past the end";
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), -39);
        }
        EXPECT_EQ(byte, 0x55);
    }

    Write("five", "abcde");
    OpenFileHandle file(PathOf("five"), fsRdWrPerm);
    file.SetPosition(3, fsFromStart); // the stream reads from the start anyway
    FileInputStream in(file);
    unsigned char bytes[8] = {};
    in.ReadData(bytes, 2);
    EXPECT_EQ(in.ReadUpTo(bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, bytes + 3), "cde");
    EXPECT_EQ(in.ReadUpTo(bytes, sizeof bytes), 0u);
    in.SetMarker(1000); // stays within the data
    EXPECT_EQ(in.GetMarker(), 5u);
    EXPECT_EQ(in.ReadUpTo(bytes, sizeof bytes), 0u);
    in.SetMarker(4);
    std::memset(bytes, 0x55, sizeof bytes);
    EXPECT_THROW(in.ReadData(bytes, 2), ErrorCodeException);
    EXPECT_EQ(bytes[0], 0x55); // nothing copied
    EXPECT_EQ(in.GetMarker(), 4u);

    // The byte stream behaves alike.
    const unsigned char buffer[3] = {1, 2, 3};
    ByteInputStream memory(buffer, sizeof buffer);
    memory.SetMarker(2);
    std::memset(bytes, 0x55, sizeof bytes);
    EXPECT_THROW(memory.ReadData(bytes, 2), ErrorCodeException);
    EXPECT_EQ(bytes[0], 0x55);
}

// Files larger than the piece the stream holds at once: numbers that
// straddle the pieces, markers moved back and forth, and a read larger than
// a piece all see the file's own bytes.
TEST_F(FileStreams, ReadingFilesLargerThanTheStreamHolds) {
    std::string content(700000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>((i * 7919) >> 3);
    }
    Write("large", content);
    auto u32At = [&content](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<unsigned char>(content[at + i]);
        }
        return value;
    };
    OpenFileHandle file(PathOf("large"), fsRdWrPerm);
    FileInputStream in(file);
    std::uint32_t value = 0;
    for (std::uint32_t at : {0u, 262142u, 262143u, 524286u, 100u, 699996u, 10u}) {
        in.SetMarker(at);
        in >> value;
        EXPECT_EQ(value, u32At(at)) << at;
        EXPECT_EQ(in.GetMarker(), at + 4) << at;
    }
    std::string middle(300000, '\0');
    in.SetMarker(5);
    in.ReadData(reinterpret_cast<unsigned char*>(middle.data()), 300000);
    EXPECT_TRUE(middle == content.substr(5, 300000));
    in >> value;
    EXPECT_EQ(value, u32At(300005));
    in.SetMarker(699998);
    EXPECT_THROW(in >> value, ErrorCodeException);
    EXPECT_EQ(in.GetMarker(), 699998u);
    unsigned char tail[8] = {};
    EXPECT_EQ(in.ReadUpTo(tail, sizeof tail), 2u);
    EXPECT_TRUE(in.EndOfFile());
}

// Text read from a file drops control units alike whether its units lie
// in the piece the stream holds or straddle the end of that piece, and a
// number after it is read from the right place either way.
TEST_F(FileStreams, TextWithControlUnitsInAndAcrossThePieceHeld) {
    const std::wstring written = L"a\x01"
                                 L"b\tc\x1F\U0001F600d";
    VectorOutputStream text;
    text << written << std::uint32_t(0xCAFEF00D);
    const std::string bytes(text.GetData().begin(), text.GetData().end());
    for (const std::size_t at : {std::size_t(0), std::size_t(256 * 1024 - 9)}) {
        SCOPED_TRACE(at);
        Write("text", std::string(at, 'x') + bytes + std::string(64, 'x'));
        OpenFileHandle file(PathOf("text"), fsRdWrPerm);
        FileInputStream in(file);
        in.SetMarker(static_cast<std::uint32_t>(at));
        std::wstring wide;
        std::uint32_t after = 0;
        in >> wide >> after;
        EXPECT_EQ(wide, L"ab\tc\U0001F600d");
        EXPECT_EQ(after, 0xCAFEF00Du);
        EXPECT_EQ(in.GetMarker(), at + bytes.size());
    }
}

TEST_F(FileStreams, FilesBeyondThirtyTwoBitMarkersAreRefused) {
    Write("huge", "");
    std::filesystem::resize_file(PathOf("huge"), 0x100000001ull); // sparse
    OpenFileHandle file(PathOf("huge"), fsRdWrPerm);
    EXPECT_THROW(FileInputStream in(file), StorableObject::DataFormatError);
}

TEST_F(FileStreams, WritingWholeFiles) {
    Write("doc", "previous contents, longer than the new ones");
    {
        OpenFileHandle file(PathOf("doc"), fsRdWrPerm);
        FileOutputStream out(file);
        WriteDocument(out, "kept?");
        // Not committed: the file is left as it was.
    }
    EXPECT_EQ(Read(PathOf("doc")), "previous contents, longer than the new ones");
    {
        OpenFileHandle file(PathOf("doc"), fsRdWrPerm);
        FileOutputStream out(file);
        WriteDocument(out, "text");
        out.Commit();
    }
    EXPECT_EQ(Read(PathOf("doc")), DocumentBytes("text"));
    {
        OpenFileHandle file(PathOf("doc"), fsRdWrPerm);
        FileInputStream in(file);
        StorableObject object;
        object.Read(in);
        EXPECT_TRUE(in.EndOfFile());
        VectorOutputStream again;
        object.Write(again); // the unknown slots come back unchanged
        EXPECT_EQ(std::string(again.GetData().begin(), again.GetData().end()),
                  DocumentBytes("text"));
    }
    {
        OpenFileHandle file(PathOf("doc"), fsRdWrPerm);
        FileOutputStream out(file);
        out.Commit(); // nothing written: the file is emptied
    }
    EXPECT_EQ(Read(PathOf("doc")), "");
}

TEST_F(FileStreams, WritingInPiecesGivesTheBytesOfOneWrite) {
    VectorOutputStream whole;
    WriteNestedDocument(whole);
    const std::string expected(whole.GetData().begin(), whole.GetData().end());
    // A piece of one byte sends every write to the file; a 4-byte length
    // straddles the boundary of pieces of 3 and 7 bytes.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(64),
                              expected.size() - 1, expected.size(), std::size_t(1) << 20}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        Write("doc", std::string(expected.size() + 100, 'x'));
        {
            OpenFileHandle file(PathOf("doc"), fsRdWrPerm);
            FileOutputStream out(file, piece);
            WriteNestedDocument(out);
            EXPECT_EQ(out.size(), expected.size());
            // A marker moved back over the pieces and a write across the
            // boundary of what the file holds, then the end again.
            const std::uint32_t end = out.GetMarker();
            out.SetMarker(end - 6);
            const unsigned char tail[] = {'t', 'a', 'i', 'l', '!', '!'};
            out.WriteData(tail, sizeof tail);
            EXPECT_EQ(out.GetMarker(), end);
            out.Commit();
        }
        std::string patched = expected;
        patched.replace(patched.size() - 6, 6, "tail!!");
        EXPECT_EQ(Read(PathOf("doc")), patched);
    }
}

TEST_F(FileStreams, AFileThatRefusesMoreBytesFailsTheSaveAndKeepsTheDocument) {
    const std::string oldDocument = DocumentBytes("the old document");
    Write("Plan.mwd", oldDocument);
    // The system lets the process write files of 20,000 bytes at most: the
    // write that crosses the bound is cut short, the next one refused.
    struct Limit {
        rlimit mSaved{};
        void (*mHandler)(int) = nullptr;
        Limit() {
            getrlimit(RLIMIT_FSIZE, &mSaved);
            mHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit bound = mSaved;
            bound.rlim_cur = 20000;
            setrlimit(RLIMIT_FSIZE, &bound);
        }
        ~Limit() {
            setrlimit(RLIMIT_FSIZE, &mSaved);
            std::signal(SIGXFSZ, mHandler);
        }
    };
    for (std::size_t piece : {std::size_t(4096), FileOutputStream::kPieceBytes}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        {
            Limit limit;
            SaveFileSafely save(FileSpecification(PathOf("Plan.mwd")), FileType::MerrowDocument());
            EXPECT_THROW(Save(save, std::string(50000, 'n'), piece), ErrorCodeException);
        }
        EXPECT_EQ(Read(PathOf("Plan.mwd")), oldDocument);
        EXPECT_EQ(Listing(), "Plan.mwd");
    }
}

TEST_F(FileStreams, NoFailedStepOfASaveLosesTheDocument) {
    const std::string oldDocument = DocumentBytes("the old document");
    const std::string newDocument = DocumentBytes(std::string(5000, 'n'));
    struct Scenario {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> save;
        const char* savedListing;  // after success
        const char* failedListing; // after a failure
        bool oldDocumentExists;
    };
    const Scenario scenarios[] = {
        {"over a document", [&] { Write("Plan.mwd", oldDocument); },
         [&] {
             SaveFileSafely save(FileSpecification(PathOf("Plan.mwd")), FileType::MerrowDocument());
             Save(save, std::string(5000, 'n'));
         },
         "Plan.mwd", "Plan.mwd", true},
        {"over a document, in pieces", [&] { Write("Plan.mwd", oldDocument); },
         [&] {
             SaveFileSafely save(FileSpecification(PathOf("Plan.mwd")), FileType::MerrowDocument());
             Save(save, std::string(5000, 'n'), 1000);
         },
         "Plan.mwd", "Plan.mwd", true},
        {"over a document beside a stale temporary",
         [&] {
             Write("Plan.mwd", oldDocument);
             Write("Plan-1.mwd", "stale");
         },
         [&] {
             SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                                 FileType::MerrowDocument());
             Save(save, std::string(5000, 'n'));
         },
         "Plan-1.mwd Plan.mwd", "Plan-1.mwd Plan.mwd", true},
        {"a new document", [] {},
         [&] {
             SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                                 FileType::MerrowDocument());
             Save(save, std::string(5000, 'n'));
         },
         "Plan.mwd", "", false},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        auto reset = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
                std::filesystem::remove_all(entry.path());
            }
            scenario.prepare();
        };
        reset();
        SystemFiles::FailNthFileChange(0, noErr);
        scenario.save();
        const UInt32 changes = SystemFiles::CountedFileChanges();
        EXPECT_EQ(Read(PathOf("Plan.mwd")), newDocument);
        EXPECT_EQ(Listing(), scenario.savedListing);
        ASSERT_GT(changes, 3u);

        UInt32 failures = 0;
        for (UInt32 n = 1; n <= changes + 1; ++n) {
            SCOPED_TRACE("failing change " + std::to_string(n));
            reset();
            SystemFiles::FailNthFileChange(n, ioErr);
            bool failed = false;
            try {
                scenario.save();
            } catch (const ErrorCodeException& e) {
                failed = true;
                EXPECT_EQ(e.GetErrorCode(), ioErr);
            }
            SystemFiles::FailNthFileChange(0, noErr);
            // A failure the save can go around (creating a name that turns
            // out to be taken) need not fail it.
            if (n > changes) {
                EXPECT_FALSE(failed);
            }
            failures += failed;
            const std::string listing = Listing();
            const bool saved = std::filesystem::exists(PathOf("Plan.mwd")) &&
                               Read(PathOf("Plan.mwd")) == newDocument;
            if (!failed || saved) {
                // Succeeded, or failed only once the new document was in place
                // (writing the folder through): the whole new document.
                EXPECT_EQ(listing, scenario.savedListing);
                EXPECT_TRUE(saved);
            } else {
                EXPECT_EQ(listing, scenario.failedListing);
                if (scenario.oldDocumentExists) {
                    EXPECT_EQ(Read(PathOf("Plan.mwd")), oldDocument);
                }
            }
        }
        EXPECT_GE(failures, changes - 1);
    }
}
