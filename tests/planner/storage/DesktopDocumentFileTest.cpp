// Desktop documents as files: written through a safe save and loaded back,
// also when the file may only be read.
#include "Engine/FixedClock.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <CoreServices/FilesFaultInjection.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr Time kNow{221000000};

std::string Bytes(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return std::string(stream.GetData().begin(), stream.GetData().end());
}

class DesktopDocumentFile : public ScratchFolder {
protected:
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    TestSupport::OutlineFixture mOutline{mContext, "Home1 Garden2 Weed3 Work1"};
};
} // namespace

TEST_F(DesktopDocumentFile, WrittenFileLoadsIntoTheSameDataSet) {
    mContext.Select(mOutline["Weed"]);
    mContext.WriteMWDFile(PathOf("Plan.mwd"));
    EXPECT_EQ(Read(PathOf("Plan.mwd")), Bytes(mContext));

    DesktopContext loaded(false);
    loaded.LoadMWDFile(PathOf("Plan.mwd"));
    EXPECT_EQ(Bytes(loaded), Bytes(mContext));
    EXPECT_EQ(loaded.GetSelectedWish()->GetWishID(), mOutline["Weed"]->GetWishID());

    // Saving again replaces the document.
    mOutline["Work"]->SetName(MacFramework::String::UTF8("Office"));
    mContext.WriteMWDFile(PathOf("Plan.mwd"));
    EXPECT_EQ(Read(PathOf("Plan.mwd")), Bytes(mContext));
}

TEST_F(DesktopDocumentFile, NoFailureOfASaveLosesTheDocument) {
    mContext.WriteMWDFile(PathOf("Plan.mwd"));
    const std::string old = Read(PathOf("Plan.mwd"));
    mOutline["Work"]->SetName(MacFramework::String::UTF8("Office"));
    const std::string saved = Bytes(mContext);

    SystemFiles::FailNthFileChange(0, noErr);
    mContext.WriteMWDFile(PathOf("Plan.mwd"));
    const UInt32 changes = SystemFiles::CountedFileChanges();
    ASSERT_GT(changes, 2u);
    for (UInt32 n = 1; n <= changes; ++n) {
        SCOPED_TRACE("failing change " + std::to_string(n));
        Write("Plan.mwd", old);
        SystemFiles::FailNthFileChange(n, ioErr);
        bool failed = false;
        try {
            mContext.WriteMWDFile(PathOf("Plan.mwd"));
        } catch (const ErrorCodeException&) {
            failed = true;
        }
        SystemFiles::FailNthFileChange(0, noErr);
        const std::string now = Read(PathOf("Plan.mwd"));
        EXPECT_TRUE(now == old || now == saved);
        if (!failed) {
            EXPECT_EQ(now, saved);
        }
        // No new file is left beside the document.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(DesktopDocumentFile, ReadOnlyDocumentLoads) {
    mContext.WriteMWDFile(PathOf("Sample.mwd"));
    std::filesystem::permissions(PathOf("Sample.mwd"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
    std::filesystem::permissions(
        mFolder, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
        std::filesystem::perm_options::add);
    const std::string expected = Bytes(mContext);
    // Loaded by a user who may only read the file (an administrator could
    // write it anyway).
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0)
                std::_Exit(2);
            DesktopContext loaded(false);
            loaded.LoadMWDFile(PathOf("Sample.mwd"));
            std::_Exit(Bytes(loaded) == expected ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DesktopDocumentFile, MissingOrDamagedFilesAreErrors) {
    DesktopContext loaded(false);
    EXPECT_THROW(loaded.LoadMWDFile(PathOf("Missing.mwd")), ErrorCodeException);
    std::string damaged = Bytes(mContext);
    damaged.resize(damaged.size() / 2);
    Write("Damaged.mwd", damaged);
    DesktopContext other(false);
    EXPECT_ANY_THROW(other.LoadMWDFile(PathOf("Damaged.mwd")));
}

// Files that hold no document, or a document and then more bytes, are
// refused: read as an empty document, a file of zeros (even a large sparse
// one) would be replaced by that empty document on the next save.
TEST_F(DesktopDocumentFile, FilesOfZerosOrWithBytesAfterTheEndAreRefused) {
    const std::string whole = Bytes(mContext);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"the end tag alone", std::string(4, '\0')},
        {"eight zeros", std::string(8, '\0')},
        {"zeros as long as a document", std::string(whole.size(), '\0')},
        {"a document whose first four bytes are zero", std::string(4, '\0') + whole.substr(4)},
        {"a zero byte after a document", whole + std::string(1, '\0')},
        {"two documents", whole + whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Odd.mwd", c.bytes);
        DesktopContext loaded(false);
        EXPECT_THROW(loaded.LoadMWDFile(PathOf("Odd.mwd")), StorableObject::DataFormatError);
    }
    {
        SCOPED_TRACE("two gigabytes of zeros");
        Write("Sparse.mwd", "");
        std::filesystem::resize_file(PathOf("Sparse.mwd"), std::uintmax_t{2} << 30);
        DesktopContext loaded(false);
        EXPECT_THROW(loaded.LoadMWDFile(PathOf("Sparse.mwd")), StorableObject::DataFormatError);
    }
    Write("Whole.mwd", whole);
    DesktopContext loaded(false);
    loaded.LoadMWDFile(PathOf("Whole.mwd"));
    EXPECT_EQ(Bytes(loaded), whole);
}

// A document several times larger than the piece the reader holds at once,
// with text longer than that piece, loads field for field wherever the
// pieces break; two threads loading it at once read what one does.
TEST_F(DesktopDocumentFile, LargeDocumentsLoadTheSameOnSeveralThreadsAtOnce) {
    Wish previous = mOutline["Work"];
    for (int i = 0; i < 3000; ++i) {
        Wish wish = mContext.CreateBlankWish(0);
        wish->PlaceAfter(previous, 2);
        wish->StoreName(MacFramework::String::UTF8("T\xC3\xA2"
                                                   "che \xF0\x9F\x93\x8C " +
                                                   std::to_string(i)));
        wish->StoreNotes(MacFramework::String::UTF8(std::string(i % 97, 'n')));
        previous = wish;
    }
    // Notes longer than the reader's whole piece are read straight through.
    mOutline["Weed"]->StoreNotes(MacFramework::String::UTF8(std::string(300000, 'w')));
    mContext.WriteMWDFile(PathOf("Large.mwd"));
    const std::string expected = Bytes(mContext);
    ASSERT_GT(expected.size(), 1000000u);

    std::string loaded[2];
    {
        std::vector<std::thread> threads;
        for (std::string& bytes : loaded) {
            threads.emplace_back([this, &bytes] {
                try {
                    DesktopContext context(false);
                    context.LoadMWDFile(PathOf("Large.mwd"));
                    bytes = Bytes(context);
                } catch (...) {
                    bytes = "threw";
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    EXPECT_TRUE(loaded[0] == expected);
    EXPECT_TRUE(loaded[1] == expected);
}
