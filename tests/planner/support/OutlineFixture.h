// Small data sets for tests: an outline built from a compact description
// such as "A1 B2 C3 D2 E1" (each word a name followed by its level) on a
// real data set, a readable description of an outline, and a check of every
// outline invariant.
#pragma once

#include "Engine/Wish.h"

#include <map>
#include <string>
#include <string_view>

class Context;

namespace TestSupport {

// Appends the described tasks to the end of the data set's outline.
class OutlineFixture {
public:
    OutlineFixture(Context& context, std::string_view description);

    // The task built under the name; fails the test when there is none.
    Wish operator[](const std::string& name) const;

private:
    std::map<std::string, Wish> mWishes;
};

// The whole outline in next-link order, in the description's form. A task
// whose own existence is not 0 carries a mark after its level: "-" deleted,
// "~" archived, "!" any other.
std::string DescribeOutline(Context& context);

// The names of the tasks that exist, in NextExisting order.
std::string DescribeExisting(Context& context);

// Every broken outline invariant, one per line; empty when the links, levels,
// parents, next sections and bullets all agree.
std::string OutlineProblems(Context& context);

// The same, leaving out bullets: the desktop data set's consistency check
// does not look at them, and a parent link it cuts leaves a bullet behind.
std::string LinkProblems(Context& context);

} // namespace TestSupport
