// Links that go round: every walk along the tasks' own links ends, on an
// outline whose parent, next, previous or next-section links form a ring or
// lead a task to itself, unchecked, as a declined repair leaves it.
#include "planner/support/LinkRings.h"
#include "Engine/AccomplishmentsCursor.h"
#include "Engine/Prioritizer.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/PriorityList.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Engine/VisibleWishCursor.h"
#include "Engine/WishRecord.h"
#include "Engine/WishVisibility.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TestSupport::LinkRing;
using TestSupport::OutlineFixture;

namespace {

using Walk = std::function<void(Context&, const OutlineFixture&)>;

// Every task's own walks.
void WalkFromEveryTask(Context&, const OutlineFixture& o) {
    // Each task serves as a starting point in turn, because a ring may lie above, below or beside
    // a task and a walk meets it only from some of them. The results are discarded: the links are
    // damaged, so no particular answer is expected, only a return.
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        SCOPED_TRACE(name);
        const Wish w = o[name];
        w->PrevSection();
        w->Ancestor(1);
        w->IsInSection(o["A"]);
        w->LastWishInSection();
        w->LastExistingWishInSection();
        w->NextExisting();
        w->NextExistingSection();
        w->PrevExisting();
        w->HasExistingChildren();
        w->HasUncheckedDescendents();
        w->CountExistingDescendents();
        w->LevelsInSection();
        w->GetGoverningExistence();
        w->IsVisible();
        w->IsVisibleInSection(o["A"].GetWishID());
        w->ContainsModificationsSince(0);
    }
}

// Each entry pairs a name for the failure trace with a function that runs on its own newly built
// outline. An entry may therefore move, delete or destroy tasks without changing what the next one
// sees.
std::vector<std::pair<const char*, Walk>> Walks() {
    return {
        {"each task's walks", WalkFromEveryTask},
        {"the data set's walks",
         [](Context& c, const OutlineFixture&) {
             c.FindFirstExistingWish();
             c.FindLastExistingWish();
             c.CountExistingWishes();
             // The tasks this file looks up are called A to F, so a search for this name gets no
             // early stop at one of them and has to find the end of the list itself. The large
             // index below serves the same purpose.
             c.FindWishByName("none");
             c.FindExistingToplevelWishByIndex(99);
             c.NormalizeDesiredCredits();
             c.RemapToplevelColors();
         }},
        {"the exchange file",
         [](Context& c, const OutlineFixture&) {
             VantXML::StringOutputStream output;
             VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
             c.WriteExchangeFile(writer, true);
         }},
        {"a copy",
         [](Context& c, const OutlineFixture&) {
             DesktopContext copy(false);
             copy.CopyFrom(c);
         }},
        {"the priorities",
         [](Context& c, const OutlineFixture&) {
             PrioritizerBase base(c);
             ProgressMonitor monitor;
             // The update runs first, on the same base whose results are then stored in the list,
             // so both the calculation and the storing meet the ring.
             Prioritizer(c, base).UpdatePrioritiesNow(monitor, Time::Now(), true);
             PriorityList list(c);
             base.StoreResults(list, Time::Now());
         }},
        {"the outline's rows",
         [](Context& c, const OutlineFixture& o) {
             WishVisibility visibility(c);
             VisibleWishCursor rows(c, 99, visibility, VisibleWishCursor::kShowArchived);
             rows.Count();
             // Goto comes before GetIndex so that the index is asked for at F and not at wherever
             // counting left the cursor.
             rows.Goto(o["F"].GetWishID());
             rows.GetIndex();
             visibility.CollapseAll();
             AccomplishmentsCursor(c, 0).Count();
         }},
        {"purging",
         [](Context& c, const OutlineFixture& o) {
             ProgressMonitor monitor;
             // B and C were marked done before the ring was laid, so completed tasks are present
             // when the purge runs.
             c.PurgeCompletedTasks(monitor, kRecordDeleted);
             c.DestroyUnnecessaryRecords(true);
             o["A"]->DestroyIfPossible(true);
         }},
        {"deleting and restoring a section",
         [](Context&, const OutlineFixture& o) {
             o["B"]->DeleteSection(true);
             // Restoring works on what the deletion has just left, so this one entry covers both
             // directions over the same damaged links.
             o["B"]->Undelete(true);
         }},
        {"copying a section", [](Context&, const OutlineFixture& o) { o["A"]->Duplicate(); }},
        {"moving a section",
         [](Context&, const OutlineFixture& o) { o["B"]->PlaceAfter(o["E"], 2); }},
        {"destroying a section", [](Context&, const OutlineFixture& o) { o["B"]->Destroy(); }},
        {"a check that repairs nothing",
         [](Context& c, const OutlineFixture&) {
             // Both overrides answer false, so the check gets no consent to mend a link and has to
             // finish with the ring still in place.
             struct Declining : SanityChecker {
                 bool RepairProblem(const char*) override { return false; }
                 bool RepairWishProblem(const char*) override { return false; }
             } checker;
             c.SanityCheck(checker);
         }},
    };
}

// Ending is the test: a walk that goes round holds the test until its time
// runs out.
TEST(LinkRings, EveryWalkEndsOnLinksThatGoRound) {
    for (const LinkRing& ring : TestSupport::LinkRings()) {
        SCOPED_TRACE(ring.mName);
        for (const auto& [name, walk] : Walks()) {
            SCOPED_TRACE(name);
            // A new context for every pair of ring and walk keeps the damage done by one walk out
            // of the next. It is declared before the outline and so outlives it.
            DesktopContext context(false);
            const OutlineFixture outline(context, TestSupport::kRingOutline);
            // The done states are set while the links are still sound. If the ring were applied
            // first, the setup itself could run into it before the walk under test began.
            outline["B"]->SetWishIsDone(true);
            outline["C"]->SetWishIsDone(true);
            ring.mApply(outline);
            walk(context, outline);
        }
    }
}

} // namespace
