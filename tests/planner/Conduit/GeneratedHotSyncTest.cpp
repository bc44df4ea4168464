// The door through which a HotSync takes a file: the desktop document the
// conduit reads, checks with its repairs made, syncs with the handheld and
// writes back. Generated outlines' desktop documents (see
// GeneratedOutlines.h: broken links, odd identities, names with control
// characters or a megabyte long, numbers at their extremes) go through a
// first HotSync with an empty handheld: each ends, and the document written
// back shows the tasks, places and events that opening the document with
// its repairs made shows.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Platform/FileSpecification.h"
#include "Support/SweepSize.h"
#include "planner/support/DoorResults.h"
#include "planner/support/GeneratedOutlines.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class GeneratedHotSync : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        fs::create_directory(PathOf("runtime"));
        ::chmod(PathOf("runtime").c_str(), 0700);
        mRuntime.emplace("XDG_RUNTIME_DIR", PathOf("runtime").c_str());
        fs::create_directory(PathOf("home"));
        mHome.emplace("HOME", PathOf("home").c_str());
    }
    void TearDown() override {
        mHome.reset();
        mRuntime.reset();
        HandheldTest::TearDown();
    }

    // The outline's desktop document through a first HotSync with a handheld
    // of its own, empty but for the application and the date book: what the
    // document written back shows, or "refused: " and the HotSync log.
    std::string HotSync(const TestSupport::GeneratedOutline& outline, const std::string& name) {
        AttachHandheld(name);
        const fs::path user = mHandheld.parent_path();
        MakeHandheld();
        const fs::path desktop = user / "Plan.mwd";
        TestSupport::WriteGeneratedOutline(outline, desktop);
        CSyncPreference preference{};
        std::strncpy(preference.m_UserDirFSSpec.path, user.c_str(),
                     sizeof preference.m_UserDirFSSpec.path - 1);
        {
            MWHotSyncSettings settings(preference);
            settings.mDesktopFile = VantPlatform::FileSpecification(desktop).GetFSRef();
            settings.SetCurrentSyncType(eSynchronize);
            settings.mKeepSnapshots = false;
            settings.Save();
        }
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        if (MerrowConduit::OpenConduit(conduit) != 0) {
            return "refused: " + HotSyncLog();
        }
        DesktopContext document(false);
        document.LoadMWDFile(desktop);
        return TestSupport::Brought(document);
    }

    std::optional<ScopedEnvironment> mRuntime;
    std::optional<ScopedEnvironment> mHome;
};

// The files the generator found, then seeds of their own: a slice in every
// run, more in the whole sweep (MERROW_WHOLE_SWEEPS=1); from 1, or for
// figures from MERROW_DOOR_FIGURES_FIRST, as the other doors' figures.
TEST_F(GeneratedHotSync, TheDocumentWrittenBackShowsWhatOpeningItShows) {
    // Where two tasks share an identity, an event that names it belongs to
    // either: the events are then held to the written ones only in number.
    const auto compared = [](const TestSupport::GeneratedOutline& outline,
                             const std::string& text) {
        return TestSupport::WithEventsCountedWhereTasksShare(outline, text);
    };
    int found = 0;
    for (const TestSupport::NamedOutline& named : TestSupport::FoundOutlines()) {
        SCOPED_TRACE(named.mName);
        EXPECT_EQ(
            compared(named.mOutline, HotSync(named.mOutline, "found" + std::to_string(++found))),
            compared(named.mOutline, TestSupport::Written(named.mOutline, true)));
    }
    int failures = 0;
    const auto seeds = TestSupport::SweepSize<std::uint64_t>(20, 400);
    const char* from = std::getenv("MERROW_DOOR_FIGURES_FIRST");
    const std::uint64_t first = from != nullptr ? std::strtoull(from, nullptr, 10) : 1;
    for (std::uint64_t seed = first; seed < first + seeds && failures < 5; ++seed) {
        TestSupport::SeededOutlineChoices choices(seed);
        const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
        const std::string brought = HotSync(outline, "seed" + std::to_string(seed));
        const std::string written = TestSupport::Written(outline, true);
        if (compared(outline, brought) != compared(outline, written)) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ": " << outline.Describe() << "written " << written
                          << "\nbrought " << brought;
        }
    }
}

} // namespace
