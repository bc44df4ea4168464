// Whether this program is the one the user is working in.
#pragma once

namespace MacFramework {

// True while this program is the front process (its windows are active).
bool IsFrontProcess();

} // namespace MacFramework
