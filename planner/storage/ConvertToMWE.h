// Turns a file the user opens or inserts into an exchange file: a desktop
// document is loaded and exported whole, an exchange file is copied. The
// result is a new temporary file, readable by the user only, that the
// caller reads and removes; any other file, or a failure, gives the empty
// path.
#pragma once

#include <filesystem>

namespace Vantrell::Merrow {

std::filesystem::path ConvertToMWE(const std::filesystem::path& path) noexcept;

} // namespace Vantrell::Merrow
