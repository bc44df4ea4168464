// A failure injected at each step of making a document's window, for each
// way a person makes one (File > New, New Sample Data, Open of each kind of
// file): the program goes on, an alert says in words what failed, the
// window already open keeps its document and the task typed into it, no
// document is left without a window, and the next try opens the window.
#include "Engine/WishRecord.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "storage/SQLiteContext.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Navigation.h>
#include <CoreServices/Files.h>
#include <MacErrors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;

namespace {

constexpr UInt32 kKeyK = 0x28;

// The step at which making the window fails.
enum class Failure {
    kNone,
    kRefused,  // no window can be made at all
    kPartWay,  // the window fails while it builds its panels (a file of the
               // program's own not found)
    kShowing,  // it cannot be shown
    kToDoList, // its To Do list cannot be brought up to date
};

// A main window that fails where the test says.
class FailingWindow : public MerrowWindow {
public:
    FailingWindow(MerrowDocument* document, bool modified, Failure failure)
        : MerrowWindow(document, modified)
        , mFailure(failure) {
        if (failure == Failure::kPartWay) {
            throw ErrorCodeException(ErrorCodeException::kOSStatus, resNotFound, __FILE__,
                                     __LINE__);
        }
    }
    void InitialDisplay(UInt32 method, bool resize) override {
        if (mFailure == Failure::kShowing) {
            throw ErrorCodeException(ErrorCodeException::kOSStatus, memFullErr, __FILE__, __LINE__);
        }
        MerrowWindow::InitialDisplay(method, resize);
    }

private:
    Failure mFailure;
};

class FailingApplication : public MerrowApplication {
public:
    Failure mFailure = Failure::kNone;

protected:
    MacFramework::DocumentWindow* CreateMainWindow(MerrowDocument* document,
                                                   bool modified) override {
        if (mFailure == Failure::kRefused) {
            throw ErrorCodeException(ErrorCodeException::kOSStatus, errUnrecognizedWindowClass,
                                     __FILE__, __LINE__);
        }
        return new FailingWindow(document, modified, mFailure);
    }
    void UpdateMainWindowToDoList(MacFramework::DocumentWindow& window,
                                  bool markUnmodified) override {
        if (mFailure == Failure::kToDoList) {
            throw std::runtime_error("the To Do list could not be laid out");
        }
        MerrowApplication::UpdateMainWindowToDoList(window, markUnmodified);
    }
};

class WindowFailureTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<FailingApplication>();
        ASSERT_TRUE(mApplication->Initialize());
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
        ScratchFolder::TearDown();
    }

    static int CountMainWindows() {
        int count = 0;
        for (MacFramework::DocumentWindow* window :
             MacFramework::DocumentWindow::GetOpenDocumentWindows()) {
            count += dynamic_cast<MerrowWindow*>(window) != nullptr ? 1 : 0;
        }
        return count;
    }

    // A saved document of the sample data, its window closed again.
    std::filesystem::path SaveSample(const std::string& name) {
        const std::filesystem::path path = Write(name, "");
        auto* document = new MerrowDocument(true);
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        document->SaveAs(ref, false);
        document->Close();
        return path;
    }

    CarbonDriver mDriver;
    // Error alerts show as the running program shows them.
    DebuggingHooks::InterfaceHooks mHooks;
    std::unique_ptr<FailingApplication> mApplication;
};

TEST_F(WindowFailureTest, AFailureAtAnyStepIsToldAndKeepsTheOtherWindowsWork) {
    const std::filesystem::path document = SaveSample("Plans.mwd");
    const std::filesystem::path exchange = Write(
        "Errands.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                       "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                       "<task><name>Renew the passport</name></task></outline></merrow-exchange>");
    const std::filesystem::path database = PathOf("Shared.mwsql");
    { SQLiteContext(database.c_str(), true); }

    struct Way {
        const char* name;
        std::function<void()> make;
    };
    const auto open = [this](const std::filesystem::path& path) {
        return [this, path] {
            mDriver.AnswerNextNav(kNavUserActionChoose, path.string());
            EXPECT_TRUE(mDriver.ChooseMenuCommand('open'));
        };
    };
    const Way ways[] = {
        {"File > New", [this] { EXPECT_TRUE(mDriver.ChooseMenuCommand('new ')); }},
        {"File > New Sample Data", [this] { EXPECT_TRUE(mDriver.ChooseMenuCommand('NSmp')); }},
        {"File > Open a document", open(document)},
        {"File > Open an exchange file", open(exchange)},
        {"File > Open a SQLite document", open(database)},
    };
    const std::pair<Failure, const char*> failures[] = {
        {Failure::kRefused, "the window refused"},
        {Failure::kPartWay, "a file of its own missing"},
        {Failure::kShowing, "the window not shown"},
        {Failure::kToDoList, "the To Do list not updated"},
    };

    // The window the person works in, with a task typed and not saved.
    ASSERT_TRUE(mDriver.ChooseMenuCommand('new '));
    auto* working = dynamic_cast<MerrowWindow*>(
        MacFramework::Window::GetWindowObject(FrontNonFloatingWindow()));
    ASSERT_NE(working, nullptr);
    MerrowDocument& work = working->GetMerrowDocument();
    mDriver.PressKey(kKeyK, 'k', cmdKey);
    mDriver.Type("Call the plumber");
    mDriver.PressKey(kVK_Return, '\r');
    ASSERT_TRUE(work.FindWishByName("Call the plumber"));

    for (const Way& way : ways) {
        for (const auto& [failure, what] : failures) {
            SCOPED_TRACE(std::string(way.name) + ", " + what);
            mDriver.ForgetShownAlerts();
            mApplication->mFailure = failure;
            way.make();
            mDriver.Pump();
            EXPECT_EQ(CountMainWindows(), 1);
            EXPECT_EQ(MerrowDocument::AllDocuments().size(), 1u) << "a document without a window";
            ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
            const Carbon::AlertDescription& alert = mDriver.GetShownAlerts().front().description;
            const std::string text = alert.message + " " + alert.explanation;
            EXPECT_TRUE(std::regex_search(text, std::regex("Merrow was unable to "))) << text;
            EXPECT_FALSE(std::regex_search(text, std::regex(R"(\.cpp|Exception|error -?\d|-\d)")))
                << text;
            if (failure == Failure::kPartWay) {
                EXPECT_NE(text.find("its own files is missing"), std::string::npos) << text;
            }
            EXPECT_TRUE(work.FindWishByName("Call the plumber"));
            EXPECT_TRUE(work.IsModified());
        }
        // Without the failure the same way opens the window, the file no
        // longer held by the failed try.
        mDriver.ForgetShownAlerts();
        mApplication->mFailure = Failure::kNone;
        way.make();
        mDriver.Pump();
        EXPECT_EQ(CountMainWindows(), 2) << way.name;
        EXPECT_TRUE(mDriver.GetShownAlerts().empty()) << way.name;
        for (MacFramework::DocumentWindow* window :
             std::vector(MacFramework::DocumentWindow::GetOpenDocumentWindows())) {
            if (window != working) {
                window->Close();
            }
        }
        mDriver.Pump();
    }
}

} // namespace
