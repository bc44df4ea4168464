// The desktop document of a HotSync: the default file adopted or made at
// write time and named in the settings, a file written and read back, and
// an unreadable file reported as such, and a file whose outline links go
// round read whole.
#include "Conduit/Common/ConduitDataDocument.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Support/ScratchFolder.h"
#include "planner/support/LinkRings.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ProcessFolders.h"
#include "storage/MerrowDataDocument.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;

class DesktopDocument : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mUser = PathOf("user");
        fs::create_directories(mUser);
        std::strncpy(mPreference.m_UserDirFSSpec.path, mUser.c_str(),
                     sizeof mPreference.m_UserDirFSSpec.path - 1);
        mProperties.m_UserDirFSSpec = mPreference.m_UserDirFSSpec;
    }

    fs::path mUser;
    CSyncPreference mPreference{};
    CSyncProperties mProperties{};
};

} // namespace

TEST_F(DesktopDocument, ANewDefaultFileIsMadeAtWriteTimeAndNamedInTheSettings) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    MWHotSyncSettings settings(mPreference);
    ASSERT_TRUE(MerrowConduit::UseDefaultDesktopFileIfNotSpecified(conduit, settings));
    EXPECT_FALSE(settings.mDesktopFile.HasAlias());
    EXPECT_EQ(MerrowConduit::PathToDocument(conduit, settings), mUser / "Merrow data.mwd");

    Vantrell::Merrow::MerrowDataDocument written(true);
    VantPlatform::FileSpecification file(mUser);
    MerrowConduit::WriteDesktopFile(conduit, settings, written, file, true);
    EXPECT_EQ(file.AsPath(), mUser / "Merrow data.mwd");
    EXPECT_EQ(MerrowConduit::PathToDocument(conduit, settings), mUser / "Merrow data.mwd");

    // Read back and written again, the document is the same file.
    Vantrell::Merrow::MerrowDataDocument read(false);
    MerrowConduit::LoadDesktopFile(conduit, read, file);
    Write("copy.mwd", "");
    VantPlatform::FileSpecification copy(PathOf("copy.mwd"));
    MerrowConduit::WriteDesktopContext(read, copy);
    EXPECT_EQ(Read(PathOf("copy.mwd")), Read(mUser / "Merrow data.mwd"));

    // The next HotSync adopts the default file.
    MWHotSyncSettings next(mPreference);
    EXPECT_FALSE(MerrowConduit::UseDefaultDesktopFileIfNotSpecified(conduit, next));
    EXPECT_EQ(MerrowConduit::PathToDocument(conduit, next), mUser / "Merrow data.mwd");
}

TEST_F(DesktopDocument, AnUnreadableFileIsReportedAsSuch) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    Write("user/Plan.mwd", "not a document");
    VantPlatform::FileSpecification file(mUser / "Plan.mwd");
    Vantrell::Merrow::MerrowDataDocument document(false);
    try {
        MerrowConduit::LoadDesktopFile(conduit, document, file);
        ADD_FAILURE() << "read";
    } catch (const ErrorCodeException& error) {
        EXPECT_EQ(error.GetContextMessage().to_utf8(), "Error reading desktop file.");
    }
}

// A desktop file whose outline links go round is read with them rebuilt, and
// the check the HotSync runs next finds the outline sound.
TEST_F(DesktopDocument, AFileWhoseLinksGoRoundIsReadWhole) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    for (const TestSupport::LinkRing& ring : TestSupport::LinkRings()) {
        SCOPED_TRACE(ring.mName);
        TestSupport::WriteDocumentWithRing(mUser / "Ring.mwd", ring);
        VantPlatform::FileSpecification file(mUser / "Ring.mwd");
        ConduitDataDocument document;
        MerrowConduit::LoadDesktopFile(conduit, document, file);
        EXPECT_EQ(TestSupport::DescribeOutline(document), ring.mRebuilt);
        EXPECT_EQ(TestSupport::LinkProblems(document), "");
    }
}
