// Whether the display the windowing library would use answers. Qt's X11 and
// Wayland platforms end the process when their display cannot be reached
// (a virtual screen that has gone, a stale DISPLAY), so a program asks here
// first and can go on without windows instead.
#include <Carbon/GuiApplication.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool XDisplayAnswers() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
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
        if (display.empty() && wayland.empty()) {
            return "No display is set";
        }
    }
    return "The display " + (display.empty() ? wayland : display) + " cannot be reached";
}
