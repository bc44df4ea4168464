// A gallery of the standard controls in their normal and small sizes, laid
// out as a dialog would lay them out: the controls of a row share one
// baseline, and the window is written to a PNG (controls-gallery.png among
// the test pictures) for a person to look at.
#include "Interface/Controls/BevelButton.h"
#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/CheckGroupBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/ComboBox.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/FileWell.h"
#include "Interface/Controls/GroupBox.h"
#include "Interface/Controls/HuePicker.h"
#include "Interface/Controls/IconControl.h"
#include "Interface/Controls/ImageWell.h"
#include "Interface/Controls/InterfaceComboBox.h"
#include "Interface/Controls/LittleArrows.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/PopupArrow.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/RadioGroup.h"
#include "Interface/Controls/RangeSlider.h"
#include "Interface/Controls/RelevanceBar.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/Separator.h"
#include "Interface/Controls/Slider.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TitledSeparator.h"
#include "Interface/Drawing/Icon.h"
#include "Interface/Drawing/Image.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Platform/ActionQueue.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/GoldenPictures.h"
#include "Support/TestPictures.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/ClockControl.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/Icons.h>
#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using namespace MacFramework;

namespace {

class Root : public Control {
public:
    // The comma expression retains the content view and then hands it to the base, so the tree has
    // a reference besides the window's. The retain has to come first, as part of the argument,
    // because the base is built before the constructor's body runs.
    explicit Root(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

// One column of the gallery, every control of one size.
class Column {
public:
    // Builds the whole column from top to bottom through Add, which creates a parent before its
    // children. Some controls take their size as an argument here. The loop at the end then asks
    // all those in mControls for the small version.
    Column(Control& parent, bool small)
        : mLayout(parent, 6) {
        TextFontStyle labelStyle(small ? kThemeSmallSystemFont : kThemeSystemFont,
                                 kThemeTextColorBlack);
        mRow = Add<HorizontalLayout>(mLayout);
        // The label, popup, button and check box of this row are kept in members because the test
        // compares their baselines.
        mLabel = Add<StaticText>(*mRow, String::Constant("Repeat:"), labelStyle, 0);
        MenuRef menu = nullptr;
        CreateNewMenu(0, 0, &menu);
        for (const char* item : {"Every week", "Every day", "Every month"}) {
            Carbon::AppendMenuItemText(menu, item, 0, 0, nullptr);
        }
        mPopup = Add<PopupButton>(*mRow, menu, false, nullptr, -1, 0, 0, false);
        // Menu items count from 1, so this shows "Every week".
        mPopup->SetValue(1);
        // Gives up the reference from CreateNewMenu once the popup has been handed the menu.
        ReleaseMenu(menu);
        mButton = Add<PushButton>(*mRow, CFSTR("Apply"), 'aply', !small);
        mCheck = Add<CheckBox>(*mRow, CFSTR("Late"), 1, true);

        auto* choices = Add<HorizontalLayout>(mLayout);
        // The radio buttons are children of the group and not of the row, which makes them one set
        // of choices.
        auto* group = Add<RadioGroup>(*choices);
        Add<RadioButton>(*group, String::Constant("Daily"))->SetValue(1);
        Add<RadioButton>(*group, String::Constant("Weekly"));
        // With the toggling behaviour the value 1 stays, so the picture shows the button in its
        // pressed state.
        auto* bevel = Add<BevelButton>(*choices, CFSTR("Bold"), 1, kControlBehaviorToggles);
        bevel->SetValue(1);
        bevel->SetIcon(Icon(kSystemIconsCreator, kLockedIcon));
        Add<PopupArrow>(*choices, kControlPopupArrowOrientationSouth, small ? 1 : 0);
        Add<PushButton>(*choices, CFSTR("Disabled"), 'off ', false)->Disable();

        // The number passed here is 1 in the normal column and 0 in the small one, the reverse of
        // the popup arrow above and the tabs below. It can't be replaced by one shared size value.
        auto* sync =
            Add<CheckGroupBox>(mLayout, String::Constant("Synchronize"), small ? 0 : 1, true, true);
        // The group's contents sit in a layout of their own, which stacks the two check boxes.
        auto* inside = Add<VerticalLayout>(*sync, 4);
        mAlarms = Add<CheckBox>(*inside, CFSTR("Alarms"), 1, true);
        Add<CheckBox>(*inside, CFSTR("Notes"), 0, true);
        // The group is on in the normal column and off in the small one, so the picture shows both
        // states.
        sync->SetValue(small ? 0 : 1);
        mSync = sync;

        mDetails = Add<TitledSeparator>(mLayout, String::Constant("Details"), true);
        // Qualified because MacFramework, whose names are all visible here, has a ComboBox of its
        // own. That one is added further down.
        mCombo = Add<Vantrell::Interface::ComboBox>(mLayout);
        mCombo->SetTextValue(CFSTR("Home"));

        // The pickers and wells; the file well shows the test data folder.
        auto* wells = Add<HorizontalLayout>(mLayout);
        Add<HuePicker>(*wells)->SetHue(small ? 40000 : 8000);
        auto* imageWell = Add<ImageWell>(*wells);
        auto* fileWell = Add<FileWell>(*wells, VantPlatform::FileType::MerrowDocument(),
                                       CFBundleGetMainBundle());
        // Without the variable the file well stays empty, and the picture differs from one made
        // with it.
        if (const char* data = std::getenv("MERROW_TEST_DATA")) {
            fileWell->SetFile(VantPlatform::FileSpecification(std::filesystem::path(data)),
                              String::Constant("Gallery"));
        }
        // The Copy function returns a reference that this code owns and releases below, after the
        // well has taken the image. CFRelease doesn't accept null, so the bundle must contain the
        // icon file.
        CFURLRef caution = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR("AlertCaution"),
                                                   CFSTR("icns"), CFSTR("Icons"));
        imageWell->SetImage(caution);
        CFRelease(caution);

        // The pages are created as children of the tabs, then registered one by one with AddTab.
        // FinishedAddingTabs comes after the last of them. The two pages differ in height, so the
        // tabs have to cope with unequal contents.
        auto* tabs = Add<TabsControl>(mLayout, small ? 1 : 0, 0);
        auto* page = Add<GroupBox>(*tabs, String::Constant("Calendar"), true);
        Add<BlankControl>(*page, Geometry(200, 30));
        auto* other = Add<BlankControl>(*tabs, Geometry(200, 40));
        tabs->AddTab(*page, String::Constant("General"));
        tabs->AddTab(*other, String::Constant("Advanced"),
                     Icon(kSystemIconsCreator, kAlertNoteIcon));
        tabs->FinishedAddingTabs();

        // The text and value kinds: a date, a field with arrows, sliders, a
        // relevance bar, the framework's combo box and a plain separator.
        auto* when = Add<HorizontalLayout>(mLayout);
        Add<StaticText>(*when, String::Constant("Due:"), labelStyle, 0);
        Add<ClockControl>(*when, kControlClockTypeMonthDayYear, kControlClockNoFlags);
        // The field is given the column's queue by reference, so mQueue has to outlive it.
        mField = Add<EditText>(
            *when, mQueue,
            TextFontStyle(small ? kThemeSmallSystemFont : kThemeSystemFont, kThemeTextColorBlack),
            6);
        mField->SetText(String::Constant("12"));
        Add<LittleArrows>(*when);
        auto* amounts = Add<HorizontalLayout>(mLayout);
        // In a column of its own, so that the row's height leaves it its own.
        auto* sliderColumn = Add<VerticalLayout>(*amounts, 0);
        auto* slider = Add<Slider>(*sliderColumn, 'sldr', 0);
        // The maximum comes first because the Control Manager holds a value within the current
        // range. Set the other way round, 30 could be cut to the old maximum.
        SetControl32BitMaximum(slider->GetControlRef(), 100);
        SetControl32BitValue(slider->GetControlRef(), 30);
        auto* range = Add<RangeSlider>(*amounts, 'rang', 0);
        for (const char* name : {"Low", "Medium", "High"}) {
            range->AddRangeName(String::UTF8(name));
        }
        // Set after the three names, so that the number has ranges to fall into.
        range->SetFuzzyNumber(0.5);
        Add<RelevanceBar>(*amounts, 60, 0, 100);
        // This one is given a menu ID and no menu, so the menu must be in the menu list under that
        // ID before a column is built.
        Add<MacFramework::ComboBox>(mLayout, mQueue, kPlacesMenuID, String::Constant("Place:"));
        Add<Separator>(mLayout);
        // Icons and a picture, the last ones disabled.
        auto* pictures = Add<HorizontalLayout>(mLayout);
        // The icons and the picture share one side length, so they line up in both columns.
        short side = small ? 16 : 32;
        Add<IconControl>(*pictures, kSystemIconsCreator, kAlertCautionIcon)->SetSize(side);
        Add<IconControl>(*pictures, kSystemIconsCreator, kGenericDocumentIcon)->SetSize(side);
        auto* unlocked = Add<IconControl>(*pictures, kSystemIconsCreator, kUnlockedIcon);
        unlocked->SetSize(side);
        unlocked->Disable();
        CFURLRef stop = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR("AlertStop"),
                                                CFSTR("icns"), CFSTR("Icons"));
        // A local that is gone when the constructor returns. The picture control must therefore
        // not depend on it, only on the CGImage it is given.
        Vantrell::Image picture(stop, side);
        CFRelease(stop);
        Add<PictureControl>(*pictures, picture.GetCGImage())->Disable();
        // Runs last, so that no control added above is missed. The layouts made by Add are in the
        // list as well, but mLayout is not.
        if (small) {
            for (auto& control : mControls) {
                control->UseSmallVersion();
            }
        }
    }
    // Removes the controls from the back, the newest first. As a parent is added before its
    // children, the children go before it. The order in which a vector destroys its own elements
    // is not something to rely on here.
    ~Column() {
        while (!mControls.empty()) {
            mControls.pop_back();
        }
    }
    // The members point into this object's own list of controls, so a copy would share pointers it
    // doesn't own.
    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;

