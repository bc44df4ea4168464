// The sections' pictures a main window keeps for its pie charts: loaded for
// the existing top-level sections only, null for what cannot be shown, and
// dropped only on changes that can alter them.
#include "Mac/Sources/SectionGraphics.h"

#include "Engine/NewWishAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Interface/Drawing/Image.h"
#include "planner/Mac/Interface/Balance/BalanceFixture.h"

#include <CoreGraphics/CGImage.h>

#include <functional>
#include <memory>

namespace {

class SectionGraphicsTest : public BalanceFixture {
protected:
    SectionGraphics& Graphics() { return mWindow->GetSectionGraphics(); }
    // Counts upwards until Section gives nothing for an index, so it relies on the sections being
    // numbered from 0 without gaps.
    int CountSections() {
        int count = 0;
        while (Section(count)) {
            ++count;
        }
        return count;
    }
};

// Pictures are looked up by the section's place among those that still exist. Once the second is
// archived, the section that was at index 2 answers at index 1.
TEST_F(SectionGraphicsTest, LoadsTheExistingSectionsPicturesByIndex) {
    // Counted before the archiving, so afterwards the valid indices end at sections - 2.
    const int sections = CountSections();
    ASSERT_GE(sections, 3);
    SetPicture(Section(0), DataFile("halves.png"));
    // A text file under a picture's name, so that the file is there but cannot be read as an
    // image.
    SetPicture(Section(2), DataFile("notes.txt", "unreadable.png"));
    // A section archived before the pictures load takes no index.
    const Wish archived = Section(1);
    SetPicture(archived, DataFile("halves.png", "archived.png"));
    DataSet().Perform(std::make_unique<ArchiveWishSectionAction>(DataSet(), archived));

    Vantrell::Image* first = mWindow->GetToplevelGraphic(0);
    // Has to stop the test on failure, since the next line uses the pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CGImageGetWidth(first->GetCGImage()), 40u);
    EXPECT_EQ(mWindow->GetToplevelGraphic(1), nullptr) << "the file is no picture";
    EXPECT_EQ(mWindow->GetToplevelGraphic(-1), nullptr);
    // One past the last section now that one is archived. The line below asks for the last one
    // itself, which has no picture that can be shown.
    EXPECT_EQ(mWindow->GetToplevelGraphic(sections - 1), nullptr);
    EXPECT_EQ(mWindow->GetToplevelGraphic(sections - 2), nullptr);

    // A picture that went away shows as none.
    std::filesystem::remove(mFolder / "halves.png");
    // Deleting the file changes nothing in the document, so the pictures already loaded have to be
    // dropped by hand before the next lookup reads the folder again.
    Graphics().InvalidateToplevelGraphics();
    EXPECT_EQ(mWindow->GetToplevelGraphic(0), nullptr);
}

// The rows run in order on one document, so each starts from what the earlier ones changed.
TEST_F(SectionGraphicsTest, OnlyChangesThatCanAlterThePicturesDropThem) {
    const std::filesystem::path picture = DataFile("halves.png");
    struct Case {
        const char* name;
        std::function<void()> change;
        bool drops;
    };
    const Case cases[] = {
        {"rename a section",
         [&] {
             DataSet().Perform(std::make_unique<SetWishNameAction>(
                 Section(0), MacFramework::String::UTF8("Renamed")));
         },
         false},
        {"a picture below the top level", [&] { SetPicture(Section(0)->Next(), picture); }, false},
        {"a top-level section's picture", [&] { SetPicture(Section(1), picture); }, true},
        {"archive a section",
         [&] {
             DataSet().Perform(std::make_unique<ArchiveWishSectionAction>(DataSet(), Section(2)));
         },
         true},
        {"an import",
         [&] { DataSet().GetWishDualChannel().Broadcast(&WishMonitor::ImportedWishes); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called only to load the pictures, since the row before may have dropped them. Without it
        // the check after the change could not tell a drop from pictures that were never loaded.
        mWindow->GetToplevelGraphic(0);
        ASSERT_TRUE(Graphics().IsValid());
        c.change();
        // Fails in both directions: when a change that matters keeps old pictures, and when a
        // harmless one throws them away.
        EXPECT_EQ(Graphics().IsValid(), !c.drops);
    }
}

} // namespace
