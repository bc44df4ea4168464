// The recording back end: one line of text per device-space primitive,
// numbers rounded to 1/1000, so tests can compare drawing as golden text.
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreGraphics/CGImage.h>
#include <CoreGraphics/CGShading.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Writes each drawing call as one line of text in a growing string, which GetRecording hands out.
// Each drawing method writes its own part and then calls Finish, which adds the blend mode,
// shadow, clip box and path in a fixed order and ends the line. Numbers go through one formatter
// that rounds and drops trailing zeros, so 2.5 is "2.5" and 3 is "3", and tiny rounding
// differences seldom show.
std::string Number(CGFloat value) {
    double rounded = std::round(value * 1000) / 1000;
    if (rounded == 0) {
        // Negative zero compares equal to zero, so a value such as -0.0004, which rounds to it,
        // loses its sign here.
        rounded = 0; // no "-0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", rounded);
    std::string s = text;
    // The three decimals guarantee a point, so the zeros of the whole part are kept: "100.000"
    // becomes "100." and then "100".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') {
        s.pop_back();
    }
    return s;
}

std::string Point(CGPoint p) {
    return Number(p.x) + "," + Number(p.y);
}

// The colour's own alpha is multiplied by the state's, so 0.5 under 0.5 is written as 0.25.
std::string Colour(const Carbon::RGBA& c, CGFloat alpha) {
    return "rgba(" + Number(c.r) + "," + Number(c.g) + "," + Number(c.b) + "," +
           Number(c.a * alpha) + ")";
}

class Recorder final : public Carbon::BackEnd {
public:
    void FillPath(const Carbon::DevicePath& path, bool evenOdd,
                  const Carbon::GraphicsState& state) override {
        mText += evenOdd ? "fill evenodd " : "fill nonzero ";
        mText += Colour(state.fill, state.alpha);
        Finish(path, state);
    }

    void StrokePath(const Carbon::DevicePath& path, const Carbon::GraphicsState& state) override {
        // The root of the determinant is the mean scale of the transform: 2 by 8 counts as 4. The
        // absolute value is needed because a flipped transform has a negative determinant.
        CGFloat scale = std::sqrt(std::abs(state.ctm.a * state.ctm.d - state.ctm.b * state.ctm.c));
        mText += "stroke width " + Number(state.lineWidth * scale) + " " +
                 Colour(state.stroke, state.alpha);
        // Cap, join and dash appear only when they differ from the defaults, so adding one to a
        // test's drawing changes its expected line.
        if (state.cap != kCGLineCapButt) {
            mText += " cap " + std::to_string(state.cap);
        }
        if (state.join != kCGLineJoinMiter) {
            mText += " join " + std::to_string(state.join);
        }
        if (!state.dashes.empty()) {
            // Dashes are scaled like the width, since the path they run along is already in device
            // space.
            mText += " dash " + Number(state.dashPhase * scale);
            for (CGFloat length : state.dashes) {
                mText += " " + Number(length * scale);
            }
        }
        Finish(path, state);
    }

    void DrawImage(CGImageRef image, CGRect rect, const Carbon::GraphicsState& state) override {
        // Under a rotation this is the upright box around the turned image, so the angle itself is
        // not recorded.
        CGRect device = CGRectApplyAffineTransform(rect, state.ctm);
        mText += "image " + std::to_string(CGImageGetWidth(image)) + "x" +
                 std::to_string(CGImageGetHeight(image)) + " alpha " + Number(state.alpha);
        Finish({}, state);
        // Finish has ended the line already; its newline is removed so that the position can
        // follow, and is then written again.
        mText.pop_back();
        mText += " at " + Point(device.origin) + "," + Number(device.size.width) + "," +
                 Number(device.size.height) + "\n";
    }

