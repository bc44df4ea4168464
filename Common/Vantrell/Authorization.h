// Vantrell::Authorization: runs a tool with administrator rights (the
// conduit installation script), after the user has authenticated.
#pragma once

#include <cstdint>

struct AuthorizationOpaqueRef;

namespace Vantrell {

class Authorization {
public:
    // An empty authorization; a failure throws ErrorCodeException.
    Authorization();
    ~Authorization();
    Authorization(const Authorization&) = delete;
    Authorization& operator=(const Authorization&) = delete;

    // Asks for the right to run tools as root, the user authenticating as an
    // administrator, then runs the tool as root with the null-terminated
    // arguments and waits for it. Answers 0 on success or the status:
    // errAuthorizationCanceled (-60006) when the user cancelled,
    // errAuthorizationDenied (-60005) when refused, and
    // errAuthorizationToolExecuteFailure (-60031) when the tool failed or was
    // refused because someone other than root could change it.
    std::int32_t ExecuteWithPrivileges(const char* tool, const char* const* arguments);

private:
    AuthorizationOpaqueRef* mAuthorization = nullptr;
};

} // namespace Vantrell
