// Functions and shadings: the function is evaluated over its domain and
// its outputs taken as the colour space's components plus alpha.
#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreGraphics/CGShading.h>

#include <algorithm>
#include <atomic>

// Joins a one-input colour function to an axial or radial geometry, so that a back end can ask for
// the colour at any position along it. Both public constructors go through Create, which retains
// the colour space and the function; CGShadingRelease gives them back. EvaluateShading maps a
// position to the function's domain, runs the callback and turns its outputs into RGBA according
// to the space's number of components.
struct CGFunction {
    void* info;
    CGFloat domain[2];
    std::size_t outputs;
    CGFunctionCallbacks callbacks;
    std::atomic<int> references{1};
};

struct CGShading {
    CGColorSpaceRef space;
    CGFunctionRef function;
    Carbon::ShadingGeometry geometry;
    std::atomic<int> references{1};
};

CGFunctionRef CGFunctionCreate(void* info, std::size_t domainDimension, const CGFloat* domain,
                               std::size_t rangeDimension, const CGFloat*,
                               const CGFunctionCallbacks* callbacks) {
    // The limit of 8 outputs matches the buffer in EvaluateShading; raising one without the other
    // would let a callback write past its end.
    if (!callbacks || !callbacks->evaluate || domainDimension != 1 || rangeDimension == 0 ||
        rangeDimension > 8) {
        return nullptr;
    }
    // The callbacks are copied, so the caller's structure need not outlive this call. A missing
    // domain means 0 to 1.
    return new CGFunction{
        info, {domain ? domain[0] : 0, domain ? domain[1] : 1}, rangeDimension, *callbacks};
}

CGFunctionRef CGFunctionRetain(CGFunctionRef f) {
    if (f) {
        f->references.fetch_add(1);
    }
    return f;
}

void CGFunctionRelease(CGFunctionRef f) {
    if (f && f->references.fetch_sub(1) == 1) {
        if (f->callbacks.releaseInfo) {
            f->callbacks.releaseInfo(f->info);
        }
        delete f;
    }
}

namespace {

CGShadingRef Create(CGColorSpaceRef space, CGFunctionRef function,
                    const Carbon::ShadingGeometry& geometry) {
    // Checked before anything is retained, so a refusal leaves no reference behind.
    if (!space || !function) {
        return nullptr;
    }
    return new CGShading{CGColorSpaceRetain(space), CGFunctionRetain(function), geometry};
}

} // namespace

CGShadingRef CGShadingCreateAxial(CGColorSpaceRef space, CGPoint start, CGPoint end,
                                  CGFunctionRef function, bool extendStart, bool extendEnd) {
    // The two zeros are the radii, which an axial shading does not use.
    return Create(space, function, {false, start, end, 0, 0, extendStart, extendEnd});
}

CGShadingRef CGShadingCreateRadial(CGColorSpaceRef space, CGPoint start, CGFloat startRadius,
                                   CGPoint end, CGFloat endRadius, CGFunctionRef function,
                                   bool extendStart, bool extendEnd) {
    return Create(space, function,
                  {true, start, end, startRadius, endRadius, extendStart, extendEnd});
}

CGShadingRef CGShadingRetain(CGShadingRef s) {
    if (s) {
        s->references.fetch_add(1);
    }
    return s;
}

void CGShadingRelease(CGShadingRef s) {
    if (s && s->references.fetch_sub(1) == 1) {
        CGFunctionRelease(s->function);
        CGColorSpaceRelease(s->space);
        delete s;
    }
}

Carbon::ShadingGeometry Carbon::GetShadingGeometry(CGShadingRef s) {
    return s->geometry;
}

void Carbon::EvaluateShading(CGShadingRef s, CGFloat t, CGFloat rgba[4]) {
    const CGFunction& f = *s->function;
    // With a domain of 2 to 6, a t of 0.25 gives 3, and a t of 1.5 is held at the end, 6.
    CGFloat in = f.domain[0] + (f.domain[1] - f.domain[0]) * std::clamp(t, 0.0, 1.0);
    // Starting values for outputs the callback leaves unset; in RGB they make opaque black.
    CGFloat out[8] = {0, 0, 0, 1, 1, 1, 1, 1};
    f.callbacks.evaluate(f.info, &in, out);
    std::size_t components = CGColorSpaceGetNumberOfComponents(s->space);
    if (components == 1) {
        rgba[0] = rgba[1] = rgba[2] = out[0];
        // One component is a gray, so the second output, when there is one, is alpha.
        rgba[3] = f.outputs > 1 ? out[1] : 1;
    } else if (components == 4) {
        // Four components are inks: each channel is what its ink and the black let through. An ink
        // of 0.2 with a black of 0.5 gives 0.8 * 0.5 = 0.4.
        CGFloat k = f.outputs > 3 ? out[3] : 0;
        for (std::size_t i = 0; i < 3; ++i) {
            rgba[i] = (1 - (f.outputs > i ? out[i] : 0)) * (1 - k);
        }
        rgba[3] = f.outputs > 4 ? out[4] : 1;
    } else {
        // Other component counts are read as RGB. Colours the function does not supply are 0, and
        // a missing alpha is 1.
        rgba[0] = out[0];
        rgba[1] = f.outputs > 1 ? out[1] : 0;
        rgba[2] = f.outputs > 2 ? out[2] : 0;
        rgba[3] = f.outputs > 3 ? out[3] : 1;
    }
}

int Carbon::GetShadingRetainCount(CGShadingRef s) {
    return s ? s->references.load() : 0;
}

void CGContextDrawShading(CGContextRef context, CGShadingRef shading) {
    if (context && shading) {
        Carbon::GetBackEnd(context)->DrawShading(shading, Carbon::GetGraphicsState(context));
    }
}
