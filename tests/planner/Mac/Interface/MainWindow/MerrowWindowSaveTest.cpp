// Saving a document from its window while the file system fails the save at
// one of its steps: a write refused (an error, a full disk, no permission),
// the save's temporary removed by another program just before a step, the
// document's file or its folder gone. Each ends in an alert in words; the
// document keeps its changes and stays modified, its file holds the old
// document or the new one whole, no temporary is left, and the next save,
// or a Save As, keeps everything.
#include "Engine/NewWishAction.h"
#include "Engine/WishRecord.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"

#include <Carbon/CarbonEvents.h>
#include <CoreServices/FilesFaultInjection.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// File > Save's command.
constexpr UInt32 kSave = 'save';

class MerrowWindowSaveTest : public MerrowWindowFixture {
protected:
    MerrowWindowSaveTest() {
        char pattern[] = "/tmp/merrow-save-XXXXXX";
        mFolder = mkdtemp(pattern);
    }
    ~MerrowWindowSaveTest() override {
        SystemFiles::FailNthFileChange(0, noErr);
        SystemFiles::RunBeforeNthFileChange(0, nullptr);
        CloseWindow();
        std::error_code ignored;
        fs::permissions(mFolder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mFolder, ignored);
    }

    // A document of the sample data saved under the path, shown in its
    // window as opened from the file.
    void OpenSaved(const fs::path& path) {
        Carbon::EnsureGuiApplication();
        {
            auto* sample = new MerrowDocument(true);
            std::ofstream(path).close();
            sample->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
            sample->Close();
        }
        auto* document = new MerrowDocument(false);
        document->Open(VantPlatform::FileSpecification(path));
        Open(document);
        Show(0);
    }

    void AddTask(const std::string& name) {
        mDocument->Perform(MacFramework::String::UTF8("New Task"),
                           std::make_unique<NewWishAction>(*mDocument, Wish(),
                                                           MacFramework::String::UTF8(name), 0));
    }

    // File > Save (or Save As), as the menu sends it: through the window's
    // handlers, which show what fails in an alert.
    void Choose(UInt32 command) {
        HICommand hi{};
        hi.commandID = command;
        ProcessHICommand(&hi);
        mDriver.Pump();
    }

    // Whether the file holds a whole document (it opens) with the task.
    static bool HoldsTask(const fs::path& file, const std::string& name, bool& whole) {
        auto* document = new MerrowDocument(false);
        bool found = false;
        whole = false;
        try {
            document->Open(VantPlatform::FileSpecification(file));
            whole = true;
            found = static_cast<bool>(document->FindWishByName(name.c_str()));
        } catch (const std::exception&) {
        }
        document->Close();
        return found;
    }

    // The save temporaries in the folder.
    static int Temporaries(const fs::path& folder) {
        int count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            count += entry.path().filename().string().ends_with(".saving");
        }
        return count;
    }

    // The alert the failure showed: one, in words, naming no source file,
    // exception class or error number.
    void ExpectOneAlertInWords() {
        const auto& alerts = mDriver.GetShownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        const std::string text =
            alerts[0].description.message + " | " + alerts[0].description.explanation;
        EXPECT_FALSE(std::regex_search(text, std::regex(R"(\.cpp|Exception|line \d|-\d|error \d)")))
            << text;
        EXPECT_NE(alerts[0].description.explanation.find("because"), std::string::npos) << text;
    }

    fs::path mFolder;
};

} // namespace

