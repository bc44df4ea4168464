// The Color Picker's colour records and conversions between RGB, HSV and
// HSL; every component is a fraction 0..65535 of its range (hue of a turn).
#pragma once

#include <Carbon/QuickDraw.h>
#include <MacTypes.h>

typedef UInt16 SmallFract;

struct HSVColor {
    SmallFract hue;
    SmallFract saturation;
    SmallFract value;
};

struct HSLColor {
    SmallFract hue;
    SmallFract saturation;
    SmallFract lightness;
};

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv);
void HSV2RGB(const HSVColor* hsv, RGBColor* rgb);
void RGB2HSL(const RGBColor* rgb, HSLColor* hsl);
void HSL2RGB(const HSLColor* hsl, RGBColor* rgb);
