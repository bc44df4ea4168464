// Where Missing Sync is installed on this machine: the folder that stands
// for its framework. Missing Sync counts as present when the folder exists.
#pragma once

#include <string>

namespace MissingSync {

// $MERROW_MISSING_SYNC_FOLDER when set, else
// /usr/local/lib/MissingSync.framework.
std::string InstallFolder();
// Whether the install folder exists (as a folder).
bool IsInstalled();

} // namespace MissingSync
