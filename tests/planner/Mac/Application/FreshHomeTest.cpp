// The program's start in a brand-new account: a home folder with nothing in
// it, no XDG variables. Each start is a process of its own (this program
// run again as a child), so that a start killed without a word is a real
// kill and the next start reads only what reached the disk: the conduit
// check keeps its answer, the changes of an untitled document are saved
// aside and recovered after the kill, and the quit's question ends the
// program. Without the handheld library nothing is offered.
#include "Engine/CheckBoxAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/SpawnedProgram.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/Navigation.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;

namespace {

namespace fs = std::filesystem;

constexpr int kChildPassed = 7;
constexpr const char* kPhaseVariable = "MERROW_FRESH_HOME_PHASE";

// The application as the program starts it, with the start-up check in
// reach of the test.
class StartedApplication : public MerrowApplication {
public:
    using MerrowApplication::CheckConduitVersion;
};

Wish FirstTask(MerrowDocument& document) {
    return document.FindWishByName("Install Merrow");
}

// One start, as a child: the phase says which. The child ends itself with
// std::_Exit, as a kill would, and says by its status whether its checks
// held.
TEST(FreshHomeChild, Start) {
    const char* phase = std::getenv(kPhaseVariable);
    if (phase == nullptr) {
        GTEST_SKIP() << "a start of FreshHomeTest";
    }
    const std::string which = phase;
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    DebuggingHooks::InterfaceHooks hooks;
    auto* application = new StartedApplication;
    ASSERT_TRUE(application->Initialize());
    application->CheckConduitVersion();
    if (which == "first" || which == "without library") {
        application->OpenApplication(nullptr, nullptr);
        EXPECT_TRUE(driver.GetShownAlerts().empty());
        EXPECT_EQ(Vantrell::InstallPalmSoftwareWindow::GetCurrentWindow() != nullptr,
                  which == "first")
            << "the installer is offered exactly when the handheld library is there";
        ASSERT_EQ(MerrowDocument::AllDocuments().size(), 1u);
        MerrowDocument& document = *MerrowDocument::AllDocuments()[0];
        EXPECT_FALSE(document.HasFile());
        document.Perform(MacFramework::String::UTF8("Check"),
                         std::make_unique<CheckBoxAction>(document, FirstTask(document)));
        driver.AdvanceClock(MerrowWindow::kAutoSaveInterval);
        EXPECT_TRUE(driver.GetShownSheets().empty()) << "the auto-save failed";
        if (which == "first") {
            // Killed: nothing more reaches the disk.
            std::_Exit(testing::Test::HasFailure() ? 1 : kChildPassed);
        }
    } else {
        // The second start offers the changes; Recover opens them.
        driver.AnswerNextAlert(kAlertStdAlertOKButton);
        application->OpenApplication(nullptr, nullptr);
        ASSERT_EQ(driver.GetShownAlerts().size(), 1u);
        EXPECT_EQ(driver.GetShownAlerts()[0].description.message, "Recover auto-save file?");
        ASSERT_EQ(MerrowDocument::AllDocuments().size(), 1u);
        MerrowDocument& document = *MerrowDocument::AllDocuments()[0];
        EXPECT_TRUE(document.IsModified());
        EXPECT_FALSE(FirstTask(document)->IsDone()) << "the change was recovered";
        // Quit asks about the one unsaved document; Don't Save ends it.
        application->Quit('ask ');
        driver.Pump();
        EXPECT_TRUE(driver.AnswerNav(kNavUserActionDontSaveChanges));
        driver.Pump();
        EXPECT_TRUE(MerrowDocument::AllDocuments().empty());
    }
    const bool passed = !testing::Test::HasFailure();
    delete application;
    std::_Exit(passed ? kChildPassed : 1);
}

class FreshHomeTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(PathOf("home"));
        fs::create_directories(PathOf("tmp"));
        mEnvironment.emplace_back("HOME", PathOf("home").c_str());
        mEnvironment.emplace_back("TMPDIR", PathOf("tmp").c_str());
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
              "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
            mEnvironment.emplace_back(name, nullptr);
        }
    }
    void TearDown() override {
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    // Runs one start of the program (this one, or a copy); whether its
    // checks held.
    void Start(const char* phase, const fs::path& program = fs::read_symlink("/proc/self/exe")) {
        const ScopedEnvironment which(kPhaseVariable, phase);
        SpawnedProgram child({program.string(), "--gtest_filter=FreshHomeChild.Start"},
                             PathOf(std::string(phase) + ".out"),
                             PathOf(std::string(phase) + ".err"));
        const std::optional<int> status = child.WaitForExit(std::chrono::seconds(60));
        EXPECT_EQ(status, kChildPassed)
            << phase << ":\n"
            << Read(PathOf(std::string(phase) + ".out")) << child.Errors();
    }

    fs::path Home(const std::string& path) const { return PathOf("home") / path; }

    // What the program's preference files hold, all of them together.
    std::string Preferences() const {
        std::string text;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Home(".config/Merrow"), error)) {
            text += Read(entry.path());
        }
        return text;
    }

    std::list<ScopedEnvironment> mEnvironment;
};

TEST_F(FreshHomeTest, StartsSavesAsideRecoversAfterAKillAndQuits) {
    Start("first");
    EXPECT_NE(Preferences().find("QueriedConduitVersion"), std::string::npos)
        << "the conduit check keeps its answer at the first start";
    const fs::path autoSaved = Home(".local/share/Merrow/Merrow auto-1.mwd");
    ASSERT_TRUE(fs::is_regular_file(autoSaved));
    EXPECT_GT(fs::file_size(autoSaved), 0u);
    EXPECT_EQ(fs::status(autoSaved.parent_path()).permissions(), fs::perms::owner_all);

    Start("second");
    EXPECT_FALSE(fs::exists(autoSaved)) << "the changes were not kept";
}

// Installed without the HotSync user library (no lib/merrow/libHotSyncLib.so
// and no bridge in lib/merrow) there is nothing to install for: the
// check offers nothing and keeps nothing, whatever the preferences folder
// holds, and the start goes on (under the address sanitizer, cleanly). The
// program is a copy of this one in an installed layout that has the
// resources and the conduits, but not the library.
TEST_F(FreshHomeTest, WithoutTheHandheldLibraryNothingIsOffered) {
    const fs::path build = fs::path(MERROW_PROGRAM).parent_path().parent_path();
    const fs::path app = PathOf("app");
    fs::create_directories(app / "bin");
    fs::create_directories(app / "lib" / "merrow");
    fs::create_directories(app / "share");
    fs::create_directory_symlink(build / "lib" / "merrow" / "Conduits",
                                 app / "lib" / "merrow" / "Conduits");
    CFURLRef resources = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    ASSERT_NE(resources, nullptr);
    UInt8 path[4096];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(resources, true, path, sizeof path));
    CFRelease(resources);
    fs::create_directory_symlink(reinterpret_cast<const char*>(path), app / "share" / "merrow");
    const fs::path program = app / "bin" / "MerrowProgramTests";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
    fs::permissions(program, fs::perms::owner_all);

    fs::create_directories(Home(".config/Merrow"));
    Start("without library", program);
    EXPECT_EQ(Preferences().find("QueriedConduitVersion"), std::string::npos);
}

} // namespace
