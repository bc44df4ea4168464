// The window frame as the compositor draws it with the theme: title bar,
// widgets, modified mark, title text and grow box, recorded as device-space
// primitives and compared with a golden recording.
#include "GuiApplication.h"
#include "Support/TestData.h"
#include "Support/TestPictures.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares with a golden file; MERROW_REGENERATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& text, const char* name) {
    const std::string path = TestDataPath(name).string();
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EQ(text, Contents(path)) << "golden file " << path;
}

// The window drawn whole into a y-down recording of its structure.
std::string Drawn(WindowRef window) {
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    CGFloat height = structure.bottom - structure.top;
    CGContextRef context = Carbon::CreateRecordingContext(structure.right - structure.left, height);
    CGContextTranslateCTM(context, 0, height);
    CGContextScaleCTM(context, 1, -1);
    Carbon::RenderWholeWindow(window, context);
    std::string text = Carbon::GetRecording(context);
    CGContextRelease(context);
    return text;
}

TEST(WindowFrame, ActiveDocumentWindowMatchesItsRecording) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication(); // theme text for the title
    Rect bounds{100, 100, 180, 340};
    WindowRef window = nullptr;
    ASSERT_EQ(
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window),
        noErr);
    Carbon::SetWindowTitle(window, "Budget");
    SetWindowModified(window, true);
    ShowWindow(window);
    ExpectGolden(Drawn(window), "WindowFrame.txt");

    // Behind another window it loses its colours and its dark title.
    Rect other{300, 400, 400, 600};
    WindowRef front = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &other, &front), noErr);
    ShowWindow(front);
    std::string inactive = Drawn(window);
    EXPECT_EQ(inactive.find("rgba(0.96,0.36,0.34,1)"), std::string::npos) << inactive;
    EXPECT_NE(inactive.find("rgba(0.8,0.8,0.8,1)"), std::string::npos) << inactive;
    EXPECT_NE(inactive.find("text \"Budget\""), std::string::npos) << inactive;
    DisposeWindow(front);
    DisposeWindow(window);
}

// The title as a document window of the width draws it: its text (an
// ellipsis written as ?) and the left end of its baseline.
struct DrawnTitle {
    std::string text;
    double left = -1;
};
DrawnTitle DrawTitle(short width, const char* title) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    Rect bounds{100, 100, 180, static_cast<short>(100 + width)};
    WindowRef window = nullptr;
    EXPECT_EQ(
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window),
        noErr);
    Carbon::SetWindowTitle(window, title);
    ShowWindow(window);
    const std::string drawn = Drawn(window);
    DisposeWindow(window);
    DrawnTitle found;
    const std::string marker = "text \"";
    const std::size_t start = drawn.find(marker);
    if (start == std::string::npos) {
        return found;
    }
    const std::size_t from = start + marker.size();
    found.text = drawn.substr(from, drawn.find('"', from) - from);
    const std::size_t at = drawn.find(" at ", from);
    if (at != std::string::npos) {
        found.left = std::stod(drawn.substr(at + 4));
    }
    return found;
}

TEST(WindowFrame, ATitleTooLongForItsBarIsShortenedInTheMiddle) {
    const std::string title = DrawTitle(260, "Merrow Sample Data Of The Whole Year.mwd").text;
    // Both ends stay, so windows of documents that differ only at the end
    // can be told apart; an ellipsis (one character, written as ? in the
    // recording) stands for the middle.
    ASSERT_FALSE(title.empty());
    EXPECT_LT(title.size(), 30u) << title;
    EXPECT_EQ(title.rfind("Merrow", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - 4), ".mwd") << title;
}

// A title that would run into the widgets when centred moves right, clear
// of them, and shows whole where the bar beside them has room for it.
TEST(WindowFrame, ATitleMovesClearOfTheWidgetsBeforeItIsShortened) {
    const DrawnTitle title = DrawTitle(212, "Merrow reminders");
    EXPECT_EQ(title.text, "Merrow reminders");
    // Its left end past the zoom widget (8 + 2 * 21 + 14 = 64).
    EXPECT_GE(title.left, 64 + 8);
}

TEST(MenuBarWindow, DrawsTheTitlesAcrossTheTopOfTheScreen) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(300, 0, &menu), noErr);
    Carbon::SetMenuTitle(menu, "Edit");
    Carbon::AppendMenuItemText(menu, "Undo", 0, 'undo', nullptr);
    InsertMenu(menu, 0);
    ReleaseMenu(menu);
    Carbon::ShowMenuBar(true);
    std::vector<WindowRef> screen = Carbon::GetScreenWindows();
    ASSERT_EQ(screen.size(), 1u);
    Rect bar{};
    GetWindowBounds(screen[0], kWindowStructureRgn, &bar);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.bottom, 22);
    EXPECT_EQ(bar.right, 1280);
    std::string drawn = Drawn(screen[0]);
    EXPECT_NE(drawn.find("text \"Edit\" DejaVu Sans 13 rgba(0,0,0,1)"), std::string::npos) << drawn;
    if (TestPictures::Asked()) {
        Carbon::WriteWindowPNG(screen[0], TestPictures::PathOf("menu-bar.png").c_str());
    }
    Carbon::ShowMenuBar(false);
    EXPECT_TRUE(Carbon::GetScreenWindows().empty());
    ClearMenuBar();
}

} // namespace
