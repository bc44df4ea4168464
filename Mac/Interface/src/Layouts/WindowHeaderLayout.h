// MacFramework::WindowHeaderLayout: a window header over one content
// child. The header's height is kept whether it shows or not; shown, it
// overlaps the layout's edges by one point.
#pragma once

#include "Interface/Layouts/Layout.h"
#include "Interface/Windows/WindowHeader.h"

namespace MacFramework {

class WindowHeaderLayout : public Layout {
public:
    // The header is the first child, hidden.
    explicit WindowHeaderLayout(Control& parent);

    WindowHeader& GetHeader() { return mHeader; }
    void ShowHeader();
    void HideHeader();
    bool IsHeaderVisible() const;

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    Control* Content() const;

    WindowHeader mHeader;
};

} // namespace MacFramework
