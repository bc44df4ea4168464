// Auto-save: where the file goes (beside the document, else in the
// program's data folder), when it is written, what a save and closing do
// to it, and failures shown once each, in words, never in the way of a
// close; then syncing with another document file.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Engine/CheckBoxAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Support/LockHolder.h"
#include "Support/ScratchFolder.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"
#include "storage/OpenDocumentInfo.h"

#include <Carbon/Dialogs.h>
#include <CoreServices/FilesFaultInjection.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::MerrowWindow;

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

    // The program's own data folder, where a document never saved is saved
    // aside.
    static fs::path DataFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Merrow"; }

    // What the folder holds, hidden files too, in name order.
    static std::vector<std::string> Listing(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path mFolder;
};

TEST_F(MerrowWindowAutoSaveTest, AnUntitledDocumentGoesToTheDataFolderUntilSaved) {
    Open();
    Show();
    // A new account's data folder may not be there yet.
    fs::remove_all(DataFolder());
    const fs::path autoSaved = DataFolder() / "Merrow auto-1.mwd";
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_FALSE(fs::exists(autoSaved)) << "the new sample is not modified";

    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval - 1);
    EXPECT_FALSE(fs::exists(autoSaved));
    mDriver.AdvanceClock(1);
    ASSERT_TRUE(fs::exists(autoSaved));
    EXPECT_EQ(fs::status(DataFolder()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(Listing(DataFolder()), std::vector<std::string>{"Merrow auto-1.mwd"})
        << "written through a temporary that is gone";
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
    EXPECT_FALSE(fs::exists(DataFolder() / "Merrow auto-2.mwd"));
    EXPECT_TRUE(fs::is_empty(mFolder / "Documents"));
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

// A document whose name is as long as the file system allows is saved aside
// beside it under a name that fits, its name shortened by whole characters
// before the number, and never under a name another file has.
TEST_F(MerrowWindowAutoSaveTest, ALongNameIsShortenedToFit) {
    struct Case {
        const char* name;
        std::string base;
        std::string autoSaved;
    };
    const std::string accents = [] {
        std::string text;
        for (int i = 0; i < 125; ++i) {
            text += "\xC3\xA9"; // é
        }
        return text;
    }();
    const Case cases[] = {
        {"255 bytes", std::string(251, 'P'), std::string(249, 'P') + "-1.mwd"},
        {"254 bytes", std::string(250, 'P'), std::string(249, 'P') + "-1.mwd"},
        {"two-byte characters", accents + "P", accents.substr(0, 248) + "-1.mwd"},
        {"the shortened name taken", std::string(251, 'Q'), std::string(249, 'Q') + "-2.mwd"},
    };
    Open();
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = mFolder / c.name;
        fs::create_directories(folder);
        if (std::string(c.name) == "the shortened name taken") {
            std::ofstream(folder / (std::string(249, 'Q') + "-1.mwd")).close();
        }
        SaveAs(folder / (c.base + ".mwd"));
        Change();
        mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
        EXPECT_TRUE(mDriver.GetShownSheets().empty());
        ASSERT_LE(c.autoSaved.size(), 255u);
        EXPECT_TRUE(fs::exists(folder / c.autoSaved));
        EXPECT_TRUE(HasAutoSaveAlias());
        EXPECT_FALSE(fs::exists(DataFolder() / c.autoSaved));
    }
}

// Text still being typed goes into the auto-save as the field shows it,
// while the person goes on typing: the field keeps its focus and caret, and
// the document, its undo step and its serial number are left as they were.
// Typed further with no other change, it is saved aside again.
TEST_F(MerrowWindowAutoSaveTest, TextBeingTypedIsInTheAutoSave) {
    using MacFramework::String;
    struct Case {
        const char* name;
        // Selects the record and gives its field the keyboard focus.
        void (*focus)(MerrowWindow& window, MerrowDocument& document);
        // The record's text in a document.
        std::string (*text)(MerrowDocument& document);
    };
    const Case cases[] = {
        {"a task's note",
         [](MerrowWindow& window, MerrowDocument& document) {
             document.Select(document.FindWishByName("Vacuum"));
             Vantrell::Merrow::Interface::TaskDetails& details =
                 window.GetDetailsPanel().GetTaskDetails();
             details.GetTabs().ShowPage(Vantrell::Merrow::Interface::TaskDetails::kNoteTab);
             details.GetNotesView().GrabKeyboardFocus();
         },
         [](MerrowDocument& document) {
             return document.FindWishByName("Vacuum")->GetNotes().to_utf8();
         }},
        {"a place's name",
         [](MerrowWindow& window, MerrowDocument& document) {
             document.Select(document.CreatePlace(String::UTF8("Cabin"), 0));
             MacFramework::EditText& name =
                 window.GetDetailsPanel().GetPlaceDetails().GetNameField();
             name.GrabKeyboardFocus();
             name.SelectAll();
         },
         [](MerrowDocument& document) {
             for (const char* name : {"Cabin", "Home truths", "Home truths and more"}) {
                 if (const Place place = document.FindPlace(String::UTF8(name))) {
                     return place->GetName().to_utf8();
                 }
             }
             return std::string("(no place)");
         }},
        {"an event's note",
         [](MerrowWindow& window, MerrowDocument& document) {
             const Wish dentist = document.FindWishByName("Vacuum");
             const Time start = Time::Now().DateOnly() + Minutes(24 * 60 + 9 * 60);
             document.Select(document.CreateAppointment(dentist.GetWishID(), start, true, 0), start,
                             false);
             Vantrell::Merrow::Interface::AppointmentDetails& details =
                 window.GetDetailsPanel().GetAppointmentDetails();
             details.GetTabs().ShowPage(Vantrell::Merrow::Interface::AppointmentDetails::kNoteTab);
             details.GetNotesView().GrabKeyboardFocus();
         },
         [](MerrowDocument& document) {
             std::vector<RefcountedReference<AppointmentRecord>> events;
             document.ExistingAppointmentsForWish(document.FindWishByName("Vacuum").GetWishID(),
                                                  events);
             return events.empty() ? std::string("(no event)") : events[0]->GetNotes().to_utf8();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Show();
        const fs::path autoSaved = mFolder / "Plans-1.mwd";
        fs::remove(mFolder / "Plans.mwd");
        SaveAs(mFolder / "Plans.mwd");
        c.focus(*mWindow, *mDocument);
        mDriver.Pump();
        const std::string before = c.text(*mDocument);
        mDriver.Type("Home truths");
        MacFramework::Control* field = mWindow->GetControlWithKeyboardFocus();
        ASSERT_NE(field, nullptr);
        const std::uint32_t serial = mDocument->GetActionQueue().GetCurrentSerialNumber();
        String undo;
        mDocument->GetActionQueue().GetUndoMenuText(undo);

        mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
        ASSERT_TRUE(fs::exists(autoSaved));
        auto* copy = new MerrowDocument(false);
        copy->Open(VantPlatform::FileSpecification(autoSaved));
        EXPECT_EQ(c.text(*copy), "Home truths");
        copy->Close();
        EXPECT_EQ(c.text(*mDocument), before) << "the document takes it when it is committed";
        EXPECT_EQ(mWindow->GetControlWithKeyboardFocus(), field);
        EXPECT_EQ(mDocument->GetActionQueue().GetCurrentSerialNumber(), serial);
        String undoAfter;
        mDocument->GetActionQueue().GetUndoMenuText(undoAfter);
        EXPECT_EQ(undoAfter.to_utf8(), undo.to_utf8());

        // The typing goes on where the caret was.
        mDriver.Type(" and more");
        mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
        copy = new MerrowDocument(false);
        copy->Open(VantPlatform::FileSpecification(autoSaved));
        EXPECT_EQ(c.text(*copy), "Home truths and more");
        copy->Close();
        field->CommitFieldChanges(field);
        EXPECT_EQ(c.text(*mDocument), "Home truths and more");
        CloseWindow();
    }
}

// A recovered auto-save file becomes the window's: auto-saves rewrite it
// and the next save deletes it.
TEST_F(MerrowWindowAutoSaveTest, AnAdoptedFileIsRewrittenThenDeletedBySaving) {
    Open();
    Show();
    fs::create_directories(DataFolder());
    const fs::path recovered = DataFolder() / "Merrow auto-7.mwd";
    std::ofstream(recovered) << "old";
    mWindow->AdoptAutoSaveFile(VantPlatform::FileSpecification(recovered));
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_GT(fs::file_size(recovered), 3u);
    EXPECT_FALSE(fs::exists(DataFolder() / "Merrow auto-1.mwd"));
    SaveAs(mFolder / "Plans.mwd");
    EXPECT_FALSE(fs::exists(recovered));
}

// A save forgets the auto-save file but never deletes the document's own
// file, even when the two are one (a document once opened from its
// auto-save file).
TEST_F(MerrowWindowAutoSaveTest, SavingNeverDeletesTheDocumentsOwnFile) {
    Open();
    Show();
    const fs::path plans = SaveAs(mFolder / "Plans.mwd");
    mWindow->AdoptAutoSaveFile(VantPlatform::FileSpecification(plans));
    Change();
    mDocument->Save();
    mDriver.Pump();
    EXPECT_TRUE(fs::exists(plans));
    EXPECT_FALSE(HasAutoSaveAlias());
    CloseWindow();
    EXPECT_TRUE(fs::exists(plans));
}

// A document whose folder takes no new file (one the user may not write
// to, or, here, one where every name the file could take is taken) is
// saved aside in the data folder instead.
TEST_F(MerrowWindowAutoSaveTest, AFolderThatTakesNoFileSendsItToTheDataFolder) {
    Open();
    Show();
    fs::create_directories(mFolder / "Shared");
    SaveAs(mFolder / "Shared" / "Plans.mwd");
    for (int n = 1; n <= 1000; ++n) {
        std::ofstream(mFolder / "Shared" / ("Plans-" + std::to_string(n) + ".mwd")).close();
    }
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_TRUE(fs::exists(DataFolder() / "Plans-1.mwd"));
    EXPECT_TRUE(mDriver.GetShownSheets().empty());
    CloseWindow();
    EXPECT_FALSE(fs::exists(DataFolder() / "Plans-1.mwd"));
}

// The same failure every five minutes is shown once, in words; another one
// is shown. A failure's sheet never stands in the way of a quit: closing
// the window answers it, and the save-changes question follows.
TEST_F(MerrowWindowAutoSaveTest, AFailureIsShownOnceAndLeavesClosingFree) {
    Open();
    Show();
    // A file where the data folder should be; the other tests' data folder
    // comes back when this test ends.
    fs::remove_all(DataFolder());
    fs::create_directories(DataFolder().parent_path());
    std::ofstream(DataFolder()).close();
    struct RemoveAtEnd {
        ~RemoveAtEnd() { fs::remove(DataFolder()); }
    } removeAtEnd;
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    ASSERT_EQ(mDriver.GetShownSheets().size(), 1u);
    EXPECT_EQ(mDriver.GetShownSheets().back().message, "Your changes could not be saved aside");
    EXPECT_EQ(mDriver.GetShownSheets().back().explanation,
              "Merrow was unable to save a copy of your changes because a file stands where a "
              "folder was expected. Merrow saves a copy of your changes every five minutes and "
              "tries again then; save the document to keep your changes.");
    mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton);
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_EQ(mDriver.GetShownSheets().size(), 1u) << "the same failure again";

    // Another failure: the folder of the program's data folder is a file.
    std::ofstream(mFolder / "Not a folder").close();
    const ScopedEnvironment data("XDG_DATA_HOME", (mFolder / "Not a folder" / "data").c_str());
    Change();
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    EXPECT_EQ(mDriver.GetShownSheets().size(), 2u);
    EXPECT_FALSE(HasAutoSaveAlias());

    // The window is asked to close with the sheet up: the sheet goes, and
    // the question whether to save takes its place.
    ASSERT_NE(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr);
    mWindow->HandleUserCloseRequest();
    mDriver.Pump();
    EXPECT_NE(CarbonDriver::GetFrontNavDialog(), nullptr);
    EXPECT_TRUE(mDriver.AnswerNav(kNavUserActionDontSaveChanges));
    mDriver.Pump();
    mWindow = nullptr; // closed without saving
}

// A program ended at any moment of the first auto-save leaves no whole
// copy that the next start would not offer: before each change the file
// system sees, and after the last, every copy that holds anything is named
// in the preferences file. A failure at any of those changes leaves neither
// a file nor a record, is shown, and the next auto-save succeeds.
TEST_F(MerrowWindowAutoSaveTest, TheFirstCopyIsRecordedBeforeItHoldsAnything) {
    Open();
    Show();
    const fs::path preferences =
        fs::path(std::getenv("XDG_CONFIG_HOME")) / "Merrow" / "Merrow user prefs";
    // The copies in the data folder that hold something and that the
    // preferences file on disk does not name.
    const auto unrecorded = [&] {
        std::ifstream in(preferences, std::ios::binary);
        const std::string recorded{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> names;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(DataFolder(), error)) {
            if (entry.path().extension() == ".mwd" && fs::file_size(entry.path(), error) > 0 &&
                recorded.find(entry.path().string()) == std::string::npos) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    };
    // Before every change of the first auto-save.
    std::vector<std::string> seen;
    int changes = 0;
    std::function<void()> check = [&] {
        ++changes;
        for (const std::string& name : unrecorded()) {
            seen.push_back("before change " + std::to_string(changes) + ": " + name);
        }
        SystemFiles::RunBeforeNthFileChange(1, check);
    };
    Change();
    SystemFiles::RunBeforeNthFileChange(1, check);
    mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
    SystemFiles::RunBeforeNthFileChange(0, nullptr);
    ASSERT_TRUE(HasAutoSaveAlias());
    EXPECT_GT(changes, 1);
    EXPECT_EQ(seen, std::vector<std::string>{});
    EXPECT_EQ(unrecorded(), std::vector<std::string>{});

    // Each change of a first auto-save failing in turn (the copy removed,
    // the next auto-save is a first one again).
    for (int n = 1; n <= changes; ++n) {
        SCOPED_TRACE("change " + std::to_string(n) + " fails");
        fs::remove_all(DataFolder());
        Change();
        const std::size_t sheets = mDriver.GetShownSheets().size();
        SystemFiles::FailNthFileChange(static_cast<UInt32>(n), ioErr);
        mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
        SystemFiles::FailNthFileChange(0, noErr);
        if (mDriver.GetShownSheets().size() > sheets) {
            mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton);
        }
        EXPECT_EQ(unrecorded(), std::vector<std::string>{});
        if (!HasAutoSaveAlias()) {
            EXPECT_FALSE(fs::exists(DataFolder() / "Merrow auto-1.mwd"));
        }
        Change();
        mDriver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
        EXPECT_TRUE(HasAutoSaveAlias());
        EXPECT_GT(fs::file_size(DataFolder() / "Merrow auto-1.mwd"), 0u);
    }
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

// A file that another program holds is neither read nor written: that
// program's next save would undo the sync. Neither side changes.
TEST_F(MerrowWindowSyncTest, AFileAnotherProgramHoldsIsRefused) {
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A change in the other file, which a sync would bring in.
    MerrowDocument* other = Read(mOther);
    CheckFirst(*other);
    other->Save();
    other->Close();
    const std::string before = bytes(mOther);
    LockHolder holder(mOther);
    ASSERT_TRUE(holder.Holds());
    EXPECT_THROW(mWindow->SyncWithFile(VantPlatform::FileSpecification(mOther)),
                 VantPlatform::DocumentInUse);
    EXPECT_EQ(bytes(mOther), before);
    EXPECT_EQ(mDocument->FindFirstWish()->IsDone(), mWasDone) << "nothing came in";
    EXPECT_FALSE(mDocument->IsModified());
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
