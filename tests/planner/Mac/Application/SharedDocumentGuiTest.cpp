// Two copies of the Merrow program on one document, on the virtual screen
// under a window manager with real keys and clicks. When the first copy
// cannot take the documents of later starts (something stands where it
// listens), each copy says so in a window; the second start on the same
// document, or another login's on it, is asked, and opens it read-only
// (Save then asks for another name) or not at all (Escape, Cancel, or the
// window manager's close key, which answers as Escape; Ctrl-W leaves the
// question up). What the first copy saves is never lost. A binary document is held
// while it is open; a SQLite document is read into an untitled copy and
// never written, so both copies open it, unasked.
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Support/BlockedSocketPlace.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"
#include "storage/SQLiteContext.h"

#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

namespace fs = std::filesystem;

using namespace ProgramOnScreen;

using SharedDocumentGuiTest = ProgramOnScreenTest;

constexpr const char* kIdentifier = "com.vantrell.Merrow";

std::string ThisComputer() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Whether the file comes to have the task (bounded).
bool ComesToHaveTask(const fs::path& file, const char* task) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HasTask(file, task)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Where the question shows its Cancel button, from the alert window's
// bottom right corner.
HIPoint CancelFromBottomRight() {
    Carbon::AlertDescription d;
    d.type = kAlertCautionAlert;
    d.message = "Plan.mwd is already open in another program.";
    d.okText = "Open Read-Only";
    d.cancelText = "Cancel";
    d.defaultButton = kAlertStdAlertOKButton;
    d.cancelButton = kAlertStdAlertCancelButton;
    return AlertButtonFromBottomRight(d, kAlertStdAlertCancelButton);
}

// The alert a program shows now, with the keys given to it: a program
// started while another is in front may show it below the other's windows.
std::string FocusedAlert() {
    const std::string alert = WaitForMenu();
    if (!alert.empty()) {
        Xdotool("windowactivate --sync " + alert);
    }
    return alert;
}

// Whether the window manager stacks the first X window above the second,
// as the person sees them (bounded: the programs and the manager settle).
bool StandsAbove(const std::string& upper, const std::string& lower) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const auto top = static_cast<xcb_window_t>(std::stoul(upper));
    const auto bottom = static_cast<xcb_window_t>(std::stoul(lower));
    bool above = false;
    for (int attempt = 0; atom != nullptr && attempt < 100 && !above; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        if (reply == nullptr) {
            continue;
        }
        // Bottom to top.
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        const std::vector<xcb_window_t> stacking(
            windows, windows + xcb_get_property_value_length(reply) / sizeof(xcb_window_t));
        std::free(reply);
        const auto topAt = std::find(stacking.begin(), stacking.end(), top);
        const auto bottomAt = std::find(stacking.begin(), stacking.end(), bottom);
        above = topAt != stacking.end() && bottomAt != stacking.end() && topAt > bottomAt;
    }
    std::free(atom);
    xcb_disconnect(connection);
    return above;
}

// The lines of the alerts the programs showed, from the given one on.
std::vector<std::string> AlertLines(const fs::path& file, std::size_t from) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return {lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end()};
}

} // namespace

