// The favourites folder on real files: alias files are symbolic links in a
// scratch data folder.
#include "Mac/Sources/MWFavoriteDocumentsList.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Vantrell::Merrow::MWFavoriteDocumentsList;

// Points XDG_DATA_HOME into the scratch folder, so that a list constructed by a test keeps its
// links below that folder. The tests put documents in folders beside the favourites, call Add,
// Remove and Contains, and then read the directory itself with Listing and read_symlink. SetUp has
// to come before the first list is constructed, because the constructor makes the folders where
// the variable then points.
class MWFavoriteDocumentsListTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // The data folder is named here but not created. FoldersAreMadeOnce depends on its being
        // absent until a list is constructed.
        mData = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", PathOf("data").c_str());
        mFavorites = PathOf("data") / "Merrow" / "Favorites";
    }
    void TearDown() override {
        // Members outlive TearDown, so without this reset the variable's holder would still exist
        // after ScratchFolder::TearDown.
        mData.reset();
        ScratchFolder::TearDown();
    }

    // A document in a folder of its own under the scratch folder.
    VantPlatform::FileSpecification Document(const std::string& folder, const std::string& name) {
        // Separate folders let two documents have the same file name, as a/Plan.mwd and b/Plan.mwd
        // do.
        fs::create_directories(PathOf(folder));
        return VantPlatform::FileSpecification(Write(folder + "/" + name, "document"));
    }

    std::unique_ptr<ScopedEnvironment> mData;
    fs::path mFavorites;
};

TEST_F(MWFavoriteDocumentsListTest, FoldersAreMadeOnce) {
    ASSERT_FALSE(fs::exists(PathOf("data")));
    MWFavoriteDocumentsList first;
    ASSERT_TRUE(fs::is_directory(mFavorites));
    EXPECT_EQ(first.GetFolder().AsPath(), mFavorites);
    // A file placed between the two constructions shows that the second one keeps what it finds.
    Write("data/Merrow/Favorites/Plan.mwd", "a document the user put here");

    MWFavoriteDocumentsList second;
    EXPECT_EQ(Listing(PathOf("data")), "Merrow");
    EXPECT_EQ(Listing(PathOf("data") / "Merrow"), "Favorites");
    EXPECT_EQ(Listing(mFavorites), "Plan.mwd");
}

TEST_F(MWFavoriteDocumentsListTest, AddingMakesOneLinkPerDocument) {
    const VantPlatform::FileSpecification plan = Document("a", "Plan.mwd");
    const VantPlatform::FileSpecification namesake = Document("b", "Plan.mwd");
    MWFavoriteDocumentsList favorites;
    EXPECT_FALSE(favorites.Contains(plan));

    favorites.Add(plan);
    // The second Add has to recognise the existing link. If it went by free names alone, the
    // listing would also hold Plan-1.mwd.
    favorites.Add(plan);
    EXPECT_EQ(Listing(mFavorites), "Plan.mwd");
    EXPECT_EQ(fs::read_symlink(mFavorites / "Plan.mwd"), PathOf("a/Plan.mwd"));
    EXPECT_TRUE(favorites.Contains(plan));
    // The file names are equal and the folders differ, so Contains has to compare what a link
    // leads to.
    EXPECT_FALSE(favorites.Contains(namesake));

    // The name is taken: the document's link gets the next free name.
    favorites.Add(namesake);
    // The expected text is in byte order: "-" (0x2D) comes before "." (0x2E).
    EXPECT_EQ(Listing(mFavorites), "Plan-1.mwd Plan.mwd");
    EXPECT_EQ(fs::read_symlink(mFavorites / "Plan-1.mwd"), PathOf("b/Plan.mwd"));
    EXPECT_TRUE(favorites.Contains(namesake));
    EXPECT_TRUE(favorites.Contains(plan));
}

TEST_F(MWFavoriteDocumentsListTest, RemovingDeletesOneLinkAndNeverADocument) {
    const VantPlatform::FileSpecification plan = Document("a", "Plan.mwd");
    MWFavoriteDocumentsList favorites;
    fs::create_symlink(PathOf("a/Plan.mwd"), mFavorites / "Plan.mwd");
    // Two links to one document: a call of Remove takes one of them, here "Plan again", so it
    // needs a second call before Contains turns false.
    fs::create_symlink(PathOf("a/Plan.mwd"), mFavorites / "Plan again");

    favorites.Remove(plan);
    EXPECT_EQ(Listing(mFavorites), "Plan.mwd");
    EXPECT_TRUE(favorites.Contains(plan));
    favorites.Remove(plan);
    EXPECT_EQ(Listing(mFavorites), "");
    EXPECT_FALSE(favorites.Contains(plan));
    EXPECT_TRUE(fs::is_regular_file(PathOf("a/Plan.mwd")));

    // A document kept in the folder itself is a favourite, and stays.
    const VantPlatform::FileSpecification inside(
        Write("data/Merrow/Favorites/Inside.mwd", "document"));
    EXPECT_TRUE(favorites.Contains(inside));
    favorites.Remove(inside);
    EXPECT_TRUE(fs::is_regular_file(mFavorites / "Inside.mwd"));
    EXPECT_TRUE(favorites.Contains(inside));
}

TEST_F(MWFavoriteDocumentsListTest, DanglingLinksNameNothingAndStay) {
    MWFavoriteDocumentsList favorites;
    // The folder "a" does not exist yet. A symbolic link can be made without its target.
    fs::create_symlink(PathOf("a/Gone.mwd"), mFavorites / "Gone.mwd");
    const VantPlatform::FileSpecification plan = Document("a", "Plan.mwd");

    EXPECT_FALSE(favorites.Contains(plan));
    favorites.Remove(plan);
    // is_symlink looks at the link itself; fs::exists would follow it and report false for a
    // missing target.
    EXPECT_TRUE(fs::is_symlink(mFavorites / "Gone.mwd"));

    // The document comes back under the link's name: it is the link's again.
    const VantPlatform::FileSpecification back = Document("a", "Gone.mwd");
    EXPECT_TRUE(favorites.Contains(back));
}

TEST_F(MWFavoriteDocumentsListTest, AFailedAddLeavesTheFolderAsItWas) {
    const VantPlatform::FileSpecification plan = Document("a", "Plan.mwd");
    MWFavoriteDocumentsList favorites;
    // Every name the generator proposes is taken by another document.
    Write("data/Merrow/Favorites/Plan.mwd", "another document");
    // With Plan.mwd this takes 101 names, Plan-1.mwd to Plan-100.mwd included.
    for (int number = 1; number <= 100; ++number) {
        Write("data/Merrow/Favorites/Plan-" + std::to_string(number) + ".mwd", "another");
    }
    const std::string before = Listing(mFavorites);
    try {
        favorites.Add(plan);
        // Reached if Add returns normally, which would otherwise skip the check of the code.
        ADD_FAILURE() << "no free name, yet added";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -48);
    }
    EXPECT_EQ(Listing(mFavorites), before);
    EXPECT_FALSE(favorites.Contains(plan));
}

} // namespace
