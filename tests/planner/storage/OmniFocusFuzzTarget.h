// Arbitrary bytes as the contents.xml of an OmniFocus database.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseOmniFocusConversion(const std::uint8_t* data, std::size_t size);
