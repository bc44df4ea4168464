// The File Manager status code for an errno value.
#pragma once

#include <MacTypes.h>

namespace SystemFiles {

OSErr OSErrFromErrno(int error);

} // namespace SystemFiles
