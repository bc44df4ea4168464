// The program Authorization Services runs a tool through, as a setting, so
// that tests can put a stand-in for pkexec in its place.
#pragma once

#include <string>

namespace SystemSecurity {

// The helper's path; "/usr/bin/pkexec" until it is set.
std::string PrivilegeHelperPath();
// Sets the helper's path; null restores "/usr/bin/pkexec".
void SetPrivilegeHelperPath(const char* path);

} // namespace SystemSecurity
