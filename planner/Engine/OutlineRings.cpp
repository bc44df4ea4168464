/*
 * Searches the table twice, once along the forward links and once along the backward ones, and
 * stops at the first cycle. The path is an explicit stack, so a long outline cannot exhaust the
 * call stack.
 */
#include "Engine/OutlineRings.h"

#include <algorithm>
#include <utility>

namespace OutlineRings {

bool GoRound(const std::vector<Links>& links) {
    // A depth-first search colours each task while it is on the search path;
    // meeting such a task again closes a cycle.
    enum Colour : unsigned char { kUnseen = 0, kOnPath = 1, kDone = 2 };
    const auto count = static_cast<std::uint32_t>(links.size());
    std::vector<unsigned char> colour(count);
    std::vector<std::pair<std::uint32_t, int>> path;
    // The search follows firstLink and the link after it, so the order of the Link enum matters:
    // kNext covers 0 and 1, kPrevious covers 2 and 3.
    const auto cyclic = [&](std::size_t firstLink) {
        std::fill(colour.begin(), colour.end(), kUnseen);
        for (std::uint32_t root = 0; root < count; ++root) {
            if (colour[root] != kUnseen) {
                continue;
            }
            colour[root] = kOnPath;
            path.emplace_back(root, 0);
            while (!path.empty()) {
                auto& [index, edge] = path.back();
                if (edge == 2) {
                    colour[index] = kDone;
                    path.pop_back();
                    continue;
                }
                const std::uint32_t target = links[index][firstLink + edge];
                // Advanced before the push below, which may reallocate path and leave index and
                // edge dangling.
                ++edge;
                if (target == kNoTask) {
                    continue;
                }
                unsigned char& state = colour[target];
                // With 0 leading to 1 and 1 back to 0, task 0 is still on the path here.
                if (state == kOnPath) {
                    path.clear();
                    return true;
                }
                if (state == kUnseen) {
                    state = kOnPath;
                    path.emplace_back(target, 0);
                }
            }
        }
        return false;
    };
    return cyclic(kNext) || cyclic(kPrevious);
}

} // namespace OutlineRings
