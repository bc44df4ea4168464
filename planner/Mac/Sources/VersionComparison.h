// Version texts as the program and its plug-ins write them ("2.1",
// "2.1.3b4", "2.1fc2"): parsed into five numbers and ordered by them.
#pragma once

#include <string_view>

// Fills the five parts of a version text: major, minor, revision, stage
// (1 development 'd', 2 alpha 'a', 3 beta 'b', 4 release candidate "fc" or
// "rc", 5 final, 0 an unknown letter; a fourth dotted number is taken as the
// stage) and build. A text that ends where the stage would stand is a final
// version, so "3", "3.0" and "3.0f" are the same. Never reads past the end.
void ParseVersion(std::string_view text, long parts[5]);

// -1 when a is the older version, 0 when they are the same, +1 when a is
// newer; any pre-release orders before its final.
int CompareVersions(std::string_view a, std::string_view b);
