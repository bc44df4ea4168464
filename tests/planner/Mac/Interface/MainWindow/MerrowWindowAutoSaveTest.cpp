// Auto-save: where the file goes, when it is written, what a save and
// closing do to it, and failures shown once each; then syncing with
// another document file.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Engine/CheckBoxAction.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"
#include "storage/OpenDocumentInfo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

class MerrowWindowAutoSaveTest : public MerrowWindowFixture {
protected:
    MerrowWindowAutoSaveTest() {
        char pattern[] = "/tmp/merrow-autosave-XXXXXX";
        mFolder = mkdtemp(pattern);
        fs::create_directories(mFolder / "Documents");
        // The user's Documents folder is the test's.
        const fs::path config = std::getenv("XDG_CONFIG_HOME");
        fs::create_directories(config);
        std::ofstream(config / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << (mFolder / "Documents").string() << "\"\n";
    }
    ~MerrowWindowAutoSaveTest() override {
        CloseWindow();
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    // One undoable change of the document.
    void Change() {
        Wish task = mDocument->FindFirstWish();
        mDocument->Perform(MacFramework::String::Constant("Check"),
                           std::make_unique<CheckBoxAction>(*mDocument, task));
    }

    fs::path SaveAs(const fs::path& path) {
        std::ofstream(path).close();
        mDocument->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), true);
        mDriver.Pump();
        return path;
    }

    bool HasAutoSaveAlias() {
        return mWindow->GetOpenDocumentInfo()->GetAutoSaveAlias().HasAlias();
    }

    fs::path mFolder;
};

TEST_F(MerrowWindowAutoSaveTest, AnUntitledDocumentGoesToDocumentsUntilSaved) {
    Open();
    Show();
    const fs::path autoSaved = mFolder / "Documents" / "Merrow auto-1.mwd";
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_FALSE(fs::exists(autoSaved)) << "the new sample is not modified";

    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval - 1);
    EXPECT_FALSE(fs::exists(autoSaved));
    mDriver.AdvanceClock(1);
    ASSERT_TRUE(fs::exists(autoSaved));
    EXPECT_TRUE(HasAutoSaveAlias());
    EXPECT_TRUE(mDocument->IsModified()) << "the document itself is not saved";

    // Without a further change nothing is written again.
    fs::remove(autoSaved);
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_FALSE(fs::exists(autoSaved));
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    // The remembered file is gone: a new one takes its place.
    EXPECT_TRUE(fs::exists(autoSaved));

    SaveAs(mFolder / "Plans.mwd");
    EXPECT_FALSE(HasAutoSaveAlias());
    EXPECT_FALSE(fs::exists(autoSaved));
    EXPECT_FALSE(fs::exists(mFolder / "Documents" / "Merrow auto-2.mwd"));
}

TEST_F(MerrowWindowAutoSaveTest, AnOpenedDocumentIsSavedAsideBesideItsFile) {
    Open();
    Show();
    SaveAs(mFolder / "Plans.mwd");
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    const fs::path autoSaved = mFolder / "Plans-1.mwd";
    ASSERT_TRUE(fs::exists(autoSaved));

    // The auto-saved file is a whole document with the change in it.
    Carbon::EnsureGuiApplication();
    auto* copy = new MerrowDocument(false);
    copy->Open(VantPlatform::FileSpecification(autoSaved));
    EXPECT_EQ(copy->FindFirstWish()->IsDone(), mDocument->FindFirstWish()->IsDone());
    copy->Close();

    // Closing deletes it.
    CloseWindow();
    EXPECT_FALSE(fs::exists(autoSaved));
}

// A recovered auto-save file becomes the window's: auto-saves rewrite it
// and the next save deletes it.
TEST_F(MerrowWindowAutoSaveTest, AnAdoptedFileIsRewrittenThenDeletedBySaving) {
    Open();
    Show();
    const fs::path recovered = mFolder / "Documents" / "Merrow auto-7.mwd";
    std::ofstream(recovered) << "old";
    mWindow->AdoptAutoSaveFile(VantPlatform::FileSpecification(recovered));
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_GT(fs::file_size(recovered), 3u);
    EXPECT_FALSE(fs::exists(mFolder / "Documents" / "Merrow auto-1.mwd"));
    SaveAs(mFolder / "Plans.mwd");
    EXPECT_FALSE(fs::exists(recovered));
}

// The same failure every five minutes is shown once; another one is shown.
TEST_F(MerrowWindowAutoSaveTest, AFailureIsShownOnce) {
    Open();
    Show();
    const fs::path documents = mFolder / "Documents";
    // A file where the Documents folder should be.
    fs::remove_all(documents);
    std::ofstream(documents).close();
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    ASSERT_EQ(mDriver.GetShownSheets().size(), 1u);
    EXPECT_EQ(mDriver.GetShownSheets().back().message, "Your changes could not be saved aside");
    mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton);
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_EQ(mDriver.GetShownSheets().size(), 1u) << "the same failure again";

    // Another failure: every name the file could take is taken.
    fs::remove(documents);
    fs::create_directories(documents);
    for (int n = 1; n <= 100; ++n) {
        std::ofstream(documents / ("Merrow auto-" + std::to_string(n) + ".mwd")).close();
    }
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_EQ(mDriver.GetShownSheets().size(), 2u);
    EXPECT_FALSE(HasAutoSaveAlias());
}

