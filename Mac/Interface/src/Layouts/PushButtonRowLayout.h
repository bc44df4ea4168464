// MacFramework::PushButtonRowLayout: the OK / Cancel row of a dialog:
// buttons of one size (the largest's), 12 points apart, packed against the
// right and the bottom.
#pragma once

#include "Interface/Layouts/Layout.h"

namespace MacFramework {

class PushButtonRowLayout : public Layout {
public:
    static constexpr float kButtonGap = 12.0f;

    explicit PushButtonRowLayout(Control& parent);

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    float RowWidth(std::size_t buttons) const;

    float mButtonWidth = 0;
    float mButtonHeight = 0;
};

} // namespace MacFramework
