// The duration picker: the unit chosen for a duration, reading a number
// back in its unit, the errors of an unreadable field, and the command its
// owner receives on a unit choice and on a commit.
#include "Mac/Interface/Details/DurationPicker.h"

#include "Interface/Controls/Control.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PopupButton.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/TextEditing.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Vantrell::Merrow::Interface::DurationPicker;

using MacFramework::String;

namespace {

// The window content as the picker's owner: it records the commands that
// reach it and the controls whose typing finished.
class Owner : public MacFramework::Control {
public:
    explicit Owner(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == 'RoPe') {
            mCommands.push_back(command.commandID);
            return noErr;
        }
        return Control::ProcessCommand(command, modifiers);
    }
    void FinishAction(ActionQueue&, Control& origin, const ActionFilter&) override {
        mFinished.push_back(&origin);
    }

    std::vector<UInt32> mCommands;
    std::vector<Control*> mFinished;
};

class DurationPickerTest : public ::testing::Test {
protected:
    DurationPickerTest() {
        Carbon::EnsureGuiApplication();
        Carbon::InstallQtTextEditing();
        Rect bounds{100, 100, 300, 500};
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &mWindow);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &content);
        mOwner = std::make_unique<Owner>(content);
        mPicker = std::make_unique<DurationPicker>(*mOwner, mQueue);
        mPicker->SetCommandID('RoPe');
        mPicker->SetBounds(CGRectMake(20, 20, 200, 24));
        ShowWindow(mWindow);
        SelectWindow(mWindow);
        mDriver.Pump();
    }
    ~DurationPickerTest() override {
        mPicker.reset();
        mOwner.reset();
        DisposeWindow(mWindow);
    }

    std::string Number() { return mPicker->GetNumberField().GetText().to_utf8(); }
    MenuItemIndex Units() { return mPicker->GetUnitsPopup().SelectedMenuItemIndex(); }
    void Show(const char* number, MenuItemIndex units) {
        mPicker->GetNumberField().SetText(String::UTF8(number));
        mPicker->GetUnitsPopup().SelectMenuItem(units);
    }
    // Picks the item with the mouse: the menu opens with the shown item over
    // the button, one item every 20 points.
    void ChooseUnits(MenuItemIndex item) {
        const float y = 10.0f + 20.0f * (static_cast<int>(item) - static_cast<int>(Units()));
        // Through a point aside: a drag, also onto the unit shown.
        mDriver.Drag(mPicker->GetUnitsPopup().GetControlRef(),
                     {{10, 10}, {20, (10 + y) / 2}, {10, y}});
    }

    CarbonDriver mDriver;
    ActionQueue mQueue{20};
    WindowRef mWindow = nullptr;
    std::unique_ptr<Owner> mOwner;
    std::unique_ptr<DurationPicker> mPicker;
};

// The unit's name takes the count's form: "1 hour", "2 hours".
TEST_F(DurationPickerTest, ADurationShowsInTheLargestUnitThatDividesIt) {
    struct Case {
        std::int32_t minutes;
        const char* number;
        MenuItemIndex units;
        const char* unitName;
    };
    const Case cases[] = {
        {0, "0", DurationPicker::kMinutes, "minutes"},
        {1, "1", DurationPicker::kMinutes, "minute"},
        {90, "90", DurationPicker::kMinutes, "minutes"},
        {60, "1", DurationPicker::kHours, "hour"},
        {120, "2", DurationPicker::kHours, "hours"},
        {1440, "1", DurationPicker::kDays, "day"},
        {20160, "2", DurationPicker::kWeeks, "weeks"},
        {43200, "1", DurationPicker::kMonths, "month"},
        {302400, "7", DurationPicker::kMonths, "months"},
        {525600, "1", DurationPicker::kYears, "year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        mPicker->SetDuration(c.minutes);
        EXPECT_EQ(Number(), c.number);
        EXPECT_EQ(Units(), c.units);
        EXPECT_EQ(mPicker->GetUnitsPopup().GetText(c.units).to_utf8(), c.unitName);
        EXPECT_EQ(mPicker->GetDuration(), c.minutes) << "reads back what it shows";
    }
}

TEST_F(DurationPickerTest, TheNumberIsTruncatedBeforeItIsMultiplied) {
    Show("2.9", DurationPicker::kHours);
    EXPECT_EQ(mPicker->GetDuration(), 120);
    Show("1.5", DurationPicker::kDays);
    EXPECT_EQ(mPicker->GetDuration(), 1440);
}

TEST_F(DurationPickerTest, AnEmptyOrOverflowingFieldReadsAsAParameterError) {
    struct Case {
        const char* number;
        MenuItemIndex units;
    };
    for (const Case& c : {Case{"", DurationPicker::kMinutes}, Case{"4086", DurationPicker::kYears},
                          Case{"99999999999", DurationPicker::kMinutes}}) {
        SCOPED_TRACE(c.number);
        Show(c.number, c.units);
        try {
            mPicker->GetDuration();
            ADD_FAILURE() << "no error";
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), paramErr);
            EXPECT_EQ(e.GetErrorType(), ErrorCodeException::kOSStatus);
        }
    }
    Show("4085", DurationPicker::kYears);
    EXPECT_EQ(mPicker->GetDuration(), 4085 * 525600) << "the largest that fits";
}

TEST_F(DurationPickerTest, AUnitChoiceAndACommitSendTheCommand) {
    mPicker->SetDuration(120);
    ChooseUnits(DurationPicker::kDays);
    EXPECT_EQ(Units(), DurationPicker::kDays);
    EXPECT_EQ(mOwner->mCommands, std::vector<UInt32>{'RoPe'});
    EXPECT_EQ(mPicker->GetDuration(), 2 * 1440) << "the same number in the new unit";
    ChooseUnits(DurationPicker::kDays);
    EXPECT_EQ(mOwner->mCommands.size(), 2u) << "also the unit already shown";

    // Typing, then Enter: the owner sees the picker finish its typing, then
    // gets the command; the field keeps the focus.
    mPicker->GetNumberField().GrabKeyboardFocus();
    mPicker->GetNumberField().SelectAll();
    mDriver.Type("5x");
    EXPECT_EQ(Number(), "5");
    mDriver.PressKey(0x4C, kEnterCharCode);
    EXPECT_EQ(mOwner->mCommands.size(), 3u);
    EXPECT_EQ(mOwner->mFinished, std::vector<MacFramework::Control*>{mPicker.get()});
    EXPECT_EQ(mPicker->GetDuration(), 5 * 1440);
    EXPECT_TRUE(mPicker->GetNumberField().HasKeyboardFocus());
    EXPECT_EQ(mPicker->GetUnitsPopup().GetText(DurationPicker::kDays).to_utf8(), "days");
    // A count of one typed and committed names the unit in the singular.
    mPicker->GetNumberField().SelectAll();
    mDriver.Type("1");
    mDriver.PressKey(0x4C, kEnterCharCode);
    EXPECT_EQ(mPicker->GetUnitsPopup().GetText(DurationPicker::kDays).to_utf8(), "day");
}

} // namespace
