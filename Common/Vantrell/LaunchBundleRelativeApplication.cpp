#include "Vantrell/LaunchBundleRelativeApplication.h"

#include "Vantrell/ChildReaper.h"
#include "Vantrell/SpawnSettings.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Vantrell {

namespace {

struct BundleProgram {
    std::string_view mRelativePath;
    const char* mProgram;
};

// The applications inside the bundle and the programs installed for them.
constexpr BundleProgram kBundlePrograms[] = {
    {"Contents/SharedSupport/Merrow Reminder Monitor.app", "MerrowReminderMonitor"},
};

// The main bundle's shared-support folder, where the helper programs are;
// empty when it cannot be named.
std::filesystem::path SharedSupportFolder() {
    CFURLRef folder = CFBundleCopySharedSupportURL(CFBundleGetMainBundle());
    if (folder == nullptr) {
        return {};
    }
    UInt8 path[4096];
    const bool converted = CFURLGetFileSystemRepresentation(folder, true, path, sizeof path);
    CFRelease(folder);
    return converted ? std::filesystem::path(reinterpret_cast<const char*>(path))
                     : std::filesystem::path();
}

} // namespace

std::filesystem::path BundleRelativeProgram(const char* relativePath) {
    if (relativePath == nullptr) {
        return {};
    }
    for (const BundleProgram& entry : kBundlePrograms) {
        if (entry.mRelativePath == relativePath) {
            return HelperProgram(entry.mProgram);
        }
    }
    return {};
}

std::filesystem::path HelperProgram(const char* name) {
    if (name == nullptr) {
        return {};
    }
    const std::filesystem::path helpers = SharedSupportFolder();
    return helpers.empty() ? helpers : helpers / name;
}

namespace {

// The variable that names the descriptor a started program reports on, and
// the descriptor it gets.
constexpr const char* kReportVariable = "MERROW_START_REPORT";
constexpr int kReportDescriptor = 3;
constexpr char kStarted[] = "started\n";

// Starts the program; with a report descriptor, that descriptor becomes the
// child's descriptor 3, named to it in its environment.
bool Launch(const std::filesystem::path& program, int report) {
    if (program.empty()) {
        return false;
    }
    std::string path = program.string();
    std::vector<char*> arguments{path.data(), nullptr};
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, kReportVariable, std::strlen(kReportVariable)) != 0 ||
            (*variable)[std::strlen(kReportVariable)] != '=') {
            variables.emplace_back(*variable);
        }
    }
    if (report >= 0) {
        variables.push_back(std::string(kReportVariable) + "=" + std::to_string(kReportDescriptor));
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    SpawnSettings settings;
    settings.Open(0, "/dev/null", O_RDONLY);
    if (report >= 0) {
        settings.Duplicate(report, kReportDescriptor);
    }
    settings.CloseFrom(report >= 0 ? kReportDescriptor + 1 : 3);
    settings.ChangeFolder("/");
    settings.DefaultSignal(SIGPIPE);
    settings.NewSession();
    pid_t child = 0;
    const int error = settings.Spawn(child, path.c_str(), arguments.data(), environment.data());
    if (error != 0) {
        std::fprintf(stderr, "Unable to run %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    ReapChildWhenItEnds(child);
    return true;
}

} // namespace

bool LaunchDetached(const std::filesystem::path& program) {
    return Launch(program, -1);
}

bool LaunchDetachedAndAwaitStart(const std::filesystem::path& program,
                                 std::chrono::milliseconds limit) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return LaunchDetached(program);
    }
    const bool launched = Launch(program, ends[1]);
    ::close(ends[1]);
    if (!launched) {
        ::close(ends[0]);
        return false;
    }
    // The report, or the end of the pipe when the program ends (or closes
    // it) without one.
    std::string said;
    const auto until = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (!ended && said.rfind(kStarted, 0) != 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd wait{ends[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buffer[64];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ended = true;
        } else {
            said.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(ends[0]);
    if (said.rfind(kStarted, 0) == 0) {
        return true;
    }
    if (!ended) {
        // Still starting when the wait ran out: slow, not failed.
        std::fprintf(stderr, "%s has not said within %lld ms that it started\n",
                     program.string().c_str(), static_cast<long long>(limit.count()));
        return true;
    }
    std::fprintf(stderr, "%s ended before it started\n", program.string().c_str());
    return false;
}

void ReportStarted() {
    const char* named = std::getenv(kReportVariable);
    if (named == nullptr || std::strcmp(named, "3") != 0) {
        return;
    }
    ::unsetenv(kReportVariable);
    std::size_t left = sizeof kStarted - 1;
    const char* data = kStarted;
    while (left > 0) {
        const ssize_t written = ::write(kReportDescriptor, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(kReportDescriptor);
}

bool LaunchBundleRelativeApplication(const char* relativePath, bool, bool) {
    // A helper that ends at its start (its files gone, no display it can
    // use) is a failure the person hears of, as one that cannot be run is.
    return LaunchDetachedAndAwaitStart(BundleRelativeProgram(relativePath),
                                       std::chrono::seconds(20));
}

} // namespace Vantrell
