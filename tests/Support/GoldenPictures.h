// Compares a picture a test took with a golden picture kept in the source
// tree. Text is drawn with the tests' pinned fonts, unhinted, so the pictures
// match across machines; the tolerance absorbs small differences of
// antialiasing. A failing comparison writes a difference image beside the
// picture (under the build folder) and names both. MERROW_REGENERATE_GOLDEN=1
// makes every comparison write the picture over its golden instead.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace GoldenPictures {

struct Tolerance {
    // How far a channel of a pixel (0 to 255) may be from the golden's
    // before the pixel counts as differing.
    int channel = 40;
    // The share of differing pixels allowed.
    double share = 0.001;
};

// The picture against the golden, both PNG files.
::testing::AssertionResult Matches(const std::filesystem::path& picture,
                                   const std::filesystem::path& golden, Tolerance tolerance = {});

#ifdef MERROW_GOLDEN_PICTURES
// The picture against the golden of the same name in the test program's
// golden folder (MERROW_GOLDEN_PICTURES, in the source tree).
inline ::testing::AssertionResult MatchesGolden(const std::filesystem::path& picture,
                                                Tolerance tolerance = {}) {
    return Matches(picture, std::filesystem::path(MERROW_GOLDEN_PICTURES) / picture.filename(),
                   tolerance);
}
#endif

// Whether the goldens are being written (MERROW_REGENERATE_GOLDEN=1).
bool Updating();

} // namespace GoldenPictures
