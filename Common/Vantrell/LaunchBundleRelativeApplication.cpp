#include "Vantrell/LaunchBundleRelativeApplication.h"

#include "Vantrell/ChildReaper.h"
#include "Vantrell/SpawnSettings.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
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
            const std::filesystem::path helpers = SharedSupportFolder();
            return helpers.empty() ? helpers : helpers / entry.mProgram;
        }
    }
    return {};
}

bool LaunchDetached(const std::filesystem::path& program) {
    if (program.empty()) {
        return false;
    }
    std::string path = program.string();
    std::vector<char*> arguments{path.data(), nullptr};
    SpawnSettings settings;
    settings.Open(0, "/dev/null", O_RDONLY);
    settings.CloseFrom(3);
    settings.ChangeFolder("/");
    settings.DefaultSignal(SIGPIPE);
    settings.NewSession();
    pid_t child = 0;
    const int error = settings.Spawn(child, path.c_str(), arguments.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "Unable to run %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    ReapChildWhenItEnds(child);
    return true;
}

bool LaunchBundleRelativeApplication(const char* relativePath, bool, bool) {
    return LaunchDetached(BundleRelativeProgram(relativePath));
}

} // namespace Vantrell
