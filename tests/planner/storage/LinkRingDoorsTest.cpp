// A document whose outline links go round, inserted into an open document
// (File > Import), by either kind: the import ends and brings every task, in
// an outline whose links hold. The other ways in (opening, the phone, the
// WebDAV server, the handheld) are tested where they are made.
#include "Engine/Context.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"
#include "planner/support/LinkRings.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class IgnoringHandler : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

class LinkRingDoors : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        setenv("TMPDIR", mFolder.c_str(), 1);
    }
};

TEST_F(LinkRingDoors, AnImportedDocumentComesInWhole) {
    IgnoringHandler handler;
    for (const char* kind : {".mwd", ".mwsql"}) {
        for (const TestSupport::LinkRing& ring : TestSupport::LinkRings()) {
            SCOPED_TRACE(std::string(ring.mName) + " in a " + kind);
            const std::filesystem::path path = PathOf(std::string("ring") + kind);
            TestSupport::WriteDocumentWithRing(path, ring);
            DesktopContext document(false);
            const TestSupport::OutlineFixture here(document, "Here1");
            document.Select(here["Here"]);
            document.Perform(std::make_unique<InsertExchangeFileAction>(document, path, handler));
            EXPECT_EQ(TestSupport::DescribeOutline(document),
                      std::string("Here1 ") + ring.mRebuilt);
            EXPECT_EQ(TestSupport::LinkProblems(document), "");
        }
    }
}

} // namespace
