// The pieces of a HotSync snapshot: a handheld database as a Palm database
// file, Palm Desktop's user data, the user's iCal data as a bundle, and a
// copy of a file or folder tree that never follows a link.
#pragma once

#include <filesystem>

namespace VantConduit {
class ConduitInterface;
class PalmDatabaseInfo;
} // namespace VantConduit

// Writes the database, when the handheld has it, into the folder as
// "<name>.pdb". Failures are logged, never thrown.
void BackupDatabase(VantConduit::ConduitInterface& conduit,
                    const VantConduit::PalmDatabaseInfo& info, const std::filesystem::path& folder);
// Copies the HotSync user's "User Data", when there is one, into the folder.
// Failures are logged, never thrown.
void BackupPalmDesktop(VantConduit::ConduitInterface& conduit, const std::filesystem::path& folder);
// Writes "iCal.icbu" into the folder when $HOME/Library/Application
// Support/iCal is a folder: an Info.plist (version and date), copies of its
// "nodes.plist" and "todos-info.plist", and its "Sources" tree. A missing
// file is thrown.
void BackupICal(const std::filesystem::path& folder);
// Copies a regular file (failing when the target exists), or a folder tree
// with the regular files in it. Links, whether to files or folders, and
// anything else are skipped: a link is never followed, so that no copy
// leaves the tree or runs round a loop.
void copy_recursively(const std::filesystem::path& from, const std::filesystem::path& to);
