// The To Do list's padlock: its state and icon, the command that reaches the
// panel on each click, and the help tag that explains the state.
#include "Mac/Interface/WishList/LockToggle.h"

#include "Interface/Controls/BlankControl.h"
#include "Mac/Interface/ControlFixture.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/Icons.h>
#include <Carbon/MacHelp.h>

#include <gtest/gtest.h>

#include <vector>

using Vantrell::Merrow::Interface::LockToggle;

namespace {

// Stands for the panel: records the commands that reach it.
class Panel : public MacFramework::BlankControl {
public:
    // Takes the place of the toggle's parent, so a command the button sends arrives in
    // ProcessCommand.
    explicit Panel(MacFramework::Control& parent)
        : BlankControl(parent, MacFramework::Geometry(200, 100)) {
        SetBounds(CGRectMake(10, 10, 200, 100));
    }
    OSStatus ProcessCommand(const HICommand& command, UInt32) override {
        // Kept in order of arrival and with repeats, so a test can check both which commands came
        // and how many.
        mCommands.push_back(command.commandID);
        return noErr;
    }
    std::vector<UInt32> mCommands;
};

// Asks the button itself what it draws rather than the toggle's own state. The zeroed content
// counts as text, so a failed call or a button without an icon gives null, which matches neither
// padlock.
IconRef ShownIcon(const LockToggle& toggle) {
    ControlButtonContentInfo content{};
    GetControlData(toggle.GetControlRef(), kControlNoPart, kControlBevelButtonContentTag,
                   sizeof content, &content, nullptr);
    return content.contentType == kControlContentIconRef ? content.u.iconRef : nullptr;
}

class LockToggleTest : public ::testing::Test {
protected:
    LockToggleTest() { mToggle.SetBounds(CGRectMake(5, 5, 24, 24)); }

    // The point is in the button's own coordinates: the middle of its 24 by 24 frame.
    void Click() { mFixture.Driver().Click(mToggle.GetControlRef(), CGPointMake(12, 12)); }

    // Rests the mouse on the button and moves the driver's clock past the tag's delay instead of
    // waiting, then returns the text shown.
    std::string TagText() {
        mFixture.MoveMouse(mToggle.GetControlRef(), CGPointMake(12, 12));
        mFixture.Driver().AdvanceClock(Carbon::kHelpTagDelay);
        Carbon::ShownHelpTag tag;
        EXPECT_TRUE(Carbon::GetShownHelpTag(&tag));
        EXPECT_EQ(tag.side, kHMOutsideTopScriptAligned);
        // Away from the button the tag goes, so the next look asks afresh.
        mFixture.MoveMouse(mToggle.GetControlRef(), CGPointMake(150, 150));
        return tag.text;
    }

    // The order of these members matters: the panel is built in the fixture's root and the toggle
    // in the panel, and they are destroyed in reverse.
    ControlFixture mFixture;
    Panel mPanel{mFixture.Root()};
    LockToggle mToggle{mPanel};
    MacFramework::Icon mLocked{kSystemIconsCreator, kLockedIcon};
    MacFramework::Icon mUnlocked{kSystemIconsCreator, kUnlockedIcon};
};

} // namespace

// Goes from locked to unlocked and back, so both icons are seen. The command is the same in either
// direction; the panel has to ask the toggle for its state.
TEST_F(LockToggleTest, EachClickFlipsTheLockAndReachesThePanel) {
    EXPECT_TRUE(mToggle.IsLocked());
    EXPECT_EQ(ShownIcon(mToggle), mLocked.GetIconRef());
    Click();
    EXPECT_FALSE(mToggle.IsLocked());
    EXPECT_EQ(ShownIcon(mToggle), mUnlocked.GetIconRef());
    Click();
    EXPECT_TRUE(mToggle.IsLocked());
    EXPECT_EQ(ShownIcon(mToggle), mLocked.GetIconRef());
    EXPECT_EQ(mPanel.mCommands, (std::vector<UInt32>{LockToggle::kCommand, LockToggle::kCommand}));
}

TEST_F(LockToggleTest, SettingTheStateSendsNothing) {
    mToggle.SetIsLocked(false);
    EXPECT_EQ(ShownIcon(mToggle), mUnlocked.GetIconRef());
    mToggle.SetIsLocked(true);
    EXPECT_EQ(ShownIcon(mToggle), mLocked.GetIconRef());
    // A command may be queued rather than sent at once, so the events are run before the panel is
    // found to have received none.
    mFixture.Driver().Pump();
    EXPECT_TRUE(mPanel.mCommands.empty());
}

// The state changes between the two looks without a click, so the second text shows that the tag
// follows SetIsLocked as well.
TEST_F(LockToggleTest, TheHelpTagExplainsTheCurrentState) {
    EXPECT_EQ(TagText(), "Updates occur only when Update is clicked.");
    mToggle.SetIsLocked(false);
    EXPECT_EQ(TagText(), "Updates occur immediately whenever a Task, Place or Event is changed.");
}
