/*
 * Copies three sources into a snapshot folder: a handheld database, Palm Desktop's user data and
 * the iCal data. The two Palm functions catch whatever is thrown and write it to the conduit log,
 * so one failed piece does not stop the caller. The iCal function has no handler, so its file
 * errors reach the caller. Folder trees go through copy_recursively, which calls itself for each
 * entry.
 */
#include "Conduit/Common/Backups.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Platform/CFDate.h"
#include "Platform/DebugBlock.h"
#include "Platform/Dictionary.h"
#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <HotSync/SyncMgr.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace fs = std::filesystem;

void BackupDatabase(VantConduit::ConduitInterface&, const VantConduit::PalmDatabaseInfo& info,
                    const fs::path& folder) {
    DebugBlock block('Cond', "BackupDatabase");
    if (!info.IsFound()) {
        return;
    }
    // Declared outside the try block because both handlers name the database in their log message.
    const std::string name(info.GetEntry().m_Name);
    try {
        PalmDBHandle database(name.c_str());
        database.BackupTo(info, folder / (name + ".pdb"));
    } catch (const std::exception& error) {
        VantConduit::ConduitInterface::LogMessage(kActivityText,
                                                  "Exception backing up Palm database %s: %s\n",
                                                  name.c_str(), error.what());
    } catch (...) {
        // Catches anything thrown that does not derive from std::exception, such as a bare error
        // code, so that nothing leaves the function.
        VantConduit::ConduitInterface::LogMessage(
            kActivityText, "Unknown exception backing up Palm database %s\n", name.c_str());
    }
}

void BackupPalmDesktop(VantConduit::ConduitInterface& conduit, const fs::path& folder) {
    DebugBlock block('Cond', "BackupPalmDesktop");
    try {
        const fs::path userData = conduit.GetUserDirectoryAsPath() / "User Data";
        // symlink_status looks at the entry itself, so a link named "User Data" passes this test
        // even when its target is gone; copy_recursively then skips it.
        if (fs::exists(fs::symlink_status(userData))) {
            copy_recursively(userData, folder / "User Data");
        }
    } catch (const std::exception& error) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityText, "Exception backing up Palm Desktop User Data: %s\n", error.what());
    } catch (...) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityText, "Unknown exception backing up Palm Desktop User Data\n");
    }
}

void BackupICal(const fs::path& folder) {
    DebugBlock block('Cond', "BackupICal");
    const char* home = std::getenv("HOME");
    // An empty HOME would turn the path below into one relative to the working directory.
    if (home == nullptr || *home == '\0') {
        return;
    }
    const fs::path source = fs::path(home) / "Library/Application Support/iCal";
    if (!fs::is_directory(source)) {
        return;
    }
    const fs::path bundle = folder / "iCal.icbu";
    // The bundle folder has to exist before the files are placed in it, since neither fopen nor
    // copy_file creates parent folders.
    fs::create_directories(bundle);

    MacFramework::MutableDictionary info;
    info.Set("version", static_cast<CFTypeRef>(CFSTR("1.0")));
    info.Set("date", static_cast<CFTypeRef>(static_cast<CFDateRef>(Vantrell::CFDate::Now())));
    const RetainedCFTypeRef<CFDataRef> xml(
        CFPropertyListCreateXMLData(nullptr, static_cast<CFDictionaryRef>(info)));
    // Created exclusively; a file that cannot be made is left out.
    if (std::FILE* file = std::fopen((bundle / "Info.plist").c_str(), "wbx")) {
        if (xml) {
            std::fwrite(CFDataGetBytePtr(xml.Get()), 1,
                        static_cast<std::size_t>(CFDataGetLength(xml.Get())), file);
        }
        std::fclose(file);
    }
    // copy_file without options throws when the source is missing or the target exists, so a
    // failure here ends the backup before "Sources" is copied.
    for (const char* name : {"nodes.plist", "todos-info.plist"}) {
        fs::copy_file(source / name, bundle / name);
    }
    copy_recursively(source / "Sources", bundle / "Sources");
}

void copy_recursively(const fs::path& from, const fs::path& to) {
    // The status is that of the entry itself, not of a link's target, so a link matches neither
    // branch below and is passed over.
    const fs::file_status status = fs::symlink_status(from);
    if (fs::is_directory(status)) {
        // An existing target folder is accepted and filled further, whereas an existing target
        // file makes copy_file throw.
        fs::create_directories(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            copy_recursively(entry.path(), to / entry.path().filename());
        }
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(from, to);
    }
}
