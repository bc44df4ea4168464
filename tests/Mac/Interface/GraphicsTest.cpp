// Colours and their conversions, and the shapes the drawing helpers hand to
// a Quartz context, read back from the recording back end.
#include "Interface/Drawing/Graphics.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantrell::Graphics;

namespace {

// A recording context released at the end of the test.
class Recording {
public:
    Recording()
        : mContext(Carbon::CreateRecordingContext(100, 100)) {}
    ~Recording() { CGContextRelease(mContext); }
    // Lets a Recording be passed straight to Quartz calls and drawing helpers; ownership of the
    // context stays with the Recording.
    operator CGContextRef() const { return mContext; }
    // Returns everything drawn so far, one line for each fill or stroke, so a test that draws
    // several shapes gets them all in order.
    std::string Text() const { return Carbon::GetRecording(mContext); }

private:
    CGContextRef mContext;
};

} // namespace

TEST(GraphicsColor, BytesFractionsAndBack) {
    Color c(255, 128, 0);
    // A byte is widened by multiplying by 257, which maps 255 exactly to 65535 and 128 to 32896.
    // As a fraction, 32896 / 65535 is 0.50196.
    EXPECT_EQ(c.red, 65535);
    EXPECT_EQ(c.green, 32896);
    EXPECT_EQ(c.blue, 0);
    QuartzColor q(c, 0.25f);
    EXPECT_FLOAT_EQ(q.mRed, 1.0f);
    EXPECT_NEAR(q.mGreen, 0.50196f, 1e-5);
    EXPECT_EQ(q.mAlpha, 0.25f);
    RGBColor back = q.ToRGBColor();
    EXPECT_EQ(back.red, 65535);
    EXPECT_EQ(back.green, 32896);
    EXPECT_EQ(back.blue, 0);
    EXPECT_EQ(Color::White().blue, 65535);
    // White is one shared object, so two calls yield the same address.
    EXPECT_EQ(&Color::White(), &Color::White());
}

