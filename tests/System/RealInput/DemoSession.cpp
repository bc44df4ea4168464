/*
 * Runs the demo program as a child process and steers it with text lines over two pipes, so that
 * tests can compare what it draws with what the screen shows. Send writes one command and gathers
 * the answer through ReadLine, and State and Snapshot are built on it. Real input goes through
 * xdotool, screen images come from Qt, and window manager state is set directly over xcb. The
 * constructor waits for the first answer, and the destructor ends the child and removes its
 * folder. Failures are mostly reported as std::runtime_error.
 */
#include "System/RealInput/DemoSession.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace RealInput {

namespace {

// The limit for one line, not for a whole command: ReadLine starts a new deadline on every call.
constexpr auto kAnswerTime = std::chrono::seconds(20);

// A variable that is set but empty counts as unset.
const char* Setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Spawns the program with the arguments; its standard input and output on
// the descriptors given (-1: inherited).
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int in,
            int out) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once `words` is complete, because adding a string could move the
    // others and leave the pointers dangling.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry close-on-exec, so the child keeps these two descriptors
    // while the original pipe ends close when it starts.
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    }
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    }
    pid_t pid = -1;
    // Searches PATH for a bare program name. The error number is the return value and not errno,
    // which is why it goes to strerror directly.
    int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
    return pid;
}

// The words give right and bottom as exclusive, while QRect's corner points are inclusive. "10 20
// 110 70" becomes the corners (10, 20) and (109, 69), a size of 100 by 50.
QRect ReadRect(std::istringstream& words) {
    int left = 0, top = 0, right = 0, bottom = 0;
    words >> left >> top >> right >> bottom;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// "key=value" words: the value after the key.
int ValueOf(std::istringstream& words, const std::string& key) {
    std::string word;
    words >> word;
    // A search from the end limited to position 0 tests for a prefix. For "front=1" the key and
    // the sign take 6 characters, which leaves "1".
    if (word.rfind(key + "=", 0) != 0) {
        throw std::runtime_error("expected " + key + " in the demo's state");
    }
    return std::stoi(word.substr(key.size() + 1));
}

// QGuiApplication keeps references to argc and argv, so both must live as long as it does and are
// static. It is created on first use and never deleted.
QGuiApplication& Application() {
    static int argc = 1;
    static char name[] = "RealInputTests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return *application;
}

} // namespace

// The process ID in the folder's name keeps test runs that go on at the same time apart.
DemoSession::DemoSession()
    : mFolder(std::filesystem::temp_directory_path() / ("real-input-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(mFolder);
    int in[2], out[2];
    // Close-on-exec keeps this side's pipe ends out of the child and out of later xdotool
    // processes. A stray copy of the writing end would keep the demo from seeing its input close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipes");
    }
    mPid = Spawn(Setting("MERROW_UI_DEMO", "MerrowUIDemo"), {"--commands"}, in[0], out[1]);
    // The child has its own copies by now. If out[1] stayed open here, ReadLine would never see
    // the end of the output after the demo dies.
    close(in[0]);
    close(out[1]);
    mIn = in[1];
    mOut = out[0];
    // Writing to a demo that has ended would otherwise kill the test process. Ignored, the signal
    // turns into a failed write that Send reports.
    signal(SIGPIPE, SIG_IGN);
    Send("settle");
}

