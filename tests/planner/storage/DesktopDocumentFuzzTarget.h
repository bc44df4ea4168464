// Reads arbitrary bytes as a desktop document and walks what was read.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseDesktopDocument(const std::uint8_t* data, std::size_t size);
