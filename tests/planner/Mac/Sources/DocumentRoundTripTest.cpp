// One planner document's life as a person lives it, on real files: made
// untitled in its window and edited, closed through the save-changes and
// save-as sheets, opened again from its file, and printed to a PDF that
// poppler's tools read back.
#include "Mac/Sources/MerrowDocument.h"

#include "Engine/NewPlaceAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/UserPane.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Documents/Paginator.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowMainWindow.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/PopplerTools.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Navigation.h>
#include <Carbon/Printing.h>
#include <CoreFoundation/CFLocale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using MacFramework::String;
using VantPlatform::FileSpecification;
namespace fs = std::filesystem;

namespace {

// The document's tasks, one line each, indented by level; every top-level
// section starts a page, and a section longer than a page goes on to the
// next. Counting runs the same layout without drawing and keeps the count.
class TaskListPaginator : public MacFramework::Paginator {
public:
    static constexpr double kLineHeight = 16;

    TaskListPaginator(MacFramework::PrintDialog& dialog, Context& data, std::uint32_t& counted)
        : Paginator(dialog)
        , mCounted(counted) {
        for (Wish wish = data.FindFirstExistingWish(); wish; wish = wish->NextExisting()) {
            mLines.push_back({wish->GetLevel(), wish->GetName()});
        }
    }

    bool PrintNextPage(CGContextRef context, const PMRect& rect, bool draw) override {
        if (mNext >= mLines.size()) {
            if (!draw) {
                mCounted = mPages;
            }
            return false;
        }
        const auto fit =
            static_cast<std::size_t>(std::max(1.0, (rect.bottom - rect.top) / kLineHeight));
        for (std::size_t row = 0; row < fit && mNext < mLines.size(); ++row, ++mNext) {
            if (row > 0 && mLines[mNext].first == 1) {
                break;
            }
            if (draw) {
                const double left = rect.left + 18.0 * (mLines[mNext].first - 1);
                MacFramework::Printable::GetSystemStyle().DrawTextBox(
                    mLines[mNext].second.Get(),
                    CGRectMake(left, rect.top + row * kLineHeight, rect.right - left, kLineHeight),
                    context, 0);
            }
        }
        ++mPages;
        return true;
    }
    void Reset() override {
        mNext = 0;
        mPages = 0;
    }

private:
    std::vector<std::pair<int, String>> mLines;
    std::size_t mNext = 0;
    std::uint32_t mPages = 0;
    std::uint32_t& mCounted;
};

// The main window's printable view of the task list.
class TaskListView : public MacFramework::UserPane, public MacFramework::Printable {
public:
    TaskListView(MacFramework::Control& parent, MerrowDocument& document, WindowRef window)
        : UserPane(parent, 0)
        , Printable(document, window)
        , mData(document) {}

    MacFramework::Paginator* CreatePaginator(MacFramework::PrintDialog& dialog) override {
        return new TaskListPaginator(dialog, mData, mCounted);
    }

    // The pages the last count found.
    std::uint32_t mCounted = 0;

private:
    Context& mData;
};

class DocumentRoundTripTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        fs::create_directories(PathOf("home/Documents"));
        fs::create_directories(PathOf("docs"));
        mHome.emplace("HOME", PathOf("home").c_str());
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        mDataHome.emplace("XDG_DATA_HOME", PathOf("data").c_str());
        CFLocaleSetCurrentIdentifier("en_US");
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        CFLocaleSetCurrentIdentifier(nullptr);
        mDataHome.reset();
        mConfig.reset();
        mHome.reset();
        ScratchFolder::TearDown();
    }

    // A click in the window's close box, as it reaches the window.
    void ClickCloseBox(WindowRef window) {
        EventRef close = nullptr;
        ASSERT_EQ(CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, GetCurrentEventTime(),
                              kEventAttributeUserEvent, &close),
                  noErr);
        SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
        mDriver.PostAndRun(close, GetWindowEventTarget(window));
        ReleaseEvent(close);
    }

    // A new task made as the user makes one, after the task at the level
    // offset; the new task.
    static Wish NewTask(MerrowDocument& document, const Wish& after, const char* name,
                        int levelOffset) {
        auto action =
            std::make_unique<NewWishAction>(document, after, String::UTF8(name), levelOffset);
        NewWishAction& made = *action;
        document.Perform(std::move(action));
        return made.GetNewWish();
    }

    CarbonDriver mDriver;
    std::optional<ScopedEnvironment> mHome;
    std::optional<ScopedEnvironment> mConfig;
    std::optional<ScopedEnvironment> mDataHome;
};