// Revert drops the changes and their auto-save file, and shows the file
// again in a new window at the old one's frame.
TEST_F(MerrowWindowAutoSaveTest, RevertReopensTheFileWhereTheWindowWas) {
    Open();
    Show();
    const fs::path plans = SaveAs(mFolder / "Plans.mwd");
    const bool wasDone = mDocument->FindFirstWish()->IsDone();
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    ASSERT_TRUE(fs::exists(mFolder / "Plans-1.mwd"));
    const Rect frame{70, 40, 620, 900};
    SetWindowBounds(mWindow->GetWindowRef(), kWindowStructureRgn, &frame);

    mDriver.AnswerNextAlert(kAlertStdAlertOKButton); // Revert
    HICommand revert{};
    revert.commandID = 'rvrt';
    mWindow->ProcessCommand(revert, 0);
    mWindow = nullptr; // closed by the revert
    mDriver.Pump();

    EXPECT_FALSE(fs::exists(mFolder / "Plans-1.mwd"));
    MerrowDocument* reopened = nullptr;
    for (MerrowDocument* document : MerrowDocument::AllDocuments()) {
        reopened = document;
    }
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->IsForFile(VantPlatform::FileSpecification(plans).GetFSRef()));
    EXPECT_EQ(reopened->FindFirstWish()->IsDone(), wasDone);
    EXPECT_FALSE(reopened->IsModified());
    mWindow = dynamic_cast<MerrowWindow*>(reopened->GetMainWindow());
    ASSERT_NE(mWindow, nullptr);
    EXPECT_TRUE(IsWindowVisible(mWindow->GetWindowRef()));
    const Rect now = Frame();
    EXPECT_EQ(now.top, frame.top);
    EXPECT_EQ(now.left, frame.left);
    EXPECT_EQ(now.right, frame.right);
}

// Syncing with another document file: the other copy was saved from this
// document under a new identity, then changed on its own.
class MerrowWindowSyncTest : public MerrowWindowAutoSaveTest {
protected:
    MerrowWindowSyncTest() {
        Open();
        Show();
        mOther = SaveAs(mFolder / "Other.mwd");
        mOwn = SaveAs(mFolder / "Own.mwd");
        mTaskName = mDocument->FindFirstWish()->GetName().to_utf8();
        mWasDone = mDocument->FindFirstWish()->IsDone();
    }

    // A document read from the file; the caller closes it.
    MerrowDocument* Read(const fs::path& path) {
        auto* document = new MerrowDocument(false);
        document->Open(VantPlatform::FileSpecification(path));
        return document;
    }

    static void CheckFirst(MerrowDocument& document) {
        document.Perform(MacFramework::String::Constant("Check"),
                         std::make_unique<CheckBoxAction>(document, document.FindFirstWish()));
    }

    fs::path mOther;
    fs::path mOwn;
    std::string mTaskName;
    bool mWasDone = false;
};

TEST_F(MerrowWindowSyncTest, TheDocumentsOwnFileIsRefused) {
    const auto written = fs::last_write_time(mOwn);
    EXPECT_THROW(mWindow->SyncWithFile(VantPlatform::FileSpecification(mOwn)), ErrorCodeException);
    EXPECT_EQ(fs::last_write_time(mOwn), written);
    EXPECT_FALSE(mDocument->IsModified());
}

TEST_F(MerrowWindowSyncTest, AClosedFileIsReadSyncedAndWrittenBack) {
    MerrowDocument* other = Read(mOther);
    CheckFirst(*other);
    other->Save();
    const ContextID otherID = other->GetContextID();
    other->Close();
    // And one change here, for the other file.
    Wish second = mDocument->FindFirstWish();
    ++second;
    const bool secondWasDone = second->IsDone();
    mDocument->Perform(MacFramework::String::Constant("Check"),
                       std::make_unique<CheckBoxAction>(*mDocument, second));

    mWindow->SyncWithFile(VantPlatform::FileSpecification(mOther));
    EXPECT_NE(mDocument->FindFirstWish()->IsDone(), mWasDone) << "the other's change came in";

    other = Read(mOther);
    Wish otherSecond = other->FindFirstWish();
    ++otherSecond;
    EXPECT_NE(otherSecond->IsDone(), secondWasDone) << "this change went out";
    // Four descriptions: each side names both documents.
    for (Context* side : {static_cast<Context*>(mDocument), static_cast<Context*>(other)}) {
        auto ours = side->LookupSyncInfo(mDocument->GetContextID());
        auto theirs = side->LookupSyncInfo(otherID);
        ASSERT_TRUE(ours && theirs);
        EXPECT_NE(ours->GetRemoteDescription().to_utf8().find("Own"), std::string::npos);
        EXPECT_NE(theirs->GetRemoteDescription().to_utf8().find("Other"), std::string::npos);
    }
    other->Close();
}

// A document open in another window is synced in memory: it shows the
// merge and is modified, and its file is left for its user to save.
TEST_F(MerrowWindowSyncTest, AnOpenDocumentIsSyncedInMemory) {
    CheckFirst(*mDocument);
    MerrowDocument* other = Read(mOther);
    auto* otherWindow = new MerrowWindow(other, false);
    const auto written = fs::last_write_time(mOther);

    mWindow->SyncWithFile(VantPlatform::FileSpecification(mOther));
    EXPECT_NE(other->FindFirstWish()->IsDone(), mWasDone);
    EXPECT_TRUE(other->IsModified());
    EXPECT_EQ(fs::last_write_time(mOther), written);
    otherWindow->Close();
    mDriver.Pump();
}
