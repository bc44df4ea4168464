// The comparison of a test's picture with its golden, and the writing of the
// goldens on request. The pictures are read and written through the
// CoreGraphics stand-in, four bytes a pixel, alpha first.
#include "Support/GoldenPictures.h"

#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace GoldenPictures {
namespace {

// Matches decodes the picture and the golden into Pixels buffers of one packed layout and counts
// the pixels whose channels lie too far apart; the pictures match while that count stays within
// the tolerated share. A mismatch, in size or in colour, also leaves a difference picture beside
// the test's picture, and the failure message names all three paths. When goldens are being
// regenerated, Matches hands over to Update before it compares anything. Update decodes the
// picture only to prove that it is readable, then copies the file itself.
struct Pixels {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<unsigned char> bytes; // alpha, red, green, blue

    // Rows follow each other without padding: at width 10, the pixel (3, 2) starts at byte (2 * 10
    // + 3) * 4 = 92. Nothing checks the range, so callers keep x below width and y below height.
    const unsigned char* At(std::size_t x, std::size_t y) const {
        return bytes.data() + (y * width + x) * 4;
    }
    unsigned char* At(std::size_t x, std::size_t y) { return bytes.data() + (y * width + x) * 4; }
};

// A file that is missing, empty or not decodable as PNG gives nullopt, without telling which.
std::optional<Pixels> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    if (file.empty()) {
        return std::nullopt;
    }
    // With no release callback the bytes stay the property of `file`, which therefore has to
    // outlive the image made from them.
    CGDataProviderRef provider =
        CGDataProviderCreateWithData(nullptr, file.data(), file.size(), nullptr);
    CGImageRef image =
        provider != nullptr
            ? CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault)
            : nullptr;
    CGDataProviderRelease(provider);
    if (image == nullptr) {
        return std::nullopt;
    }
    Pixels pixels;
    pixels.width = CGImageGetWidth(image);
    pixels.height = CGImageGetHeight(image);
    pixels.bytes.resize(pixels.width * pixels.height * 4);
    const auto* data =
        static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    // A row of the image may be longer than its pixels, so rows are copied one at a time: at width
    // 3 and 16 bytes a row, 12 are taken and 4 skipped.
    const std::size_t row = CGImageGetBytesPerRow(image);
    for (std::size_t y = 0; y < pixels.height; ++y) {
        std::copy_n(data + y * row, pixels.width * 4, pixels.At(0, y));
    }
    // The image goes only after the copy, since `data` points into what its provider holds.
    CGImageRelease(image);
    return pixels;
}

// The context works directly on the caller's bytes, hence the non-const reference; the buffer must
// hold width * height * 4 of them.
bool Write(Pixels& pixels, const std::filesystem::path& path) {
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context =
        CGBitmapContextCreate(pixels.bytes.data(), pixels.width, pixels.height, 8, pixels.width * 4,
                              rgb, kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    const bool written = context != nullptr && Carbon::WriteBitmapContextPNG(context, path.c_str());
    CGContextRelease(context);
    return written;
}

// The largest difference of the pixels' channels.
int Distance(const unsigned char* a, const unsigned char* b) {
    int largest = 0;
    for (int channel = 0; channel < 4; ++channel) {
        // The bytes are promoted to int before the subtraction, so 10 against 250 gives 240 and
        // does not wrap. Alpha counts like a colour.
        largest = std::max(largest, std::abs(a[channel] - b[channel]));
    }
    return largest;
}

// Where a picture differs: red over the picture faded, on the larger of the
// two sizes, so that whatever lies outside the other picture shows red too.
std::filesystem::path WriteDifference(const std::filesystem::path& picture, const Pixels& actual,
                                      const Pixels& golden, int channel) {
    Pixels difference;
    // For 100 by 50 against 80 by 60 this is 100 by 60; the corner that neither picture covers
    // turns red as well.
    difference.width = std::max(actual.width, golden.width);
    difference.height = std::max(actual.height, golden.height);
    difference.bytes.resize(difference.width * difference.height * 4);
    for (std::size_t y = 0; y < difference.height; ++y) {
        for (std::size_t x = 0; x < difference.width; ++x) {
            const bool inBoth =
                x < actual.width && y < actual.height && x < golden.width && y < golden.height;
            unsigned char* out = difference.At(x, y);
            out[0] = 255;
            // The order matters: inBoth is tested first, so At is never asked for a pixel outside
            // either picture.
            if (!inBoth || Distance(actual.At(x, y), golden.At(x, y)) > channel) {
                out[1] = 255;
                out[2] = 0;
                out[3] = 0;
            } else {
                const unsigned char* in = actual.At(x, y);
                // The mean of the colours is squeezed into 192 to 255: black gives 192, white 192
                // + 765 / 12 = 255, and a sum of 360 gives 222. No faded pixel can look like the
                // red.
                const auto grey = static_cast<unsigned char>(192 + (in[1] + in[2] + in[3]) / 12);
                std::fill_n(out + 1, 3, grey);
            }
        }
    }
    std::filesystem::path path = picture;
    // menu.png gets menu-difference.png in the same folder.
    path.replace_filename(picture.stem().string() + "-difference.png");
    Write(difference, path);
    return path;
}

::testing::AssertionResult Update(const std::filesystem::path& picture,
                                  const std::filesystem::path& golden) {
    std::error_code error;
    std::filesystem::create_directories(golden.parent_path(), error);
    // The picture is decoded first, so an unreadable one fails here and leaves the existing golden
    // untouched.
    if (!Read(picture) ||
        !std::filesystem::copy_file(picture, golden,
                                    std::filesystem::copy_options::overwrite_existing, error)) {
        return ::testing::AssertionFailure()
               << "could not write the golden " << golden.string() << " from " << picture.string();
    }
    std::printf("golden written: %s\n", golden.c_str());
    return ::testing::AssertionSuccess();
}

} // namespace

