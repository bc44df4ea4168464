/*
 * Wraps the HotSync user library. The constructors turn a name or a list index into a user ID, and
 * the later queries pass that ID back to the library. Each call's status is checked before its
 * result is used.
 */
#include "Conduit/Common/User.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/URL.h"
#include "Vantrell/HotSync/BestLibrary.h"
#include "Vantrell/HotSync/LibraryProtocol.h"

#include <source_location>

namespace Vantrell::Palm {

namespace {

// The default location is evaluated where the function is called, so the exception names the
// library call that failed and not this helper.
void ThrowIfLibraryError(std::int32_t status,
                         std::source_location where = std::source_location::current()) {
    if (status != 0) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, where);
    }
}

} // namespace

User::User(const MacFramework::String& name) {
    std::uint32_t userID = 0;
    ThrowIfLibraryError(HotSync::GetBestLibrary().GetIDFromName(name.Get(), userID));
    mUserID = userID;
}

User::User(std::uint16_t index) {
    std::uint32_t userID = 0;
    ThrowIfLibraryError(HotSync::GetBestLibrary().GetUserID(index, userID));
    mUserID = userID;
}

MacFramework::String User::Name() const {
    CFStringRef name = nullptr;
    ThrowIfLibraryError(HotSync::GetBestLibrary().CopyUserNameByID(mUserID, name));
    // Takes over the reference that the Copy call returned, without a further retain, which would
    // leak the string. The two folder queries below do the same with their URLs.
    return MacFramework::String::AlreadyRetained(name);
}

MacFramework::URL User::Directory() const {
    CFURLRef folder = nullptr;
    ThrowIfLibraryError(HotSync::GetBestLibrary().CopyUserDirectory(mUserID, folder));
    return MacFramework::URL::AlreadyRetained(folder);
}

MacFramework::URL User::GetFilesToInstallFolder() const {
    CFURLRef folder = nullptr;
    ThrowIfLibraryError(HotSync::GetBestLibrary().CopyFilesToInstallFolder(mUserID, folder));
    return MacFramework::URL::AlreadyRetained(folder);
}

std::uint16_t User::Count() {
    std::uint16_t count = 0;
    ThrowIfLibraryError(HotSync::GetBestLibrary().GetUserCount(count));
    return count;
}

} // namespace Vantrell::Palm