    // The text baseline of the control in window coordinates.
    static float Baseline(Control& control) {
        CGRect frame;
        control.GetWindowContentRelativeBounds(frame);
        Geometry::HIMargins m{0, 0, 0, 0};
        control.GetBoundsAdjustment(m);
        // The frame may be larger than the control's layout box, so the top adjustment is added
        // before the baseline, which counts from the top of that box. A frame at 100 with an
        // adjustment of 3 and a baseline of 13 gives 116.
        return static_cast<float>(frame.origin.y) + m.top + control.GetGeometry().mBaseline;
    }

    // The fields' undo steps; made before the controls that use it.
    ActionQueue mQueue{10};
    // Declared before mControls, so it is destroyed after the controls it is the parent of.
    VerticalLayout mLayout;
    // These pointers own nothing. They are valid while mControls holds the objects.
    HorizontalLayout* mRow = nullptr;
    StaticText* mLabel = nullptr;
    PopupButton* mPopup = nullptr;
    PushButton* mButton = nullptr;
    CheckBox* mCheck = nullptr;
    Vantrell::Interface::ComboBox* mCombo = nullptr;
    EditText* mField = nullptr;
    CheckGroupBox* mSync = nullptr;
    CheckBox* mAlarms = nullptr;
    TitledSeparator* mDetails = nullptr;
    // Shared with the test, which must create the menu under this same ID.
    static constexpr short kPlacesMenuID = 310;

private:
    // Creates a control under the parent, stores it in mControls and returns it with its own type,
    // so the caller can go on to set it up. The order of calls is the order of the list, which the
    // destructor depends on.
    template <class T, class... Args>
    T* Add(Control& parent, Args&&... args) {
        auto control = std::make_unique<T>(parent, std::forward<Args>(args)...);
        T* raw = control.get();
        mControls.push_back(std::move(control));
        return raw;
    }

