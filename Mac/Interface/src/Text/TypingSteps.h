// Where a burst of typing is cut into undo steps: at the start of each word
// and after a pause, as text editors do, so that Undo takes back the last
// word typed, or what was typed since the typist paused, not the whole
// burst.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <string>

namespace MacFramework {

// How long the keys must rest for the next one to start a step.
inline constexpr EventTime kTypingPause = 2.0;

// Whether the key's text, typed after the character before the caret and
// the time since the previous key, starts a new step.
bool StartsNewTypingStep(char16_t before, const std::u16string& typed, EventTime sincePreviousKey);

} // namespace MacFramework
