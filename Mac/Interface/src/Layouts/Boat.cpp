/*
 * Divides a stretch of one axis among children by their minimum, ideal and maximum sizes.
 * PlaceLinearly gives each child a starting size and a limit, lets Boat::Float raise the sizes in
 * place, then turns them into positions. Float sorts pointers and not the boats themselves, so
 * boat i still belongs to child i when the positions are worked out.
 */
#include "Interface/Layouts/Boat.h"

#include "Interface/Layouts/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Vantrell {

void Boat::Float(std::vector<Boat>& boats, float water) {
    // Written as a negation so that a NaN amount returns here too.
    if (!(water > 0)) {
        return;
    }
    std::vector<Boat*> movable;
    for (Boat& boat : boats) {
        if (boat.mLimit > boat.mLevel) {
            movable.push_back(&boat);
        }
    }
    std::sort(movable.begin(), movable.end(), ShallowBoatsFirst());
    std::size_t front = 0;
    while (water > 0 && front < movable.size()) {
        float level = movable[front]->mLevel;
        // With boats at 10, 10 and 20, high limits and 30 of water, the first pass stops at 20,
        // the next boat's level, and uses 20; the remaining 10 lifts the third boat to 30.
        float ceiling = level + water;
        std::size_t count = 0;
        for (std::size_t i = front; i < movable.size(); ++i) {
            if (movable[i]->mLevel != level) {
                ceiling = std::min(ceiling, movable[i]->mLevel);
                break;
            }
            ceiling = std::min(ceiling, movable[i]->mLimit);
            ++count;
        }
        float share = std::floor(water / static_cast<float>(count));
        float raise = std::min(ceiling - level, share);
        // Less water than one point per boat floors to a share of zero, which ends the loop.
        if (raise <= 0) {
            break;
        }
        for (std::size_t i = front; i < front + count; ++i) {
            movable[i]->mLevel = level + raise;
        }
        water -= static_cast<float>(count) * raise;
        // A boat rises in one pass at most; later passes take deeper ones.
        front += count;
    }
}

std::vector<Placement>
PlaceLinearly(float min, float max, const MacFramework::AxialGeometry& container,
              const std::vector<MacFramework::AxialGeometry>& children,
              const std::function<float(const MacFramework::AxialGeometry& previous,
                                        const MacFramework::AxialGeometry& next)>& gap) {
    float length = max - min;
    float surplus = 0;
    std::vector<Boat> boats;
    boats.reserve(children.size());
    for (const MacFramework::AxialGeometry& child : children) {
        // Equal level and limit keep a boat out of Float, so the child gets exactly that size.
        if (container.mMinimum >= length) {
            boats.emplace_back(child.mMinimum, child.mMinimum);
        } else if (length < container.mIdeal) {
            boats.emplace_back(child.mMinimum, child.mIdeal);
        } else if (length == container.mIdeal) {
            boats.emplace_back(child.mIdeal, child.mIdeal);
        } else if (length < container.mMaximum) {
            boats.emplace_back(child.mIdeal, child.mMaximum);
        } else {
            boats.emplace_back(child.mMaximum, child.mMaximum);
        }
    }
    // These branches must match the ones above, as the surplus counts from the size the boats
    // start at. With a minimum of 100, an ideal of 200 and a length of 150, children start at
    // their minimums and share 50.
    if (container.mMinimum >= length) {
        surplus = 0;
    } else if (length < container.mIdeal) {
        surplus = length - container.mMinimum;
    } else if (length != container.mIdeal && length < container.mMaximum) {
        surplus = length - container.mIdeal;
    }
    Boat::Float(boats, surplus);

    std::vector<Placement> placements;
    placements.reserve(children.size());
    float position = min;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0) {
            position += gap(children[i - 1], children[i]);
        }
        placements.push_back({position, position + boats[i].mLevel});
        position += boats[i].mLevel;
    }
    return placements;
}

} // namespace Vantrell
