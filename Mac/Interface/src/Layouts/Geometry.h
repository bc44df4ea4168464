// MacFramework::Geometry: the space a view asks for (minimum, ideal and
// maximum size, a text baseline, draw and full margins), and the operations
// with which layouts combine the requests of their children.
#pragma once

namespace MacFramework {

// 0 the vertical axis, 1 the horizontal one; other values do nothing.
enum Axis : int {
    kVerticalAxis = 0,
    kHorizontalAxis = 1,
};

class Geometry {
public:
    // The largest finite float: an unlimited maximum, absorbing in AddMax.
    static const float kMaxCoord;
    // The smallest positive normal float: no baseline (compared by equality).
    static const float kNoBaseline;

    // Margins for bounds adjustments, in the stored order.
    struct HIMargins {
        float top;
        float left;
        float bottom;
        float right;
    };

    Geometry();
    Geometry(float width, float height);

    static float AddMax(float a, float b);
    static void EraseMargins(HIMargins& margins);

    void MakeVariableWidth() { mMaxWidth = kMaxCoord; }
    void MakeVariableHeight() { mMaxHeight = kMaxCoord; }
    bool IsVariableWidth() const { return mMaxWidth > mIdealWidth; }
    bool IsVariableHeight() const { return mMaxHeight > mIdealHeight; }
    bool HasBaseline() const { return mBaseline != kNoBaseline; }
    // Sizes ordered and non-negative, margins non-negative, each full margin
    // at least its draw margin; any NaN among them makes it not sane.
    bool IsSane() const;
    void EraseAllMargins();

    void GrowMinimumSizeTo(float width, float height);
    void GrowIdealSizeTo(float width, float height);
    void IncreaseSize(float dw, float dh);
    void DecreaseSizeBy(float dw, float dh);
    // Arguments in the order left, top, right, bottom.
    void IncreaseDrawMargins(float left, float top, float right, float bottom);
    void IncreaseFullMargins(float left, float top, float right, float bottom);
    void EncompassDrawMargins();
    void EncompassFullMargins();

    float HorizontalGap(const Geometry& other, float gap) const;
    float VerticalGap(const Geometry& other, float gap) const;
    void ExtendRight(const Geometry& other);
    void ExtendRightFixedGap(const Geometry& other, float gap);
    void ExtendDown(const Geometry& other, float gap);
    void GrowWidth(const Geometry& other);
    // The vertical union, aligning the two baselines.
    void GrowHeight(const Geometry& other);

    float mMinWidth;
    float mMinHeight;
    float mIdealWidth;
    float mIdealHeight;
    float mMaxWidth;
    float mMaxHeight;
    float mBaseline;
    float mDrawTop;
    float mDrawLeft;
    float mDrawBottom;
    float mDrawRight;
    float mFullTop;
    float mFullLeft;
    float mFullBottom;
    float mFullRight;

private:
    void ExtendWidth(const Geometry& other, float gap);
};

// A geometry reduced to one axis, so that one piece of code serves both.
class AxialGeometry {
public:
    AxialGeometry();
    AxialGeometry(const Geometry& geometry, Axis axis);

    void Store(Geometry& geometry, Axis axis) const;
    float GapSize(const AxialGeometry& other, float gap) const;
    // Places other after this along the axis, at least gap apart.
    void Extend(const AxialGeometry& other, float gap);
    // The union across the axis, aligning baselines.
    void Grow(const AxialGeometry& other);

    float mMinimum;
    float mIdeal;
    float mMaximum;
    float mBaseline;
    float mDrawBefore;
    float mDrawAfter;
    float mFullBefore;
    float mFullAfter;
};

} // namespace MacFramework
