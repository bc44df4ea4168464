// HotSyncHost: the sync software's part in a HotSync, for running a conduit
// plug-in on the stand-in handheld. For each HotSync user named it attaches
// the user's handheld, calls the plug-in's entry points in the order a host
// does (version, name, action, then the HotSync itself), prints what they
// answer and exits with the last HotSync's result.
//
//   HotSyncHost [--missing-sync [--no-manager-classes]] [--repeat N]
//               [--sync-type T] [--configure] PLUG-IN USER...
//
// Palm Desktop's way is the default: the plug-in's five C entry points.
// --missing-sync makes the plug-in's principal class instead and offers
// Missing Sync's manager classes over the stand-in (none with
// --no-manager-classes). --repeat runs the users' HotSyncs N times in this
// one process. --configure asks for the conduit's settings instead of
// running a HotSync. Before the conduit runs for a user, the databases in
// the user's "Files to Install" folder move onto the handheld.
//
// Exit status: 0, or the last failed HotSync's result's low byte (1 when
// that is 0); 64 for a bad command line, 69 when the handheld library, the
// plug-in or a user cannot be found.
//
// Tests arm the handheld's fault hooks through the environment:
// MERROW_FAIL_NTH_HANDHELD_CALL=n makes the nth Sync Manager call (yields
// are not counted) fail,
// MERROW_CRASH_NTH_HANDHELD_CALL=n ends the process there with status 86.
// (The files layer reads MERROW_FAIL_NTH_FILE_CHANGE and
// MERROW_CRASH_NTH_FILE_CHANGE itself, in the plug-in's copy too.)
#include "HandheldLibrary.h"
#include "HostManagers.h"

#include "Container/PalmDatabaseFile.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <HotSync/ConduitEntryPoints.h>
#include <MissingSync/MissingSyncConduit.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUsageStatus = 64;
constexpr int kUnavailableStatus = 69;
constexpr int kCrashStatus = 86;

struct Options {
    bool mMissingSync = false;
    bool mOfferClasses = true;
    bool mConfigure = false;
    int mRepeat = 1;
    SInt32 mSyncType = 0;
    std::string mPlugIn;
    std::vector<std::string> mUsers;
};

void Usage() {
    std::fprintf(stderr, "usage: HotSyncHost [--missing-sync [--no-manager-classes]] "
                         "[--repeat N] [--sync-type T] [--configure] PLUG-IN USER...\n");
}

bool ParseCount(const char* text, long low, long high, long& value) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return *end == '\0' && value >= low && value <= high;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    int index = 1;
    for (; index < argc && std::strncmp(argv[index], "--", 2) == 0; ++index) {
        const std::string option = argv[index];
        long value = 0;
        if (option == "--missing-sync") {
            options.mMissingSync = true;
        } else if (option == "--no-manager-classes") {
            options.mOfferClasses = false;
        } else if (option == "--configure") {
            options.mConfigure = true;
        } else if (option == "--repeat" && index + 1 < argc &&
                   ParseCount(argv[index + 1], 1, 1000, value)) {
            options.mRepeat = static_cast<int>(value);
            ++index;
        } else if (option == "--sync-type" && index + 1 < argc &&
                   ParseCount(argv[index + 1], 0, 7, value)) {
            options.mSyncType = static_cast<SInt32>(value);
            ++index;
        } else {
            return false;
        }
    }
    if (argc - index < 2) {
        return false;
    }
    options.mPlugIn = argv[index++];
    options.mUsers.assign(argv + index, argv + argc);
    return true;
}

std::string UTF8Of(CFStringRef string) {
    if (string == nullptr) {
        return "(none)";
    }
    const CFIndex length = CFStringGetLength(string);
    std::string bytes(static_cast<std::size_t>(length) * 4 + 1, '\0');
    if (!CFStringGetCString(string, bytes.data(), static_cast<CFIndex>(bytes.size()),
                            kCFStringEncodingUTF8)) {
        return "(not text)";
    }
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
}

void Print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

SInt32 ShowProgress(CFStringRef text) {
    Print("progress: " + UTF8Of(text));
    return 0;
}

std::string Hex(SInt32 value) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%X", static_cast<unsigned>(value));
    return text.data();
}

