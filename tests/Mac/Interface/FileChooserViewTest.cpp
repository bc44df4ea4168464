// The file chooser: Choose runs the choose-file dialog and shows the chosen
// file; Reveal asks the desktop's file manager to show a file in its folder,
// or to open a folder (caught here in the Finder handler's hook).
#include "Interface/Controls/FileChooserView.h"
#include "ControlFixture.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Support/ScratchFolder.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/DesktopIntegration.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/Navigation.h>
#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using MacFramework::FileChooserView;

namespace {

class FileChooserViewTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Carbon::SetNavStartFolder(mFolder.string());
        Carbon::SetFinderRequestHook(
            [](void* context, const Carbon::FinderRequest& request) {
                static_cast<FileChooserViewTest*>(context)->mRequests.push_back(request);
                return true;
            },
            this);
    }
    void TearDown() override {
        Carbon::SetFinderRequestHook(nullptr, nullptr);
        Carbon::SetNavStartFolder(std::string());
        ScratchFolder::TearDown();
    }

    // Presses the button with the title, as a person clicks it.
    static void Press(ControlFixture& fixture, const char* command) {
        UInt32 wanted = static_cast<UInt32>(command[0]) << 24 |
                        static_cast<UInt32>(command[1]) << 16 |
                        static_cast<UInt32>(command[2]) << 8 | static_cast<UInt32>(command[3]);
        HIViewRef button = FindByCommand(fixture.Root().GetControlRef(), wanted);
        ASSERT_NE(button, nullptr) << command;
        HIRect bounds{};
        HIViewGetBounds(button, &bounds);
        fixture.Driver().Click(button, CGPointMake(bounds.size.width / 2, bounds.size.height / 2));
    }
    static HIViewRef FindByCommand(HIViewRef view, UInt32 command) {
        UInt32 own = 0;
        if (GetControlCommandID(view, &own) == noErr && own == command) {
            return view;
        }
        for (HIViewRef child = HIViewGetFirstSubview(view); child;
             child = HIViewGetNextView(child)) {
            if (HIViewRef found = FindByCommand(child, command)) {
                return found;
            }
        }
        return nullptr;
    }

    std::vector<Carbon::FinderRequest> mRequests;
};

TEST_F(FileChooserViewTest, ChooseShowsTheFileAndRevealShowsItOrOpensAFolder) {
    Write("Plans.mwd", "x");
    std::filesystem::create_directory(PathOf("Archive"));
    ControlFixture fixture;
    FileChooserView chooser(fixture.Root(), VantPlatform::FileType::MerrowDocument(),
                            CFBundleGetMainBundle());
    chooser.SetBounds(CGRectMake(10, 10, 380, 120));

    // Nothing chosen: Reveal has nothing to show.
    Press(fixture, "Reve");
    EXPECT_TRUE(mRequests.empty());

    fixture.Driver().AnswerNextNav(kNavUserActionChoose, "Plans.mwd");
    Press(fixture, "Choo");
    EXPECT_EQ(chooser.GetDialogKind(), 0u);
    EXPECT_EQ(chooser.GetDialogCommand(), UInt32('open'));
    Press(fixture, "Reve");
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_TRUE(mRequests[0].showItem);
    EXPECT_EQ(mRequests[0].path, PathOf("Plans.mwd").string());

    // Cancelling keeps the file shown.
    fixture.Driver().AnswerNextNav(kNavUserActionCancel);
    Press(fixture, "Choo");
    Press(fixture, "Reve");
    ASSERT_EQ(mRequests.size(), 2u);
    EXPECT_EQ(mRequests[1].path, PathOf("Plans.mwd").string());

    // A folder is opened, not shown in its parent.
    chooser.SetFile(VantPlatform::FileSpecification(PathOf("Archive")), MacFramework::String());
    Press(fixture, "Reve");
    ASSERT_EQ(mRequests.size(), 3u);
    EXPECT_FALSE(mRequests[2].showItem);
    EXPECT_EQ(mRequests[2].path, PathOf("Archive").string());
}

// The view goes while its choose-file dialog runs (its window closed from a
// timer, say): the dialog ends unanswered and the click that opened it
// unwinds without touching the view again.
TEST_F(FileChooserViewTest, DestroyedWhileItsDialogRunsEndsTheDialogUnanswered) {
    Write("Plans.mwd", "x");
    ControlFixture fixture;
    auto chooser = std::make_unique<FileChooserView>(
        fixture.Root(), VantPlatform::FileType::MerrowDocument(), CFBundleGetMainBundle());
    chooser->SetBounds(CGRectMake(10, 10, 380, 120));
    bool ran = false;
    fixture.Driver().OnNextModalLoop([&](WindowRef) {
        ran = true;
        chooser.reset();
    });
    Press(fixture, "Choo");
    EXPECT_TRUE(ran);
    EXPECT_EQ(CarbonDriver::GetFrontNavDialog(), nullptr);
}

} // namespace
