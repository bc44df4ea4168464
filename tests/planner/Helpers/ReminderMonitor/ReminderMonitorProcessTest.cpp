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
#include "Support/SpawnedProgram.h"
#include "Support/TestPictures.h"
#include "Support/XServer.h"
#include "storage/SQLiteContext.h"

#include <Carbon/GuiApplication.h>
#include <CoreServices/AppleEvents.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
class Monitor : public SpawnedProgram {
public:
    explicit Monitor(const fs::path& errors)
        : SpawnedProgram({MERROW_REMINDER_MONITOR}, "/dev/null", errors) {}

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
    // Whether the monitor accepts a connection on its socket.
    bool SocketAccepts() const {
        const std::string path = Socket().string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }
    // Waits until the monitor takes Apple events.
    bool WaitForSocket(std::chrono::seconds limit) const {
        const auto end = Clock::now() + limit;
        while (!SocketAccepts()) {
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

// The program as a person's session runs it: on an X screen, a favourite
// whose tasks fall due shows its reminder window; the phone changes the
// favourite; then the screen goes away, and the monitor saves the change and
// ends as at quit rather than through std::terminate.
TEST_F(ReminderMonitorProcessTest, ShowsRemindersOnItsScreenAndSavesWhenTheScreenGoes) {
    if (CommandOutput("for tool in Xvfb xdotool sqlite3; do command -v $tool; done | wc -l") !=
        "3\n") {
        GTEST_SKIP() << "needs Xvfb, xdotool and sqlite3";
    }
    {
        Vantrell::Merrow::PhoneSyncControl settings(MWApplicationPrefs::GetPreferencesDomain(),
                                                    nullptr, nullptr);
        settings.SetEnabled(true);
        settings.SetPortSetting("");
    }
    Carbon::EnsureGuiApplication();
    // The sample's reminders were never brought up to date: the first
    // update finds tasks falling due and shows the window.
    const fs::path plans = Write("data/Merrow/Favorites/Plans.mwd", "");
    auto* document = new MerrowDocument(true);
    document->SetRemindersOn(true);
    document->SaveAs(VantPlatform::FileSpecification(plans).GetFSRef(), false);
    document->Close();

    XServer screen;
    ASSERT_FALSE(screen.Display().empty());
    std::optional<Monitor> monitor;
    {
        const ScopedEnvironment display("DISPLAY", screen.Display().c_str());
        const ScopedEnvironment platform("QT_QPA_PLATFORM", nullptr);
        monitor.emplace(PathOf("monitor.log"));
    }
    const std::optional<std::string> port =
        monitor->WaitForLog(std::regex("listening on port ([0-9]+)"), std::chrono::seconds(20));
    ASSERT_TRUE(port) << monitor->Errors();

    std::string windows;
    for (const auto end = Clock::now() + std::chrono::seconds(30);
         windows.empty() && Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        windows =
            CommandOutput("DISPLAY=" + screen.Display() +
                          " xdotool search --onlyvisible --name '^Merrow reminders$' 2>/dev/null");
    }
    EXPECT_FALSE(windows.empty()) << monitor->Errors();
    // The picture of it, where the caller wants one.
    if (TestPictures::Asked() && !windows.empty()) {
        const std::string picture = TestPictures::PathOf("reminder-monitor-screen.png").string();
        EXPECT_EQ(std::system(("DISPLAY=" + screen.Display() + " QT_QPA_PLATFORM=xcb '" +
                               MERROW_SCREEN_GRAB + "' " + windows.substr(0, windows.find('\n')) +
                               " '" + picture + "'")
                                  .c_str()),
                  0);
    }

    // The phone takes the document, renames a task as it does (its stamp
    // and the file's raised) and posts it back.
    const std::string url = "http://127.0.0.1:" + *port;
    const std::string listing =
        CommandOutput("curl -sS --http1.0 --max-time 30 '" + url + "/open/'");
    std::smatch path;
    ASSERT_TRUE(std::regex_search(listing, path, std::regex("<path>(/open/[0-9]+)</path>")))
        << listing;
    const std::string phone = PathOf("phone.mwsql").string();
    ASSERT_EQ(CommandOutput("curl -sS --http1.0 --max-time 30 -o '" + phone +
                            "' -w '%{http_code}' '" + url + path[1].str() + "'"),
              "200");
    ASSERT_EQ(
        CommandOutput("sqlite3 '" + phone +
                      "' \"UPDATE globals SET value = value + 1 WHERE id = 10; UPDATE wishes SET "
                      "name = 'Fold laundry', modificationStamp = (SELECT value FROM globals "
                      "WHERE id = 10) WHERE name = 'Do laundry'; SELECT changes();\""),
        "1\n");
    ASSERT_EQ(CommandOutput("curl -sS --http1.0 --max-time 30 --data-binary '@" + phone +
                            "' -o /dev/null -w '%{http_code}' '" + url + path[1].str() + "'"),
              "200");

    screen.End();
    EXPECT_EQ(monitor->WaitForExit(std::chrono::seconds(20)), 0) << monitor->Errors();
    EXPECT_EQ(monitor->Errors().find("terminate"), std::string::npos) << monitor->Errors();
    EXPECT_FALSE(Accepts(static_cast<std::uint16_t>(std::stoi(*port))));
    EXPECT_FALSE(fs::exists(Socket()));
    auto* saved = new MerrowDocument(false);
    saved->Open(VantPlatform::FileSpecification(plans));
    EXPECT_TRUE(saved->FindWishByName("Fold laundry"));
    EXPECT_FALSE(saved->FindWishByName("Do laundry"));
    saved->Close();
}

// Sent SIGTERM (a session ending, a service manager) or SIGINT (Ctrl-C),
// the monitor ends as at quit: a document the phone sent is saved into the
// Documents folder, made for it on a new account, and becomes a favourite;
// the program ends with 0.
TEST_F(ReminderMonitorProcessTest, AnEndingSignalSavesWhatThePhoneSent) {
    if (CommandOutput("command -v curl").empty()) {
        GTEST_SKIP() << "needs curl";
    }
    {
        Vantrell::Merrow::PhoneSyncControl settings(MWApplicationPrefs::GetPreferencesDomain(),
                                                    nullptr, nullptr);
        settings.SetEnabled(true);
        settings.SetPortSetting("");
    }
    Carbon::EnsureGuiApplication();
    const fs::path sent = PathOf("sent.mwsql");
    { SQLiteContext phone(sent.c_str(), true); }
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove_all(PathOf("Documents"));
        fs::remove_all(PathOf("data/Merrow/Favorites"));
        Monitor monitor(PathOf("monitor.log"));
        const std::optional<std::string> port =
            monitor.WaitForLog(std::regex("listening on port ([0-9]+)"), std::chrono::seconds(20));
        ASSERT_TRUE(port) << monitor.Errors();
        ASSERT_EQ(CommandOutput("curl -sS --http1.0 --max-time 30 --data-binary '@" +
                                sent.string() + "' -o /dev/null -w '%{http_code}' " +
                                "'http://127.0.0.1:" + *port + "/open/'"),
                  "200");
        monitor.Signal(signal);
        EXPECT_EQ(monitor.WaitForExit(std::chrono::seconds(20)), 0) << monitor.Errors();
        const fs::path saved = PathOf("Documents/From phone.mwd");
        ASSERT_TRUE(fs::is_regular_file(saved)) << monitor.Errors();
        EXPECT_TRUE(fs::exists(PathOf("data/Merrow/Favorites/From phone.mwd")));
        auto* document = new MerrowDocument(false);
        document->Open(VantPlatform::FileSpecification(saved));
        EXPECT_GT(document->CountExistingWishes(), 0U);
        document->Close();
    }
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

// Its command line is answered as Merrow answers its own, before anything
// starts: help and the version on standard output, anything else refused
// with the usage; no monitor runs in any case.
TEST_F(ReminderMonitorProcessTest, AnswersHelpAndVersionAndRefusesAnythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output;
        const char* errors;
    };
    const Case cases[] = {
        {{"--help"}, 0, "^Usage: MerrowReminderMonitor \\[--help\\] \\[--version\\]\n", "^$"},
        {{"--version"}, 0, "^Merrow Reminder Monitor [0-9]+\\.[0-9][^\n]*\n$", "^$"},
        {{"--bogus"}, 2, "^$", "^MerrowReminderMonitor: unknown option --bogus\nUsage: "},
        {{"Plans.mwd"}, 2, "^$", "^MerrowReminderMonitor: Plans.mwd: .*\nUsage: "},
        // Every argument is checked, not only the first.
        {{"--help", "extra"}, 2, "^$", "^MerrowReminderMonitor: extra: .*\nUsage: "},
        {{"-h", "--bogus"}, 2, "^$", "^MerrowReminderMonitor: unknown option --bogus\nUsage: "},
        {{"--help", "--version"},
         2,
         "^$",
         "^MerrowReminderMonitor: give --help or --version alone\nUsage: "},
        // What is echoed cannot clear the screen or forge a line of the log.
        {{"--x\x1b[2J\nforged"},
         2,
         "^$",
         "^MerrowReminderMonitor: unknown option --x\\\\x1b\\[2J\\\\nforged\nUsage: "},
        {{"Plans\r\xc2\x9b\xff.mwd"},
         2,
         "^$",
         "^MerrowReminderMonitor: Plans\\\\r\\\\u009b\\\\xff\\.mwd: .*\nUsage: "},
    };
    for (const Case& each : cases) {
        std::vector<std::string> arguments{MERROW_REMINDER_MONITOR};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        SpawnedProgram monitor(arguments, PathOf("out.txt"), PathOf("errors.txt"));
        const std::string name = each.arguments.front();
        EXPECT_EQ(monitor.WaitForExit(std::chrono::seconds(20)), each.status) << name;
        EXPECT_TRUE(std::regex_search(Read(PathOf("out.txt")), std::regex(each.output)))
            << name << ": " << Read(PathOf("out.txt"));
        EXPECT_TRUE(std::regex_search(monitor.Errors(), std::regex(each.errors)))
            << name << ": " << monitor.Errors();
        EXPECT_FALSE(fs::exists(Socket())) << name;
    }
}

// Help or the version that cannot be written (a full disk, a closed
// output) is reported, and the monitor ends with a failure.
TEST_F(ReminderMonitorProcessTest, AnAnswerThatCannotBeWrittenIsReported) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* errors;
    };
    const std::string monitor = MERROW_REMINDER_MONITOR;
    const Case cases[] = {
        {"help to a full disk",
         {monitor, "--help"},
         "^MerrowReminderMonitor: the help could not be written to standard output: No space "
         "left on device\n$"},
        {"version to a full disk",
         {monitor, "--version"},
         "^MerrowReminderMonitor: the version could not be written to standard output: No "
         "space left on device\n$"},
        {"help to a closed output",
         {"/bin/sh", "-c", "exec \"$0\" --help >&-", monitor},
         "^MerrowReminderMonitor: the help could not be written to standard output: Bad file "
         "descriptor\n$"},
    };
    for (const Case& each : cases) {
        SpawnedProgram program(each.arguments, "/dev/full", PathOf("errors.txt"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 1) << each.name;
        EXPECT_TRUE(std::regex_search(program.Errors(), std::regex(each.errors)))
            << each.name << ": " << program.Errors();
    }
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

// Started without a display, or on one that no longer answers (the virtual
// screen of a session that has ended), the monitor says so in one line and
// keeps reminders without windows, as it does with none set; the windowing
// library never gets to end it with its own messages.
TEST_F(ReminderMonitorProcessTest, RunsWithoutWindowsWhenItsDisplayCannotBeReached) {
    if (CommandOutput("command -v Xvfb").empty()) {
        GTEST_SKIP() << "needs Xvfb";
    }
    XServer gone;
    ASSERT_FALSE(gone.Display().empty());
    gone.End();
    struct Case {
        const char* name;
        const char* display;
        const char* platform;
        std::string line;
    };
    const Case cases[] = {
        {"none set", nullptr, nullptr, "No display is set: reminders cannot be shown, only kept"},
        {"gone, platform named", gone.Display().c_str(), "xcb",
         "The display " + gone.Display() +
             " cannot be reached: reminders cannot be shown, only "
             "kept"},
        {"gone, platform chosen by Qt", gone.Display().c_str(), nullptr,
         "The display " + gone.Display() +
             " cannot be reached: reminders cannot be shown, only "
             "kept"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<Monitor> monitor;
        {
            const ScopedEnvironment display("DISPLAY", row.display);
            const ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
            const ScopedEnvironment platform("QT_QPA_PLATFORM", row.platform);
            monitor.emplace(PathOf(std::string(row.name) + ".log"));
        }
        ASSERT_TRUE(WaitForSocket(std::chrono::seconds(20))) << monitor->Errors();
        ASSERT_NO_THROW(Quit());
        EXPECT_EQ(monitor->WaitForExit(std::chrono::seconds(20)), 0) << monitor->Errors();
        const std::string errors = monitor->Errors();
        EXPECT_NE(errors.find(row.line), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.find("qt."), std::string::npos) << errors;
    }
}

} // namespace
