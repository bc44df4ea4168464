// The reminder monitor program run as the application runs it: a child of
// the test under scratch folders on the offscreen platform, quit by the
// application's quit event, and a second copy that ends at once.
#include "Conduit/Common/WithDocumentClosedInMW.h"
#include "Engine/MWApplicationPrefs.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Mac/Sources/ReminderMonitorIdentifier.h"
#include "Platform/AERecordWrapper.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Support/ScratchFolder.h"

#include <Carbon/GuiApplication.h>
#include <CoreServices/AppleEvents.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The monitor started as a child, its standard error in a file.
class Monitor {
public:
    explicit Monitor(const fs::path& errors)
        : mErrors(errors) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::string program = MERROW_REMINDER_MONITOR;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv, environ) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Monitor() {
        if (mPid > 0 && !mStatus) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The exit status once the program ended within the limit.
    std::optional<int> WaitForExit(std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (!mStatus) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mStatus = status;
                break;
            }
            if (Clock::now() > end) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(*mStatus) ? std::optional<int>(WEXITSTATUS(*mStatus)) : std::nullopt;
    }
    std::string Errors() const {
        std::ifstream in(mErrors, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The first match of the pattern's group in standard error, waiting up
    // to the limit for it to be written.
    std::optional<std::string> WaitForLog(const std::regex& pattern,
                                          std::chrono::seconds limit) const {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            std::smatch match;
            const std::string errors = Errors();
            if (std::regex_search(errors, match, pattern)) {
                return match.size() > 1 ? match[1].str() : match[0].str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t mPid = -1;
    std::optional<int> mStatus;
    fs::path mErrors;
};

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class ReminderMonitorProcessTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        for (const char* folder : {"config", "data/Merrow/Favorites", "runtime", "Documents"}) {
            fs::create_directories(PathOf(folder));
        }
        fs::permissions(PathOf("runtime"), fs::perms::owner_all);
        for (const auto& [name, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
            mEnvironment.push_back(
                std::make_unique<ScopedEnvironment>(name, PathOf(folder).c_str()));
        }
        mEnvironment.push_back(std::make_unique<ScopedEnvironment>("HOME", mFolder.c_str()));
        mEnvironment.push_back(std::make_unique<ScopedEnvironment>("QT_QPA_PLATFORM", "offscreen"));
        mEnvironment.push_back(std::make_unique<ScopedEnvironment>("AVAHI_COMPAT_NOWARN", "1"));
    }
    void TearDown() override {
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    // The socket the monitor listens on for Apple events.
    fs::path Socket() const {
        return PathOf("runtime") / "merrow" / "ae" /
               (std::string(Vantrell::Merrow::kReminderMonitorIdentifier) + ".sock");
    }
    bool WaitForSocket(std::chrono::seconds limit) const {
        const auto end = Clock::now() + limit;
        while (!fs::exists(Socket())) {
            if (Clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static void Quit() {
        AppleEventWrappers::Record quit(kCoreEventClass, 'quit',
                                        Vantrell::Merrow::kReminderMonitorIdentifier);
        quit.Send();
    }

private:
    std::vector<std::unique_ptr<ScopedEnvironment>> mEnvironment;
};

TEST_F(ReminderMonitorProcessTest, ServesThePhoneAndFreesThePortBeforeItsQuitReply) {
    {
        Vantrell::Merrow::PhoneSyncControl settings(MWApplicationPrefs::GetPreferencesDomain(),
                                                    nullptr, nullptr);
        settings.SetEnabled(true);
        settings.SetPortSetting("");
    }
    const fs::path notes = Write("data/Merrow/Favorites/Notes.txt", "not a plan");
    Carbon::EnsureGuiApplication();
    const fs::path plans = Write("data/Merrow/Favorites/Plans.mwd", "");
    auto* document = new MerrowDocument(true);
    document->SaveAs(VantPlatform::FileSpecification(plans).GetFSRef(), false);
    document->Close();
    const std::string saved = Read(plans);
    Monitor monitor(PathOf("monitor.log"));
    const std::optional<std::string> port =
        monitor.WaitForLog(std::regex("listening on port ([0-9]+)"), std::chrono::seconds(20));
    ASSERT_TRUE(port) << monitor.Errors();
    ASSERT_TRUE(WaitForSocket(std::chrono::seconds(20))) << monitor.Errors();
    const auto number = static_cast<std::uint16_t>(std::stoi(*port));
    EXPECT_TRUE(Accepts(number));
    // The phone sees the favourite among the open documents.
    std::string listing;
    if (FILE* curl = ::popen(
            ("curl -sS --http1.0 --max-time 30 'http://127.0.0.1:" + *port + "/open/'").c_str(),
            "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, curl) != nullptr) {
            listing += buffer;
        }
        ::pclose(curl);
    }
    EXPECT_NE(listing.find("<name>Plans.mwd</name>"), std::string::npos) << listing;

    // A second copy finds the first and ends at once.
    Monitor second(PathOf("second.log"));
    EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();

    ASSERT_NO_THROW(Quit());
    // The reply came after the server stopped.
    EXPECT_FALSE(Accepts(number));
    EXPECT_EQ(monitor.WaitForExit(std::chrono::seconds(20)), 0) << monitor.Errors();
    EXPECT_EQ(Read(notes), "not a plan");
    EXPECT_TRUE(Read(plans) == saved) << "an untouched favourite is not written";
}

TEST_F(ReminderMonitorProcessTest, RunsWithoutAServerWhenSyncIsOff) {
    {
        Vantrell::Merrow::PhoneSyncControl settings(MWApplicationPrefs::GetPreferencesDomain(),
                                                    nullptr, nullptr);
        settings.SetEnabled(false);
    }
    Monitor monitor(PathOf("monitor.log"));
    ASSERT_TRUE(WaitForSocket(std::chrono::seconds(20))) << monitor.Errors();
    EXPECT_NO_THROW(Quit());
    EXPECT_EQ(monitor.WaitForExit(std::chrono::seconds(20)), 0) << monitor.Errors();
    EXPECT_EQ(monitor.Errors().find("phone sync"), std::string::npos) << monitor.Errors();
}

TEST_F(ReminderMonitorProcessTest, AHotSyncTakesTheDesktopFileFromTheMonitor) {
    Carbon::EnsureGuiApplication();
    const fs::path desktop = Write("data/Merrow/Favorites/Desktop.mwd", "");
    const fs::path handheld = Write("Handheld.mwd", "");
    for (const auto& [path, sample] : {std::pair{desktop, false}, std::pair{handheld, true}}) {
        auto* document = new MerrowDocument(sample);
        document->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
        document->Close();
    }
    Monitor monitor(PathOf("monitor.log"));
    ASSERT_TRUE(WaitForSocket(std::chrono::seconds(20))) << monitor.Errors();
    const VantPlatform::FileSystemAlias alias(VantPlatform::FileSpecification(desktop).GetFSRef());
    {
        // The conduit finds the monitor holding the file and has it saved
        // and closed, then writes the handheld's result.
        WithDocumentClosedInMW closed(alias.GetAlias());
        EXPECT_TRUE(closed.WasClosed());
        fs::copy_file(handheld, desktop, fs::copy_options::overwrite_existing);
    }
    ASSERT_NO_THROW(Quit());
    EXPECT_EQ(monitor.WaitForExit(std::chrono::seconds(20)), 0) << monitor.Errors();
    EXPECT_TRUE(Read(desktop) == Read(handheld));
}

} // namespace
