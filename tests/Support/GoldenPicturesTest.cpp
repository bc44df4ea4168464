// The comparison of a picture with its golden: what the tolerance lets
// through, what it catches, the difference image a failure leaves and names,
// and the rewriting of a golden on request.
#include "Support/GoldenPictures.h"

#include "Support/ScratchFolder.h"

#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGImage.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// A grey picture, four bytes a pixel (alpha, red, green, blue).
struct Picture {
    std::size_t width;
    std::size_t height;
    std::vector<unsigned char> bytes;

    // Starts as an opaque sheet of grey 236. A size of 0 by 0 is allowed: the vector is empty and
    // Fill's loops never run.
    Picture(std::size_t w, std::size_t h)
        : width(w)
        , height(h)
        , bytes(w * h * 4) {
        Fill(0, 0, w, h, 236);
    }
    // Right and bottom are exclusive, so Fill(150, 80, 170, 81, 0) darkens 20 pixels of a single
    // row. Nothing is clipped: the caller keeps the rectangle inside the picture.
    void Fill(std::size_t left, std::size_t top, std::size_t right, std::size_t bottom,
              unsigned char grey) {
        for (std::size_t y = top; y < bottom; ++y) {
            for (std::size_t x = left; x < right; ++x) {
                unsigned char* p = &bytes[(y * width + x) * 4];
                p[0] = 255;
                std::fill_n(p + 1, 3, grey);
            }
        }
    }
    // No bounds check either, so a picture from Load needs its size checked first.
    std::array<unsigned char, 4> At(std::size_t x, std::size_t y) const {
        const unsigned char* p = &bytes[(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// A panel with a dark bar, as a line of text, from the left edge given.
Picture Panel(std::size_t barLeft = 20, std::size_t width = 200) {
    Picture picture(width, 100);
    // The bar is always 100 wide, so barLeft may be at most width - 100.
    picture.Fill(barLeft, 40, barLeft + 100, 50, 20);
    return picture;
}

class GoldenPicturesTest : public ScratchFolder {
protected:
    // Taken by value because the bitmap context works directly on the picture's bytes and needs
    // them writable; the copy lives until the context is released.
    std::filesystem::path Save(Picture picture, const std::string& name) {
        const std::filesystem::path path = PathOf(name);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGContextRef context =
            CGBitmapContextCreate(picture.bytes.data(), picture.width, picture.height, 8,
                                  picture.width * 4, rgb, kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        EXPECT_TRUE(Carbon::WriteBitmapContextPNG(context, path.c_str()));
        CGContextRelease(context);
        return path;
    }
    static Picture Load(const std::filesystem::path& path) {
        const std::string file = Read(path);
        // The provider refers to the bytes of `file` without copying them, and has no release
        // callback, so `file` must outlive the image.
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, file.data(), file.size(), nullptr);
        CGImageRef image =
            CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
        CGDataProviderRelease(provider);
        // A file that gives no image becomes an empty picture, which the callers' width checks
        // then report.
        if (image == nullptr) {
            return Picture(0, 0);
        }
        Picture picture(CGImageGetWidth(image), CGImageGetHeight(image));
        const auto* data = static_cast<const unsigned char*>(
            CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
        // Copied row by row, as the image's rows may be padded beyond width * 4 bytes. The data
        // belongs to the image, so its release waits until after the loop.
        for (std::size_t y = 0; y < picture.height; ++y) {
            std::copy_n(data + y * CGImageGetBytesPerRow(image), picture.width * 4,
                        &picture.bytes[y * picture.width * 4]);
        }
        CGImageRelease(image);
        return picture;
    }

    // Comparing, even where a person regenerates the goldens.
    const ScopedEnvironment mCompare{"MERROW_REGENERATE_GOLDEN", nullptr};
};

TEST_F(GoldenPicturesTest, SmallDifferencesPassAndMovedContentFails) {
    const std::filesystem::path golden = Save(Panel(), "golden.png");
    Picture shaded(200, 100); // every pixel a little off, as antialiasing may be
    // The background moves from 236 to 255 (19) and the bar from 20 to 50 (30), both under the
    // channel tolerance of 40.
    shaded.Fill(0, 0, 200, 100, 255);
    shaded.Fill(20, 40, 120, 50, 50);
    Picture speck = Panel(); // 20 pixels of 20,000: within 0.1 %
    // Each of these pixels is 236 off, so only the share lets them through: 20 / 20,000 is exactly
    // 0.001, which pins the limit itself as passing.
    speck.Fill(150, 80, 170, 81, 0);
    EXPECT_TRUE(GoldenPictures::Matches(Save(Panel(), "same.png"), golden));
    EXPECT_TRUE(GoldenPictures::Matches(Save(shaded, "shaded.png"), golden));
    EXPECT_TRUE(GoldenPictures::Matches(Save(speck, "speck.png"), golden));

    // The bar 4 pixels to the right.
    const std::filesystem::path moved = Save(Panel(24), "moved.png");
    const ::testing::AssertionResult result = GoldenPictures::Matches(moved, golden);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    const std::filesystem::path difference = PathOf("moved-difference.png");
    // Columns 20 to 23 are uncovered and 120 to 123 newly covered: 8 columns by 10 rows make 80
    // pixels, a share of 0.004.
    EXPECT_NE(message.find("80 of 20000 pixels differ"), std::string::npos) << message;
    for (const std::filesystem::path& named : {moved, golden, difference}) {
        EXPECT_NE(message.find(named.string()), std::string::npos) << message;
    }
    const Picture marked = Load(difference);
    // Must stop the test on a mismatch, since At would read outside an empty picture.
    ASSERT_EQ(marked.width, 200U);
    const std::array<unsigned char, 4> red{255, 255, 0, 0};
    EXPECT_EQ(marked.At(21, 45), red);  // uncovered by the move
    EXPECT_EQ(marked.At(122, 45), red); // covered by it
    EXPECT_NE(marked.At(60, 45), red);  // under the bar both times
    EXPECT_NE(marked.At(5, 5), red);
}

TEST_F(GoldenPicturesTest, ASizeChangeOrAMissingGoldenFails) {
    const std::filesystem::path golden = Save(Panel(), "golden.png");
    const std::filesystem::path wider = Save(Panel(20, 210), "wider.png");
    const ::testing::AssertionResult resized = GoldenPictures::Matches(wider, golden);
    ASSERT_FALSE(resized);
    EXPECT_NE(std::string(resized.message()).find("210 by 100, the golden 200 by 100"),
              std::string::npos)
        << resized.message();
    // Even when the sizes disagree a difference image is written, as wide as the picture.
    EXPECT_EQ(Load(PathOf("wider-difference.png")).width, 210U);

    const ::testing::AssertionResult missing =
        GoldenPictures::Matches(wider, PathOf("absent/golden.png"));
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("MERROW_REGENERATE_GOLDEN=1"), std::string::npos)
        << missing.message();
}

TEST_F(GoldenPicturesTest, RegeneratingWritesThePictureAsTheGolden) {
    // The goldens folder does not exist yet in the fresh scratch folder, so regenerating has to
    // create it.
    const std::filesystem::path golden = PathOf("goldens/panel.png");
    const std::filesystem::path picture = Save(Panel(), "panel.png");
    {
        // Overrides the fixture's unset variable for this block only; its end unsets it again, so
        // the calls below really compare.
        const ScopedEnvironment regenerate("MERROW_REGENERATE_GOLDEN", "1");
        EXPECT_TRUE(GoldenPictures::Matches(picture, golden));
    }
    EXPECT_TRUE(GoldenPictures::Matches(picture, golden));
    // A bar moved by 40 changes 80 columns by 10 rows, 800 pixels or 4 %. Were regeneration still
    // on, this would overwrite the golden and pass.
    EXPECT_FALSE(GoldenPictures::Matches(Save(Panel(60), "moved.png"), golden));
}

} // namespace
