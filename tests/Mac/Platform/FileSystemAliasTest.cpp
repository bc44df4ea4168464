// Aliases over real files: finding a renamed file, comparing, copying, the
// recorded name and the record's bytes, and records this system did not
// make.
#include "Platform/FileSystemAlias.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFData.h>

#include <gtest/gtest.h>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileSystemAlias;

namespace {

class Aliases : public ScratchFolder {};

std::vector<UInt8> Bytes(CFDataRef data) {
    std::vector<UInt8> bytes(CFDataGetBytePtr(data),
                             CFDataGetBytePtr(data) + CFDataGetLength(data));
    return bytes;
}

} // namespace

TEST_F(Aliases, FindTheirFileAfterARename) {
    Write("Plan.mwd", "x");
    const FileSpecification plan(PathOf("Plan.mwd"));
    FileSystemAlias alias(plan.GetFSRef());
    EXPECT_TRUE(alias.Matches(plan.GetFSRef()));
    EXPECT_EQ(alias.GetUnicodeName(), String::UTF8("Plan.mwd"));

    std::filesystem::rename(PathOf("Plan.mwd"), PathOf("Renamed.mwd"));
    bool updated = false;
    FileSpecification found(alias.GetAlias(), updated, FileSpecification::kNoUserInterface);
    EXPECT_TRUE(updated);
    EXPECT_EQ(found.GetName(), String::UTF8("Renamed.mwd"));
    EXPECT_EQ(alias.GetUnicodeName(), String::UTF8("Renamed.mwd")); // the record was updated

    // A file saved safely is a new file under the old name: found by name.
    Write("Renamed.mwd.new", "y");
    std::filesystem::rename(PathOf("Renamed.mwd.new"), PathOf("Renamed.mwd"));
    FileSpecification again(alias.GetAlias(), FileSpecification::kNoUserInterface);
    EXPECT_EQ(again.GetName(), String::UTF8("Renamed.mwd"));

    std::filesystem::remove(PathOf("Renamed.mwd"));
    try {
        FileSpecification gone(alias.GetAlias(), FileSpecification::kNoUserInterface);
        FAIL() << "resolved an alias to a deleted file";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -43);
    }
    EXPECT_FALSE(alias.Matches(plan.GetFSRef()));
}

TEST_F(Aliases, RelativeAliasesFollowAMovedFolder) {
    std::filesystem::create_directories(PathOf("Project/Data"));
    Write("Project/Data/Plan.mwd", "x");
    Write("Project/Settings", "");
    FileSystemAlias alias(FileSpecification(PathOf("Project/Data/Plan.mwd")).GetFSRef(),
                          FileSpecification(PathOf("Project/Settings")).GetFSRef());
    std::filesystem::rename(PathOf("Project"), PathOf("Moved"));
    bool updated = false;
    FileSpecification found(alias.GetAlias(), updated, FileSpecification(PathOf("Moved/Settings")),
                            FileSpecification::kNoUserInterface);
    EXPECT_EQ(found.AsBoostPath(), PathOf("Moved/Data/Plan.mwd"));
    EXPECT_TRUE(updated);
}

TEST_F(Aliases, ComparisonCopiesAndBytes) {
    Write("a", "");
    Write("b", "");
    const FileSpecification a(PathOf("a"));
    FileSystemAlias none;
    FileSystemAlias alsoNone;
    FileSystemAlias toA(a.GetFSRef());
    EXPECT_TRUE(none == alsoNone);
    EXPECT_FALSE(none == toA);
    EXPECT_FALSE(toA == none);
    EXPECT_EQ(none.GetUnicodeName(), String());
    EXPECT_EQ(Bytes(none.AsCFData()).size(), 0u);

    FileSystemAlias copy(toA);
    EXPECT_TRUE(copy == toA);
    EXPECT_NE(copy.GetAlias(), toA.GetAlias());
    copy = FileSpecification(PathOf("b")).GetFSRef();
    EXPECT_TRUE(copy != toA);
    copy = toA;
    EXPECT_TRUE(copy == toA);
    const auto& same = copy;
    copy = same; // self-assignment keeps it
    EXPECT_TRUE(copy == toA);

    const std::vector<UInt8> bytes = Bytes(toA.AsCFData());
    const Vantrell::CFData data(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    FileSystemAlias fromData(data);
    EXPECT_EQ(Bytes(fromData.AsCFData()), bytes);
    EXPECT_TRUE(fromData.Matches(a.GetFSRef()));
}

TEST_F(Aliases, ForeignRecordsAreNotFound) {
    Write("a", "");
    const std::vector<UInt8> real =
        Bytes(FileSystemAlias(FileSpecification(PathOf("a")).GetFSRef()).AsCFData());
    const std::vector<std::vector<UInt8>> records = {
        {0, 0, 0, 0, 1, 2, 3},                            // another system's layout
        std::vector<UInt8>(real.begin(), real.end() - 1), // cut short
        [&] {
            std::vector<UInt8> longer = real;
            longer[24] = 0x0F; // a path length beyond the record
            return longer;
        }(),
    };
    for (const auto& record : records) {
        CFDataRef data = CFDataCreate(nullptr, record.data(), static_cast<CFIndex>(record.size()));
        FileSystemAlias alias(data);
        CFRelease(data);
        EXPECT_FALSE(alias.Matches(FileSpecification(PathOf("a")).GetFSRef()));
        try {
            FileSpecification resolved(alias.GetAlias(), FileSpecification::kNoUserInterface);
            FAIL() << "a foreign record resolved";
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), -43);
        }
        EXPECT_THROW(alias.GetUnicodeName(), ErrorCodeException);
    }
}
