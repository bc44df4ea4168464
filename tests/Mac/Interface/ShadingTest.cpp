// Shading functions: a subclass's colours reach Quartz through the function,
// one output per colour component plus alpha; spaces with more components
// than the function's range table holds are refused; shaders share their
// shading by reference counts.
#include "Interface/Drawing/ColorSpace.h"
#include "Interface/Drawing/GraphicsFunction.h"
#include "Interface/Drawing/GraphicsShader.h"
#include "Platform/ErrorCodeException.h"

#include <CoreGraphics/CGShading.h>
#include <MacErrors.h>

#include <gtest/gtest.h>

#include <cstddef>

using namespace MacFramework;

namespace {

// From the first colour component 0 at the start to 1 at the end; the other
// components 0.25, alpha 0.5.
class Ramp : public GraphicsFunction {
public:
    // The base constructor checks the colour space, so a space it refuses throws from here and no
    // Ramp comes to exist.
    explicit Ramp(CGColorSpaceRef space)
        : GraphicsFunction(space) {}
    void CalculateShadingValues(const float* in, float* out) override {
        out[0] = in[0];
        // The last output is alpha, so the loop stops one short of it. With 4 outputs it fills 1
        // and 2; with the 2 of a grey space it does not run at all.
        for (std::size_t i = 1; i + 1 < GetOutputCount(); ++i) {
            out[i] = 0.25f;
        }
        out[GetOutputCount() - 1] = 0.5f;
    }
};

TEST(ShadingTest, TheSubclassColoursEachComponentAndAlpha) {
    struct Case {
        const char* name;
        ColorSpace space;
        std::size_t outputs;
        CGFloat rgbaAtMiddle[4];
    };
    // At the middle the ramp gives 0.5. In RGB that is red, beside 0.25 twice and alpha 0.5. In
    // grey the outputs are just 0.5 and alpha 0.5, and the one grey value is read back as red,
    // green and blue alike.
    const Case cases[] = {
        {"device RGB", ColorSpace::DeviceRGB(), 4, {0.5, 0.25, 0.25, 0.5}},
        {"generic grey", ColorSpace::GenericGray(), 2, {0.5, 0.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ramp ramp(c.space);
        EXPECT_EQ(ramp.GetOutputCount(), c.outputs);
        GraphicsShader shader = GraphicsShader::Axial(c.space, CGPointMake(0, 0),
                                                      CGPointMake(100, 0), ramp, false, true);
        CGFloat rgba[4] = {};
        Carbon::EvaluateShading(shader, 0.5, rgba);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(rgba[i], c.rgbaAtMiddle[i], 1e-6) << "component " << i;
        }
    }
}

TEST(ShadingTest, ASpaceOfFourComponentsIsRefused) {
    // Four colour components plus alpha would need five outputs.
    ColorSpace cmyk(CGColorSpaceCreateDeviceCMYK());
    try {
        Ramp ramp(cmyk);
        // Reached only if the constructor returns. FAIL leaves the test by a return, not a throw,
        // so the handler below does not see it.
        FAIL() << "a CMYK function was made";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), paramErr);
    }
}

TEST(ShadingTest, SharingAShadingKeepsItsCountRight) {
    ColorSpace rgb = ColorSpace::DeviceRGB();
    Ramp ramp(rgb);
    GraphicsShader shader = GraphicsShader::Radial(rgb, CGPointMake(10, 10), 0, CGPointMake(10, 10),
                                                   20, ramp, true, true);
    CGShadingRef shading = shader;
    // A count of 1 also shows that turning the shader into a plain reference adds no count of its
    // own.
    EXPECT_EQ(Carbon::GetShadingRetainCount(shading), 1);
    GraphicsShader& self = shader;
    // With a count of 1, an assignment that released the old shading before retaining the new one
    // would free it here.
    shader = self;
    EXPECT_EQ(Carbon::GetShadingRetainCount(shading), 1) << "assigned to itself";
    {
        GraphicsShader copy(shader);
        EXPECT_EQ(Carbon::GetShadingRetainCount(shading), 2);
        // Both sides already hold this shading, so one retain and one release must cancel out and
        // leave 2.
        copy = shader;
        EXPECT_EQ(Carbon::GetShadingRetainCount(shading), 2) << "assigned the same shading";
    }
    // The copy has gone out of scope and given back its one reference.
    EXPECT_EQ(Carbon::GetShadingRetainCount(shading), 1);
    EXPECT_THROW(
        GraphicsShader::Axial(rgb, CGPointMake(0, 0), CGPointMake(1, 0), nullptr, false, false),
        ErrorCodeException);
}

} // namespace
