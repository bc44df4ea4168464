/*
 * Converts colours between QuickDraw's 16-bit components and Quartz's floats, and draws plain and
 * rounded rectangles. HSV and HSL values pass through RGBColor in both directions, because the
 * Color Picker routines work on that type. The fill and stroke functions open a Scope before
 * changing the context, so their colour, line width and blend mode end with the call. Rounded
 * shapes share AddRoundRectPath, whose path the caller then paints.
 */
#include "Interface/Drawing/Graphics.h"

#include <algorithm>
#include <cmath>

namespace Vantrell::Graphics {

Color::Color(const HSVColor& hsv)
    : RGBColor{0, 0, 0} {
    HSV2RGB(&hsv, this);
}

const Color& Color::White() {
    // Built on the first call and shared from then on, so the returned reference stays valid until
    // static destruction.
    static const Color white(255, 255, 255);
    return white;
}

const Color& Color::Black() {
    static const Color black;
    return black;
}

QuartzColor::QuartzColor(const RGBColor& rgb, float alpha)
    : QuartzColor(rgb.red / 65535.0f, rgb.green / 65535.0f, rgb.blue / 65535.0f, alpha) {}

namespace {

RGBColor FromHSV(const HSVColor& hsv) {
    RGBColor rgb;
    HSV2RGB(&hsv, &rgb);
    return rgb;
}

RGBColor FromHSL(const HSLColor& hsl) {
    RGBColor rgb;
    HSL2RGB(&hsl, &rgb);
    return rgb;
}

// Clamping happens on the long, before narrowing, so 1.2 becomes 65535 instead of wrapping round.
// 0.5 gives 32767.5, which rounds to 32768.
unsigned short Component(float value) {
    return static_cast<unsigned short>(std::clamp(std::lround(value * 65535.0), 0L, 65535L));
}

} // namespace

QuartzColor::QuartzColor(const HSVColor& hsv, float alpha)
    : QuartzColor(FromHSV(hsv), alpha) {}

QuartzColor::QuartzColor(const HSLColor& hsl, float alpha)
    : QuartzColor(FromHSL(hsl), alpha) {}

RGBColor QuartzColor::ToRGBColor() const {
    return RGBColor{Component(mRed), Component(mGreen), Component(mBlue)};
}

HSVColor QuartzColor::ToHSVColor() const {
    RGBColor rgb = ToRGBColor();
    HSVColor hsv;
    RGB2HSV(&rgb, &hsv);
    return hsv;
}

HSLColor QuartzColor::ToHSLColor() const {
    RGBColor rgb = ToRGBColor();
    HSLColor hsl;
    RGB2HSL(&rgb, &hsl);
    return hsl;
}

Scope::Scope(CGContextRef context)
    : mContext(context) {
    CGContextSaveGState(mContext);
}

Scope::~Scope() {
    CGContextRestoreGState(mContext);
}

// The scale applies to coordinates before the translation, so y ends up at ty - y. For a rectangle
// from 10 to 20, ty = 30 sends 10 to 20 and 20 to 10.
void Scope::Flip(float tx, float ty) {
    CGContextTranslateCTM(mContext, tx, ty);
    CGContextScaleCTM(mContext, 1.0, -1.0);
}

void Scope::Scale(float s) {
    CGContextScaleCTM(mContext, s, s);
}

CGRect ToCGRect(const Rect& r) {
    return CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void FillRect(CGContextRef context, const CGRect& rect, const QuartzColor& c) {
    Scope scope(context);
    CGContextSetRGBFillColor(context, c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    CGContextFillRect(context, rect);
}

void StrokeInsideRect(CGContextRef context, const CGRect& rect, const QuartzColor& c, float width,
                      CGBlendMode mode) {
    Scope scope(context);
    CGContextSetLineWidth(context, width);
    CGContextSetBlendMode(context, mode);
    CGContextSetRGBStrokeColor(context, c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    // Quartz centres a line on its path, so the path moves in by half the width. With width 2 and
    // edges at 0 and 10, the path runs from 1 to 9 and the line covers 0 to 2 and 8 to 10.
    CGContextStrokeRect(context, CGRectInset(rect, width * 0.5f, width * 0.5f));
}

void StrokeOutsideRect(CGContextRef context, const CGRect& rect, const QuartzColor& c,
                       float width) {
    Scope scope(context);
    CGContextSetLineWidth(context, width);
    CGContextSetRGBStrokeColor(context, c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    // The negative inset pushes the path out by half the width, which puts the line's inner edge
    // on the rectangle's edge.
    CGContextStrokeRect(context, CGRectInset(rect, -width * 0.5f, -width * 0.5f));
}

void AddRoundRectPath(CGContextRef context, const CGRect& rect, float radius) {
    CGFloat minX = CGRectGetMinX(rect), maxX = CGRectGetMaxX(rect);
    CGFloat minY = CGRectGetMinY(rect), maxY = CGRectGetMaxY(rect);
    // Opposite corners may not overlap: a 20 by 8 rectangle with radius 6 gets 4, so its short
    // ends become half circles.
    CGFloat r = std::min<CGFloat>(radius, CGRectGetHeight(rect) * 0.5);
    r = std::min<CGFloat>(r, CGRectGetWidth(rect) * 0.5);
    // Discards any path already under construction in the context; the path isn't part of the
    // graphics state that Scope saves.
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, minX + r, minY);
    // Each arc call first draws a straight line from the current point to where the arc begins, so
    // the sides need no calls of their own.
    CGContextAddArcToPoint(context, maxX, minY, maxX, minY + r, r);
    CGContextAddArcToPoint(context, maxX, maxY, maxX - r, maxY, r);
    CGContextAddArcToPoint(context, minX, maxY, minX, maxY - r, r);
    CGContextAddArcToPoint(context, minX, minY, minX + r, minY, r);
    CGContextClosePath(context);
}

void StrokeInsideRoundRect(CGContextRef context, const CGRect& rect, float radius,
                           const QuartzColor& c, float width) {
    Scope scope(context);
    CGContextSetLineWidth(context, width);
    // The line's outer edge lies half a width beyond the path, so the path's radius is smaller by
    // that much: radius 6 with width 2 uses 5, and the outer edge curves at 6.
    AddRoundRectPath(context, CGRectInset(rect, width * 0.5f, width * 0.5f), radius - width * 0.5f);
    CGContextSetRGBStrokeColor(context, c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    CGContextStrokePath(context);
}

void FillRoundRect(CGContextRef context, const CGRect& rect, float radius, const QuartzColor& c) {
    Scope scope(context);
    CGContextSetRGBFillColor(context, c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    AddRoundRectPath(context, rect, radius);
    CGContextFillPath(context);
}

} // namespace Vantrell::Graphics
