/*
 * Wraps the Toolbox little arrows control, created with fixed starting values and then sized for
 * layout from the current theme's metrics, with 13 by 23 as the fallback.
 */
#include "Interface/Controls/LittleArrows.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HITheme.h>
#include <Carbon/Sliders.h>

namespace MacFramework {
namespace {

float MetricOr(ThemeMetric metric, SInt32 fallback) {
    SInt32 value = fallback;
    if (GetThemeMetric(metric, &value) != noErr) {
        // Set again because a failed call gives no promise about what it left in the variable.
        value = fallback;
    }
    return static_cast<float>(value);
}

} // namespace

ControlRef LittleArrows::MakeLittleArrows(WindowRef window) {
    // A Rect lists top, left, bottom, right, so this is 13 wide and 23 high.
    Rect bounds{0, 0, 23, 13};
    ControlRef arrows = nullptr;
    ThrowIfError(CreateLittleArrowsControl(window, &bounds, 5, 0, 10, 1, &arrows));
    return arrows;
}

LittleArrows::LittleArrows(Control& parent)
    : Control(parent, MakeLittleArrows(parent.GetControlWindowRef())) {}

LittleArrows::~LittleArrows() = default;

void LittleArrows::ComputeGeometry() {
    Geometry g;
    g.IncreaseSize(MetricOr(kThemeMetricLittleArrowsWidth, 13),
                   MetricOr(kThemeMetricLittleArrowsHeight, 23));
    mGeometry = g;
}

} // namespace MacFramework
