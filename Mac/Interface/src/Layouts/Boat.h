// Vantrell::Boat: shares surplus space among children. Each child is a boat
// at a level (its size) under a limit (the largest size it may take); the
// surplus is water poured in from the lowest boats upward. PlaceLinearly
// is the one-axis placement that layouts and arrangements run around it.
#pragma once

#include <functional>
#include <vector>

namespace MacFramework {
class AxialGeometry;
}

namespace Vantrell {

class Boat {
public:
    Boat(float level, float limit)
        : mLevel(level)
        , mLimit(limit) {}

    // Raises the boats in place. Each pass raises the shallowest boats by an
    // equal whole share, no higher than the smallest of their limits and the
    // level of the next boat; water that cannot be shared evenly is dropped.
    static void Float(std::vector<Boat>& boats, float water);

    float mLevel;
    float mLimit;
};

struct ShallowBoatsFirst {
    bool operator()(const Boat* a, const Boat* b) const { return a->mLevel < b->mLevel; }
};

// One child's place on the axis.
struct Placement {
    float mMin;
    float mMax;
};

// Places the children one after another in min..max: the container's own
// geometry on the axis says whether the children get their minimum, ideal
// or maximum sizes and how much surplus floats them; gap(previous, next)
// gives the space between two neighbours.
std::vector<Placement>
PlaceLinearly(float min, float max, const MacFramework::AxialGeometry& container,
              const std::vector<MacFramework::AxialGeometry>& children,
              const std::function<float(const MacFramework::AxialGeometry& previous,
                                        const MacFramework::AxialGeometry& next)>& gap);

} // namespace Vantrell
