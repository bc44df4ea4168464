/*
 * Appends log lines to one string, which GetText copies out under the lock; the constructor lists
 * the object once mText exists.
 */
#include "Platform/StringDestination.h"

namespace Vantrell::Debugging {

StringDestination::StringDestination(DebugMessageTypes mask)
    : DebugDestination(mask) {
    List();
}

std::string StringDestination::GetText() {
    std::lock_guard lock(GetMutex());
    return mText;
}

void StringDestination::WriteLine(DebugMessageTypes, const std::string& line) {
    mText += line;
    mText += '\n';
}

} // namespace Vantrell::Debugging
