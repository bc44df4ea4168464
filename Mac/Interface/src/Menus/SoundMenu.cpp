/*
 * Builds a menu of the sound files found in the system's sound folders and in the program's own.
 * The constructor gathers paths into mPaths, sorts them, and then appends one item for each. After
 * that the order is fixed: item n belongs to mPaths[n - 1], and the two lookup methods rely on it
 * to turn an item into a path and back. All items send the same command, so the item's index tells
 * which sound was chosen.
 */
#include "Interface/Menus/SoundMenu.h"

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/URL.h"

#include <Carbon/Sound.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreServices/Folders.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace MacFramework {
namespace {

constexpr MenuCommand kSoundCommand = 'Ssnd';

// A type written as a four-character code between apostrophes ('AIFF').
bool IsTypeCode(const std::string& type) {
    // Four characters and two apostrophes make 6.
    return type.size() == 6 && type.front() == '\'' && type.back() == '\'';
}

OSType TypeCode(const std::string& type) {
    OSType code = 0;
    // Skips the opening apostrophe and packs the four characters with the first in the highest
    // byte: 'AIFF' becomes 0x41494646.
    for (std::size_t i = 1; i < 5; ++i) {
        code = (code << 8) | static_cast<unsigned char>(type[i]);
    }
    return code;
}

// Files here carry no type codes: every file's reads as 0.
OSType FileTypeCode(const std::filesystem::path&) {
    return 0;
}

// A quoted type is compared as a code, any other as a file name extension. As FileTypeCode gives
// 0, a code of four ordinary characters matches no file and the extensions do the work.
bool Matches(const std::filesystem::path& file, const std::string& type) {
    if (IsTypeCode(type)) {
        return FileTypeCode(file) == TypeCode(type);
    }
    std::string extension = file.extension().string();
    // extension() includes the dot, which the types lack: ".aiff" is compared as "aiff".
    return !extension.empty() && extension.substr(1) == type;
}

String LastComponent(const String& path) {
    return String::UTF8(std::filesystem::path(path.to_utf8()).filename().string());
}

// Orders by file name alone, so sounds from different folders mix in one alphabetical list.
bool PathsLess(const String& a, const String& b) {
    return LastComponent(a).compare_case_insensitive(0, -1, LastComponent(b)) < 0;
}

std::vector<std::string> ReadableTypes() {
    std::vector<std::string> types;
    const RetainedCFTypeRef<CFArrayRef> array(Carbon::SoundCopyUnfilteredFileTypes());
    for (CFIndex i = 0; i < CFArrayGetCount(array.Get()); ++i) {
        types.push_back(
            String::Retain(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array.Get(), i)))
                .to_utf8());
    }
    return types;
}

// The bundle's own sounds folder, or an empty path.
std::filesystem::path BundleSoundsFolder() {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle) {
        return {};
    }
    try {
        // URL reports failure by throwing; the caller sees an empty path and skips the bundle.
        return URL(bundle).GetPath() / "Sounds";
    } catch (const std::exception&) {
        return {};
    }
}

// Adds every file of the folder and of its subfolders whose type is one of
// the types; the first matching type takes it. Unreadable folders are
// passed over.
void AddSounds(const std::filesystem::path& folder, const std::vector<std::string>& types,
               std::vector<String>& paths) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    // Errors arrive in the code instead of as exceptions. A folder that can't be opened ends the
    // loop at once, and sounds found before a later error are kept.
    for (; !error && entries != std::filesystem::recursive_directory_iterator();
         entries.increment(error)) {
        std::error_code ignored;
        if (!entries->is_regular_file(ignored)) {
            continue;
        }
        for (const std::string& type : types) {
            if (Matches(entries->path(), type)) {
                paths.push_back(String::UTF8(entries->path().string()));
                // Without this a file that matches two types would be listed twice.
                break;
            }
        }
    }
}

} // namespace

SoundMenu::SoundMenu()
    : Menu(GetUniqueMenuID(), 0) {
    const std::vector<std::string> types = ReadableTypes();
    const SInt16 domains[] = {kSystemDomain, kLocalDomain, kNetworkDomain, kUserDomain,
                              kClassicDomain};
    std::set<std::filesystem::path> searched;
    for (SInt16 domain : domains) {
        std::filesystem::path folder;
        try {
            // false asks for the folder without creating it.
            folder = URL::FindFolder(domain, kSoundFolderType, false).GetPath();
        } catch (const std::exception&) {
            continue; // the domain has no sounds folder
        }
        // Two domains may share one folder (a single XDG data folder).
        if (folder.empty() || !searched.insert(folder).second) {
            continue;
        }
        AddSounds(folder, types, mPaths);
    }
    // Then the sounds that come with the program.
    std::filesystem::path bundled = BundleSoundsFolder();
    if (!bundled.empty() && searched.insert(bundled).second) {
        AddSounds(bundled, types, mPaths);
    }
    // Sorted before the items are appended, since the items take their numbers from this order.
    // Being stable, it leaves equal names in the order in which the folders were searched.
    std::stable_sort(mPaths.begin(), mPaths.end(), PathsLess);
    for (const String& path : mPaths) {
        // The title is the file name without its extension: "Ping.aiff" shows as "Ping".
        std::string title = std::filesystem::path(path.to_utf8()).stem().string();
        AppendItem(String::UTF8(title).Get(), 0, kSoundCommand);
    }
}

SoundMenu::~SoundMenu() = default;

// Items count from 1; 0 and numbers past the end give an empty string.
String SoundMenu::GetSoundPath(unsigned short item) const {
    if (item == 0 || item > mPaths.size()) {
        return String();
    }
    return mPaths[item - 1];
}

// The reverse of GetSoundPath: index 0 is item 1. An unknown path gives 0, which GetSoundPath in
// turn answers with an empty string.
unsigned short SoundMenu::FindSoundPath(const String& path) const {
    for (std::size_t i = 0; i < mPaths.size(); ++i) {
        if (mPaths[i] == path) {
            return static_cast<unsigned short>(i + 1);
        }
    }
    return 0;
}

} // namespace MacFramework
