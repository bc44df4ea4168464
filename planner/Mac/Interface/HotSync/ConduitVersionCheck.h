// ConduitVersionCheck: at start, compares the conduit the program carries
// with the one installed for the HotSync software, and offers the installer
// once per carried version when none is installed or the installed one is
// older. A newer installed conduit is left alone: no offer to downgrade.
// Without the HotSync user library there is nothing to install for, and no
// offer. The answer is stored before the installer opens, so that an
// installer that fails, or a program that ends while it shows, does not
// bring it back at every start.
#pragma once

#include "Platform/String.h"

#include <filesystem>
#include <functional>

namespace VantPlatform {
class FileSpecification;
}

namespace Vantrell::Merrow::Interface {

class ConduitVersionCheck {
public:
    // The preference that remembers the carried version the user was
    // offered the installer for.
    static constexpr const char* kQueriedVersionKey = "QueriedConduitVersion";

    // Checks against the program's own shared-support folder, opening the
    // installer window in its update form; libraryAvailable says whether
    // the HotSync user library is there.
    explicit ConduitVersionCheck(bool libraryAvailable);
    // Checks against the shared-support folder given; openInstaller stands
    // for opening the installer window.
    ConduitVersionCheck(std::filesystem::path sharedSupport, std::function<void()> openInstaller,
                        bool libraryAvailable = true);

    // The whole check; never throws: start-up goes on whatever fails.
    void CheckConduitVersion() noexcept;

    // The carried conduit's version; empty on any failure.
    MacFramework::String GetBundledConduitVersion() const;
    // The installed conduit's version, the user's own winning over the
    // machine's; empty when none is found.
    static MacFramework::String GetCurrentConduitVersion();
    static MacFramework::String
    GetCurrentConduitVersionInFolder(const std::filesystem::path& applicationSupport);

private:
    std::filesystem::path mSharedSupport;
    std::function<void()> mOpenInstaller;
    bool mLibraryAvailable;
};

} // namespace Vantrell::Merrow::Interface
