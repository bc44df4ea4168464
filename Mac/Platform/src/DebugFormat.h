// The formatter that debug output of structured values is written through.
// Debug formatting is switched off in this system: the formatter keeps no
// text, its output operators write nothing and its text is always empty (the
// log destinations use that text as the heading of a block's open line).
#pragma once

#include <string>

namespace MacFramework {
class String;
}

namespace VantPlatform {

class DebugFormat {
public:
    // One shared empty string.
    operator const std::string&() const;
};

const DebugFormat& operator<<(const DebugFormat& format, const std::string& text);
const DebugFormat& operator<<(const DebugFormat& format, const MacFramework::String& text);

} // namespace VantPlatform
