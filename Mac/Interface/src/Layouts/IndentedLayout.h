// MacFramework::IndentedLayout: a first child (a title, typically) over
// indented children, with a top margin kept above the whole.
#pragma once

#include "Interface/Layouts/Layout.h"

namespace MacFramework {

class IndentedLayout : public Layout {
public:
    static constexpr float kDefaultTopMargin = 24.0f;
    static constexpr float kDefaultLeftIndent = 24.0f;

    IndentedLayout(Control& parent, float gap);

    void SetTopMargin(float margin);
    void SetLeftIndent(float indent);

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    float mGap;
    float mTopMargin = kDefaultTopMargin;
    float mLeftIndent = kDefaultLeftIndent;
};

} // namespace MacFramework
