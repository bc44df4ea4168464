// What the tests of the whole program on the virtual screen share: scratch
// folders for its settings and data, finding its X windows (waited for,
// bounded), clicking into them with xdotool, the first start's conduit
// offer counted as answered, and the reminder monitor that the program
// starts as it quits ended with the test.
#pragma once

#include "Mac/Interface/HotSync/ConduitVersionCheck.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/FailedRun.h"
#include "Support/ScratchFolder.h"
#include "Support/SpawnedProgram.h"

#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace ProgramOnScreen {

// Runs xdotool with the arguments; true when it succeeded.
inline bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

// Whether the X window has the input focus.
inline bool HasFocus(const std::string& window) {
    const std::string focus = CommandOutput("xdotool getwindowfocus 2>/dev/null");
    return !window.empty() && focus.substr(0, focus.find('\n')) == window;
}

// Keys for a window of the program (an xdotool command, "key ctrl+s" or
// "type 'Oat milk'"), typed as a person types them: on the keyboard
// (XTEST), into the window that has the focus, once the window has it
// (waited for, bounded). xdotool's own --window picks between the
// keyboard and an event sent to the window key by key, by where the focus
// is at that moment: when a key moves the focus (Ctrl-S shows a sheet
// that takes it, Ctrl-Q closes the window), the key pressed on the
// keyboard is released by a sent event, which the X server never hears.
// The key then stays down on the server, which drops the next press of it
// (the first "s" typed into the sheet) and repeats it into whatever has
// the focus. A window that never takes the focus is sent the keys.
inline bool KeysTo(const std::string& window, const std::string& command, int attempts = 400) {
    for (int attempt = 0; attempt < attempts && !HasFocus(window); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (HasFocus(window)) {
        return Xdotool(command);
    }
    const std::size_t verb = command.find(' ');
    return Xdotool(command.substr(0, verb) + " --window " + window + command.substr(verb));
}

// Where the X window is on the screen.
inline HIPoint WindowOrigin(const std::string& window) {
    const std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + window);
    auto value = [&](const std::string& key) {
        const std::size_t at = shell.find(key + "=");
        return at == std::string::npos ? 0.0 : std::atof(shell.c_str() + at + key.size() + 1);
    };
    return HIPoint{value("X"), value("Y")};
}

// A point of a view, from the window's top left corner (its frame
// included), so that a click finds it wherever the window is shown.
inline HIPoint InWindow(WindowRef window, HIViewRef view, CGPoint point) {
    const HIPoint global = CarbonDriver::ToGlobal(view, point);
    Rect frame{};
    GetWindowBounds(window, kWindowStructureRgn, &frame);
    return HIPoint{global.x - frame.left, global.y - frame.top};
}

inline HIPoint Middle(const CGRect& rect) {
    return CGPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
}

// Whether the document file has the task; false when it cannot be read.
inline bool HasTask(const std::filesystem::path& file, const char* task) {
    auto* document = new MerrowDocument(false);
    bool found = false;
    try {
        document->Open(VantPlatform::FileSpecification(file));
        found = static_cast<bool>(document->FindWishByName(task));
    } catch (const std::exception&) {
    }
    document->Close();
    return found;
}

// The size of the X window.
inline HIPoint WindowSize(const std::string& window) {
    const std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + window);
    auto value = [&](const std::string& key) {
        const std::size_t at = shell.find(key + "=");
        return at == std::string::npos ? 0.0 : std::atof(shell.c_str() + at + key.size() + 1);
    };
    return HIPoint{value("WIDTH"), value("HEIGHT")};
}

