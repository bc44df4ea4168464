// The conduit version check at start: when it offers the installer, and
// which installed conduit it compares with.
#include "Mac/Interface/HotSync/ConduitVersionCheck.h"

#include "Platform/Preferences.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFPreferences.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

using Vantrell::Merrow::Interface::ConduitVersionCheck;

namespace fs = std::filesystem;
using MacFramework::String;

namespace {

constexpr int kChildOffered = 3;
constexpr int kChildDidNotOffer = 4;

class ConduitVersionCheckTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(PathOf("app/lib/merrow"));
        mEnvironment.emplace_back("XDG_DATA_HOME", PathOf("user").c_str());
        mEnvironment.emplace_back("XDG_DATA_DIRS", PathOf("local").c_str());
        mEnvironment.emplace_back("XDG_CONFIG_HOME", PathOf("config").c_str());
        // The preference outlives a test in this process: start without it.
        CFPreferencesSetAppValue(CFSTR("QueriedConduitVersion"), nullptr,
                                 kCFPreferencesCurrentApplication);
        CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
    }
    void TearDown() override {
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    static void WriteBundle(const fs::path& folder, const std::string& version) {
        fs::create_directories(folder);
        std::ofstream(folder / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>CFBundleIdentifier</key><string>com.vantrell.test."
            << folder.filename().string().substr(0, 10) << version
            << "</string>\n<key>CFBundleVersion</key><string>" << version
            << "</string>\n</dict>\n</plist>\n";
    }
    void Offer(const std::string& version) {
        WriteBundle(PathOf("app/lib/merrow/Conduits/MerrowConduitPalmDesktop"), version);
    }
    // Installed for the user ("user") or the machine ("local").
    void Install(const char* domain, const char* name, const std::string& version) {
        WriteBundle(PathOf(domain) / "Palm HotSync" / "Conduits" / name, version);
    }
    static void SetQueried(const char* version) {
        MacFramework::Preferences preferences(kCFPreferencesCurrentApplication);
        preferences.Set(ConduitVersionCheck::kQueriedVersionKey, version);
        preferences.Synchronize();
    }
    static std::string Queried() {
        MacFramework::Preferences preferences(kCFPreferencesCurrentApplication);
        String value;
        preferences.Get(ConduitVersionCheck::kQueriedVersionKey, value);
        return value.to_utf8();
    }
    // Runs the check; whether it opened the installer.
    bool Check() {
        bool opened = false;
        ConduitVersionCheck(PathOf("app/lib/merrow"), [&] { opened = true; }).CheckConduitVersion();
        return opened;
    }

    std::list<ScopedEnvironment> mEnvironment;
};

TEST_F(ConduitVersionCheckTest, OffersEachNewCarriedVersionOnce) {
    Offer("5.3.0");
    EXPECT_TRUE(Check()) << "none installed";
    EXPECT_EQ(Queried(), "5.3.0");
    EXPECT_FALSE(Check()) << "declined";
    Offer("5.4.0");
    EXPECT_TRUE(Check()) << "a newer program";
    EXPECT_FALSE(Check());
}

TEST_F(ConduitVersionCheckTest, ComparesWithTheInstalledConduit) {
    const char* const palm = "Merrow conduit for Palm Desktop.plugin";
    const char* const generic = "Merrow conduit.plugin";
    struct Row {
        const char* name;
        const char* userName; // null: none for the user
        const char* userVersion;
        const char* localVersion; // null: none for the machine
        bool opens;
    };
    const Row rows[] = {
        {"same version installed", palm, "5.3.0", nullptr, false},
        {"older installed", palm, "5.2.9", nullptr, true},
        {"pre-release of the same installed", palm, "5.3.0b2", nullptr, true},
        {"newer installed: no downgrade", palm, "5.10.0", nullptr, false},
        {"the first name wins", generic, "5.3.0", nullptr, false},
        {"the user's over an older machine's", palm, "5.3.0", "5.0", false},
        {"the user's older over the machine's", palm, "5.0", "5.3.0", true},
        {"only the machine's, current", nullptr, nullptr, "5.3.0", false},
    };
    Offer("5.3.0");
    for (const Row& row : rows) {
        fs::remove_all(PathOf("user"));
        fs::remove_all(PathOf("local"));
        SetQueried("");
        if (row.userName) {
            Install("user", row.userName, row.userVersion);
        }
        if (row.localVersion) {
            Install("local", palm, row.localVersion);
        }
        EXPECT_EQ(Check(), row.opens) << row.name;
        // The preference changes only when the installer opened.
        EXPECT_EQ(Queried(), row.opens ? "5.3.0" : "") << row.name;
    }
}

// A second start of the program is a new process: only what reached the
// preference files is seen there. The child runs this program again on the
// same folders and answers by its exit status whether it offered.
TEST_F(ConduitVersionCheckTest, ADeclinedOfferIsNotMadeAgainAtTheNextStart) {
    Offer("5.3.0");
    ASSERT_TRUE(Check()) << "none installed";
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=ConduitVersionCheckChild.SecondStart"
                                " >/dev/null 2>&1";
    const ScopedEnvironment child("MERROW_CONDUIT_CHECK_CHILD", PathOf("").c_str());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kChildDidNotOffer);
}