TEST(GraphicsColor, HSVAndHSLRoundTrips) {
    struct Case {
        const char* name;
        RGBColor rgb;
        HSVColor hsv;
        HSLColor hsl;
    };
    // All components use the 16-bit range, hue included: green lies a third of the way round
    // (21845) and cyan half way (32768). Lightness is the mean of the largest and smallest
    // component, so red has 32768 and dark cyan 32768 / 2 = 16384. Greys have no hue or
    // saturation, and both are expected as 0.
    const Case cases[] = {
        {"red", {65535, 0, 0}, {0, 65535, 65535}, {0, 65535, 32768}},
        {"green", {0, 65535, 0}, {21845, 65535, 65535}, {21845, 65535, 32768}},
        {"grey", {32768, 32768, 32768}, {0, 0, 32768}, {0, 0, 32768}},
        {"white", {65535, 65535, 65535}, {0, 0, 65535}, {0, 0, 65535}},
        {"dark cyan", {0, 32768, 32768}, {32768, 65535, 32768}, {32768, 65535, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuartzColor q(c.rgb, 1);
        HSVColor hsv = q.ToHSVColor();
        EXPECT_NEAR(hsv.hue, c.hsv.hue, 1);
        EXPECT_NEAR(hsv.saturation, c.hsv.saturation, 1);
        EXPECT_NEAR(hsv.value, c.hsv.value, 1);
        HSLColor hsl = q.ToHSLColor();
        EXPECT_NEAR(hsl.hue, c.hsl.hue, 1);
        EXPECT_NEAR(hsl.saturation, c.hsl.saturation, 1);
        EXPECT_NEAR(hsl.lightness, c.hsl.lightness, 1);
        // Goes back to RGB three ways: from HSV and from HSL through QuartzColor, and from HSV
        // through Color. The tolerance is 2 here, against 1 above, because the inputs are
        // themselves rounded.
        for (RGBColor rgb : {QuartzColor(c.hsv, 1).ToRGBColor(), QuartzColor(c.hsl, 1).ToRGBColor(),
                             static_cast<RGBColor>(Color(c.hsv))}) {
            EXPECT_NEAR(rgb.red, c.rgb.red, 2);
            EXPECT_NEAR(rgb.green, c.rgb.green, 2);
            EXPECT_NEAR(rgb.blue, c.rgb.blue, 2);
        }
    }
}

TEST(GraphicsShapes, RectanglesStrokedInsideAndOutside) {
    Recording r;
    // An unusual width, so that a helper that changed it for good would show in the last stroke.
    CGContextSetLineWidth(r, 7);
    // The path is moved by half the line width so that the stroke stays on one side of the edge:
    // for width 2 the inside path runs 1..9 and the outside one -1..11.
    StrokeInsideRect(r, CGRectMake(0, 0, 10, 10), QuartzColor(1, 0, 0, 1), 2, kCGBlendModeDarken);
    StrokeOutsideRect(r, CGRectMake(0, 0, 10, 10), QuartzColor(0, 1), 2);
    FillRect(r, ToCGRect(Rect{10, 20, 40, 70}), QuartzColor(0, 0, 1, 0.5f));
    // The helpers left the context's own line width alone.
    CGContextStrokeRect(r, CGRectMake(0, 0, 1, 1));
    // The blend mode appears only on the first line, so it too ended with the helper that set it.
    // The fill shows the Rect's order of top, left, bottom, right turned into x 20..70 and y
    // 10..40.
    EXPECT_EQ(r.Text(), "stroke width 2 rgba(1,0,0,1) blend 4 M 1,1 L 9,1 L 9,9 L 1,9 Z\n"
                        "stroke width 2 rgba(0,0,0,1) M -1,-1 L 11,-1 L 11,11 L -1,11 Z\n"
                        "fill nonzero rgba(0,0,1,0.5) M 20,10 L 70,10 L 70,40 L 20,40 Z\n"
                        "stroke width 7 rgba(0,0,0,1) M 0,0 L 1,0 L 1,1 L 0,1 Z\n");
}

TEST(GraphicsShapes, RoundedRectanglesLimitTheirRadius) {
    Recording r;
    // A radius of 20 doesn't fit a height of 10 and is cut to half the shorter side, 5. With
    // radius 0 the path has straight lines only.
    FillRoundRect(r, CGRectMake(0, 0, 30, 10), 20, QuartzColor(0, 1));
    FillRoundRect(r, CGRectMake(0, 0, 30, 10), 0, QuartzColor(0, 1));
    std::string text = r.Text();
    std::string rounded = text.substr(0, text.find('\n'));
    // Radius 5: the straight top edge ends 5 before the corner, and the first
    // corner's arc ends 5 below it.
    EXPECT_EQ(rounded.substr(0, rounded.find(" C ")), "fill nonzero rgba(0,0,0,1) M 5,0 L 25,0");
    EXPECT_NE(rounded.find(" 30,5 "), std::string::npos) << rounded;
    EXPECT_NE(rounded.find(" 25,10 "), std::string::npos) << rounded;
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "fill nonzero rgba(0,0,0,1) M 0,0 L 30,0 L 30,10 L 0,10 L 0,0 Z\n");

    Recording inside;
    // The path is inset by half the width and the radius shrinks by the same 1, to 2. The straight
    // top edge therefore runs from 1 + 2 = 3 to 9 - 2 = 7.
    StrokeInsideRoundRect(inside, CGRectMake(0, 0, 10, 10), 3, QuartzColor(0, 1), 2);
    std::string stroked = inside.Text();
    // Inset by 1 with radius 2.
    EXPECT_EQ(stroked.substr(0, stroked.find(" C ")), "stroke width 2 rgba(0,0,0,1) M 3,1 L 7,1");
}

TEST(GraphicsShapes, TangentArcs) {
    Recording r;
    CGContextMoveToPoint(r, 0, 0);
    CGContextAddArcToPoint(r, 10, 0, 20, 0, 5);   // collinear: a line
    CGContextAddArcToPoint(r, 20, 0, 20, 10, 0);  // radius 0: a line to the corner
    CGContextAddArcToPoint(r, 20, 20, 0, 20, 10); // a quarter turn
    CGContextStrokePath(r);
    EXPECT_EQ(r.Text(), "stroke width 1 rgba(0,0,0,1) M 0,0 L 10,0 L 20,0 L 20,10 "
                        "C 20,15.523 15.523,20 10,20\n");
}

TEST(GraphicsState, ScopeRestoresAndFlipMirrorsAboutTheRectangle) {
    Recording r;
    CGContextSetRGBFillColor(r, 1, 0, 0, 1);
    {
        Scope scope(r);
        CGContextSetRGBFillColor(r, 0, 0, 1, 1);
        // The clip is set before the flip, so it is recorded as the unmirrored 0,0,50,50.
        CGContextClipToRect(r, CGRectMake(0, 0, 50, 50));
        // Mirrors the rectangle 10..30 about its centre line: y' = 40 - y.
        scope.Flip(0, 10 + 30);
        // With y' = 40 - y the rectangle's y range 10..15 becomes 30..25, which is why the
        // recorded path starts at 30.
        CGContextFillRect(r, CGRectMake(0, 10, 5, 5));
        // Scaling multiplies the flipped matrix, so the vertical factor goes from -1 to -2.
        scope.Scale(2);
        EXPECT_EQ(CGContextGetCTM(r).d, -2);
    }
    // Red and unclipped again: leaving the scope brought back the fill colour, the clip and the
    // matrix together.
    CGContextFillRect(r, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(r.Text(), "fill nonzero rgba(0,0,1,1) clip 0,0,50,50 M 0,30 L 5,30 L 5,25 L 0,25 Z\n"
                        "fill nonzero rgba(1,0,0,1) M 0,0 L 1,0 L 1,1 L 0,1 Z\n");
    CGContextRestoreGState(r); // nothing saved: no effect
    EXPECT_EQ(CGContextGetCTM(r).d, 1);
    CGRect box = CGContextGetClipBoundingBox(r);
    EXPECT_EQ(box.size.width, 100);
}