// The folder of the user of that name; empty, with the reason printed,
// when there is none.
// Moves the databases waiting in the user's "Files to Install" folder onto
// the handheld, as the sync software does before the conduits run: each is
// read with the container reader first, and a file that is no database
// stays where it is, with a line saying why.
void InstallPendingFiles(const std::string& userFolder) {
    namespace fs = std::filesystem;
    const fs::path pending = fs::path(userFolder) / "Files to Install";
    std::error_code error;
    if (!fs::is_directory(pending, error)) {
        return;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(pending, error)) {
        if (entry.is_regular_file(error) && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    const fs::path handheld = fs::path(userFolder) / "Handheld";
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        HotSyncContainer::PalmDatabase database;
        std::string reason;
        if (!HotSyncContainer::ReadPalmDatabase(bytes, database, &reason) ||
            database.mName.empty() || database.mName == "." || database.mName == ".." ||
            database.mName.find('/') != std::string::npos) {
            Print("not installed: " + file.filename().string() + ": " +
                  (reason.empty() ? "unusable database name" : reason));
            continue;
        }
        const fs::path target =
            handheld / (database.mName + (database.IsResourceDatabase() ? ".prc" : ".pdb"));
        const fs::path copy = handheld / ("." + database.mName + ".installing");
        {
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        fs::rename(copy, target, error);
        if (error) {
            fs::remove(copy, error);
            Print("not installed: " + file.filename().string() + ": cannot write the handheld");
            continue;
        }
        fs::remove(file, error);
        Print("installed: " + database.mName);
    }
}

std::string UserFolder(HandheldLibrary& library, const std::string& name) {
    CFStringRef userName = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
    UInt32 userID = 0;
    const OSStatus found = userName != nullptr ? library.mGetIDFromName(userName, &userID) : -43;
    if (userName != nullptr) {
        CFRelease(userName);
    }
    CFURLRef url = nullptr;
    const OSStatus copied = found == 0 ? library.mCopyUserDirectory(userID, &url) : found;
    if (copied != 0 || url == nullptr) {
        std::fprintf(stderr, "HotSyncHost: no HotSync user \"%s\" (status %d)\n", name.c_str(),
                     static_cast<int>(copied));
        return {};
    }
    std::array<UInt8, sizeof(FSSpec::path)> path{};
    const bool converted =
        CFURLGetFileSystemRepresentation(url, true, path.data(), static_cast<CFIndex>(path.size()));
    CFRelease(url);
    if (!converted) {
        std::fprintf(stderr, "HotSyncHost: the folder of \"%s\" has no usable path\n",
                     name.c_str());
        return {};
    }
    return reinterpret_cast<const char*>(path.data());
}

FSSpec SpecOf(const std::string& folder) {
    FSSpec spec{};
    std::strncpy(spec.path, folder.c_str(), sizeof spec.path - 1);
    const std::size_t slash = folder.rfind('/');
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof spec.name - 1);
    spec.name[0] = static_cast<unsigned char>(length);
    std::memcpy(spec.name + 1, name.data(), length);
    return spec;
}

// One plug-in as its host drives it.
class PlugIn {
public:
    virtual ~PlugIn() = default;
    virtual SInt32 Run(const std::string& folder, const Options& options) = 0;
};

template <typename Function>
Function Find(void* handle, const char* name) {
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

class PalmDesktopPlugIn : public PlugIn {
public:
    // False when an entry point is missing.
    bool Bind(void* handle) {
        mOpen = Find<OpenConduitCarbonFunction>(handle, kOpenConduitCarbonExport);
        mConfigure = Find<ConfigureConduitFunction>(handle, kConfigureConduitExport);
        mVersion = Find<GetConduitVersionFunction>(handle, kGetConduitVersionExport);
        mName = Find<CopyConduitNameAsCFStringRefFunction>(handle, kCopyConduitNameExport);
        mAction = Find<CopyActionStringAsCFStringRefFunction>(handle, kCopyActionStringExport);
        return mOpen != nullptr && mConfigure != nullptr && mVersion != nullptr &&
               mName != nullptr && mAction != nullptr;
    }

    SInt32 Run(const std::string& folder, const Options& options) override {
        Print("conduit version: " + Hex(mVersion()));
        CFStringRef name = nullptr;
        mName(&name);
        Print("conduit name: " + UTF8Of(name));
        if (name != nullptr) {
            CFRelease(name);
        }
        CSyncPreference preference{};
        preference.m_UserDirFSSpec = SpecOf(folder);
        preference.m_SyncType = options.mSyncType;
        CFStringRef action = nullptr;
        mAction(preference, &action);
        Print("action: " + UTF8Of(action));
        if (action != nullptr) {
            CFRelease(action);
        }
        if (options.mConfigure) {
            return mConfigure(preference);
        }
        CSyncProperties properties{};
        properties.m_SyncType = options.mSyncType;
        properties.m_UserDirFSSpec = SpecOf(folder);
        return mOpen(&ShowProgress, properties);
    }

private:
    OpenConduitCarbonFunction mOpen = nullptr;
    ConfigureConduitFunction mConfigure = nullptr;
    GetConduitVersionFunction mVersion = nullptr;
    CopyConduitNameAsCFStringRefFunction mName = nullptr;
    CopyActionStringAsCFStringRefFunction mAction = nullptr;
};

class MissingSyncPlugIn : public PlugIn {
public:
    // Makes and initialises the principal object; false when that fails.
    bool Bind(void* handle) {
        const auto create =
            Find<MissingSyncCreateConduitFunction>(handle, kMissingSyncCreateConduitExport);
        if (create == nullptr) {
            return false;
        }
        mConduit.reset(create());
        if (!mConduit || !mConduit->init()) {
            mConduit.reset();
            return false;
        }
        CFDictionaryRef information = mConduit->getConduitInformation();
        if (information == nullptr) {
            Print("conduit information: none");
        } else {
            const auto name =
                static_cast<CFStringRef>(CFDictionaryGetValue(information, CFSTR("ConduitName")));
            const bool isText = name != nullptr && CFGetTypeID(name) == CFStringGetTypeID();
            Print("conduit information: " + (isText ? UTF8Of(name) : std::string("no name")));
            CFRelease(information);
        }
        return true;
    }

    SInt32 Run(const std::string& folder, const Options& options) override {
        CFStringRef name = mConduit->getConduitName();
        Print("conduit name: " + UTF8Of(name));
        if (name != nullptr) {
            CFRelease(name);
        }
        CSyncPreference preference{};
        preference.m_UserDirFSSpec = SpecOf(folder);
        preference.m_SyncType = options.mSyncType;
        CFStringRef directory =
            CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8);
        CFStringRef action = mConduit->getActionString(&preference, directory);
        Print("action: " + UTF8Of(action));
        if (action != nullptr) {
            CFRelease(action);
        }
        SInt32 result = 0;
        if (options.mConfigure) {
            result = mConduit->configureConduit(&preference, directory, nullptr);
        } else {
            CSyncProperties properties{};
            properties.m_SyncType = options.mSyncType;
            properties.m_UserDirFSSpec = SpecOf(folder);
            result = mConduit->openConduit(&ShowProgress, &properties);
        }
        if (directory != nullptr) {
            CFRelease(directory);
        }
        return result;
    }

private:
    std::unique_ptr<MissingSync::MissingSyncConduit> mConduit;
};

void ArmHandheldHooks(HandheldLibrary& library) {
    long n = 0;
    if (ParseCount(std::getenv("MERROW_FAIL_NTH_HANDHELD_CALL"), 1, 0x7FFFFFFF, n)) {
        library.mFailNthCall(static_cast<UInt32>(n));
    }
    if (ParseCount(std::getenv("MERROW_CRASH_NTH_HANDHELD_CALL"), 1, 0x7FFFFFFF, n)) {
        library.mCrashAtNthCall(static_cast<UInt32>(n), kCrashStatus);
    }
}

int ExitStatusOf(SInt32 result) {
    if (result == 0) {
        return 0;
    }
    const int low = static_cast<int>(static_cast<unsigned>(result) & 0xFF);
    return low != 0 ? low : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return kUsageStatus;
    }
    HandheldLibrary library;
    std::string error;
    if (!library.Load(error)) {
        std::fprintf(stderr, "HotSyncHost: %s\n", error.c_str());
        return kUnavailableStatus;
    }
    OfferManagerClasses(library, options.mMissingSync && options.mOfferClasses);

    void* handle = ::dlopen(options.mPlugIn.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "HotSyncHost: cannot load %s: %s\n", options.mPlugIn.c_str(),
                     reason != nullptr ? reason : "");
        return kUnavailableStatus;
    }
    std::unique_ptr<PlugIn> plugIn;
    if (options.mMissingSync) {
        auto missingSync = std::make_unique<MissingSyncPlugIn>();
        if (missingSync->Bind(handle)) {
            plugIn = std::move(missingSync);
        }
    } else {
        auto palmDesktop = std::make_unique<PalmDesktopPlugIn>();
        if (palmDesktop->Bind(handle)) {
            plugIn = std::move(palmDesktop);
        }
    }
    if (!plugIn) {
        std::fprintf(stderr, "HotSyncHost: %s is no conduit of this host\n",
                     options.mPlugIn.c_str());
        return kUnavailableStatus;
    }

    ArmHandheldHooks(library);
    SInt32 last = 0;
    for (int round = 0; round < options.mRepeat; ++round) {
        for (const std::string& user : options.mUsers) {
            const std::string folder = UserFolder(library, user);
            if (folder.empty()) {
                return kUnavailableStatus;
            }
            library.mAttach((folder + "/Handheld").c_str());
            Print("HotSync: " + user);
            InstallPendingFiles(folder);
            last = plugIn->Run(folder, options);
            Print("result: " + Hex(last));
            // The handheld's calls since the hooks were armed, to tell a
            // test where a cut can fall.
            Print("counted: " + std::to_string(library.mCountedCalls()));
            if (options.mMissingSync) {
                Print("manager messages: " + std::to_string(ManagerMessages()));
            }
        }
    }
    library.mAttach(nullptr);
    // The plug-in stays loaded: its objects and exit handlers live until
    // the process ends, as under the sync software.
    plugIn.reset();
    return ExitStatusOf(last);
}
