// Finds whether the outline's links, resolved to positions in a table of
// the tasks, can make a walk go round for ever.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace OutlineRings {

// A link to no task: 0, or an ID no task has. It ends a walk.
constexpr std::uint32_t kNoTask = UINT32_MAX;

// A task's links as table positions, in this order.
enum Link { kNext, kNextSection, kPrevious, kParent };
using Links = std::array<std::uint32_t, 4>;

// Whether a walk can go round: forward walks follow next and next-section
// links, backward walks previous and parent links, so each of the two graphs
// must be free of cycles. Linear in the tasks.
bool GoRound(const std::vector<Links>& links);

} // namespace OutlineRings
