// Whether the display the windowing library would use answers. Qt's X11 and
// Wayland platforms end the process when their display cannot be reached
// (a virtual screen that has gone, a stale DISPLAY), so a program asks here
// first and can go on without windows instead.
#include <Carbon/GuiApplication.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The connection of the X display's first answer, held until the windowing
// library has one of its own: an X server whose last client leaves resets
// itself, and turns away a client that connects meanwhile.
std::mutex gHeldMutex;
xcb_connection_t* gHeld = nullptr;

// A test hook: MERROW_FAIL_DISPLAY_PROBES=n makes the first n attempts to
// reach the X display fail, as if it did not answer.
bool ProbeFailsForTest() {
    static int remaining = [] {
        const char* count = std::getenv("MERROW_FAIL_DISPLAY_PROBES");
        return count != nullptr ? std::atoi(count) : 0;
    }();
    if (remaining <= 0) {
        return false;
    }
    --remaining;
    return true;
}

// Whether the X display answers. One that turns the connection away is
// asked again a few times over a second and a half: a server that resets
// (its last client just left) or that is slow to answer turns clients
// away for a moment.
bool XDisplayAnswers() {
    std::lock_guard lock(gHeldMutex);
    if (gHeld != nullptr) {
        return true;
    }
    constexpr int kWaits[] = {50, 100, 200, 400, 800}; // milliseconds
    for (std::size_t attempt = 0;; ++attempt) {
        if (!ProbeFailsForTest()) {
            int screen = 0;
            xcb_connection_t* connection = xcb_connect(nullptr, &screen);
            if (xcb_connection_has_error(connection) == 0) {
                gHeld = connection;
                return true;
            }
            xcb_disconnect(connection);
        }
        if (attempt == std::size(kWaits)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaits[attempt]));
    }
}

// The compositor's socket: WAYLAND_DISPLAY, a path or a name in
// XDG_RUNTIME_DIR.
bool WaylandDisplayAnswers() {
    std::string path = Variable("WAYLAND_DISPLAY");
    if (path.empty()) {
        path = "wayland-0";
    }
    if (path.front() != '/') {
        const std::string folder = Variable("XDG_RUNTIME_DIR");
        if (folder.empty()) {
            return false;
        }
        path = folder + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    const bool answers =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

// Whether the platform named (one entry of QT_QPA_PLATFORM, options after
// ':' left out) can start.
bool PlatformCanStart(std::string_view platform) {
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb") {
        return !Variable("DISPLAY").empty() && XDisplayAnswers();
    }
    if (platform.rfind("wayland", 0) == 0) {
        return WaylandDisplayAnswers();
    }
    // Platforms without a display server (offscreen, minimal, vnc...).
    return true;
}

} // namespace

void Carbon::ReleaseDisplayProbe() {
    std::lock_guard lock(gHeldMutex);
    if (gHeld != nullptr) {
        xcb_disconnect(gHeld);
        gHeld = nullptr;
    }
}

std::string Carbon::DisplayProblem() {
    const std::string platforms = Variable("QT_QPA_PLATFORM");
    const std::string display = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (platforms.empty()) {
        if (display.empty() && wayland.empty()) {
            return "No display is set";
        }
        if ((!display.empty() && XDisplayAnswers()) ||
            (!wayland.empty() && WaylandDisplayAnswers())) {
            return {};
        }
    } else {
        // Qt tries the platforms of a list in turn.
        std::string_view rest = platforms;
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            const std::string_view platform = rest.substr(0, end);
            if (!platform.empty() && PlatformCanStart(platform)) {
                return {};
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        // What is wrong is said of the first platform named: a Wayland
        // compositor that is not there is no X display that cannot be
        // reached, and an X display that answers is worth knowing of.
        const std::string_view first =
            std::string_view(platforms).substr(0, std::string_view(platforms).find_first_of(";:"));
        if (first.rfind("wayland", 0) == 0) {
            std::string problem = "The Wayland display " +
                                  (wayland.empty() ? std::string("wayland-0") : wayland) +
                                  " cannot be reached (QT_QPA_PLATFORM=" + platforms + ")";
            if (!display.empty() && XDisplayAnswers()) {
                problem += "; the X display " + display +
                           " answers: leave QT_QPA_PLATFORM unset, or set it to xcb";
            }
            return problem;
        }
        if (display.empty() && wayland.empty()) {
            return "No display is set";
        }
    }
    return "The display " + (display.empty() ? wayland : display) + " cannot be reached";
}
