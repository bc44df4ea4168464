// MacFramework::Arrangement: lays out the children of an ordinary control
// along one axis, so that a control that is not a layout can still arrange
// its children. It registers itself with its owner, which asks it for the
// children's geometry on its axis and hands it the range to divide.
#pragma once

#include "Interface/Layouts/Geometry.h"

namespace MacFramework {

class Control;

class Arrangement {
public:
    // Registers with the owner for the axis (which invalidates the owner's
    // geometry). The owner keeps only a pointer: the arrangement outlives
    // its registration or is unregistered by the owner's code.
    Arrangement(Control& owner, Axis axis);
    virtual ~Arrangement() = default;
    Arrangement(const Arrangement&) = delete;
    Arrangement& operator=(const Arrangement&) = delete;

    virtual void PositionSubcontrols(float min, float max) = 0;

    // Recomputed when invalid.
    const AxialGeometry& GetGeometry();
    void Invalidate() { mGeometryInvalid = true; }
    Axis GetAxis() const { return mAxis; }

protected:
    // Fills mGeometry.
    virtual void ComputeGeometry() = 0;
    // Places the child on the arrangement's axis, with its alignment.
    void SetPositionOnAxis(Control* child, float min, float max, float baseline);
    int CountChildren() const;
    Control* GetChild(int index) const;

    Control& mOwner;
    Axis mAxis;
    AxialGeometry mGeometry;

private:
    bool mGeometryInvalid = true;
};

} // namespace MacFramework
