// The command-line arguments that carry a subroutine call to a script
// program, and the text conversions around a run.
#pragma once

#include <MacTypes.h>

#include <string>
#include <vector>

struct AEDesc;

namespace OSAArguments {

// The handler name ('snam'), then each item of the direct object as text.
// errAEDescNotFound without a name; errAECoercionFail for an item (or a
// name) that has no text form, before anything runs.
OSErr FromSubroutineEvent(const AEDesc* event, std::vector<std::string>& arguments);

// UTF-16 of bytes that should be UTF-8: each invalid byte becomes U+FFFD,
// and a character cut off at the end is dropped.
std::u16string ToUTF16Replacing(const std::string& bytes);

} // namespace OSAArguments
