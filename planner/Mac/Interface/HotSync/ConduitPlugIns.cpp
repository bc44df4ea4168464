#include "Mac/Interface/HotSync/ConduitPlugIns.h"

namespace Vantrell::Merrow::Interface::ConduitPlugIns {

namespace {

// The one table from the HotSync software's names to our bundle folders in
// lib/merrow/Conduits, the shared-support folder's Conduits.
struct PlugIn {
    std::string_view mName;
    const char* mFolder;
};
constexpr PlugIn kPlugIns[] = {
    {kPalmDesktop, "MerrowConduitPalmDesktop"},
    {kMissingSync, "MerrowConduitMissingSync"},
};

} // namespace

std::filesystem::path BundledFolder(const std::filesystem::path& sharedSupport,
                                    std::string_view name) {
    for (const PlugIn& plugIn : kPlugIns) {
        if (plugIn.mName == name) {
            return sharedSupport / "Conduits" / plugIn.mFolder;
        }
    }
    return {};
}

std::filesystem::path InstalledFolder(const std::filesystem::path& applicationSupport,
                                      std::string_view name) {
    return applicationSupport / "Palm HotSync" / "Conduits" / name;
}

} // namespace Vantrell::Merrow::Interface::ConduitPlugIns
