// CFPreferences: key-value settings per application domain, user and host,
// kept as XML property lists. The current user's files are
// $XDG_CONFIG_HOME/Merrow/<domain>.plist (any host) and
// <domain>.<host>.plist (this host); any-user values are read, never
// written, from Merrow/<domain>.plist in $XDG_CONFIG_DIRS.
// kCFPreferencesCurrentApplication names the domain of the main bundle's
// identifier (for the program Merrow, com.vantrell.Merrow).
#pragma once

#include <CoreFoundation/CFBase.h>

#define kCFPreferencesCurrentApplication CFSTR("kCFPreferencesCurrentApplication")
#define kCFPreferencesAnyHost CFSTR("kCFPreferencesAnyHost")
#define kCFPreferencesCurrentHost CFSTR("kCFPreferencesCurrentHost")
#define kCFPreferencesAnyUser CFSTR("kCFPreferencesAnyUser")
#define kCFPreferencesCurrentUser CFSTR("kCFPreferencesCurrentUser")

// The key's value for the current user and any host; null when absent. The
// caller owns the result.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// Looks in the current user's domains (this host, then any host), then in the
// any-user domains (the same order).
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Synchronizes the current user's domains of the application.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID,
                                         CFStringRef userName, CFStringRef hostName);
// A null value removes the key. A value that is not a property list is
// ignored. The change is this process's until Synchronize writes it.
void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID,
                           CFStringRef userName, CFStringRef hostName);
// Under a lock on the folder: re-reads the domain's file, applies the keys
// this process changed since its last synchronization (and only those, so
// that programs sharing a domain never undo each other's changes) and puts
// the result in the file's place in one step. A file that cannot be read as
// a property list counts as empty and is kept aside as
// <name>.corrupt-<seconds since 1970>. False when the domain cannot be
// written (any-user domains; the changes are then dropped) or the write
// failed (the old file stays whole and the changes stay pending).
Boolean CFPreferencesSynchronize(CFStringRef applicationID, CFStringRef userName,
                                 CFStringRef hostName);