DemoSession::~DemoSession() {
    // A demo that is already gone makes Send throw, and an exception must not leave a destructor.
    try {
        Send("quit");
    } catch (const std::exception&) {
    }
    close(mIn);
    close(mOut);
    // Bounded: a demo that does not end is ended.
    int status = 0;
    // Up to 400 tries with 50 ms between them give the demo about 20 seconds. The loop also ends
    // as soon as waitpid has collected the child.
    for (int attempt = 0; attempt < 400 && waitpid(mPid, &status, WNOHANG) == 0; ++attempt) {
        Pause();
    }
    // Zero means the child still runs. If the loop already collected it, waitpid fails with -1
    // here and no signal is sent to a process ID that may have been reused.
    if (waitpid(mPid, &status, WNOHANG) == 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

std::string DemoSession::ReadLine() {
    auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    for (;;) {
        // One read may bring several lines or part of one. What follows the first newline stays in
        // mBuffer for the next call.
        std::size_t end = mBuffer.find('\n');
        if (end != std::string::npos) {
            std::string line = mBuffer.substr(0, end);
            mBuffer.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw std::runtime_error("the demo did not answer in time");
        }
        pollfd readable{mOut, POLLIN, 0};
        int ready = poll(&readable, 1, static_cast<int>(left.count()));
        // An interrupted poll goes round again, and the time left is worked out anew so that
        // signals cannot stretch the deadline.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char bytes[4096];
        ssize_t got = ready > 0 ? read(mOut, bytes, sizeof bytes) : 0;
        // A descriptor that is ready but yields no bytes means the demo closed its output.
        if (ready > 0 && got <= 0) {
            throw std::runtime_error("the demo ended");
        }
        mBuffer.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
}

// An answer is any number of lines closed by "ok", which is not returned. A line that starts with
// "error" ends it with an exception, and the lines before it are lost.
std::vector<std::string> DemoSession::Send(const std::string& command) {
    std::string line = command + "\n";
    if (write(mIn, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("cannot send " + command);
    }
    std::vector<std::string> answer;
    for (;;) {
        std::string got = ReadLine();
        if (got == "ok") {
            return answer;
        }
        if (got.rfind("error", 0) == 0) {
            throw std::runtime_error(command + ": " + got);
        }
        answer.push_back(got);
    }
}

DemoState DemoSession::State() {
    DemoState state;
    for (const std::string& line : Send("state")) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind;
        if (kind == "window") {
            words >> name;
            // Indexing creates the entry if needed, so the lines for a window and its boxes may
            // come in any order.
            DemoState::Window& window = state.windows[name];
            window.structure = ReadRect(words);
            window.front = ValueOf(words, "front") != 0;
            window.collapsed = ValueOf(words, "collapsed") != 0;
            window.minimised = ValueOf(words, "minimised") != 0;
        } else if (kind == "collapse-box") {
            words >> name;
            state.windows[name].collapseBox = ReadRect(words);
        } else if (kind == "grow-box") {
            words >> name;
            state.windows[name].growBox = ReadRect(words);
        } else if (kind == "title") {
            QRect title = ReadRect(words);
            // A title may contain spaces, so it comes last on its line and is read to the end
            // after the leading space is skipped.
            words >> std::ws;
            std::getline(words, name);
            state.menuTitles[name] = title;
        } else if (kind == "list") {
            state.list = ReadRect(words);
            state.listOrigin = ValueOf(words, "origin");
            state.listEnd = ValueOf(words, "end");
        } else if (kind == "divider") {
            int x = 0, y = 0;
            words >> x >> y;
            state.divider = QPoint(x, y);
        } else if (kind.rfind("highlighted=", 0) == 0) {
            state.highlighted = kind == "highlighted=1";
        }
    }
    return state;
}

// Send returns only after the demo's "ok", and the file is read after that. The fixed pixel format
// matches GrabScreen's.
QImage DemoSession::Snapshot(const std::string& window) {
    std::string path = mFolder + "/" + window + ".png";
    Send("snapshot " + window + " " + path);
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        throw std::runtime_error("cannot read " + path);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

void DemoSession::Xdotool(const std::vector<std::string>& arguments) {
    pid_t pid = Spawn(Setting("MERROW_XDOTOOL", "xdotool"), arguments, -1, -1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string words;
        for (const std::string& argument : arguments) {
            words += " " + argument;
        }
        throw std::runtime_error("xdotool" + words + " failed");
    }
}

QImage DemoSession::GrabScreen(const QRect& area) {
    QScreen* screen = Application().primaryScreen();
    if (!screen) {
        throw std::runtime_error("no screen");
    }
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Gives -1 for different sizes, so that callers testing for 0 do not take them as equal. Otherwise
// it samples every seventh pixel from 3 on: a 20 by 20 image is checked at 3, 10 and 17 each way,
// nine points.
int DemoSession::DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    int differing = 0;
    for (int y = 3; y < a.height(); y += 7) {
        for (int x = 3; x < a.width(); x += 7) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Allows small rounding differences in colour: 100 against 102 passes and 103 counts.
            // Alpha is not compared.
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2) {
                ++differing;
            }
        }
    }
    return differing;
}

void DemoSession::Keep(const QImage& image, const std::string& name) {
    const char* folder = std::getenv("MERROW_REAL_INPUT_OUTPUT");
    if (!folder || !*folder) {
        return;
    }
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
}

// Tries up to 100 times with 50 ms between tries, since the screen may lag behind the demo. The
// window's place is asked for again each time in case it moved. The last pair of images is handed
// to Keep whether or not they matched.
bool DemoSession::ScreenShows(const std::string& window, const std::string& name) {
    QImage grab, snapshot;
    bool shown = false;
    for (int attempt = 0; attempt < 100 && !shown; ++attempt) {
        if (attempt > 0) {
            Pause();
        }
        Send("settle");
        QRect structure = State().windows.at(window).structure;
        snapshot = Snapshot(window);
        grab = GrabScreen(structure);
        shown = DifferingPixels(grab, snapshot) == 0;
    }
    Keep(grab, name + "-grab");
    Keep(snapshot, name + "-snapshot");
    return shown;
}

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string WindowName(xcb_connection_t* connection, xcb_window_t window) {
    // The length is counted in 4-byte units, so 256 asks for at most 1024 bytes. The value has no
    // terminating zero, hence the explicit length below.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                               nullptr);
    std::string name;
    if (reply) {
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return name;
}

} // namespace

void DemoSession::SetWindowManagerState(const std::string& title, bool iconic) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error("no X display");
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree) {
        // The list lies inside the reply, so `tree` is freed only after the loop. Only direct
        // children of the root are searched, and the last one with the title wins.
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (WindowName(connection, children[i]) == title) {
                found = children[i];
            }
        }
        std::free(tree);
    }
    if (found != XCB_WINDOW_NONE) {
        xcb_atom_t state = Atom(connection, "WM_STATE");
        // The state (1 normal, 3 iconic) and the icon window (none).
        const uint32_t value[2] = {iconic ? 3u : 1u, 0u};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, found, state, state, 32, 2, value);
        // Requests wait in a buffer, so they are pushed out before the connection closes.
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    if (found == XCB_WINDOW_NONE) {
        throw std::runtime_error("no window titled " + title);
    }
}

void DemoSession::Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace RealInput
