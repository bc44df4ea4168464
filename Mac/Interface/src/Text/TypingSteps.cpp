/*
 * Decides whether a key opens a new undo step: control characters are ruled out first, so erasing
 * after a long pause still opens none.
 */
#include "Interface/Text/TypingSteps.h"

namespace MacFramework {
namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0 || c == 0x2028 ||
           c == 0x2029;
}

} // namespace

bool StartsNewTypingStep(char16_t before, const std::u16string& typed, EventTime sincePreviousKey) {
    if (typed.empty() || typed.front() < 0x20 || typed.front() == 0x7F) {
        return false; // moving, erasing: part of the step going on
    }
    if (sincePreviousKey >= kTypingPause) {
        return true;
    }
    // After "one ", typing "t" starts a step, but another space does not.
    return IsSpace(before) && !IsSpace(typed.front());
}

} // namespace MacFramework
