// CFBundle: a resources folder and its localized strings tables
// (<language>.lproj/<table>.strings), read once and cached.
#include "CFBundleResources.h"
#include "CFRuntime.h"
#include "CFStringEncodingConverter.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreFoundation/CFURL.h>

#include <unicode/uloc.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using CFRuntime::ICU;

namespace fs = std::filesystem;

namespace {
using Table = std::map<std::u16string, std::u16string>;
} // namespace

struct __CFBundle : CFRuntime::Object {
    explicit __CFBundle(fs::path folder)
        : Object(CFRuntime::kBundleTypeID)
        , mFolder(std::move(folder))
        , mInfo(ReadInfo(mFolder)) {}
    // A bundle whose Info dictionary says the identifier given.
    __CFBundle(fs::path folder, const std::string& identifier)
        : Object(CFRuntime::kBundleTypeID)
        , mFolder(std::move(folder))
        , mInfo(WithIdentifier(ReadInfo(mFolder), identifier)) {}
    ~__CFBundle() override;

    // The dictionary (taken over) with its identifier replaced.
    static CFDictionaryRef WithIdentifier(CFDictionaryRef info, const std::string& identifier) {
        CFMutableDictionaryRef changed =
            info ? CFDictionaryCreateMutableCopy(nullptr, 0, info)
                 : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks);
        if (info) {
            CFRelease(info);
        }
        CFStringRef value = __CFString::Create(CFRuntime::FromUTF8(identifier));
        CFDictionarySetValue(changed, kCFBundleIdentifierKey, value);
        CFRelease(value);
        return changed;
    }

    // The folder's Info.plist as a dictionary; null when there is none or it
    // is not a dictionary.
    static CFDictionaryRef ReadInfo(const fs::path& folder) {
        std::ifstream in(folder / "Info.plist", std::ios::binary);
        if (!in) {
            return nullptr;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                      static_cast<CFIndex>(text.size()));
        CFPropertyListRef list =
            CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
        CFRelease(data);
        if (list && CFGetTypeID(list) != CFDictionaryGetTypeID()) {
            CFRelease(list);
            list = nullptr;
        }
        return static_cast<CFDictionaryRef>(list);
    }

    std::u16string Description() const override { return CFRuntime::FromUTF8(mFolder.string()); }

    // The table of the user's language, else English; an empty table when
    // neither exists.
    const Table& GetTable(const std::u16string& name) {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mTables.find(name);
        if (found != mTables.end()) {
            return found->second;
        }
        Table& table = mTables[name];
        std::string file = CFRuntime::ToUTF8(name) + ".strings";
        for (std::string folder : {UserLanguage(), std::string("en")}) {
            if (folder.empty()) {
                continue;
            }
            std::ifstream in(mFolder / (folder + ".lproj") / file, std::ios::binary);
            if (!in) {
                continue;
            }
            std::ostringstream bytes;
            bytes << in.rdbuf();
            CFBundleResources::ParseStringsTable(
                bytes.str(),
                [](void* context, std::u16string key, std::u16string value) {
                    static_cast<Table*>(context)->emplace(std::move(key), std::move(value));
                },
                &table);
            break;
        }
        return table;
    }

    // The language code of the process locale ("" when none).
    static std::string UserLanguage() {
        char language[ULOC_LANG_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        ICU().uloc_getLanguage(ICU().uloc_getDefault(), language, sizeof language, &status);
        return U_SUCCESS(status) ? language : "";
    }

    const fs::path mFolder;
    const CFDictionaryRef mInfo;
    std::mutex mMutex;
    std::map<std::u16string, Table> mTables;
};

namespace {
// The bundles made by CFBundleCreate that are alive, for
// CFBundleGetBundleWithIdentifier.
std::mutex sLiveMutex;
std::vector<__CFBundle*> sLive;
} // namespace

__CFBundle::~__CFBundle() {
    {
        std::lock_guard<std::mutex> lock(sLiveMutex);
        sLive.erase(std::remove(sLive.begin(), sLive.end(), this), sLive.end());
    }
    if (mInfo) {
        CFRelease(mInfo);
    }
}

namespace {

// Where this program's files are, found from the program's own place and
// never from a path the build wrote into it: an installed program sits in
// bin (the program a person runs) or lib/merrow (the helper programs) of a
// tree whose share/merrow holds the resources, with the Info dictionary. A
// build tree is laid out the same way; its share/merrow holds built data and
// the link Resources to the source tree's resources. The test programs and
// benchmarks sit deeper in the build tree: they find it among their
// folders' parents, up to one that others may write to (a shared
// temporary folder), where a file could have been planted. Both folders are
// empty when the program's files are gone (its package removed while it
// runs, say): nothing is looked for anywhere else.
struct ProgramFolders {
    fs::path resources;
    fs::path helpers;
};

bool HoldsInfo(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / "Info.plist", error);
}

