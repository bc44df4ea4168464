// Configuring each conduit plug-in as the sync software does, on a real X
// display (run under xvfb-run): HotSyncHost --configure shows the settings
// as a window centred on the screen, since the host has no window of its
// own; a person answers it with xdotool. Return is OK and writes the
// settings, Escape is Cancel and writes nothing; the host hears 0 both ways.
#include "Support/FailedRun.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Mode {
    const char* mName;
    const char* mOptions;
    const char* mPlugIn;
};

const Mode kModes[] = {
    {"PalmDesktop", "", MERROW_TEST_PALM_DESKTOP_CONDUIT},
    {"MissingSync", "--missing-sync", MERROW_TEST_MISSING_SYNC_CONDUIT},
};

// The output of a shell command; its exit status in status.
std::string Capture(const std::string& command, int& status) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return {};
    }
    std::string output;
    std::array<char, 4096> buffer;
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), read);
    }
    const int wait = ::pclose(pipe);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return output;
}

std::string Xdotool() {
    const char* tool = std::getenv("MERROW_XDOTOOL");
    return tool != nullptr && *tool != '\0' ? tool : "xdotool";
}

class ConfigureOnScreen : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(PathOf("HotSync/ada/Handheld"));
        fs::create_directories(PathOf("home/run"));
        Write("HotSync/Users", "1\tAda\tada\n");
    }
    void TearDown() override {
        TestSupport::KeepFailedRun(mFolder);
        ScratchFolder::TearDown();
    }

    fs::path SettingsFile() const {
        return PathOf("HotSync/ada/Conduit Settings/Merrow Conduit Settings");
    }

    // Starts HotSyncHost --configure in the background (ended after a
    // minute at most); its exit status goes to the file "status".
    void StartHost(const Mode& mode) {
        // Scratch paths hold no quote.
        const std::string command =
            "(env HOME='" + PathOf("home").string() + "' XDG_DATA_HOME='" +
            PathOf("home/data").string() + "' XDG_CONFIG_HOME='" + PathOf("home/config").string() +
            "' XDG_RUNTIME_DIR='" + PathOf("home/run").string() + "' MERROW_HOTSYNC_ROOT='" +
            PathOf("HotSync").string() + "' MERROW_HOTSYNC_LIBRARY='" +
            MERROW_TEST_HOTSYNC_LIBRARY + "' QT_QPA_PLATFORM=xcb timeout 60 '" +
            MERROW_TEST_HOTSYNC_HOST + "' --configure " + mode.mOptions + " '" + mode.mPlugIn +
            "' Ada >'" + PathOf("output").string() + "' 2>'" + PathOf("errors").string() +
            "'; echo $? >'" + PathOf("status.part").string() + "'; mv '" +
            PathOf("status.part").string() + "' '" + PathOf("status").string() + "') &";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The settings window, once it shows (waited for, bounded); "" if never.
    std::string WaitForWindow() {
        int status = 0;
        std::string id = Capture("timeout 30 '" + Xdotool() +
                                     "' search --sync --onlyvisible --name '^Merrow$' | head -1",
                                 status);
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
            id.pop_back();
        }
        return id;
    }

    // The host's exit status, once it has ended (waited for, bounded by the
    // host's own time limit); -1 if it never ends.
    int WaitForHost() {
        int status = 0;
        const std::string text =
            Capture("timeout 90 sh -c 'while [ ! -e \"" + PathOf("status").string() +
                        "\" ]; do sleep 0.05; done; cat \"" + PathOf("status").string() + "\"'",
                    status);
        return status == 0 && !text.empty() ? std::stoi(text) : -1;
    }

    // Writes what the screen shows of the window as a PNG file.
    static void Grab(const std::string& window, const fs::path& file) {
        int status = 0;
        Capture("'" + std::string(MERROW_TEST_SCREEN_GRAB) + "' " + window + " '" + file.string() +
                    "'",
                status);
        EXPECT_EQ(status, 0) << file;
    }

    // Presses the key with the pointer over the window, which then has the
    // keyboard (no window manager runs: the focus follows the pointer).
    void Press(const std::string& window, const char* key) {
        int status = 0;
        Capture("'" + Xdotool() + "' mousemove --window " + window + " 12 12 key " + key, status);
        ASSERT_EQ(status, 0);
    }
};

TEST_F(ConfigureOnScreen, ReturnWritesTheSettingsAndEscapeDoesNot) {
    for (const Mode& mode : kModes) {
        for (const char* key : {"Escape", "Return"}) {
            SCOPED_TRACE(std::string(mode.mName) + " " + key);
            fs::remove(PathOf("status"));
            fs::remove_all(PathOf("HotSync/ada/Conduit Settings"));
            StartHost(mode);
            const std::string window = WaitForWindow();
            ASSERT_FALSE(window.empty()) << Read(PathOf("errors"));
            if (std::string(key) == "Return") {
                // What a person sees, kept for looking at, once drawn.
                Grab(window, TestPictures::PathOf(std::string("configure-") + mode.mName + ".png"));
            }
            Press(window, key);
            EXPECT_EQ(WaitForHost(), 0) << Read(PathOf("errors"));
            EXPECT_NE(Read(PathOf("output")).find("action: Synchronize\n"), std::string::npos);
            EXPECT_EQ(fs::exists(SettingsFile()), std::string(key) == "Return")
                << Read(PathOf("errors"));
        }
    }
}

} // namespace