// Where an alert of that description shows the button, from its window's
// bottom right corner: the buttons stand in a row along its bottom,
// whatever the text above them. Laid out here as the programs lay it out.
inline HIPoint AlertButtonFromBottomRight(const Carbon::AlertDescription& description,
                                          SInt16 button) {
    Carbon::DialogAlertPresenter presenter;
    DialogRef alert = nullptr;
    EXPECT_EQ(Carbon::CreateAlert(description, &alert), noErr);
    EXPECT_TRUE(presenter.PresentAlert(alert));
    Rect content{};
    GetWindowBounds(Carbon::GetAlertDialogWindow(alert), kWindowContentRgn, &content);
    HIRect frame{};
    HIViewGetFrame(Carbon::GetAlertDialogButton(alert, button), &frame);
    presenter.DismissAlert(alert);
    DisposeDialog(alert);
    return HIPoint{content.right - content.left - Middle(frame).x,
                   content.bottom - content.top - Middle(frame).y};
}

// A click at a point from the X window's top left corner.
inline bool ClickIn(const std::string& window, HIPoint offset) {
    const HIPoint origin = WindowOrigin(window);
    return Xdotool("mousemove " + std::to_string(static_cast<int>(origin.x + offset.x)) + " " +
                   std::to_string(static_cast<int>(origin.y + offset.y)) + " click 1");
}

