// MacFramework::ScrollView: a scroll view around one embedded content
// control, with a size request that makes room for the scroll bars.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class ScrollView : public Control {
public:
    // Options: 1 a vertical bar, 2 a horizontal bar, 4 room for a grow box.
    static ControlRef CreateScrollView(UInt32 options);
    ScrollView(Control& parent, UInt32 options);

    void SetAutoHide(bool autoHide);
    // The size asked for before the content's and the scroll bars' own
    // requests are added (100 x 100 minimum, 200 x 200 ideal by default).
    void SetMinimumSize(float width, float height);
    void SetIdealSize(float width, float height);
    short GetScrollBarWidth() const;
    UInt32 GetOptions() const { return mOptions; }
    Control* GetContent() const { return mContent; }

    void GetContentBounds(CGRect& bounds) override;
    void EmbedControl(Control& child) override;
    void SetHorizontalFrame(float min, float max) override;
    void SetVerticalFrame(float min, float max) override;
    void ComputeGeometry() override;

private:
    UInt32 mOptions;
    Control* mContent = nullptr;
    float mMinimumWidth = 100.0f;
    float mMinimumHeight = 100.0f;
    float mIdealWidth = 200.0f;
    float mIdealHeight = 200.0f;
};

} // namespace MacFramework
