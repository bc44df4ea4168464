// Scratch files: made at once, private, unique, and removed with their
// scope.
#include "Vantrell/TemporaryFile.h"

#include "Platform/ErrorCodeException.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Checks on a real folder that scratch files exist as soon as they are made, open to their owner
// alone, and go away with the object that holds them. The fixture's folder is put into TMPDIR and
// HOME, so each directory the code answers can be compared with a known path.
class TemporaryFiles : public ScratchFolder {};
} // namespace

TEST_F(TemporaryFiles, AreMadePrivateAndUnique) {
    ScopedEnvironment tmp("TMPDIR", mFolder.c_str());
    EXPECT_EQ(Vantrell::TemporaryFilesDirectory(), mFolder);
    const std::filesystem::path first = Vantrell::CreateTemporaryFile("import");
    const std::filesystem::path second = Vantrell::CreateTemporaryFile("import");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), mFolder);
    // Six characters follow the prefix: "import" gives a name of 12.
    EXPECT_EQ(first.filename().string().size(), std::string("import").size() + 6);
    struct stat status {};
    ASSERT_EQ(::stat(first.c_str(), &status), 0); // the file exists already
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_THROW(Vantrell::CreateTemporaryFile("../escape"), ErrorCodeException);

    std::filesystem::path held;
    {
        Vantrell::WithTemporaryFile scratch("sync");
        // Copied out of the block, because the path is needed after scratch is destroyed.
        held = scratch.GetPath();
        EXPECT_TRUE(std::filesystem::exists(held));
    }
    EXPECT_FALSE(std::filesystem::exists(held));

    // A relative TMPDIR is passed over, and /tmp is the answer.
    ScopedEnvironment relative("TMPDIR", "relative/path");
    EXPECT_EQ(Vantrell::TemporaryFilesDirectory(), "/tmp");
}

TEST_F(TemporaryFiles, TheDesktop) {
    ScopedEnvironment home("HOME", mFolder.c_str());
    ScopedEnvironment config("XDG_CONFIG_HOME", PathOf("config").c_str());
    EXPECT_EQ(Vantrell::UserDesktopDirectory(), PathOf("Desktop")); // made when missing
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("Desktop")));
}
