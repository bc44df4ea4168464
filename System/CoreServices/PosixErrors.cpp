// Maps the errors of POSIX file calls onto the File Manager's codes, which
// callers act on (a missing file, a name in use, no permission...).
#include "PosixErrors.h"

#include <CoreServices/Files.h>

#include <cerrno>

namespace SystemFiles {

OSErr OSErrFromErrno(int error) {
    switch (error) {
    case 0:
        return noErr;
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EEXIST:
        return dupFNErr;
    case ENAMETOOLONG:
        return errFSNameTooLong;
    case EACCES:
    case EPERM:
    case EROFS:
        return afpAccessDenied;
    case EISDIR:
        return notAFileErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return dskFulErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    case EBADF:
        return rfNumErr;
    case EINVAL:
        return paramErr;
    default:
        return ioErr;
    }
}

} // namespace SystemFiles
