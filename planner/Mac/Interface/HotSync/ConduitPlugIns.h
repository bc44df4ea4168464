// The conduit plug-ins by the names the HotSync software knows them under,
// and where each is: the bundle folder the build (or the installation) puts
// in the shared-support folder (lib/merrow), and the copy installed for the
// HotSync software under an application-support folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace Vantrell::Merrow::Interface::ConduitPlugIns {

inline constexpr std::string_view kGeneric = "Merrow conduit.plugin";
inline constexpr std::string_view kPalmDesktop = "Merrow conduit for Palm Desktop.plugin";
inline constexpr std::string_view kMissingSync = "Merrow conduit for Missing Sync.plugin";

// The plug-in's bundle folder in the shared-support folder's Conduits;
// empty for a name without one.
std::filesystem::path BundledFolder(const std::filesystem::path& sharedSupport,
                                    std::string_view name);
// Where the HotSync software loads the plug-in from under the
// application-support folder: "Palm HotSync/Conduits/<name>".
std::filesystem::path InstalledFolder(const std::filesystem::path& applicationSupport,
                                      std::string_view name);

} // namespace Vantrell::Merrow::Interface::ConduitPlugIns
