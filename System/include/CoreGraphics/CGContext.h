// A Quartz drawing context: a graphics-state stack (transform, clip,
// colours, line settings, blend mode, shadow) and a current path, drawn by
// a back end as device-space primitives.
#pragma once

#include <CoreGraphics/CGAffineTransform.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstddef>

typedef struct CGContext* CGContextRef;

enum CGLineCap : int { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
enum CGLineJoin : int { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
enum CGPathDrawingMode : int {
    kCGPathFill,
    kCGPathEOFill,
    kCGPathStroke,
    kCGPathFillStroke,
    kCGPathEOFillStroke,
};
enum CGBlendMode : int {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply = 1,
    kCGBlendModeScreen = 2,
    kCGBlendModeOverlay = 3,
    kCGBlendModeDarken = 4,
    kCGBlendModeLighten = 5,
    kCGBlendModeLuminosity = 15,
    kCGBlendModeCopy = 17,
};

CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);

void CGContextSaveGState(CGContextRef context);
// Restoring with nothing saved does nothing.
void CGContextRestoreGState(CGContextRef context);

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef context, CGFloat angle);
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef context);

void CGContextBeginPath(CGContextRef context);
void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef context, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                              CGFloat cp2y, CGFloat x, CGFloat y);
// A line towards (x1, y1), then an arc of the radius tangent to the lines
// from the current point to (x1, y1) and from there to (x2, y2); collinear
// points or radius 0 give a line to (x1, y1).
void CGContextAddArcToPoint(CGContextRef context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius);
// An arc around (x, y) from startAngle to endAngle (radians); clockwise 1.
void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise);
void CGContextAddRect(CGContextRef context, CGRect rect);
void CGContextAddEllipseInRect(CGContextRef context, CGRect rect);
void CGContextClosePath(CGContextRef context);
bool CGContextIsPathEmpty(CGContextRef context);

// Drawing the path consumes it.
void CGContextDrawPath(CGContextRef context, CGPathDrawingMode mode);
void CGContextFillPath(CGContextRef context);
void CGContextEOFillPath(CGContextRef context);
void CGContextStrokePath(CGContextRef context);
void CGContextFillRect(CGContextRef context, CGRect rect);
void CGContextStrokeRect(CGContextRef context, CGRect rect);
void CGContextStrokeRectWithWidth(CGContextRef context, CGRect rect, CGFloat width);
void CGContextFillEllipseInRect(CGContextRef context, CGRect rect);
void CGContextStrokeLineSegments(CGContextRef context, const CGPoint points[], std::size_t count);

// The clip becomes its intersection with the path (consumed).
void CGContextClip(CGContextRef context);
void CGContextEOClip(CGContextRef context);
void CGContextClipToRect(CGContextRef context, CGRect rect);
// In user space; the whole device when nothing clips.
CGRect CGContextGetClipBoundingBox(CGContextRef context);

void CGContextSetRGBFillColor(CGContextRef context, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(CGContextRef context, CGFloat gray, CGFloat a);
void CGContextSetAlpha(CGContextRef context, CGFloat alpha);
void CGContextSetLineWidth(CGContextRef context, CGFloat width);
void CGContextSetLineCap(CGContextRef context, CGLineCap cap);
void CGContextSetLineJoin(CGContextRef context, CGLineJoin join);
// Lengths in user space; a count of 0 turns dashing off.
void CGContextSetLineDash(CGContextRef context, CGFloat phase, const CGFloat lengths[],
                          std::size_t count);
void CGContextSetBlendMode(CGContextRef context, CGBlendMode mode);
// Offset and blur in device space; the colour is black at a third alpha.
void CGContextSetShadow(CGContextRef context, CGSize offset, CGFloat blur);
// rgba null turns the shadow off.
void CGContextSetShadowWithRGBA(CGContextRef context, CGSize offset, CGFloat blur,
                                const CGFloat rgba[4]);

void CGContextFlush(CGContextRef context);

namespace Carbon {

// A context that writes each device-space primitive as one line of text,
// numbers rounded to 1/1000, for golden tests. The size is the device's.
CGContextRef CreateRecordingContext(CGFloat width, CGFloat height);
// What a recording context has written (empty for other contexts).
const char* GetRecording(CGContextRef context);

} // namespace Carbon
