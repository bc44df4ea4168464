// Outlines whose links go round, as a file from elsewhere may hold them:
// rings of tasks and tasks linked to themselves, of parent, next, previous
// and next-section links, and a ring of parents above a sound task. Each is
// made with the plain link setters on the outline kRingOutline, so that it
// can be written into a document of either kind.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

class Context;

namespace TestSupport {

class OutlineFixture;

// A, B, C and D under it at levels 2, 3 and 2, then E and F at the top.
inline constexpr const char* kRingOutline = "A1 B2 C3 D2 E1 F1";

struct LinkRing {
    const char* mName;
    std::function<void(const OutlineFixture&)> mApply;
    // The outline once its links and levels are rebuilt as the consistency
    // check rebuilds them: a task whose parent link went round is moved
    // under the parent kept.
    const char* mRebuilt;
};

const std::vector<LinkRing>& LinkRings();

// Writes kRingOutline with the ring as a desktop document (.mwd) or a SQLite
// document (.mwsql), by the path's extension.
void WriteDocumentWithRing(const std::filesystem::path& path, const LinkRing& ring);

} // namespace TestSupport