TEST_F(DocumentRoundTripTest, MadeEditedSavedThroughTheSheetsReopenedAndPrinted) {
    // A new untitled document in its window, edited through its data set.
    bool firstGone = false;
    auto* document = new MerrowDocument(false);
    auto* window = new TestSupport::TestMainWindow(document, &firstGone);
    window->AddView<TaskListView>(*document, window->GetWindowRef());
    window->InitialDisplay(kWindowCascadeOnMainScreen, false);
    mDriver.Pump();
    EXPECT_EQ(window->GetTitle().to_utf8(), "Untitled 1");
    const Wish home = NewTask(*document, Wish(), "Home", 0);
    const Wish groceries = NewTask(*document, home, "Groceries", 1);
    NewTask(*document, groceries, "Laundry", 0);
    const Wish garden = NewTask(*document, home, "Garden", 0);
    NewTask(*document, garden, "Weed", 1);
    document->Perform(std::make_unique<NewPlaceAction>(*document, String::UTF8("Office")));
    ASSERT_TRUE(document->FindPlace(String::UTF8("Office")));
    document->Perform(std::make_unique<SetWishPlaceIDAction>(
        groceries, document->FindPlace(String::UTF8("Office"))->GetPlaceID()));
    ASSERT_EQ(TestSupport::DescribeOutline(*document), "Home1 Groceries2 Laundry2 Garden1 Weed2");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(IsWindowModified(window->GetWindowRef()));

    // Closed: the save-changes sheet, Save, then the save-as sheet, which
    // takes a path in the scratch folder.
    ClickCloseBox(window->GetWindowRef());
    ASSERT_FALSE(firstGone);
    ASSERT_EQ(window->GetDialogKind(), 1u) << "the save-changes sheet";
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    mDriver.Pump();
    ASSERT_EQ(window->GetDialogKind(), 2u) << "the save-as sheet";
    const fs::path file = PathOf("docs/Plan.mwd");
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, file.string()));
    mDriver.Pump();
    EXPECT_TRUE(firstGone) << "the window closes after the save";
    EXPECT_EQ(MacFramework::DocumentWindow::CountOpenDocumentWindows(), 0);
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_GT(fs::file_size(file), 0U);
    EXPECT_EQ(Listing(PathOf("docs")), "Plan.mwd") << "no temporary file left behind";

    // Opened again in a new window: the same outline and place, unmodified.
    bool secondGone = false;
    auto* reopened = new MerrowDocument(false);
    auto* second = new TestSupport::TestMainWindow(reopened, &secondGone);
    TaskListView& secondView = second->AddView<TaskListView>(*reopened, second->GetWindowRef());
    reopened->Open(FileSpecification(file));
    second->InitialDisplay(kWindowCascadeOnMainScreen, false);
    mDriver.Pump();
    EXPECT_EQ(second->GetTitle().to_utf8(), "Plan.mwd");
    EXPECT_EQ(TestSupport::DescribeOutline(*reopened), "Home1 Groceries2 Laundry2 Garden1 Weed2");
    EXPECT_EQ(reopened->CountExistingWishes(), 5U);
    const Place place = reopened->FindPlace(String::UTF8("Office"));
    ASSERT_TRUE(place);
    EXPECT_EQ(reopened->FindWishByName("Groceries")->GetPlaceID(), place->GetPlaceID());
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_FALSE(IsWindowModified(second->GetWindowRef()));

    // Printed through the print sheet into a PDF: as many pages as the
    // paginator counted, each section on its own page, the window's title
    // as the job's.
    secondView.DoPrint(second->GetTitle());
    mDriver.Pump();
    Carbon::PrintDialogAnswer answer;
    answer.path = PathOf("Plan.pdf").string();
    ASSERT_TRUE(mDriver.AnswerPrintDialog(second->GetWindowRef(), answer));
    mDriver.Pump();
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    const std::uint32_t counted = secondView.mCounted;
    EXPECT_EQ(counted, 2U) << "one page per section";
    const std::string info = CommandOutput("pdfinfo '" + answer.path + "' 2>&1");
    EXPECT_EQ(PdfInfoField(info, "Pages"), std::to_string(counted)) << info;
    EXPECT_EQ(PdfInfoField(info, "Title"), "Plan.mwd") << info;
    const std::string first = CommandOutput("pdftotext -f 1 -l 1 '" + answer.path + "' - 2>&1");
    for (const char* name : {"Plan.mwd", "Home", "Groceries", "Laundry", "Page 1/2"}) {
        EXPECT_NE(first.find(name), std::string::npos) << name << " in\n" << first;
    }
    EXPECT_EQ(first.find("Garden"), std::string::npos) << first;
    const std::string last = CommandOutput("pdftotext -f 2 -l 2 '" + answer.path + "' - 2>&1");
    for (const char* name : {"Garden", "Weed", "Page 2/2"}) {
        EXPECT_NE(last.find(name), std::string::npos) << name << " in\n" << last;
    }

    // Printing changed nothing: the window closes without asking.
    ClickCloseBox(second->GetWindowRef());
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(CarbonDriver::GetFrontNavDialog(), nullptr);
}

} // namespace
