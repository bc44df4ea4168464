// The disclosure triangle and the collapsible layout it governs: a click
// retitles the triangle and hands its command on to the window, and the
// panel's room comes and goes with the window's height.
#include "Interface/Controls/DisclosureTriangle.h"
#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Layouts/CollapsibleLayout.h"
#include "Interface/Layouts/SpreadArrangement.h"
#include "Interface/Layouts/StackedArrangement.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Windows/Window.h"
#include "Support/CarbonDriver.h"

#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

namespace {

using MacFramework::String;

// A window whose triangle opens and closes the panel below it.
class PanelWindow : public MacFramework::Window {
public:
    // The base is built before any member, so the bounds it gets are a static constant. The
    // arrangements can be attached only in the body, once they exist.
    PanelWindow()
        : Window(kDocumentWindowClass,
                 kWindowStandardHandlerAttribute | kWindowCompositingAttribute, &kBounds)
        , mRoot(GetRootControl(), 0)
        , mTriangle(mRoot, String(CFSTR("Show details")), String(CFSTR("Hide details")))
        , mPanel(mRoot)
        , mHorizontal(mPanel, MacFramework::kHorizontalAxis, 8)
        , mVertical(mPanel, MacFramework::kVerticalAxis)
        , mContent(mPanel, MacFramework::Geometry(200, 120)) {
        mPanel.SetHorizontalArrangement(&mHorizontal);
        mPanel.SetVerticalArrangement(&mVertical);
        mRoot.SetMinimumMargins(20, 20, 20, 20);
    }
    // The triangle has already turned when its command arrives, so IsOpen gives the new state and
    // the panel is moved to match it. Other commands go on to the base class.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID != Vantrell::Interface::DisclosureTriangle::kCommand) {
            return Window::ProcessCommand(command, modifiers);
        }
        ++mCommands;
        if (mTriangle.IsOpen()) {
            mPanel.Expand();
        } else {
            mPanel.Collapse();
        }
        return noErr;
    }
    // Measures the content region, so the title bar does not count.
    short ContentHeight() {
        Rect content{};
        GetWindowBounds(kWindowContentRgn, &content);
        return static_cast<short>(content.bottom - content.top);
    }

    static constexpr Rect kBounds{100, 100, 400, 500};
    // The order of these members matters: the triangle and the panel are built inside mRoot, and
    // the arrangements and the content inside mPanel.
    MacFramework::VerticalLayout mRoot;
    Vantrell::Interface::DisclosureTriangle mTriangle;
    Vantrell::Interface::CollapsibleLayout mPanel;
    MacFramework::SpreadArrangement mHorizontal;
    MacFramework::StackedArrangement mVertical;
    MacFramework::BlankControl mContent;
    int mCommands = 0;

protected:
    // Protected, so a test cannot put the window on the stack or delete it; it is made with new
    // and ended with Close.
    ~PanelWindow() override {
        // The arrangements are declared after the panel and so destroyed before it; without this
        // the panel would be left holding pointers to them.
        mPanel.SetHorizontalArrangement(nullptr);
        mPanel.SetVerticalArrangement(nullptr);
    }
};

TEST(DisclosureTriangle, OpensAndClosesThePanelAndTheWindowFollows) {
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    auto* window = new PanelWindow;
    window->InitialDisplay(0, true);
    driver.Pump();
    // The height with the panel closed, taken after the first layout has run; both later heights
    // are compared with it.
    const short closed = window->ContentHeight();
    EXPECT_EQ(window->mPanel.GetState(), Vantrell::Interface::CollapsibleLayout::kCollapsed);
    EXPECT_EQ(window->mTriangle.GetTitle().to_utf8(), "Show details");

    driver.Click(window->mTriangle.GetControlRef(), CGPointMake(6, 6));
    driver.Pump();
    // Lets the full time of the resize pass, so that the state and height read below are the final
    // ones.
    driver.AdvanceClock(Vantrell::Interface::CollapsibleLayout::kResizeDuration);
    EXPECT_EQ(window->mCommands, 1) << "the triangle leaves its command to the window";
    EXPECT_TRUE(window->mTriangle.IsOpen());
    EXPECT_EQ(window->mTriangle.GetTitle().to_utf8(), "Hide details");
    EXPECT_EQ(window->mPanel.GetState(), Vantrell::Interface::CollapsibleLayout::kExpanded);
    // The content asks for a height of 120, so the window grows by at least that; spacing may add
    // more.
    EXPECT_GE(window->ContentHeight(), closed + 120);

    driver.Click(window->mTriangle.GetControlRef(), CGPointMake(6, 6));
    driver.Pump();
    driver.AdvanceClock(Vantrell::Interface::CollapsibleLayout::kResizeDuration);
    EXPECT_EQ(window->mTriangle.GetTitle().to_utf8(), "Show details");
    EXPECT_EQ(window->mPanel.GetState(), Vantrell::Interface::CollapsibleLayout::kCollapsed);
    // Exactly the first height again: opening and closing must leave nothing behind.
    EXPECT_EQ(window->ContentHeight(), closed);
    window->Close();
    driver.Pump();
}

} // namespace
