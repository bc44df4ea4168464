// Arbitrary bytes as a SQLite document, opened as the program opens one.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseSQLiteDocument(const std::uint8_t* data, std::size_t size);
