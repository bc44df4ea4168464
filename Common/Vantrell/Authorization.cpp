/*
 * Wraps one authorization reference for the object's lifetime: made on construction, freed on
 * destruction, and used both to obtain the right and to run the tool.
 */
#include "Vantrell/Authorization.h"

#include "Platform/ThrowIfError.h"

#include <Security/Authorization.h>

namespace Vantrell {

Authorization::Authorization() {
    ThrowIfError(
        AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &mAuthorization));
}

Authorization::~Authorization() {
    AuthorizationFree(mAuthorization, kAuthorizationFlagDefaults);
}

std::int32_t Authorization::ExecuteWithPrivileges(const char* tool, const char* const* arguments) {
    AuthorizationItem right{kAuthorizationRightExecute, 0, nullptr, 0};
    AuthorizationRights rights{1, &right};
    // Interaction lets the system ask for a password while it extends the rights; pre-authorizing
    // obtains the right now, for the launch below.
    const AuthorizationFlags flags = kAuthorizationFlagInteractionAllowed |
                                     kAuthorizationFlagExtendRights |
                                     kAuthorizationFlagPreAuthorize;
    const OSStatus status =
        AuthorizationCopyRights(mAuthorization, &rights, nullptr, flags, nullptr);
    // A cancelled or refused request returns here, before the tool is started.
    if (status != errAuthorizationSuccess) {
        return status;
    }
    return AuthorizationExecuteWithPrivileges(mAuthorization, tool, kAuthorizationFlagDefaults,
                                              arguments, nullptr);
}

} // namespace Vantrell
