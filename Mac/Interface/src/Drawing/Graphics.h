// Vantrell::Graphics: the small Quartz vocabulary views share: colours in
// QuickDraw and Quartz form with HSV and HSL conversions, a saved graphics
// state, and plain and rounded rectangles filled and stroked.
#pragma once

#include <Carbon/ColorPicker.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstdint>

namespace Vantrell::Graphics {

// A QuickDraw colour (components 0..65535).
class Color : public RGBColor {
public:
    Color()
        : RGBColor{0, 0, 0} {}
    explicit Color(const HSVColor& hsv);
    // Each byte repeated in both halves, so 255 gives 65535.
    Color(std::uint8_t r, std::uint8_t g, std::uint8_t b)
        : RGBColor{static_cast<unsigned short>(r * 257), static_cast<unsigned short>(g * 257),
                   static_cast<unsigned short>(b * 257)} {}

    static const Color& White();
    static const Color& Black();
};

// A Quartz colour, components 0..1.
class QuartzColor {
public:
    QuartzColor(float r, float g, float b, float a)
        : mRed(r)
        , mGreen(g)
        , mBlue(b)
        , mAlpha(a) {}
    QuartzColor(float gray, float a)
        : QuartzColor(gray, gray, gray, a) {}
    QuartzColor(const RGBColor& rgb, float alpha);
    QuartzColor(const HSVColor& hsv, float alpha);
    QuartzColor(const HSLColor& hsl, float alpha);

    // Components × 65535, rounded half away from zero; alpha is dropped.
    RGBColor ToRGBColor() const;
    HSVColor ToHSVColor() const;
    HSLColor ToHSLColor() const;

    float mRed;
    float mGreen;
    float mBlue;
    float mAlpha;
};

// Saves the context's graphics state; the destructor restores it.
class Scope {
public:
    explicit Scope(CGContextRef context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Translates, then mirrors vertically: ty = minY + maxY mirrors a
    // rectangle about its own centre line.
    void Flip(float tx, float ty);
    void Scale(float s);

private:
    CGContextRef mContext;
};

CGRect ToCGRect(const Rect& r);
// Each drawing call runs in a saved state, leaving the context's colours
// and line settings as they were.
void FillRect(CGContextRef context, const CGRect& rect, const QuartzColor& color);
// The line lies wholly inside the rectangle.
void StrokeInsideRect(CGContextRef context, const CGRect& rect, const QuartzColor& color,
                      float width, CGBlendMode mode);
// The line lies wholly outside the rectangle.
void StrokeOutsideRect(CGContextRef context, const CGRect& rect, const QuartzColor& color,
                       float width);
// A closed rounded-rectangle path; the radius is limited to half of the
// height and of the width.
void AddRoundRectPath(CGContextRef context, const CGRect& rect, float radius);
void StrokeInsideRoundRect(CGContextRef context, const CGRect& rect, float radius,
                           const QuartzColor& color, float width);
void FillRoundRect(CGContextRef context, const CGRect& rect, float radius,
                   const QuartzColor& color);

} // namespace Vantrell::Graphics
