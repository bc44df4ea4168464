// RGB, HSV and HSL conversions, computed in doubles and rounded to the
// nearest 16-bit fraction.
#include <Carbon/ColorPicker.h>

#include <algorithm>
#include <cmath>

namespace {

double Unit(UInt16 v) {
    return v / 65535.0;
}

UInt16 Fract(double v) {
    return static_cast<UInt16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

// Hue in turns (0..1) of the largest and smallest components.
double Hue(double r, double g, double b, double max, double delta) {
    if (delta == 0) {
        return 0;
    }
    double h;
    if (max == r) {
        h = (g - b) / delta;
    } else if (max == g) {
        h = 2 + (b - r) / delta;
    } else {
        h = 4 + (r - g) / delta;
    }
    h /= 6;
    return h < 0 ? h + 1 : h;
}

// The RGB colour of a hue (turns) at full saturation between lo and hi.
RGBColor FromHue(double hue, double lo, double hi) {
    double h = std::fmod(hue, 1.0) * 6;
    auto channel = [&](double offset) {
        double x = std::fmod(h + offset, 6.0);
        double k = std::clamp(std::min(x, 4 - x), 0.0, 1.0);
        return Fract(lo + (hi - lo) * k);
    };
    // Red peaks at hue 0, green at 1/3, blue at 2/3.
    return RGBColor{channel(2), channel(0), channel(4)};
}

} // namespace

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv) {
    double r = Unit(rgb->red), g = Unit(rgb->green), b = Unit(rgb->blue);
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double delta = max - min;
    hsv->hue = Fract(Hue(r, g, b, max, delta));
    hsv->saturation = Fract(max == 0 ? 0 : delta / max);
    hsv->value = Fract(max);
}

void HSV2RGB(const HSVColor* hsv, RGBColor* rgb) {
    double v = Unit(hsv->value);
    double s = Unit(hsv->saturation);
    *rgb = FromHue(Unit(hsv->hue), v * (1 - s), v);
}

void RGB2HSL(const RGBColor* rgb, HSLColor* hsl) {
    double r = Unit(rgb->red), g = Unit(rgb->green), b = Unit(rgb->blue);
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double delta = max - min;
    double l = (max + min) / 2;
    hsl->hue = Fract(Hue(r, g, b, max, delta));
    hsl->saturation = Fract(delta == 0 ? 0 : delta / (1 - std::abs(2 * l - 1)));
    hsl->lightness = Fract(l);
}

void HSL2RGB(const HSLColor* hsl, RGBColor* rgb) {
    double l = Unit(hsl->lightness);
    double s = Unit(hsl->saturation);
    double chroma = (1 - std::abs(2 * l - 1)) * s;
    *rgb = FromHue(Unit(hsl->hue), l - chroma / 2, l + chroma / 2);
}
