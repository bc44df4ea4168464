// What a Quartz context hands its back end: paths already in device space,
// with the graphics state they are drawn in. For the back ends only (the
// recorder, the raster back end); drawing code calls the CGContext calls.
#pragma once

#include <CoreGraphics/CGContext.h>

typedef struct CGImage* CGImageRef;
typedef struct CGShading* CGShadingRef;

#include <array>
#include <string>
#include <vector>

namespace Carbon {

struct DevicePath {
    enum class Op { kMove, kLine, kCurve, kClose };
    struct Element {
        Op op;
        // kMove and kLine use the first point; kCurve all three.
        std::array<CGPoint, 3> points;
    };
    std::vector<Element> elements;
    bool empty() const { return elements.empty(); }
};

struct RGBA {
    CGFloat r = 0, g = 0, b = 0, a = 1;
};

struct ClipPath {
    DevicePath path;
    bool evenOdd = false;
};

struct GraphicsState {
    CGAffineTransform ctm = CGAffineTransformIdentity;
    // Every clip in force, each in device space; the device bounds when empty.
    std::vector<ClipPath> clips;
    CGRect clipBox = CGRectNull;
    RGBA fill;
    RGBA stroke;
    CGFloat alpha = 1;
    CGFloat lineWidth = 1;
    CGLineCap cap = kCGLineCapButt;
    CGLineJoin join = kCGLineJoinMiter;
    CGFloat dashPhase = 0;
    std::vector<CGFloat> dashes;
    CGBlendMode blend = kCGBlendModeNormal;
    CGSize shadowOffset{0, 0};
    CGFloat shadowBlur = 0;
    bool hasShadow = false;
    RGBA shadowColor;
};

// One line of text in one font, its baseline starting at the origin (user
// space). Drawn upright whichever way the user space's y axis points.
struct TextRun {
    std::u16string text;
    std::string family;
    CGFloat pixelSize = 12;
    bool bold = false;
    bool italic = false;
    CGPoint origin{0, 0};
    RGBA color;
};

class BackEnd {
public:
    virtual ~BackEnd() = default;
    virtual void FillPath(const DevicePath& path, bool evenOdd, const GraphicsState& state) = 0;
    // The stroke's width and dashes are in user space: the back end applies
    // the state's transform to the pen.
    virtual void StrokePath(const DevicePath& path, const GraphicsState& state) = 0;
    // The image scaled into the user-space rectangle under the state's
    // transform, its first row at the rectangle's maximum y.
    virtual void DrawImage(CGImageRef image, CGRect rect, const GraphicsState& state) = 0;
    // The shading over the clip, its geometry under the state's transform.
    virtual void DrawShading(CGShadingRef shading, const GraphicsState& state) = 0;
    virtual void DrawText(const TextRun& run, const GraphicsState& state) = 0;
    virtual void Flush() {}
    // Many primitives in a row, as a window's views draw; passes nest. A
    // back end that copies each change elsewhere may hold the copies until
    // the outermost pass ends.
    virtual void BeginPass() {}
    virtual void EndPass() {}
};

// A context over a back end (owned) with a device of the given size whose
// origin is at the bottom left unless the transform says otherwise.
CGContextRef CreateContext(BackEnd* backEnd, CGFloat width, CGFloat height,
                           CGAffineTransform initial = CGAffineTransformIdentity);
BackEnd* GetBackEnd(CGContextRef context);
const GraphicsState& GetGraphicsState(CGContextRef context);
void DrawTextRun(CGContextRef context, const TextRun& run);

} // namespace Carbon
