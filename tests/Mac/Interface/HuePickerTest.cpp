// The hue picker: hues and angles, the ring drawn clockwise from 3 o'clock
// with the marker at the hue, and a drag across 3 o'clock wrapping the hue
// between the top and the bottom of its range.
#include "ControlFixture.h"

#include "Interface/Controls/HuePicker.h"
#include "Interface/Drawing/BitmapContext.h"
#include "Interface/Drawing/RedrawRegion.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <vector>

using MacFramework::Control;
using MacFramework::HuePicker;
using MacFramework::RedrawRegion;
using Vantrell::Graphics::BitmapContext;

namespace {

constexpr UInt32 kHueChanged = 'hue ';

// Notes the hue each time the picker sends its command.
class RecordingPicker : public HuePicker {
public:
    explicit RecordingPicker(Control& parent)
        : HuePicker(parent) {
        SetCommandID(kHueChanged);
    }
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID != kHueChanged) {
            return HuePicker::ProcessCommand(command, modifiers);
        }
        mSent.push_back(GetHue());
        return noErr;
    }
    std::vector<unsigned short> mSent;
};

// A, R, G, B of the pixel at (x, y).
std::array<int, 4> Pixel(const BitmapContext& bitmap, std::uint32_t x, std::uint32_t y) {
    const unsigned char* p = bitmap.GetPixels() + (std::size_t{y} * bitmap.GetWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void ExpectPixel(const BitmapContext& bitmap, std::uint32_t x, std::uint32_t y,
                 std::array<int, 4> expected) {
    std::array<int, 4> actual = Pixel(bitmap, x, y);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 6) << "component " << i << " at " << x << "," << y;
    }
}

TEST(HuePickerTest, HuesAndAngles) {
    constexpr float pi = std::numbers::pi_v<float>;
    EXPECT_EQ(HuePicker::HueToAngle(0), 0.0f);
    EXPECT_NEAR(HuePicker::HueToAngle(65535), 2 * pi, 1e-6);
    EXPECT_EQ(HuePicker::AngleToHue(pi), 32767);
    EXPECT_EQ(HuePicker::AngleToHue(0.001f), 10);
    EXPECT_EQ(HuePicker::AngleToHue(-0.001f), 65536 - 10) << "just under 3 o'clock";
    EXPECT_EQ(HuePicker::AngleToHue(-pi / 2), 65536 - 16383);
    EXPECT_EQ(HuePicker::AngleToHue(3 * pi / 2), 49151);
}

TEST(HuePickerTest, DraggingAcrossThreeOClockWrapsTheHue) {
    ControlFixture fixture;
    RecordingPicker picker(fixture.Root());
    picker.SetBounds(CGRectMake(20, 20, 120, 120));
    ControlRef view = picker.GetControlRef();
    // The centre is (60, 60): down from the right, then up past it, then
    // down again; the mouse rests once.
    fixture.Drag(view, CGPointMake(110, 62),
                 {CGPointMake(110, 58), CGPointMake(110, 58), CGPointMake(110, 61)});
    // Each change sends the command, once, and the release sends none.
    ASSERT_EQ(picker.mSent.size(), 3u);
    EXPECT_GT(picker.mSent[0], 0);
    EXPECT_LT(picker.mSent[0], 1000);
    EXPECT_GT(picker.mSent[1], 64500) << "just above 3 o'clock";
    EXPECT_GT(picker.mSent[2], 0);
    EXPECT_LT(picker.mSent[2], picker.mSent[0]);
    EXPECT_EQ(picker.mSent[2], picker.GetHue());

    // A click that leaves the hue as it is sends nothing.
    fixture.Drag(view, CGPointMake(110, 61), {});
    EXPECT_EQ(picker.mSent.size(), 3u);
}

TEST(HuePickerTest, TheRingRunsClockwiseAndTheMarkerPointsAtTheHue) {
    ControlFixture fixture;
    HuePicker picker(fixture.Root());
    BitmapContext bitmap(120, 120, 0);
    const CGRect bounds = CGRectMake(0, 0, 120, 120);
    RedrawRegion everything;
    picker.SetHue(16384); // a quarter turn: straight down
    picker.DrawCustomControl(bounds, bitmap.GetContext(), 0, everything);
    // The ring at 3, 6 and 12 o'clock: hues 0, a quarter and three quarters
    // in pale red, yellow-green and violet.
    ExpectPixel(bitmap, 114, 60, {255, 221, 133, 133});
    ExpectPixel(bitmap, 60, 114, {255, 177, 221, 133});
    ExpectPixel(bitmap, 60, 6, {255, 177, 133, 221});
    // The middle stays clear; the marker lies below it, not to the right.
    ExpectPixel(bitmap, 60, 60, {0, 0, 0, 0});
    ExpectPixel(bitmap, 60, 104, {255, 177, 221, 133});
    ExpectPixel(bitmap, 104, 60, {0, 0, 0, 0});
}

} // namespace