    void DrawShading(CGShadingRef shading, const Carbon::GraphicsState& state) override {
        Carbon::ShadingGeometry g = Carbon::GetShadingGeometry(shading);
        // Radii have no direction, so they take the mean scale, while the centres are transformed
        // exactly.
        CGFloat scale = std::sqrt(std::abs(state.ctm.a * state.ctm.d - state.ctm.b * state.ctm.c));
        mText += g.radial ? "shading radial " : "shading axial ";
        mText += Point(CGPointApplyAffineTransform(g.start, state.ctm));
        if (g.radial) {
            mText += " r " + Number(g.startRadius * scale);
        }
        mText += " to " + Point(CGPointApplyAffineTransform(g.end, state.ctm));
        if (g.radial) {
            mText += " r " + Number(g.endRadius * scale);
        }
        // Two digits, start then end: "10" extends only before the start.
        mText += std::string(" extend ") + (g.extendStart ? "1" : "0") + (g.extendEnd ? "1" : "0");
        CGFloat from[4], to[4];
        // Only the two end colours are sampled, so a change in the middle of the function does not
        // show in the text.
        Carbon::EvaluateShading(shading, 0, from);
        Carbon::EvaluateShading(shading, 1, to);
        mText += " " + Colour({from[0], from[1], from[2], from[3]}, state.alpha) + " " +
                 Colour({to[0], to[1], to[2], to[3]}, state.alpha);
        Finish({}, state);
    }

    void DrawText(const Carbon::TextRun& run, const Carbon::GraphicsState& state) override {
        std::string utf8;
        for (char16_t c : run.text) {
            // Works on UTF-16 units: a character outside ASCII becomes "?", and one stored as a
            // surrogate pair becomes two.
            utf8 += c < 0x80 ? static_cast<char>(c) : '?';
        }
        // The size is written as the run gives it; only the origin below goes through the
        // transform.
        mText += "text \"" + utf8 + "\" " + run.family + " " + Number(run.pixelSize) +
                 (run.bold ? " bold" : "") + (run.italic ? " italic" : "") + " " +
                 Colour(run.color, state.alpha);
        Finish({}, state);
        mText.pop_back();
        mText += " at " + Point(CGPointApplyAffineTransform(run.origin, state.ctm)) + "\n";
    }

    std::string mText;

private:
    void Finish(const Carbon::DevicePath& path, const Carbon::GraphicsState& state) {
        if (state.blend != kCGBlendModeNormal) {
            mText += " blend " + std::to_string(state.blend);
        }
        if (state.hasShadow) {
            // Offset and blur are written as they were set, without the transform's scale.
            mText += " shadow " + Number(state.shadowOffset.width) + "," +
                     Number(state.shadowOffset.height) + " " + Number(state.shadowBlur);
        }
        // Only the box around the clips is written, not their paths, so two clips with equal boxes
        // look the same. "clip none" means that nothing is left to draw in.
        if (!state.clips.empty()) {
            const CGRect& b = state.clipBox;
            mText += CGRectIsNull(b) ? " clip none"
                                     : " clip " + Point(b.origin) + "," + Number(b.size.width) +
                                           "," + Number(b.size.height);
        }
        for (const Carbon::DevicePath::Element& e : path.elements) {
            switch (e.op) {
            case Carbon::DevicePath::Op::kMove:
                mText += " M " + Point(e.points[0]);
                break;
            case Carbon::DevicePath::Op::kLine:
                mText += " L " + Point(e.points[0]);
                break;
            case Carbon::DevicePath::Op::kCurve:
                mText += " C " + Point(e.points[0]) + " " + Point(e.points[1]) + " " +
                         Point(e.points[2]);
                break;
            case Carbon::DevicePath::Op::kClose:
                mText += " Z";
                break;
            }
        }
        mText += "\n";
    }
};

} // namespace

// The context owns the new Recorder, and its text goes away with the context.
CGContextRef Carbon::CreateRecordingContext(CGFloat width, CGFloat height) {
    return CreateContext(new Recorder, width, height);
}

const char* Carbon::GetRecording(CGContextRef context) {
    // The cast gives null for a null context or another kind of back end, and the result is then
    // an empty string. Otherwise the pointer holds only until the next drawing call or the
    // context's end, so copy the text to keep it.
    auto* recorder = dynamic_cast<Recorder*>(GetBackEnd(context));
    return recorder ? recorder->mText.c_str() : "";
}
