// Open files, safe saving (the fault-injection runs are with the file
// streams) and folder listings, over real files.
#include "Platform/OpenFileHandle.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemIterator.h"
#include "Platform/FileType.h"
#include "Platform/SaveFileSafely.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;
using VantPlatform::OpenFileHandle;
using VantPlatform::SaveFileSafely;

namespace {

class OpenFiles : public ScratchFolder {
protected:
    void WriteThrough(const FileSpecification& file, const std::string& text) {
        OpenFileHandle handle(file, fsRdWrPerm);
        handle.Write(text.data(), static_cast<std::uint32_t>(text.size()));
        handle.SetEOF(static_cast<std::int64_t>(text.size()));
        handle.Flush();
    }
};

std::int32_t CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST_F(OpenFiles, ReadsAtTheEndOfTheFile) {
    Write("data", std::string(110, 'd'));
    OpenFileHandle file(PathOf("data"), fsRdWrPerm);
    EXPECT_EQ(file.GetEOF(), 110);
    file.SetPosition(-10, fsFromLEOF);
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 10u);
    file.SetPosition(100, fsFromStart);
    EXPECT_EQ(CodeOf([&] { file.ReadExactly(buffer, sizeof buffer); }), -39);
    file.SetPosition(0, fsFromStart);
    file.ReadExactly(buffer, sizeof buffer);
    EXPECT_EQ(file.GetPosition(), 100);
    file.SetEOF(5);
    EXPECT_EQ(file.GetEOF(), 5);
    EXPECT_EQ(CodeOf([&] { OpenFileHandle(PathOf("missing"), fsRdWrPerm); }), -43);
}

TEST_F(OpenFiles, SavingANewDocumentWritesItDirectly) {
    {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                            FileType::MerrowDocument());
        EXPECT_FALSE(save.IsReplacing());
        EXPECT_EQ(save.GetNewFile(), save.GetTarget());
        WriteThrough(save.GetNewFile(), "new");
        EXPECT_EQ(save.SaveWasSuccessful().GetName(), String::UTF8("Plan.mwd"));
    }
    EXPECT_EQ(Listing(), "Plan.mwd");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "new");

    // A writer that throws leaves nothing behind.
    try {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Other.mwd"),
                            FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), "half");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Listing(), "Plan.mwd");
}

TEST_F(OpenFiles, SavingOverADocumentReplacesItOnce) {
    Write("Plan.mwd", "old");
    Write("Plan-1.mwd", "stale from a crash");
    ::chmod(PathOf("Plan.mwd").c_str(), 0640);
    FileSpecification target(PathOf("Plan.mwd"));
    {
        SaveFileSafely save(target, FileType::MerrowDocument());
        EXPECT_TRUE(save.IsReplacing());
        EXPECT_EQ(save.GetNewFile().GetName(), String::UTF8("Plan-2.mwd"));
        WriteThrough(save.GetNewFile(), "new");
        EXPECT_EQ(Read(PathOf("Plan.mwd")), "old"); // untouched until success
        const FileSpecification saved = save.SaveWasSuccessful();
        EXPECT_EQ(saved.GetName(), String::UTF8("Plan.mwd"));
        save.Close(); // and again on destruction: nothing more happens
    }
    EXPECT_EQ(Listing(), "Plan-1.mwd Plan.mwd");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "new");
    EXPECT_EQ(Read(PathOf("Plan-1.mwd")), "stale from a crash");
    struct stat status {};
    ASSERT_EQ(::stat(PathOf("Plan.mwd").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u); // the old file's mode

    // Saving into the folder under a taken name replaces it the same way.
    {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                            FileType::MerrowDocument());
        EXPECT_TRUE(save.IsReplacing());
        WriteThrough(save.GetNewFile(), "newer");
        save.SaveWasSuccessful();
    }
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "newer");
    EXPECT_EQ(Listing(), "Plan-1.mwd Plan.mwd");

    // Abandoned: the target stays, the new file goes.
    {
        SaveFileSafely save(target, FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), "abandoned");
    }
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "newer");
    EXPECT_EQ(Listing(), "Plan-1.mwd Plan.mwd");
}

TEST_F(OpenFiles, FolderListingsInBatches) {
    for (int i = 0; i < 25; ++i) {
        Write("item" + std::to_string(100 + i), "");
    }
    std::filesystem::create_symlink(PathOf("item100"), PathOf("link"));
    const FileSpecification folder(mFolder);
    MacFramework::FileSystemIterator items(&folder.GetFSRef(), 0);
    int count = 0;
    int aliases = 0;
    while (items.Next()) {
        ++count;
        FInfo finder;
        std::memcpy(&finder, items.GetCatalogInfo().finderInfo, sizeof finder);
        if (finder.fdFlags & kIsAlias) {
            ++aliases;
            EXPECT_EQ(items.ResolveAliasFile(1), noErr);
            EXPECT_EQ(FileSpecification(items.GetRef()), FileSpecification(PathOf("item100")));
        } else {
            EXPECT_EQ(items.ResolveAliasFile(1), noErr); // nothing to resolve
        }
    }
    EXPECT_EQ(count, 26);
    EXPECT_EQ(aliases, 1);
    EXPECT_FALSE(items.Next());
}