// The folders of the tree whose root is prefix, when it is one of ours.
std::optional<ProgramFolders> TreeAt(const fs::path& prefix) {
    const fs::path data = prefix / "share" / "merrow";
    const fs::path helpers = prefix / "lib" / "merrow";
    if (HoldsInfo(data)) {
        return ProgramFolders{data, helpers};
    }
    if (HoldsInfo(data / "Resources")) {
        // By the folder the link names: the paths shown and kept (a sound's
        // alias, a help page) are those of the files themselves.
        std::error_code error;
        const fs::path resources = fs::canonical(data / "Resources", error);
        return ProgramFolders{error ? data / "Resources" : resources, helpers};
    }
    return std::nullopt;
}

bool OthersMayWrite(const fs::path& folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IWOTH) != 0 ||
           status.st_uid != ::geteuid();
}

ProgramFolders FindProgramFolders() {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error || folder.empty()) {
        return {};
    }
    for (const fs::path& prefix : {folder.parent_path(), folder.parent_path().parent_path()}) {
        const fs::path programs = folder.lexically_relative(prefix);
        if (programs == "bin" || programs == fs::path("lib") / "merrow") {
            return TreeAt(prefix).value_or(ProgramFolders{});
        }
    }
    for (fs::path above = folder;
         !above.empty() && above != above.root_path() && !OthersMayWrite(above);
         above = above.parent_path()) {
        if (fs::is_regular_file(above / "CMakeCache.txt", error)) {
            return TreeAt(above).value_or(ProgramFolders{});
        }
    }
    return {};
}

// Found once: a program whose files go while it runs keeps looking where
// they were, and says that they are missing.
const ProgramFolders& MainProgramFolders() {
    static const ProgramFolders folders = FindProgramFolders();
    return folders;
}

// On the Mac each of our programs is a bundle of its own; here they share
// one resources folder, so the identifier, which names the program's
// Apple-event socket, comes from the program's file name. The test program
// that plays the application for the conduit takes the application's; any
// other program (the demo, test programs) gets one of its own, so that its
// listener never takes the application's place.
struct ProgramIdentifier {
    const char* program;
    const char* identifier;
};
constexpr ProgramIdentifier kProgramIdentifiers[] = {
    {"Merrow", "com.vantrell.Merrow"},
    {"MerrowReminderMonitor", "com.vantrell.Merrow.ReminderMonitor"},
    {"ScriptedApplication", "com.vantrell.Merrow"},
};

std::string ProgramFileName() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(program_invocation_short_name) : program.filename().string();
}

std::string MainBundleIdentifier() {
    const std::string name = ProgramFileName();
    for (const ProgramIdentifier& entry : kProgramIdentifiers) {
        if (name == entry.program) {
            return entry.identifier;
        }
    }
    // Only letters, digits, '.', '-' and '_' may name a socket.
    std::string identifier = "com.vantrell.";
    for (char c : name.substr(0, 180)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        identifier += plain ? c : '_';
    }
    return identifier;
}

fs::path MainResourcesFolder() {
    return MainProgramFolders().resources;
}

// Where the helper programs, the libraries they load and the conduit
// plug-ins travel with the application: lib/merrow of the installed tree,
// or of the build tree.
fs::path MainSharedSupportFolder() {
    return MainProgramFolders().helpers;
}

// Reads strings-table text.
class TableReader {
public:
    explicit TableReader(std::u16string text)
        : mText(std::move(text)) {}

    bool AtEnd() {
        SkipSpace();
        return mPosition >= mText.size();
    }

    bool ReadEntry(std::u16string& key, std::u16string& value) {
        if (!ReadQuoted(key)) {
            return false;
        }
        SkipSpace();
        if (Peek() == u'=') {
            ++mPosition;
            SkipSpace();
            if (!ReadQuoted(value)) {
                return false;
            }
            SkipSpace();
        } else {
            value = key;
        }
        if (Peek() != u';') {
            return false;
        }
        ++mPosition;
        return true;
    }

private:
    char16_t Peek(std::size_t ahead = 0) const {
        return mPosition + ahead < mText.size() ? mText[mPosition + ahead] : u'\0';
    }

