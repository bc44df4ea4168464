// How much text the text engine has laid out: the UTF-16 units it handed to
// the shaping engine to break, measure or draw, and the longest piece it
// handed over at once, counted on every thread since the last reset. Tests
// and benchmarks read it around a drawing or a measurement to see that the
// work follows what can show rather than how long the text is.
#pragma once

#include <cstdint>

namespace Carbon {

struct TextWork {
    std::uint64_t units = 0;
    std::uint64_t longestPiece = 0;
};

TextWork GetTextWork();
void ResetTextWork();

} // namespace Carbon