    std::vector<std::unique_ptr<Control>> mControls;
};

// Builds both columns in one window, checks the layout by numbers and then compares a snapshot
// with the golden picture. The menu has to exist before the columns and go after them.
TEST(ControlsGalleryTest, RowsShareABaselineAndTheWindowIsWritten) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    // The combo boxes' popups take their menu by its ID.
    MenuRef places = nullptr;
    CreateNewMenu(Column::kPlacesMenuID, 0, &places);
    for (const char* item : {"Home", "Office"}) {
        Carbon::AppendMenuItemText(places, item, 0, 0, nullptr);
    }
    // A hierarchical menu joins the menu list without a title in the menu bar, so it can be found
    // by its ID and doesn't show.
    InsertMenu(places, kInsertHierarchicalMenu);
    // The order is top, left, bottom, right, which makes a content area of 900 by 900. The bounds
    // of the columns below count on that size.
    Rect bounds{40, 60, 940, 960};
    WindowRef window = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    {
        // The controls live in this block so that they are gone before the window is disposed of.
        // Within it they are destroyed in reverse: small, normal, columns, root.
        Root root(content);
        HorizontalLayout columns(root);
        Column normal(columns, false);
        Column small(columns, true);
        // Within the margins a dialog keeps around its content.
        columns.SetBounds(
            CGRectMake(RootControl::kStandardMarginLeft, RootControl::kStandardMarginTop,
                       900 - RootControl::kStandardMarginLeft - RootControl::kStandardMarginRight,
                       900 - RootControl::kStandardMarginTop - RootControl::kStandardMarginBottom));
        ShowWindow(window);
        SelectWindow(window);
        // Lets the pending events run, so that the window is up and drawn before it is clicked and
        // measured.
        driver.Pump();
        // The focus ring shows on the normal column's combo box.
        driver.Click(normal.mCombo->GetControlRef(), CGPointMake(10, 10));

        for (Column* column : {&normal, &small}) {
            float label = Column::Baseline(*column->mLabel);
            // One point of tolerance leaves room for positions that are rounded.
            EXPECT_NEAR(Column::Baseline(*column->mPopup), label, 1.0f);
            EXPECT_NEAR(Column::Baseline(*column->mButton), label, 1.0f);
            EXPECT_NEAR(Column::Baseline(*column->mCheck), label, 1.0f);
            // The group's first row starts below the group's title (a check
            // box line as tall as the row's), and the titled separator takes
            // no more than its one line.
            CGRect group, first, details;
            column->mSync->GetWindowContentRelativeBounds(group);
            column->mAlarms->GetWindowContentRelativeBounds(first);
            column->mDetails->GetWindowContentRelativeBounds(details);
            // With the group at 200 and a check box 18 high, the first row has to start at 218 or
            // lower.
            EXPECT_GE(first.origin.y, group.origin.y + first.size.height);
            // Equality with the ideal height shows that the layout didn't stretch the separator to
            // fill space left over.
            EXPECT_EQ(details.size.height, column->mDetails->GetGeometry().mIdealHeight);
        }
        const std::filesystem::path png = TestPictures::PathOf("controls-gallery.png");
        // Taken while the window is still shown, and before the comparison, which reads the file
        // written here.
        EXPECT_TRUE(driver.Snapshot(window, png.c_str()));
        EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
    }
    DisposeWindow(window);
    // Takes the menu out of the menu list. The reference from CreateNewMenu is separate and is
    // released after it.
    DeleteMenu(Column::kPlacesMenuID);
    ReleaseMenu(places);
}

} // namespace