bool Updating() {
    // Only the variable's presence counts, not its value.
    return std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr;
}

::testing::AssertionResult Matches(const std::filesystem::path& picture,
                                   const std::filesystem::path& golden, Tolerance tolerance) {
    // This comes before any reading of the golden, which may not exist yet.
    if (Updating()) {
        return Update(picture, golden);
    }
    const std::optional<Pixels> actual = Read(picture);
    if (!actual) {
        return ::testing::AssertionFailure()
               << "the picture " << picture.string() << " cannot be read";
    }
    const std::optional<Pixels> expected = Read(golden);
    if (!expected) {
        return ::testing::AssertionFailure()
               << "no golden " << golden.string() << " for the picture " << picture.string()
               << "; MERROW_REGENERATE_GOLDEN=1 writes it";
    }
    std::ostringstream failure;
    // Different sizes fail whatever the tolerance; the loop below relies on equal sizes to use one
    // coordinate for both.
    if (actual->width != expected->width || actual->height != expected->height) {
        failure << "the picture is " << actual->width << " by " << actual->height << ", the golden "
                << expected->width << " by " << expected->height;
    } else {
        std::size_t differing = 0;
        int largest = 0;
        for (std::size_t y = 0; y < actual->height; ++y) {
            for (std::size_t x = 0; x < actual->width; ++x) {
                const int distance = Distance(actual->At(x, y), expected->At(x, y));
                largest = std::max(largest, distance);
                // The limit itself still passes: with a channel tolerance of 2, a distance of 2 is
                // accepted and 3 is counted.
                differing += distance > tolerance.channel ? 1 : 0;
            }
        }
        const double total = static_cast<double>(actual->width * actual->height);
        // At 200 by 100 pixels and a share of 0.001, 20 differing pixels pass and 21 fail; a share
        // of 0 allows none.
        if (static_cast<double>(differing) <= tolerance.share * total) {
            return ::testing::AssertionSuccess();
        }
        failure << differing << " of " << actual->width * actual->height
                << " pixels differ by more than " << tolerance.channel << " (at most "
                << tolerance.share * total << " may), by up to " << largest;
    }
    // The same channel tolerance is passed on, so with equal sizes the red pixels are exactly
    // those counted above.
    const std::filesystem::path difference =
        WriteDifference(picture, *actual, *expected, tolerance.channel);
    return ::testing::AssertionFailure()
           << failure.str() << "\n  picture:    " << picture.string()
           << "\n  golden:     " << golden.string() << "\n  difference: " << difference.string()
           << "\n  (MERROW_REGENERATE_GOLDEN=1 writes the picture over the golden when the "
              "change is meant)";
}

} // namespace GoldenPictures
