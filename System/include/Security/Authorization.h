// Authorization Services: asking for administrator rights and running a tool
// with them.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <cstdio>

// Authorization Services' statuses, kept with its calls: no other interface
// answers them.
enum : OSStatus {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationInvalidPointer = -60004,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
    errAuthorizationToolExecuteFailure = -60031,
};

struct AuthorizationOpaqueRef;
using AuthorizationRef = AuthorizationOpaqueRef*;

using AuthorizationFlags = UInt32;
enum : AuthorizationFlags {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1U << 0,
    kAuthorizationFlagExtendRights = 1U << 1,
    kAuthorizationFlagPartialRights = 1U << 2,
    kAuthorizationFlagDestroyRights = 1U << 3,
    kAuthorizationFlagPreAuthorize = 1U << 4,
};

// The right to run a tool as root.
inline constexpr char kAuthorizationRightExecute[] = "system.privilege.admin";

struct AuthorizationItem {
    const char* name;
    std::size_t valueLength;
    void* value;
    UInt32 flags;
};

struct AuthorizationItemSet {
    UInt32 count;
    AuthorizationItem* items;
};
using AuthorizationRights = AuthorizationItemSet;
using AuthorizationEnvironment = AuthorizationItemSet;

// A new reference; the rights and environment are not used (rights are
// asked for when a tool runs).
OSStatus AuthorizationCreate(const AuthorizationRights* rights,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization);
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);
// Grants kAuthorizationRightExecute, whose authentication happens when the
// tool runs; any other right is errAuthorizationDenied. authorizedRights
// must be null.
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment,
                                 AuthorizationFlags flags, AuthorizationRights** authorizedRights);
// Runs the tool as root through the privilege helper (pkexec), which asks the
// user to authenticate, and waits for it. The tool is refused
// (errAuthorizationToolExecuteFailure) unless root alone can change it: the
// file and every folder above it must belong to root, and none may let a
// group other than root's, or everyone, write. The helper is given the
// tool's absolute path with symbolic links resolved. Answers 0 when the tool
// succeeded, errAuthorizationCanceled when the user dismissed the request,
// errAuthorizationDenied when the user was not authorized, and
// errAuthorizationToolExecuteFailure when the helper or the tool failed.
// No communications pipe is offered: *communicationsPipe is set to null.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options,
                                            const char* const* arguments,
                                            std::FILE** communicationsPipe);