    void SkipSpace() {
        while (mPosition < mText.size()) {
            char16_t c = mText[mPosition];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF) {
                ++mPosition;
            } else if (c == u'/' && Peek(1) == u'*') {
                std::size_t end = mText.find(u"*/", mPosition + 2);
                mPosition = end == std::u16string::npos ? mText.size() : end + 2;
            } else if (c == u'/' && Peek(1) == u'/') {
                std::size_t end = mText.find(u'\n', mPosition);
                mPosition = end == std::u16string::npos ? mText.size() : end + 1;
            } else {
                return;
            }
        }
    }

    bool ReadHex(int digits, char16_t& unit) {
        unsigned value = 0;
        for (int i = 0; i < digits; ++i) {
            char16_t c = Peek();
            int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + digit;
            ++mPosition;
        }
        unit = static_cast<char16_t>(value);
        return true;
    }

    bool ReadQuoted(std::u16string& text) {
        if (Peek() != u'"') {
            return false;
        }
        ++mPosition;
        text.clear();
        while (mPosition < mText.size()) {
            char16_t c = mText[mPosition++];
            if (c == u'"') {
                return true;
            }
            if (c != u'\\') {
                text += c;
                continue;
            }
            char16_t escaped = Peek();
            ++mPosition;
            switch (escaped) {
            case u'n':
                text += u'\n';
                break;
            case u't':
                text += u'\t';
                break;
            case u'r':
                text += u'\r';
                break;
            case u'U':
            case u'u': {
                char16_t unit;
                if (!ReadHex(4, unit)) {
                    return false;
                }
                text += unit;
                break;
            }
            case u'\0':
                return false;
            default:
                text += escaped;
            }
        }
        return false;
    }

    std::u16string mText;
    std::size_t mPosition = 0;
};

} // namespace

namespace CFBundleResources {

CFBundleRef CreateWithFolder(const std::string& folder) {
    return new __CFBundle(folder);
}

void ParseStringsTable(const std::string& bytes,
                       void (*add)(void* context, std::u16string key, std::u16string value),
                       void* context) {
    std::u16string text;
    const auto* data = reinterpret_cast<const UInt8*>(bytes.data());
    bool utf16 = bytes.size() >= 2 &&
                 ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (!CFStringEncodingConverter::Decode(
            data, bytes.size(), utf16 ? kCFStringEncodingUTF16 : kCFStringEncodingUTF8, text)) {
        return;
    }
    TableReader reader(std::move(text));
    std::u16string key;
    std::u16string value;
    while (!reader.AtEnd() && reader.ReadEntry(key, value)) {
        add(context, key, value);
    }
}

} // namespace CFBundleResources

CFTypeID CFBundleGetTypeID() {
    return CFRuntime::kBundleTypeID;
}

CFBundleRef CFBundleGetMainBundle() {
    static __CFBundle* bundle = [] {
        auto* main = new __CFBundle(MainResourcesFolder(), MainBundleIdentifier());
        main->MakeImmortal();
        return main;
    }();
    return bundle;
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName) {
    __CFBundle* object = CFRuntime::Checked<__CFBundle>(bundle, CFRuntime::kBundleTypeID,
                                                        "CFBundleCopyLocalizedString");
    const std::u16string& keyUnits = __CFString::From(key, "CFBundleCopyLocalizedString")->mUnits;
    std::u16string table = tableName
                               ? __CFString::From(tableName, "CFBundleCopyLocalizedString")->mUnits
                               : u"Localizable";
    const Table& entries = object->GetTable(table);
    auto found = entries.find(keyUnits);
    if (found != entries.end()) {
        return __CFString::Create(found->second);
    }
    if (value && CFStringGetLength(value) > 0) {
        return CFStringCreateCopy(nullptr, value);
    }
    return CFStringCreateCopy(nullptr, key);
}