TEST_F(MerrowWindowSaveTest, ASaveFailingAtAnyStepSaysSoInWordsAndLosesNothing) {
    const fs::path file = mFolder / "Plan.mwd";
    OpenSaved(file);
    int added = 0;
    const auto change = [&] {
        const std::string task = "Added " + std::to_string(++added);
        AddTask(task);
        return task;
    };
    // The changes a save makes to the file system.
    change();
    SystemFiles::FailNthFileChange(0, noErr);
    Choose(kSave);
    ASSERT_FALSE(mDocument->IsModified());
    const UInt32 changes = SystemFiles::CountedFileChanges();
    ASSERT_GT(changes, 2u);

    struct Failure {
        const char* name;
        OSErr error;  // of the refused change
        bool removes; // the save's temporary, just before the change
    };
    const Failure failures[] = {
        {"a write refused", ioErr, false},
        {"the disk full", dskFulErr, false},
        {"no permission", afpAccessDenied, false},
        {"the temporary removed", noErr, true},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        for (UInt32 n = 1; n <= changes + 1; ++n) {
            SCOPED_TRACE("at change " + std::to_string(n));
            const std::string task = change();
            mDriver.ForgetShownAlerts();
            if (failure.removes) {
                SystemFiles::RunBeforeNthFileChange(n, [this] {
                    for (const auto& entry : fs::directory_iterator(mFolder)) {
                        if (entry.path().filename().string().ends_with(".saving")) {
                            fs::remove(entry.path());
                        }
                    }
                });
            } else {
                SystemFiles::FailNthFileChange(n, failure.error);
            }
            Choose(kSave);
            SystemFiles::FailNthFileChange(0, noErr);
            SystemFiles::RunBeforeNthFileChange(0, nullptr);
            bool whole = false;
            const bool inFile = HoldsTask(file, task, whole);
            EXPECT_TRUE(whole) << "the old document or the new one, whole";
            EXPECT_EQ(Temporaries(mFolder), 0);
            if (mDriver.GetShownAlerts().empty()) {
                // Nothing was in the way (the step was past the save).
                EXPECT_FALSE(mDocument->IsModified());
                EXPECT_TRUE(inFile);
                continue;
            }
            ExpectOneAlertInWords();
            EXPECT_TRUE(mDocument->IsModified());
            EXPECT_TRUE(mDocument->FindWishByName(task.c_str()));
            // Saved again, with nothing in the way: every task is there.
            mDriver.ForgetShownAlerts();
            Choose(kSave);
            EXPECT_TRUE(mDriver.GetShownAlerts().empty());
            EXPECT_FALSE(mDocument->IsModified());
            EXPECT_TRUE(HoldsTask(file, task, whole));
        }
    }
    bool whole = false;
    for (int task = 1; task <= added; ++task) {
        EXPECT_TRUE(HoldsTask(file, "Added " + std::to_string(task), whole)) << task;
    }

    // The document's file gone, then its whole folder: the save says so,
    // the document keeps its changes, and Save As keeps them elsewhere.
    const fs::path elsewhere = mFolder / "Elsewhere";
    fs::create_directories(elsewhere);
    for (const fs::path& gone : {file, mFolder / "Folder"}) {
        SCOPED_TRACE(gone.filename().string() + " gone");
        const std::string task = "Added " + std::to_string(++added);
        if (gone != file) {
            // The document moved into a folder of its own, and the folder
            // is then removed.
            fs::create_directories(gone);
            std::ofstream(gone / "Plan.mwd").close();
            mDocument->SaveAs(VantPlatform::FileSpecification(gone / "Plan.mwd").GetFSRef(), false);
        }
        AddTask(task);
        fs::remove_all(gone);
        mDriver.ForgetShownAlerts();
        Choose(kSave);
        ExpectOneAlertInWords();
        EXPECT_TRUE(mDocument->IsModified());
        EXPECT_TRUE(mDocument->FindWishByName(task.c_str()));
        mDriver.ForgetShownAlerts();
        const fs::path copy = elsewhere / (std::to_string(added) + ".mwd");
        std::ofstream(copy).close();
        mDocument->SaveAs(VantPlatform::FileSpecification(copy).GetFSRef(), false);
        bool whole = false;
        EXPECT_TRUE(HoldsTask(copy, task, whole));
        EXPECT_TRUE(HoldsTask(copy, "Added 1", whole));
    }
}
