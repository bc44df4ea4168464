// Arbitrary bytes as an exchange file imported into a fresh data set, and
// as rule, duration and date texts.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseExchangeImport(const std::uint8_t* data, std::size_t size);
void ExerciseXCalTexts(const std::uint8_t* data, std::size_t size);