TEST_F(SharedDocumentGuiTest, ASecondStartOnAHeldDocumentAsksAndNothingSavedIsLost) {
    Carbon::EnsureGuiApplication();
    const HIPoint cancel = CancelFromBottomRight();
    const fs::path ae = PathOf("runtime/merrow/ae");
    const fs::path lock = ae / (std::string(kIdentifier) + ".lock");
    const fs::path socket = ae / (std::string(kIdentifier) + ".sock");
    enum class Answer { kReadOnly, kEscape, kCloseKey, kCancel };
    struct Case {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* told; // what the notice says stands in the way, or none
        Answer answer;
        bool otherRuntime = false; // the second as another login starts it
    };
    const std::vector<Case> cases = {
        // Each copy listens, in a runtime folder of its own.
        {"another login", [] {}, [] {}, nullptr, Answer::kCloseKey, true},
        {"a link to nothing at the lock",
         [&] {
             fs::remove(lock); // a listener's lock file, left as listeners leave it
             fs::create_symlink(ae / "nowhere", lock);
         },
         [&] { fs::remove(lock); }, "a symbolic link stands at", Answer::kEscape},
        {"a folder at the socket, with nowhere to move it",
         [&] { TestSupport::BlockSocketPlace(socket); },
         [&] { TestSupport::UnblockSocketPlace(socket); }, "a folder stands at", Answer::kCancel},
        // Last: the second's changes are saved aside as it ends, and its
        // next start would offer them.
        {"a folder at the lock",
         [&] {
             fs::remove(lock);
             fs::create_directory(lock);
         },
         [&] { fs::remove(lock); }, "a folder stands at", Answer::kReadOnly},
    };
    fs::create_directories(ae);
    fs::permissions(PathOf("runtime/merrow"), fs::perms::owner_all);
    fs::permissions(ae, fs::perms::owner_all);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = "case" + std::to_string(++number);
        const fs::path document = SaveSample(prefix + ".mwd");
        const fs::path documentLock = PathOf("." + prefix + ".mwd.lock");
        // A lock file a killed copy left: taken over by the first start.
        std::ofstream(documentLock) << "Merrow document lock\ncomputer=" + ThisComputer() +
                                           "\nprocess=999999\nuser=sam\nprogram=Merrow\n";
        c.block();
        const std::size_t alertsBefore = AlertLines(PathOf("alerts.txt"), 0).size();

        SpawnedProgram first({MERROW_PROGRAM, document.string()}, PathOf(prefix + "-a.out"),
                             PathOf(prefix + "-a.err"));
        std::string notice;
        if (c.told != nullptr) {
            notice = FocusedAlert();
            ASSERT_FALSE(notice.empty()) << first.Errors();
            ASSERT_TRUE(KeysTo(notice, "key Return"));
        }
        const std::string held = WaitForWindow("^" + prefix + ".mwd$");
        ASSERT_FALSE(held.empty()) << first.Errors();
        const std::string record = Read(documentLock);
        const std::string process =
            record.substr(record.find("process=") + 8,
                          record.find('\n', record.find("process=")) - record.find("process=") - 8);
        ASSERT_NE(process, "999999") << "the left-over lock was not taken over";

        std::optional<ScopedEnvironment> login;
        if (c.otherRuntime) {
            fs::create_directories(PathOf("runtime2"));
            fs::permissions(PathOf("runtime2"), fs::perms::owner_all);
            login.emplace("XDG_RUNTIME_DIR", PathOf("runtime2").c_str());
        }
        SpawnedProgram second({MERROW_PROGRAM, document.string()}, PathOf(prefix + "-b.out"),
                              PathOf(prefix + "-b.err"));
        login.reset();
        if (c.told != nullptr) {
            notice = FocusedAlert();
            ASSERT_FALSE(notice.empty()) << second.Errors();
            ASSERT_TRUE(KeysTo(notice, "key Return"));
        }
        const std::string question =
            WaitForProgramWindow("[ \"$name\" = merrow ] && [ \"$Y\" -gt 0 ]" +
                                 (notice.empty() ? std::string() : " && [ $w != " + notice + " ]"));
        ASSERT_FALSE(question.empty()) << second.Errors();
        // The question shows above the document the first copy holds: the
        // first copy does not stack its windows over another program's
        // when the focus leaves it.
        EXPECT_TRUE(StandsAbove(question, held));
        Xdotool("windowactivate --sync " + question);
        const std::vector<std::string> shown = AlertLines(PathOf("alerts.txt"), alertsBefore);
        const std::size_t notices = c.told != nullptr ? 2 : 0;
        ASSERT_EQ(shown.size(), notices + 1);
        for (std::size_t i = 0; i < notices; ++i) {
            EXPECT_EQ(
                shown[i].rfind("Merrow cannot take documents from other copies of itself.", 0), 0u)
                << shown[i];
            EXPECT_NE(shown[i].find(c.told), std::string::npos) << shown[i];
        }
        EXPECT_EQ(shown[notices].rfind("\u201C" + prefix +
                                           ".mwd\u201D is already open in another "
                                           "program. | It is open in Merrow on this "
                                           "computer (process " +
                                           process + ")",
                                       0),
                  0u)
            << shown[notices];
        switch (c.answer) {
        case Answer::kReadOnly:
            ASSERT_TRUE(KeysTo(question, "key Return"));
            break;
        case Answer::kEscape:
            // Ctrl-W, a window's close, leaves the question up: it is
            // answered.
            ASSERT_TRUE(KeysTo(question, "key ctrl+w"));
            EXPECT_EQ(WaitForProgramWindow("[ $w = " + question + " ]"), question);
            ASSERT_TRUE(KeysTo(question, "key Escape"));
            break;
        case Answer::kCloseKey:
            // The window manager's close key answers as Escape does.
            ASSERT_TRUE(KeysTo(question, "key alt+F4"));
            break;
        case Answer::kCancel: {
            const HIPoint size = WindowSize(question);
            ASSERT_TRUE(ClickIn(question, HIPoint{size.x - cancel.x, size.y - cancel.y}));
            break;
        }
        }

        // The second shows it read-only, or shows nothing.
        const std::string readOnly = WaitForWindow("^" + prefix + ".mwd \\(read-only\\)$",
                                                   c.answer == Answer::kReadOnly ? 400 : 20);
        EXPECT_EQ(readOnly.empty(), c.answer != Answer::kReadOnly) << second.Errors();

        // A task typed and saved in the first is in the file.
        Xdotool("windowactivate --sync " + held);
        ASSERT_TRUE(KeysTo(held, "key ctrl+k"));
        ASSERT_TRUE(KeysTo(held, "type 'Typed in the first'"));
        ASSERT_TRUE(KeysTo(held, "key Return ctrl+s"));
        EXPECT_TRUE(ComesToHaveTask(document, "Typed in the first")) << first.Errors();

        if (!readOnly.empty()) {
            // A task typed there and saved: Save asks for another name.
            Xdotool("windowactivate --sync " + readOnly);
            ASSERT_TRUE(KeysTo(readOnly, "key ctrl+k"));
            ASSERT_TRUE(KeysTo(readOnly, "type 'Typed in the second'"));
            ASSERT_TRUE(KeysTo(readOnly, "key Return ctrl+s"));
            const std::string sheet = WaitForWindow("^Save$");
            ASSERT_FALSE(sheet.empty()) << second.Errors();
            ASSERT_TRUE(KeysTo(sheet, "key Escape"));
        }
        // Ended from outside, it saves its changes aside, never into the
        // document; with nothing open, it had its menu bar only.
        second.Signal(SIGTERM);
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
        Xdotool("windowactivate --sync " + held);
        ASSERT_TRUE(KeysTo(held, "key ctrl+q"));
        EXPECT_EQ(first.WaitForExit(std::chrono::seconds(20)), 0) << first.Errors();

        EXPECT_TRUE(HasTask(document, "Typed in the first"));
        EXPECT_FALSE(HasTask(document, "Typed in the second"));
        EXPECT_FALSE(fs::exists(documentLock)) << "the lock goes with the program";
        c.unblock();
        EndReminderMonitorsOf(PathOf("runtime"));
        EndReminderMonitorsOf(PathOf("runtime2"));
    }
}

