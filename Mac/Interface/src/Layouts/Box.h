// Vantrell::Interface::Box: hand placement of views in a pane: a rectangle
// with four margins, which keeps its distance from its container's edges
// and from its neighbours (a gap between two is the larger of the two
// facing margins).
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/HITheme.h>
#include <CoreGraphics/CGGeometry.h>

namespace Vantrell::Interface {

class Box {
public:
    Box(float left, float top, float right, float bottom);

    // The pane's bounds inside the left, top and right margins, as tall as
    // the pane.
    void Initialize(ControlRef pane);
    // Inner across this box's width, within its margins; inner's height
    // and y stay its own but for the top margin.
    void Shelter(Box& inner) const;
    // a and b side by side across this box; b takes the odd point.
    void Shelter(Box& a, Box& b) const;
    // a keeps its width, in the column; b takes the rest of the row.
    void ShelterIndented(int column, Box& a, Box& b) const;
    void ShelterBelow(const Box& above, Box& inner) const;
    void ShelterBelow(const Box& above, Box& a, Box& b) const;
    // This box grows down to hold inner (the lower of a and b) and its
    // bottom margin.
    void EncloseBottom(const Box& inner);
    void EncloseBottom(const Box& a, const Box& b);
    // The height of the text wrapped at the box's width.
    void SetHeight(CFStringRef text, HIThemeTextInfo& info);
    // Slide-down placement: the first SlideDown returns the box to where it
    // was; each later one moves it below its previous content.
    void InitializeSlideDown();
    void SlideDown();
    CGRect GetRectWithMargins() const;

    CGRect mRect{{0, 0}, {0, 0}};
    float mLeft;
    float mTop;
    float mRight;
    float mBottom;
};

} // namespace Vantrell::Interface