// The program's first X window, named and placed as the shell test over
// $name and $Y asks, waited for (bounded). The menu bar, the menus and the
// alerts are named "merrow" (in the window manager's name only, which
// xdotool's search by name does not find); sheets "Merrow".
inline std::string WaitForProgramWindow(const std::string& test, int attempts = 400) {
    const std::string command =
        "for w in $(xdotool search --onlyvisible --class merrow 2>/dev/null); do "
        "name=$(xdotool getwindowname $w); eval $(xdotool getwindowgeometry --shell $w); "
        "if " +
        test + "; then echo $w; fi; done";
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string found = CommandOutput(command);
        if (!found.empty()) {
            return found.substr(0, found.find('\n'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}
inline std::string WaitForMenuBar() {
    return WaitForProgramWindow("[ \"$name\" = merrow ] && [ \"$Y\" -eq 0 ]");
}
// A menu, or an alert (not a sheet): an untitled window below the menu bar.
inline std::string WaitForMenu() {
    return WaitForProgramWindow("[ \"$name\" = merrow ] && [ \"$Y\" -gt 0 ]");
}
inline std::string WaitForAlert(int attempts = 400) {
    return WaitForProgramWindow("[ \"$name\" = Merrow ]", attempts);
}

// The X window whose title contains the text, waited for (bounded).
inline std::string WaitForWindow(const std::string& title, int attempts = 400) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string found =
            CommandOutput("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
        if (!found.empty()) {
            return found.substr(0, found.find('\n'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// The processor time the process has taken so far, in clock ticks.
inline long long ProcessorTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    // The fields after the name, which ends at the last ')': utime and
    // stime are the 12th and 13th of them.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) {
            ticks += std::atoll(field.c_str());
        }
    }
    return ticks;
}

// Waits (bounded) until the file holds the text; true when it does.
inline bool WaitForLine(const std::filesystem::path& file, const std::string& text,
                        std::chrono::steady_clock::duration bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::ifstream in(file, std::ios::binary);
        const std::string contents{std::istreambuf_iterator<char>(in), {}};
        if (contents.find(text) != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits (bounded) until the process takes next to no processor time for
// half a second: the work a change queued is done.
inline bool Settles(pid_t pid, int attempts = 1200) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const long long before = ProcessorTicks(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (ProcessorTicks(pid) - before < sysconf(_SC_CLK_TCK) / 20) {
            return true;
        }
    }
    return false;
}

// The program offers its conduit's installer at a first start, in a window
// over the middle of the screen that takes the first click; the offer is
// marked as answered, as after a first start.
inline void AnswerTheConduitOffer() {
    using Vantrell::Merrow::Interface::ConduitVersionCheck;
    const MacFramework::String carried = ConduitVersionCheck(true).GetBundledConduitVersion();
    if (carried.empty()) {
        return;
    }
    const CFStringRef program = CFSTR("com.vantrell.Merrow");
    const CFStringRef key = CFStringCreateWithCString(
        nullptr, ConduitVersionCheck::kQueriedVersionKey, kCFStringEncodingASCII);
    CFPreferencesSetAppValue(key, static_cast<CFStringRef>(carried), program);
    CFRelease(key);
    ASSERT_TRUE(CFPreferencesAppSynchronize(program));
}

// Ends the reminder monitors that the programs of a test started (the
// program starts one as it quits): those that run with the test's runtime
// folder. They are not the test's children, and would outlive the test and
// its screen. Each is asked to end (SIGTERM), then waited for (bounded).
inline void EndReminderMonitorsOf(const std::filesystem::path& runtime) {
    const std::string mine = "XDG_RUNTIME_DIR=" + runtime.string();
    std::vector<pid_t> monitors;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path() / "exe", gone).filename() !=
            "MerrowReminderMonitor") {
            continue;
        }
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        const std::string environment{std::istreambuf_iterator<char>(in), {}};
        if (environment.find(std::string(1, '\0') + mine + '\0') != std::string::npos ||
            environment.rfind(mine + '\0', 0) == 0) {
            monitors.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    for (pid_t monitor : monitors) {
        ::kill(monitor, SIGTERM);
        const std::filesystem::path status =
            std::filesystem::path("/proc") / std::to_string(monitor) / "status";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::ifstream in(status);
            std::string line;
            bool running = false;
            while (std::getline(in, line)) {
                running = running || (line.rfind("State:", 0) == 0 &&
                                      line.find_first_of("Z", 6) == std::string::npos);
            }
            if (!running) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// The program on the virtual screen the tests run under, in folders of its
// own; what it told a person in alerts is checked to be in words, and the
// reminder monitor its quits started ends with the test.
class ProgramOnScreenTest : public ScratchFolder {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || CommandOutput("command -v xdotool").empty()) {
            GTEST_SKIP() << "needs xvfb-run and xdotool";
        }
        ScratchFolder::SetUp();
        for (const char* folder : {"config", "data", "runtime", "tmp"}) {
            std::filesystem::create_directories(PathOf(folder));
        }
        std::filesystem::permissions(PathOf("runtime"), std::filesystem::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", PathOf("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
        // The programs' log: Merrow.log in state/Merrow.
        ::setenv("XDG_STATE_HOME", PathOf("state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", PathOf("runtime").c_str(), 1);
        ::setenv("TMPDIR", PathOf("tmp").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The programs started here write down every alert they show.
        ::setenv("MERROW_RECORD_ALERTS", PathOf("alerts.txt").c_str(), 1);
        AnswerTheConduitOffer();
    }
    // What a person read in them is in words: no source file, exception
    // class or bare error code.
    void TearDown() override {
        std::ifstream alerts(PathOf("alerts.txt"));
        std::string line;
        while (std::getline(alerts, line)) {
            EXPECT_FALSE(std::regex_search(line, std::regex(R"(\.cpp|Exception|error -?\d)")))
                << line;
        }
        ::unsetenv("MERROW_RECORD_ALERTS");
        TestSupport::KeepFailedRun(mFolder);
        EndReminderMonitorsOf(PathOf("runtime"));
        ScratchFolder::TearDown();
    }

    // A document of the sample data saved under the name.
    std::filesystem::path SaveSample(const std::string& name) {
        Carbon::EnsureGuiApplication();
        const std::filesystem::path path = Write(name, "");
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        auto* document = new MerrowDocument(true);
        document->SaveAs(ref, false);
        document->Close();
        return path;
    }

    // Saves the document under the path, a new file.
    void SaveInto(MerrowDocument& document, const std::filesystem::path& path) {
        Write(path.filename().string(), "");
        FSRef ref{};
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        document.SaveAs(ref, false);
    }

    // Where a picture goes: $MERROW_PICTURES, when set, for a person to
    // look at; else the scratch folder.
    std::filesystem::path Picture(const std::string& name) const {
        const char* pictures = std::getenv("MERROW_PICTURES");
        if (pictures == nullptr || *pictures == '\0') {
            return PathOf(name + ".png");
        }
        std::filesystem::create_directories(pictures);
        return std::filesystem::path(pictures) / (name + ".png");
    }
};

} // namespace ProgramOnScreen