namespace {

// The text as one or more path components that stay inside a folder: no
// "..", no absolute path, no NUL.
bool AsInnerPath(CFStringRef text, std::string& path) {
    path = text ? CFRuntime::ToUTF8(__CFString::From(text, "CFBundleCopyResourceURL")->mUnits)
                : std::string();
    if (path.find('\0') != std::string::npos || (!path.empty() && path[0] == '/')) {
        return false;
    }
    for (const auto& part : fs::path(path)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

CFURLRef CreateURL(const fs::path& path, bool isDirectory) {
    const std::string text = path.string();
    return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                   reinterpret_cast<const UInt8*>(text.data()),
                                                   static_cast<CFIndex>(text.size()), isDirectory);
}

} // namespace

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    const __CFBundle* object =
        CFRuntime::Checked<__CFBundle>(bundle, CFRuntime::kBundleTypeID, "CFBundleCopyBundleURL");
    return CreateURL(object->mFolder, true);
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName) {
    const __CFBundle* object =
        CFRuntime::Checked<__CFBundle>(bundle, CFRuntime::kBundleTypeID, "CFBundleCopyResourceURL");
    std::string name;
    std::string type;
    std::string folder;
    if (!AsInnerPath(resourceName, name) || name.empty() || !AsInnerPath(resourceType, type) ||
        type.find('/') != std::string::npos || !AsInnerPath(subDirName, folder)) {
        return nullptr;
    }
    if (!type.empty()) {
        name += (type[0] == '.' ? "" : ".") + type;
    }
    std::vector<fs::path> places = {object->mFolder};
    for (const std::string& language : {__CFBundle::UserLanguage(), std::string("en")}) {
        if (!language.empty()) {
            places.push_back(object->mFolder / (language + ".lproj"));
        }
    }
    for (const fs::path& place : places) {
        const fs::path candidate = folder.empty() ? place / name : place / folder / name;
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        if (!error && fs::exists(status)) {
            return CreateURL(candidate, fs::is_directory(status));
        }
    }
    return nullptr;
}

namespace {
const __CFBundle* FromBundle(CFBundleRef bundle, const char* function) {
    return CFRuntime::Checked<const __CFBundle>(bundle, CFRuntime::kBundleTypeID, function);
}
} // namespace

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
    UInt8 path[4096];
    if (!bundleURL || !CFURLGetFileSystemRepresentation(bundleURL, true, path, sizeof path)) {
        return nullptr;
    }
    auto* bundle = new __CFBundle(fs::path(reinterpret_cast<const char*>(path)));
    if (!bundle->mInfo) {
        CFRelease(bundle);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(sLiveMutex);
    sLive.push_back(bundle);
    return bundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
    CFBundleRef main = CFBundleGetMainBundle();
    CFStringRef mainID = CFBundleGetIdentifier(main);
    if (mainID && CFEqual(mainID, bundleID)) {
        return main;
    }
    std::lock_guard<std::mutex> lock(sLiveMutex);
    for (__CFBundle* bundle : sLive) {
        CFStringRef identifier = CFBundleGetIdentifier(bundle);
        if (identifier && CFEqual(identifier, bundleID)) {
            return bundle;
        }
    }
    return nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleIdentifierKey);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value)
                                                              : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
    static const CFDictionaryRef sEmpty =
        CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                           &kCFTypeDictionaryValueCallBacks);
    const __CFBundle* object = FromBundle(bundle, "CFBundleGetInfoDictionary");
    return object->mInfo ? object->mInfo : sEmpty;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
    return CFDictionaryGetValue(CFBundleGetInfoDictionary(bundle), key);
}

UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleVersionKey);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) {
        return 0;
    }
    const std::string text = CFRuntime::ToUTF8(
        __CFString::From(static_cast<CFStringRef>(value), "CFBundleGetVersionNumber")->mUnits);
    unsigned major = 0, minor = 0, bug = 0, build = 0;
    std::size_t at = 0;
    auto number = [&](unsigned& out, unsigned limit) {
        const std::size_t start = at;
        out = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4) {
            out = out * 10 + static_cast<unsigned>(text[at++] - '0');
        }
        return at > start && out <= limit;
    };
    if (!number(major, 99)) {
        return 0;
    }
    if (at < text.size() && text[at] == '.' && (++at, !number(minor, 9))) {
        return 0;
    }
    if (at < text.size() && text[at] == '.' && (++at, !number(bug, 9))) {
        return 0;
    }
    unsigned stage = 0x80;
    if (at < text.size()) {
        const char letter = text[at++];
        stage = letter == 'd' ? 0x20 : letter == 'a' ? 0x40 : letter == 'b' ? 0x60 : 0;
        if (!stage || !number(build, 255)) {
            return 0;
        }
    }
    if (at != text.size()) {
        return 0;
    }
    const unsigned bcd = (major / 10) << 4 | (major % 10);
    return bcd << 24 | minor << 20 | bug << 16 | stage << 8 | build;
}

CFURLRef CFBundleCopySharedSupportURL(CFBundleRef bundle) {
    const __CFBundle* object = FromBundle(bundle, "CFBundleCopySharedSupportURL");
    if (object == CFBundleGetMainBundle()) {
        return CreateURL(MainSharedSupportFolder(), true);
    }
    return CreateURL(object->mFolder / "SharedSupport", true);
}