// A SQLite document is read into an untitled copy that never writes the
// file: a second copy of the program opens it too, unasked, and the file
// stays as it was.
TEST_F(SharedDocumentGuiTest, BothCopiesReadASQLiteDocumentUnasked) {
    Carbon::EnsureGuiApplication();
    const fs::path document = PathOf("Plan.mwsql");
    { SQLiteContext made(document.c_str(), true); }
    const std::string before = Read(document);
    const fs::path lock = PathOf("runtime/merrow/ae") / (std::string(kIdentifier) + ".lock");
    fs::create_directories(lock);
    fs::permissions(PathOf("runtime/merrow"), fs::perms::owner_all);
    fs::permissions(PathOf("runtime/merrow/ae"), fs::perms::owner_all);

    std::vector<std::unique_ptr<SpawnedProgram>> programs;
    std::vector<std::string> windows;
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        programs.push_back(std::make_unique<SpawnedProgram>(
            std::vector<std::string>{MERROW_PROGRAM, document.string()},
            PathOf(std::string(name) + ".out"), PathOf(std::string(name) + ".err")));
        const std::string notice = FocusedAlert();
        ASSERT_FALSE(notice.empty()) << programs.back()->Errors();
        ASSERT_TRUE(KeysTo(notice, "key Return"));
        // Each opens an untitled copy; the second is asked nothing.
        const std::string window = WaitForProgramWindow(
            "[ \"$name\" = \"Untitled 1\" ]" +
            (windows.empty() ? std::string() : " && [ $w != " + windows[0] + " ]"));
        ASSERT_FALSE(window.empty()) << programs.back()->Errors();
        windows.push_back(window);
    }
    const std::vector<std::string> shown = AlertLines(PathOf("alerts.txt"), 0);
    EXPECT_EQ(shown.size(), 2u) << "the notices only";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        Xdotool("windowactivate --sync " + windows[i]);
        ASSERT_TRUE(KeysTo(windows[i], "key ctrl+q"));
        EXPECT_EQ(programs[i]->WaitForExit(std::chrono::seconds(20)), 0) << programs[i]->Errors();
    }
    EXPECT_TRUE(Read(document) == before);
    fs::remove(lock);
}