// The second start of the test above, in the folders it inherits; it does
// nothing when run alone.
TEST(ConduitVersionCheckChild, SecondStart) {
    const char* folder = std::getenv("MERROW_CONDUIT_CHECK_CHILD");
    if (folder == nullptr) {
        GTEST_SKIP() << "the second start of another test";
    }
    // The test program gave itself folders of its own at start: the
    // parent's are put back.
    const fs::path scratch(folder);
    const ScopedEnvironment data("XDG_DATA_HOME", (scratch / "user").c_str());
    const ScopedEnvironment dirs("XDG_DATA_DIRS", (scratch / "local").c_str());
    const ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
    bool opened = false;
    ConduitVersionCheck(scratch / "app/lib/merrow", [&] { opened = true; }).CheckConduitVersion();
    std::_Exit(opened ? kChildOffered : kChildDidNotOffer);
}

// Earlier builds kept the answer in a file named after the preferences
// constant: it is taken over into the program's own domain.
TEST_F(ConduitVersionCheckTest, AnAnswerKeptUnderTheOldDomainIsNotAskedAgain) {
    const fs::path legacy = PathOf("config") / "Merrow" / "kCFPreferencesCurrentApplication.plist";
    fs::create_directories(legacy.parent_path());
    std::ofstream(legacy) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                             "<dict><key>QueriedConduitVersion</key><string>5.3.0</string>"
                             "</dict></plist>\n";
    Offer("5.3.0");
    EXPECT_FALSE(Check()) << "answered under the old domain";
    EXPECT_EQ(Queried(), "5.3.0") << "taken over";
    fs::remove(legacy);
    EXPECT_FALSE(Check()) << "read from the program's domain now";
    Offer("5.4.0");
    EXPECT_TRUE(Check()) << "a newer carried version is still offered";
}

// The answer is kept before the installer opens: an installer that fails,
// or a program that ends while it shows, is not offered at every start.
// Without the HotSync user library nothing is offered or kept.
TEST_F(ConduitVersionCheckTest, TheAnswerIsKeptBeforeTheInstallerOpens) {
    Offer("5.3.0");
    ConduitVersionCheck(
        PathOf("app/lib/merrow"), [] { throw std::runtime_error("no window"); }, false)
        .CheckConduitVersion();
    EXPECT_EQ(Queried(), "") << "no library";
    std::string keptWhenOpened;
    ConduitVersionCheck(PathOf("app/lib/merrow"), [&] {
        keptWhenOpened = Queried();
        throw std::runtime_error("no window");
    }).CheckConduitVersion();
    EXPECT_EQ(keptWhenOpened, "5.3.0");
    EXPECT_FALSE(Check());
}

TEST_F(ConduitVersionCheckTest, NothingCarriedEndsTheCheck) {
    EXPECT_FALSE(Check());
    EXPECT_EQ(Queried(), "");
}

} // namespace
