// Aliases over real files: finding a renamed file and one moved elsewhere
// on its volume, comparing, copying, the recorded name and the record's
// bytes, records of the first layout, and records this system did not
// make.
#include "Platform/FileSystemAlias.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFData.h>
#include <CoreServices/AliasSearchHooks.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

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

FileSystemAlias AliasOf(const std::vector<UInt8>& record) {
    CFDataRef data = CFDataCreate(nullptr, record.data(), static_cast<CFIndex>(record.size()));
    FileSystemAlias alias(data);
    CFRelease(data);
    return alias;
}

// The path the alias leads to now, or "gone".
std::string Resolve(const FileSystemAlias& alias) {
    try {
        return FileSpecification(alias.GetAlias(), FileSpecification::kNoUserInterface)
            .AsPath()
            .string();
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -43);
        return "gone";
    }
}

bool KeepsBirthTimes(const std::filesystem::path& path) {
    struct statx item {};
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &item) == 0 &&
           (item.stx_mask & STATX_BTIME) != 0;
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
    EXPECT_EQ(found.AsPath(), PathOf("Moved/Data/Plan.mwd"));
    EXPECT_TRUE(updated);
}

// A file moved to another folder near its old one, or anywhere not hidden
// a few levels below the home folder, is found by its identity; moved and
// renamed too where the file system keeps birth times, which tell it from a
// new file given a freed inode.
TEST_F(Aliases, FindTheirFileMovedElsewhereOnItsVolume) {
    namespace fs = std::filesystem;
    const ScopedEnvironment home("HOME", PathOf("home").c_str());
    for (const char* folder :
         {"Work/Plans", "Work/Archive", "home/Documents/Old", "home/.hidden"}) {
        fs::create_directories(PathOf(folder));
    }
    Write("Work/Plans/Plan.mwd", "x");
    FileSystemAlias alias(FileSpecification(PathOf("Work/Plans/Plan.mwd")).GetFSRef());

    fs::rename(PathOf("Work/Plans/Plan.mwd"), PathOf("Work/Archive/Plan.mwd"));
    bool updated = false;
    FileSpecification found(alias.GetAlias(), updated, FileSpecification::kNoUserInterface);
    EXPECT_EQ(found.AsPath(), PathOf("Work/Archive/Plan.mwd"));
    EXPECT_TRUE(updated);

    const bool births = KeepsBirthTimes(PathOf("Work/Archive/Plan.mwd"));
    fs::rename(PathOf("Work/Archive/Plan.mwd"), PathOf("home/Documents/Old/Plan 2025.mwd"));
    EXPECT_EQ(Resolve(alias),
              births ? PathOf("home/Documents/Old/Plan 2025.mwd").string() : "gone");

    // Hidden folders are not searched.
    fs::rename(PathOf("home/Documents/Old/Plan 2025.mwd"), PathOf("home/.hidden/Plan 2025.mwd"));
    EXPECT_EQ(Resolve(alias), "gone");
}

// A search that found nothing is not run again while the file's old folder
// is unchanged, for up to a minute: resolving the alias of a lost document
// at each activation must not read the same folders each time.
TEST_F(Aliases, ASearchThatFoundNothingIsRememberedForAWhile) {
    namespace fs = std::filesystem;
    const ScopedEnvironment home("HOME", PathOf("home").c_str());
    for (const char* folder : {"Work/Plans", "Work/Archive", "home/.hidden"}) {
        fs::create_directories(PathOf(folder));
    }
    Write("Work/Plans/Plan.mwd", "x");
    FileSystemAlias alias(FileSpecification(PathOf("Work/Plans/Plan.mwd")).GetFSRef());
    const auto searches = [] { return SystemFiles::CountedMovedItemSearches(); };

    fs::rename(PathOf("Work/Plans/Plan.mwd"), PathOf("home/.hidden/Plan.mwd"));
    const UInt32 first = searches();
    EXPECT_EQ(Resolve(alias), "gone");
    EXPECT_EQ(searches(), first + 1);
    // Moved where a search would find it, but within the minute and with
    // its old folder as it was: the miss holds.
    fs::rename(PathOf("home/.hidden/Plan.mwd"), PathOf("Work/Archive/Plan.mwd"));
    SystemFiles::AdvanceMovedItemSearchClock(59);
    EXPECT_EQ(Resolve(alias), "gone");
    EXPECT_EQ(searches(), first + 1);
    SystemFiles::AdvanceMovedItemSearchClock(1);
    EXPECT_EQ(Resolve(alias), PathOf("Work/Archive/Plan.mwd").string());
    EXPECT_EQ(searches(), first + 2);

    // A change of the old folder ends the miss at once.
    fs::rename(PathOf("Work/Archive/Plan.mwd"), PathOf("home/.hidden/Plan.mwd"));
    EXPECT_EQ(Resolve(alias), "gone");
    EXPECT_EQ(Resolve(alias), "gone");
    EXPECT_EQ(searches(), first + 3);
    fs::rename(PathOf("home/.hidden/Plan.mwd"), PathOf("Work/Plans/Plan.mwd"));
    Write("Work/Archive/Note.txt", "the old folder changed");
    EXPECT_EQ(Resolve(alias), PathOf("Work/Plans/Plan.mwd").string());
    EXPECT_EQ(searches(), first + 4);
}

// A record of the first layout, without the birth time, still resolves:
// by path, renamed in its folder, and moved elsewhere under its recorded
// name; and a record whose birth time is not the file's does not take the
// file for its own away from the old folder.
TEST_F(Aliases, RecordsWithoutABirthTimeResolveAsBefore) {
    namespace fs = std::filesystem;
    const ScopedEnvironment home("HOME", PathOf("home").c_str());
    fs::create_directories(PathOf("Work/Plans"));
    fs::create_directories(PathOf("Work/Archive"));
    Write("Work/Plans/Plan.mwd", "x");
    std::vector<UInt8> record = Bytes(
        FileSystemAlias(FileSpecification(PathOf("Work/Plans/Plan.mwd")).GetFSRef()).AsCFData());
    ASSERT_EQ(record[5], 2); // the version
    std::vector<UInt8> first(record.begin(), record.end() - 8);
    first[5] = 1;
    std::vector<UInt8> otherBirth = record;
    otherBirth.back() ^= 1;

    EXPECT_EQ(Resolve(AliasOf(first)), PathOf("Work/Plans/Plan.mwd").string());
    fs::rename(PathOf("Work/Plans/Plan.mwd"), PathOf("Work/Plans/Renamed.mwd"));
    EXPECT_EQ(Resolve(AliasOf(first)), PathOf("Work/Plans/Renamed.mwd").string());
    fs::rename(PathOf("Work/Plans/Renamed.mwd"), PathOf("Work/Archive/Plan.mwd"));
    EXPECT_EQ(Resolve(AliasOf(first)), PathOf("Work/Archive/Plan.mwd").string());
    if (KeepsBirthTimes(PathOf("Work/Archive/Plan.mwd"))) {
        EXPECT_EQ(Resolve(AliasOf(otherBirth)), "gone");
    }
    fs::rename(PathOf("Work/Archive/Plan.mwd"), PathOf("Work/Archive/Renamed.mwd"));
    EXPECT_EQ(Resolve(AliasOf(first)), "gone");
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
