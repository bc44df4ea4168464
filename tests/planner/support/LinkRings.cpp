/*
 * Keeps a table of named ways to damage the links of one small outline, and writes a document that
 * holds the outline with one of them. Each entry overwrites one or two links through plain
 * setters, so it works on an outline built in either kind of context. The writer builds the sound
 * outline first and then applies the ring.
 */
#include "planner/support/LinkRings.h"

#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

namespace TestSupport {

namespace {
WishID Id(const OutlineFixture& o, const char* name) {
    return o[name].GetWishID();
}
} // namespace

const std::vector<LinkRing>& LinkRings() {
    static const std::vector<LinkRing> rings = {
        {"parents round",
         [](const OutlineFixture& o) {
             // C sat under B, and D under A; after both calls each is the other's parent and
             // neither leads up to the top. Rebuilt, D stands at level 1 with C under it at 2.
             o["C"]->SetParentID(Id(o, "D"));
             o["D"]->SetParentID(Id(o, "C"));
         },
         "A1 B2 D1 C2 E1 F1"},
        {"a parent of its own", [](const OutlineFixture& o) { o["C"]->SetParentID(Id(o, "C")); },
         "A1 B2 D2 C1 E1 F1"},
        {"parents round above a sound task",
         [](const OutlineFixture& o) { o["A"]->SetParentID(Id(o, "C")); }, "A1 B2 C3 D2 E1 F1"},
        {"next links round", [](const OutlineFixture& o) { o["C"]->SetNextWish(Id(o, "B")); },
         "A1 B2 C3 D2 E1 F1"},
        {"a next link to itself", [](const OutlineFixture& o) { o["D"]->SetNextWish(Id(o, "D")); },
         "A1 B2 C3 D2 E1 F1"},
        {"previous links round", [](const OutlineFixture& o) { o["D"]->SetPrevWish(Id(o, "E")); },
         "A1 B2 C3 D2 E1 F1"},
        {"a previous link to itself",
         [](const OutlineFixture& o) { o["B"]->SetPrevWish(Id(o, "B")); }, "A1 B2 C3 D2 E1 F1"},
        {"next sections round",
         [](const OutlineFixture& o) { o["E"]->SetNextSectionID(Id(o, "A")); },
         "A1 B2 C3 D2 E1 F1"},
        {"a next section of its own",
         [](const OutlineFixture& o) { o["E"]->SetNextSectionID(Id(o, "E")); },
         "A1 B2 C3 D2 E1 F1"},
        {"a next section back up the outline",
         [](const OutlineFixture& o) { o["D"]->SetNextSectionID(Id(o, "B")); },
         "A1 B2 C3 D2 E1 F1"},
    };
    return rings;
}

void WriteDocumentWithRing(const std::filesystem::path& path, const LinkRing& ring) {
    // Clears what an earlier call left at the path; removing a path with no file is not an error.
    std::filesystem::remove(path);
    if (path.extension() == ".mwsql") {
        SQLiteContext file(path.c_str(), false);
        const OutlineFixture outline(file, kRingOutline);
        ring.mApply(outline);
        return;
    }
    // The ring must be applied before WriteMWDFile, which puts the context's links into the file.
    DesktopContext document(false);
    const OutlineFixture outline(document, kRingOutline);
    ring.mApply(outline);
    document.WriteMWDFile(path);
}

} // namespace TestSupport
