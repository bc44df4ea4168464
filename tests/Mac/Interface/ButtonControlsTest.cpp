// The standard controls with the pinned fonts: the size requests of each
// kind and size, clicks through the driver (release inside and outside,
// radio groups, check group boxes, popups, tabs, the combo box's
// completion), the toolbar's events, and hand-placed boxes.
#include "ControlFixture.h"
#include "WindowPixels.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/CheckGroupBox.h"
#include "Interface/Controls/ComboBox.h"
#include "Interface/Controls/DisclosureTriangle.h"
#include "Interface/Controls/InterfaceComboBox.h"
#include "Interface/Controls/PopupArrow.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/RadioGroup.h"
#include "Interface/Controls/Separator.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/StaticText16.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TitledSeparator.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/Box.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Interface/Windows/Toolbar.h"
#include "Interface/Windows/ToolbarWindow.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIComboBox.h>
#include <Carbon/HIToolbar.h>
#include <Carbon/StaticControls.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

class ButtonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two different functions, one found through the using directive and one in Carbon, both
        // run before a test makes its first control. SetUp runs for each test, so both must accept
        // being called again.
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
    }
};

// The frame is in the parent's coordinates, so frames of siblings can be compared directly.
CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

// Measures with the same theme call and font as the theme text itself, so expectations follow the
// font's metrics instead of fixed numbers. A width limit of 0 means no wrapping, so the result is
// the width on one line.
CGFloat TextWidth(CFStringRef text, ThemeFontID font) {
    Vantrell::Interface::ThemeTextInfo info(font, kThemeStateActive);
    CGFloat w = 0, h = 0, b = 0;
    HIThemeGetTextDimensions(text, 0, &info, &w, &h, &b);
    return w;
}

// The height of the text wrapped at the given width. Passing 0 turns wrapping off and gives the
// height of the unwrapped text, which the tests use as the one-line height.
CGFloat WrappedHeight(CFStringRef text, ThemeFontID font, CGFloat width) {
    Vantrell::Interface::ThemeTextInfo info(font, kThemeStateActive);
    CGFloat w = 0, h = 0, b = 0;
    HIThemeGetTextDimensions(text, width, &info, &w, &h, &b);
    return h;
}

// The commands that reach the window.
class CommandRecorder {
public:
    explicit CommandRecorder(WindowRef window) {
        static const EventTypeSpec kProcess{kEventClassCommand, kEventCommandProcess};
        // The handler keeps a raw pointer to this recorder, so the object must stay at one
        // address; that is why copying is deleted. Tests declare it after the fixture, so it is
        // destroyed, and the handler removed, while the window still exists.
        InstallEventHandler(GetWindowEventTarget(window), Record, 1, &kProcess, this, &mHandler);
    }
    ~CommandRecorder() { RemoveEventHandler(mHandler); }
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    std::vector<UInt32> commands;

private:
    static OSStatus Record(EventHandlerCallRef, EventRef event, void* data) {
        // Zeroed first, so an event without a command parameter is recorded as 0 and not as stray
        // memory.
        HICommand command{};
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                          nullptr, &command);
        static_cast<CommandRecorder*>(data)->commands.push_back(command.commandID);
        // Returning noErr marks the command as handled, so it travels no further than this
        // handler.
        return noErr;
    }
    EventHandlerRef mHandler = nullptr;
};

// The size request of a control of each kind and size.
TEST_F(ButtonControlsTest, SizeRequestsPerKindAndSize) {
    // One row is one kind of control at one size. The four full values are the margins the control
    // asks for on its left, top, right and bottom.
    struct Row {
        const char* name;
        // A factory instead of a control, because each row builds its control inside a fixture of
        // its own.
        std::function<std::unique_ptr<Control>(Control&)> make;
        SInt16 size;
        float height;
        float baseline;
        float fullLeft, fullTop, fullRight, fullBottom;
    };
    auto push = [](Control& p) {
        return std::make_unique<PushButton>(p, CFSTR("OK"), 'ok  ', false);
    };
    auto check = [](Control& p) { return std::make_unique<CheckBox>(p, CFSTR("Late"), 0, true); };
    auto radio = [](Control& p) {
        return std::make_unique<RadioButton>(p, String::Constant("Daily"));
    };
    auto popup = [](Control& p) {
        MenuRef menu = nullptr;
        CreateNewMenu(0, 0, &menu);
        Carbon::AppendMenuItemText(menu, "Weekly", 0, 0, nullptr);
        auto control = std::make_unique<PopupButton>(p, menu, false, nullptr, -1, 0, 0, false);
        control->SetValue(1);
        // Drops the test's own reference while the popup goes on using the menu, so the popup has
        // to hold a reference itself.
        ReleaseMenu(menu);
        return control;
    };
    // The size column takes 0 for normal, 1 for small and 3 for mini, as the row names show.
    // Heights and baselines are exact, so a change of the pinned fonts or of a control's metrics
    // shows up here.
    const Row rows[] = {
        {"push normal: 20 high and 1 more below", push, 0, 21, 14, 12, 12, 12, 12},
        {"push small", push, 1, 15, 10, 10, 10, 10, 10},
        {"push mini", push, 3, 10, 8, 8, 8, 8, 8},
        {"check box normal: baseline 14 whatever the font", check, 0, 14, 12, 8, 8, 8, 8},
        {"check box small", check, 1, 10, 9, 8, 6, 8, 6},
        {"radio normal", radio, 0, 15, 12, 8, 6, 8, 6},
        {"radio small", radio, 1, 12, 11, 8, 6, 8, 6},
        {"popup normal", popup, 0, 21, 14, 8, 12, 8, 12},
        {"popup small", popup, 1, 18, 13, 8, 8, 8, 8},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        // Declared after the fixture, so the control is destroyed before the root it sits in.
        std::unique_ptr<Control> control = row.make(fixture.Root());
        // The size changes after construction, so the geometry read next must be the one for the
        // new size and not one worked out when the control was made.
        control->SetSize(row.size);
        const Geometry& g = control->GetGeometry();
        EXPECT_EQ(g.mIdealHeight, row.height) << row.name;
        EXPECT_EQ(g.mBaseline, row.baseline) << row.name;
        EXPECT_EQ(g.mFullLeft, row.fullLeft) << row.name;
        EXPECT_EQ(g.mFullTop, row.fullTop) << row.name;
        EXPECT_EQ(g.mFullRight, row.fullRight) << row.name;
        EXPECT_EQ(g.mFullBottom, row.fullBottom) << row.name;
        EXPECT_TRUE(g.IsSane()) << row.name;
    }
}

TEST_F(ButtonControlsTest, WidthsFollowTheTitle) {
    ControlFixture fixture;
    PushButton ok(fixture.Root(), CFSTR("OK"), 'ok  ', false);
    PushButton long_(fixture.Root(), CFSTR("Synchronize All Calendars Now"), 'sync', false);
    // A short title keeps the button's smallest width; a long one its room.
    EXPECT_EQ(ok.GetGeometry().mIdealWidth, 70);
    // The room is 28 points around the title, with the sum rounded up to whole points. \"OK\"
    // would come out below the floor of 70, so it gets 70.
    EXPECT_EQ(long_.GetGeometry().mIdealWidth,
              std::ceil(28 + TextWidth(CFSTR("Synchronize All Calendars Now"), kThemeSystemFont)));

    MenuRef menu = nullptr;
    CreateNewMenu(0, 0, &menu);
    Carbon::AppendMenuItemText(menu, "Weekly", 0, 0, nullptr);
    // The last argument is true here and false for the other popups. It fixes minimum, ideal and
    // maximum at 22, whatever the menu's titles are.
    PopupButton narrow(fixture.Root(), menu, false, nullptr, -1, 0, 0, true);
    const Geometry& g = narrow.GetGeometry();
    EXPECT_EQ(g.mMinWidth, 22);
    EXPECT_EQ(g.mIdealWidth, 22);
    EXPECT_EQ(g.mMaxWidth, 22);
    ReleaseMenu(menu);

    // Without a menu there is no first item, and asking for its text must give an empty string
    // instead of failing.
    PopupButton empty(fixture.Root(), kControlPopupButtonNoMenuID, false, nullptr, -1, 0, 0, false);
    EXPECT_EQ(CFStringGetLength(empty.GetText(1).Get()), 0);

    PopupArrow arrow(fixture.Root(), kControlPopupArrowOrientationSouth, 0);
    EXPECT_EQ(arrow.GetGeometry().mMinWidth, 32);
    EXPECT_EQ(arrow.GetGeometry().mMaxHeight, 32);
}

TEST_F(ButtonControlsTest, EmptyCheckBoxAlignsWithTitledOnes) {
    ControlFixture fixture;
    CheckBox empty(fixture.Root(), CFSTR(""), 0, true);
    CheckBox space(fixture.Root(), CFSTR(" "), 0, true);
    for (SInt16 size : {SInt16{0}, SInt16{1}, SInt16{3}}) {
        empty.SetSize(size);
        space.SetSize(size);
        // A space gives the second box a title that shows nothing but still has a baseline, so it
        // stands in for a titled box at the same size.
        EXPECT_EQ(empty.GetGeometry().mBaseline, space.GetGeometry().mBaseline) << size;
        // Guards the comparison above: two boxes that both lacked a baseline would be equal too.
        EXPECT_NE(empty.GetGeometry().mBaseline, Geometry::kNoBaseline) << size;
    }
    EXPECT_EQ(CFStringGetLength(empty.GetTitle().Get()), 0); // the title is put back
}

TEST_F(ButtonControlsTest, WrappingCheckBoxAndStaticText) {
    ControlFixture fixture;
    CFStringRef title = CFSTR("Remind me of every appointment of this calendar by mail");
    CheckBox box(fixture.Root(), title, 0, true);
    float unwrapped = box.GetGeometry().mMaxWidth;
    // These two bounds make the widths below meaningful: a limit of 500 leaves the title on one
    // line, while 150 forces it to wrap.
    ASSERT_GT(unwrapped, 200);
    ASSERT_LT(unwrapped, 500);
    box.SetIdealWrappingWidth(500);
    // A limit wider than the title does not stretch the box. The ideal stays at the natural width,
    // and the minimum becomes 200.
    EXPECT_EQ(box.GetGeometry().mIdealWidth, unwrapped);
    EXPECT_EQ(box.GetGeometry().mMinWidth, 200);
    // Narrowed to its minimum the title takes more lines.
    EXPECT_GT(box.GetGeometry().mMaxHeight, box.GetGeometry().mMinHeight);
    box.SetIdealWrappingWidth(150);
    EXPECT_EQ(box.GetGeometry().mIdealWidth, 150);
    // A limit below 200 pulls the minimum down with it, so the minimum does not exceed the ideal.
    EXPECT_EQ(box.GetGeometry().mMinWidth, 150);

    TextFontStyle style(kThemeSystemFont, kThemeTextColorBlack);
    String text = String::Constant("The calendar could not be synchronized because the server "
                                   "did not answer in time; try again later or choose another "
                                   "server in the preferences.");
    StaticText label(fixture.Root(), text, style, 0);
    float width = label.GetGeometry().mIdealWidth;
    ASSERT_GT(width, 400);
    // The label is first given its full one-line width, so the limit set next has to replace a
    // layout that already exists.
    label.SetBounds(CGRectMake(0, 0, width, 20));
    label.SetIdealWrappingWidth(400);
    const Geometry& g = label.GetGeometry();
    EXPECT_EQ(g.mIdealWidth, 400);
    EXPECT_EQ(g.mMinWidth, 200);
    // Width and height run against each other: the largest height belongs to the smallest width,
    // 200, and the smallest height is that of the unwrapped text.
    EXPECT_EQ(g.mMaxHeight, static_cast<float>(WrappedHeight(text.Get(), kThemeSystemFont, 200)));
    EXPECT_EQ(g.mMinHeight, static_cast<float>(WrappedHeight(text.Get(), kThemeSystemFont, 0)));
    // Made narrower, it grows taller.
    label.SetBounds(CGRectMake(0, 0, 250, 20));
    // The ideal height now follows the width actually given, 250, and no longer the wrapping width
    // of 400.
    EXPECT_EQ(label.GetGeometry().mIdealHeight,
              static_cast<float>(WrappedHeight(text.Get(), kThemeSystemFont, 250)));

    // Laid out in whole points at its ideal width, a wrapped label that
    // fits on one line keeps to one line.
    CFStringRef sentence = CFSTR("This command is not undoable.");
    StaticText one(fixture.Root(), String(sentence), style, 0);
    one.SetIdealWrappingWidth(400);
    const float ideal = one.GetGeometry().mIdealWidth;
    // Rounding up is what keeps the text on one line. A sentence 180.4 wide asks for 181; if it
    // asked for 180.4 and were laid out in 180 whole points, its last word would wrap.
    EXPECT_EQ(ideal, std::ceil(TextWidth(sentence, kThemeSystemFont)));
    one.SetBounds(CGRectMake(0, 0, std::floor(ideal), 20));
    EXPECT_EQ(one.GetGeometry().mIdealHeight,
              static_cast<float>(WrappedHeight(sentence, kThemeSystemFont, 0)));

    // An empty label asks for no width but keeps the height of one line, measured here with a
    // space, so a text set later does not need a taller row.
    StaticText empty(fixture.Root(), String(), style, 0);
    EXPECT_EQ(empty.GetGeometry().mIdealWidth, 0);
    EXPECT_EQ(empty.GetGeometry().mIdealHeight,
              static_cast<float>(WrappedHeight(CFSTR(" "), kThemeSystemFont, 0)));
    EXPECT_EQ(empty.GetGeometry().mFullLeft, 8);
}

TEST_F(ButtonControlsTest, LinesAndSeparators) {
    ControlFixture fixture;
    TextFontStyle style(kThemeApplicationFont, kThemeTextColorBlack);
    VariableText status(fixture.Root(), 3, style, 0);
    // The line height is built from the font's ascent, descent and leading. The second constructor
    // argument, 3, is the number of lines the text asks for.
    float line =
        static_cast<float>(style.GetQDAscent() + style.GetQDDescent() + style.GetQDLeading());
    const Geometry& g = status.GetGeometry();
    // One line is the least the control accepts; three lines are both its ideal and its largest
    // height.
    EXPECT_EQ(g.mMinHeight, line);
    EXPECT_EQ(g.mIdealHeight, 3 * line);
    EXPECT_EQ(g.mMaxHeight, 3 * line);
    EXPECT_EQ(g.mMinWidth, 64);
    EXPECT_EQ(g.mIdealWidth, 128);
    EXPECT_EQ(g.mMaxWidth, Geometry::kMaxCoord);
    status.SetIdealWrappingWidth(300);
    // The wrapping width becomes the ideal width directly, up from 128, although no text has been
    // set yet.
    EXPECT_EQ(status.GetGeometry().mIdealWidth, 300);
    status.SetText(String::Constant("Synchronizing..."));
    // Reads the text back from the view itself and not from the wrapper, so it shows that SetText
    // reached the control. The copy belongs to the test.
    CFStringRef shown = HIViewCopyText(status.GetControlRef());
    EXPECT_TRUE(CFEqual(shown, CFSTR("Synchronizing...")));
    CFRelease(shown);

    Separator plain(fixture.Root());
    EXPECT_EQ(plain.GetGeometry().mIdealWidth, 4);
    // A separator has a small ideal width but no upper bound, so a layout can stretch it across
    // the room there is.
    EXPECT_EQ(plain.GetGeometry().mMaxWidth, Geometry::kMaxCoord);
    TitledSeparator titled(fixture.Root(), String::Constant("Alarms"), false);
    TitledSeparator compact(fixture.Root(), String::Constant("Alarms"), true);
    EXPECT_EQ(titled.GetGeometry().mFullTop, 20);
    // Compact keeps only the title's own margin above it.
    EXPECT_EQ(compact.GetGeometry().mFullTop, 8);

    TextFontStyle small(kThemeSmallSystemFont, kThemeTextColorBlack);
    // Width 0 measures a single line as ascent plus descent, without the leading that the lines of
    // the variable text above include.
    short one = StaticText16::ComputeTextHeight(small, CFSTR("Every day"), short{0});
    EXPECT_EQ(one, small.GetQDAscent() + small.GetQDDescent());
    short laid = StaticText16::ComputeTextHeight(small, CFSTR("Every day"), short{300});
    short withReturn = StaticText16::ComputeTextHeight(small, CFSTR("Every day\r"), short{300});
    // A return at the end opens another line even with nothing on it, so the height must grow by
    // at least one more ascent and descent.
    EXPECT_GE(withReturn, laid + small.GetQDAscent() + small.GetQDDescent());
}

// A layout that hears about tab changes below it.
class TabListener : public VerticalLayout {
public:
    explicit TabListener(Control& parent)
        : VerticalLayout(parent, 0) {}
    // Keeps the indexes in order of arrival, so a test can see both which change was reported and
    // how often.
    void TabChanged(TabsControl&, short index) override { changes.push_back(index); }
    std::vector<short> changes;
};

class Page : public BlankControl {
public:
    Page(Control& parent, const Geometry& g)
        : BlankControl(parent, g) {}
    // Counts the calls, so a page told twice, or told when it was not chosen, is noticed.
    void UserSelectedThisTab() override { ++selected; }
    int selected = 0;
};

TEST_F(ButtonControlsTest, TabsAskRoomAroundTheirPages) {
    for (bool small : {false, true}) {
        ControlFixture fixture;
        TabsControl tabs(fixture.Root(), 0, 0);
        if (small) {
            // The small version is chosen before the tabs are added and their sizes worked out.
            tabs.UseSmallVersion();
        }
        BlankControl first(tabs, Geometry(300, 200));
        BlankControl second(tabs, Geometry(120, 80));
        tabs.AddTab(first, String::Constant("General"));
        tabs.AddTab(second, String::Constant("Alarms"));
        // Closes the set of tabs; the geometry is read after this call in each of these tests.
        tabs.FinishedAddingTabs();
        const Geometry& g = tabs.GetGeometry();
        // The larger page decides: 300 + 40 = 340 wide, and 200 + 70 = 270 high, or 200 + 65 = 265
        // in the small version. The 120 by 80 page adds nothing.
        EXPECT_EQ(g.mIdealWidth, 340) << small;
        EXPECT_EQ(g.mIdealHeight, small ? 265 : 270) << small;
        EXPECT_EQ(g.mFullTop, 12);
        EXPECT_EQ(g.mDrawBottom, 13);
    }
    // Many titles widen the strip beyond the pages.
    ControlFixture fixture;
    TabsControl tabs(fixture.Root(), 0, 0);
    // The tabs are handed references to the pages, so each page lives in its own allocation and
    // stays put while the vector grows. Declared after the tabs, the pages are also destroyed
    // before them.
    std::vector<std::unique_ptr<BlankControl>> pages;
    for (const char* title : {"General", "Accounts", "Calendars", "Alarms", "Advanced",
                              "Synchronization", "Handheld"}) {
        pages.push_back(std::make_unique<BlankControl>(tabs, Geometry(100, 100)));
        tabs.AddTab(*pages.back(), String::Constant(title));
    }
    tabs.FinishedAddingTabs();
    // By the pages alone the width would be 100 + 40 = 140, so a larger minimum must come from the
    // seven titles.
    EXPECT_GT(tabs.GetGeometry().mMinWidth, 140);
}

TEST_F(ButtonControlsTest, TabClickShowsOnePageAndTellsParents) {
    ControlFixture fixture;
    TabListener listener(fixture.Root());
    // The tabs are a child of the listener, which is how a change below reaches its TabChanged.
    TabsControl tabs(listener, 0, 0);
    Page first(tabs, Geometry(300, 200));
    Page second(tabs, Geometry(300, 200));
    tabs.AddTab(first, String::Constant("General"));
    tabs.AddTab(second, String::Constant("Alarms"));
    tabs.FinishedAddingTabs();
    listener.SetBounds(CGRectMake(0, 0, 400, 300));
    EXPECT_TRUE(HIViewIsVisible(first.GetControlRef()));
    EXPECT_FALSE(HIViewIsVisible(second.GetControlRef()));
    // Drops whatever was reported while the tabs were set up, so what follows counts the click
    // alone.
    listener.changes.clear();

    // The second tab lies right of the centre of the strip.
    CGRect frame = Frame(tabs);
    HIPoint onSecond = CGPointMake(frame.size.width / 2 + 20, 10);
    ControlPartCode part = kControlNoPart;
    HIViewGetPartHit(tabs.GetControlRef(), &onSecond, &part);
    // Makes sure the point really hits the second tab. If the strip's layout changed, the test
    // stops here instead of failing on the later checks.
    ASSERT_EQ(part, 2);
    fixture.Driver().Click(tabs.GetControlRef(), onSecond);
    EXPECT_EQ(tabs.GetValue(), 2);
    EXPECT_FALSE(HIViewIsVisible(first.GetControlRef()));
    EXPECT_TRUE(HIViewIsVisible(second.GetControlRef()));
    // The notice goes to the page that was chosen; the page that was hidden is not told.
    EXPECT_EQ(second.selected, 1);
    EXPECT_EQ(first.selected, 0);
    // The reported index counts from 0 while the control's value counts from 1, so the second tab
    // is index 1 here and value 2 above.
    EXPECT_EQ(listener.changes, std::vector<short>{1});
}

TEST_F(ButtonControlsTest, PushButtonActsOnlyWhenReleasedInside) {
    ControlFixture fixture;
    CommandRecorder recorder(fixture.Window());
    PushButton button(fixture.Root(), CFSTR("Sync"), 'sync', false);
    button.SetBounds(CGRectMake(20, 20, 100, 20));
    ControlRef view = button.GetControlRef();
    // The points are in the button's own coordinates. The last one is far outside its 100 by 20
    // frame, so the release cancels the press.
    fixture.Driver().Drag(view, {{10, 10}, {50, 10}, {200, 200}});
    EXPECT_TRUE(recorder.commands.empty()) << "released outside";
    // Leaving the button does not end the press: what decides is where the mouse is let go, and
    // that is inside again.
    fixture.Driver().Drag(view, {{10, 10}, {200, 200}, {60, 10}});
    EXPECT_EQ(recorder.commands, std::vector<UInt32>{'sync'}) << "back inside";
    button.Disable();
    fixture.Driver().Click(view, CGPointMake(10, 10));
    // The count is still 1 from the drag before, so the disabled button added nothing.
    EXPECT_EQ(recorder.commands.size(), 1u) << "disabled";
}

TEST_F(ButtonControlsTest, DefaultAndCancelButtons) {
    ControlFixture fixture;
    // The cancel role comes from the command kHICommandCancel, since the last argument is false.
    // The default role comes from that argument being true.
    PushButton cancel(fixture.Root(), CFSTR("Cancel"), kHICommandCancel, false);
    PushButton ok(fixture.Root(), CFSTR("OK"), kHICommandOK, true);
    ControlRef button = nullptr;
    GetWindowCancelButton(fixture.Window(), &button);
    EXPECT_EQ(button, cancel.GetControlRef());
    GetWindowDefaultButton(fixture.Window(), &button);
    EXPECT_EQ(button, ok.GetControlRef());
    // A Pascal string: the first byte is the length, 4, and the text follows. This button has the
    // cancel command and the default flag, so it takes over both roles from the two buttons before
    // it.
    PushButton both(fixture.Root(), reinterpret_cast<const unsigned char*>("\x04Stop"),
                    kHICommandCancel, true);
    GetWindowCancelButton(fixture.Window(), &button);
    EXPECT_EQ(button, both.GetControlRef());
    GetWindowDefaultButton(fixture.Window(), &button);
    EXPECT_EQ(button, both.GetControlRef());
    EXPECT_TRUE(CFEqual(both.GetTitle().Get(), CFSTR("Stop")));
    // Clears both roles while the buttons are still alive, so the window is not left pointing at
    // controls that are about to be destroyed.
    SetWindowDefaultButton(fixture.Window(), nullptr);
    SetWindowCancelButton(fixture.Window(), nullptr);
}

TEST_F(ButtonControlsTest, TheDefaultButtonHasThePushButtonsRoundedShapeInBlue) {
    ControlFixture fixture;
    PushButton cancel(fixture.Root(), CFSTR("Cancel"), kHICommandCancel, false);
    PushButton ok(fixture.Root(), CFSTR("OK"), kHICommandOK, true);
    cancel.ResizeToIdealSize();
    ok.ResizeToIdealSize();
    // The ideal height is kept and the width is set to 80, so both buttons are sampled at the same
    // relative points and differ in their default role, not in their width.
    cancel.SetBounds(CGRectMake(20, 20, 80, Frame(cancel).size.height));
    ok.SetBounds(CGRectMake(120, 20, 80, Frame(ok).size.height));
    // The pixels are taken after both buttons are in place, because the samples below are looked
    // up by view and local point.
    WindowPixels pixels(fixture.Window());
    const CGFloat middle = Frame(ok).size.height / 2;
    for (PushButton* button : {&cancel, &ok}) {
        // The corners are rounded off: the window shows through.
        WindowPixels::Colour corner = pixels.At(button->GetControlRef(), CGPointMake(0.5, 0.5));
        WindowPixels::Colour outside = pixels.At(button->GetControlRef(), CGPointMake(-5, 0.5));
        EXPECT_EQ(corner.red, outside.red);
        EXPECT_EQ(corner.green, outside.green);
        EXPECT_EQ(corner.blue, outside.blue);
    }
    // Four points in from the left edge is on the face but short of the centred title, so no text
    // colour gets mixed in.
    WindowPixels::Colour face = pixels.At(ok.GetControlRef(), CGPointMake(4, middle));
    EXPECT_GT(face.blue, face.red + 40);
    WindowPixels::Colour plain = pixels.At(cancel.GetControlRef(), CGPointMake(4, middle));
    // The plain button must be nearly neutral. Together with the margin of 40 above, this ties the
    // blue to the default role and not to push buttons in general.
    EXPECT_LT(std::abs(plain.blue - plain.red), 10);
    SetWindowDefaultButton(fixture.Window(), nullptr);
    SetWindowCancelButton(fixture.Window(), nullptr);
}

TEST_F(ButtonControlsTest, RadioGroupKeepsOneOn) {
    ControlFixture fixture;
    RadioGroup group(fixture.Root());
    // The group counts its buttons from 1 in the order they are made: Daily is 1, Weekly 2 and
    // Monthly 3.
    RadioButton daily(group, String::Constant("Daily"));
    RadioButton weekly(group, String::Constant("Weekly"));
    RadioButton monthly(group, String::Constant("Monthly"));
    group.SetBounds(CGRectMake(10, 10, 200, 90));
    CGRect parts;
    // The group has no content part of its own to report and leaves the request unhandled, while
    // its structure part is answered.
    EXPECT_EQ(group.GetPartBounds(kControlContentMetaPart, parts), eventNotHandledErr);
    EXPECT_EQ(group.GetPartBounds(kControlStructureMetaPart, parts), noErr);

    fixture.Driver().Click(weekly.GetControlRef(), CGPointMake(5, 8));
    EXPECT_EQ(weekly.GetValue(), 1);
    EXPECT_EQ(group.GetValue(), 2);
    fixture.Driver().Click(monthly.GetControlRef(), CGPointMake(5, 8));
    EXPECT_EQ(daily.GetValue(), 0);
    // Clicking Monthly also turned Weekly off, so the group clears the previous choice without a
    // click on that button.
    EXPECT_EQ(weekly.GetValue(), 0);
    EXPECT_EQ(monthly.GetValue(), 1);
    EXPECT_EQ(group.GetValue(), 3);
    // The program's choice through the group turns the buttons too.
    group.SetValue(1);
    EXPECT_EQ(daily.GetValue(), 1);
    // Monthly must go off as Daily comes on, the same exchange that a click makes.
    EXPECT_EQ(monthly.GetValue(), 0);
}

TEST_F(ButtonControlsTest, UntickingACheckGroupDisablesEverythingInside) {
    ControlFixture fixture;
    CheckGroupBox group(fixture.Root(), String::Constant("Synchronize"), 1, true, true);
    VerticalLayout inside(group, 4);
    CheckBox alarms(inside, CFSTR("Alarms"), 0, true);
    // A second layout within the first, so the change has to travel through more than one level of
    // children to reach the push button.
    VerticalLayout deeper(inside, 4);
    PushButton now(deeper, CFSTR("Now"), 'now ', false);
    now.Disable(); // disabled for a reason of its own
    group.SetBounds(CGRectMake(10, 10, 300, 150));
    ControlRef view = group.GetControlRef();

    fixture.Driver().Click(view, CGPointMake(15, 8)); // the box in the title
    EXPECT_EQ(group.GetValue(), 0);
    EXPECT_FALSE(alarms.IsEnabled());
    // Asks the Carbon control itself and not the wrapper, so this shows that the disabling reached
    // the real control two layouts down.
    EXPECT_FALSE(IsControlEnabled(now.GetControlRef()));
    EXPECT_FALSE(inside.IsEnabled());
    fixture.Driver().Click(view, CGPointMake(15, 8));
    EXPECT_EQ(group.GetValue(), 1);
    EXPECT_TRUE(alarms.IsEnabled());
    // Ticking the group enables its contents without regard to their earlier state: this button
    // was disabled before the first click and is enabled now.
    EXPECT_TRUE(IsControlEnabled(now.GetControlRef()));
    // A click inside the frame but off the title does nothing.
    fixture.Driver().Click(view, CGPointMake(150, 100));
    EXPECT_EQ(group.GetValue(), 1);
    group.SetValue(0);
    // A value set by the program disables the contents just as the click did.
    EXPECT_FALSE(alarms.IsEnabled());
}

TEST_F(ButtonControlsTest, ChosenPopupItemGivesValueCommandAndFits) {
    // 300 leaves room for either title, 80 is too narrow for both, so the same steps run once with
    // the button shrunk to its title and once with it cut to the room given.
    for (float granted : {300.0f, 80.0f}) {
        ControlFixture fixture;
        CommandRecorder recorder(fixture.Window());
        MenuRef menu = nullptr;
        CreateNewMenu(0, 0, &menu);
        Carbon::AppendMenuItemText(menu, "Day", 0, 0, nullptr);
        Carbon::AppendMenuItemText(menu, "Every second week", 0, 0, nullptr);
        PopupButton popup(fixture.Root(), menu, true, nullptr, -1, 0, 0, false);
        ReleaseMenu(menu);
        popup.SetCommandID('rept');
        popup.SetValue(1);
        popup.SetBounds(CGRectMake(20, 40, granted, 20));
        CGRect optimal;
        HIViewGetOptimalBounds(popup.GetControlRef(), &optimal, nullptr);
        // The popup does not fill the room it is granted: its width is the smaller of its optimal
        // width and that room.
        EXPECT_EQ(Frame(popup).size.width, std::min<CGFloat>(optimal.size.width, granted))
            << granted;

        // Press, move down one item of the menu that opens over the button,
        // let go.
        ControlRef view = popup.GetControlRef();
        // Items are 20 high and the chosen one opens over the button, so with \"Day\" chosen, y =
        // 30 falls on the second item at 20..40.
        fixture.Driver().Drag(view, {{10, 10}, {10, 20}, {10, 30}});
        EXPECT_EQ(popup.SelectedMenuItemIndex(), 2) << granted;
        EXPECT_EQ(recorder.commands, std::vector<UInt32>{'rept'}) << granted;
        // Measured again because the button now shows another title and should have refitted
        // itself to it, with its left edge still at 20.
        HIViewGetOptimalBounds(view, &optimal, nullptr);
        EXPECT_EQ(Frame(popup).size.width, std::min<CGFloat>(optimal.size.width, granted))
            << granted;
        EXPECT_EQ(Frame(popup).origin.x, 20) << granted;
        if (granted == 300.0f) {
            // Confirms that the optimal width lies between 80 and 300, so the two runs really do
            // take different sides of the minimum above.
            EXPECT_LT(optimal.size.width, 300);
            EXPECT_GT(optimal.size.width, 80);
        }
        // A press released off the menu chooses nothing.
        recorder.commands.clear();
        // The release at (600, 500) is off the menu, so the earlier choice stays and no command is
        // sent.
        fixture.Driver().Drag(view, {{10, 10}, {600, 500}});
        EXPECT_EQ(popup.SelectedMenuItemIndex(), 2) << granted;
        EXPECT_TRUE(recorder.commands.empty()) << granted;
    }
}

// The menu opens with the chosen item over the button (0..20 down): with
// "Day" chosen, "More" lies at -20..0 and opens its submenu to the right of
// the 120-wide menu, item 1 level with it: "Quarter" at 20..40.
TEST_F(ButtonControlsTest, AChoiceInAPopupsSubmenuKeepsTheItemThatOpenedIt) {
    ControlFixture fixture;
    CommandRecorder recorder(fixture.Window());
    MenuRef menu = nullptr;
    MenuRef periods = nullptr;
    CreateNewMenu(0, 0, &menu);
    CreateNewMenu(0, 0, &periods);
    Carbon::AppendMenuItemText(menu, "More", 0, 0, nullptr);
    Carbon::AppendMenuItemText(menu, "Day", 0, 0, nullptr);
    Carbon::AppendMenuItemText(menu, "Week", 0, 0, nullptr);
    for (const char* text : {"Fortnight", "Month", "Quarter"}) {
        Carbon::AppendMenuItemText(periods, text, 0, 0, nullptr);
    }
    // Item 1 now opens the second menu. The parent menu keeps it alive, so the test can let go of
    // its own reference at once.
    SetMenuItemHierarchicalMenu(menu, 1, periods);
    ReleaseMenu(periods);
    PopupButton popup(fixture.Root(), menu, false, nullptr, -1, 0, 0, false);
    ReleaseMenu(menu);
    popup.SetCommandID('rept');
    popup.SetValue(2);
    popup.SetBounds(CGRectMake(20, 40, 100, 20));
    ControlRef view = popup.GetControlRef();

    // Presses on \"Day\", moves up to \"More\", crosses into the submenu at the same height and
    // goes down to y = 30, which is its item 3. The sideways step comes before the downward one,
    // so the pointer does not pass over other items of the main menu.
    fixture.Driver().Drag(view, {{10, 10}, {10, -10}, {140, -10}, {140, 30}});
    // The popup's value stays the item that opened the submenu, and the choice inside the submenu
    // is kept as a separate number.
    EXPECT_EQ(popup.SelectedMenuItemIndex(), 1);
    EXPECT_EQ(popup.GetSelectedSubmenuItem(), 3);
    EXPECT_EQ(recorder.commands, std::vector<UInt32>{'rept'});

    // A choice in the popup's own menu, or a value set, has no submenu item.
    fixture.Driver().Drag(view, {{10, 10}, {10, 30}, {10, 50}});
    // \"More\" is chosen now and lies at 0..20, which puts \"Day\" at 20..40 and \"Week\" at
    // 40..60, so y = 50 picks item 3.
    EXPECT_EQ(popup.SelectedMenuItemIndex(), 3);
    EXPECT_EQ(popup.GetSelectedSubmenuItem(), 0);
    // With \"Week\" over the button, \"More\" is at -40..-20. The submenu starts level with it, so
    // y = -10 falls on its second item at -20..0.
    fixture.Driver().Drag(view, {{10, 10}, {10, -30}, {140, -30}, {140, -10}});
    EXPECT_EQ(popup.SelectedMenuItemIndex(), 1);
    EXPECT_EQ(popup.GetSelectedSubmenuItem(), 2);
    popup.SetValue(2);
    EXPECT_EQ(popup.GetSelectedSubmenuItem(), 0);

    // Set in code, the submenu's item shows after the item's text and asks
    // its room; an item without a submenu, or past its end, takes none.
    auto optimalWidth = [&] {
        HIRect optimal;
        HIViewGetOptimalBounds(view, &optimal, nullptr);
        return optimal.size.width;
    };
    popup.SetValue(1);
    // Taken with \"More\" chosen and no submenu item, as the base for the growth measured below.
    const CGFloat plain = optimalWidth();
    popup.SetSelectedSubmenuItem(2);
    EXPECT_EQ(popup.GetSelectedSubmenuItem(), 2);
    // The difference of two measured titles leaves out the button's own borders. One point of
    // slack allows for widths being rounded to whole points.
    EXPECT_NEAR(optimalWidth() - plain,
                TextWidth(CFSTR("More Month"), kThemeSystemFont) -
                    TextWidth(CFSTR("More"), kThemeSystemFont),
                1.0);
    // The submenu has three items, so 4 is out of range. The call throws before it changes
    // anything, and the earlier choice of 2 stands.
    EXPECT_THROW(popup.SetSelectedSubmenuItem(4), ErrorCodeException);
    EXPECT_EQ(popup.GetSelectedSubmenuItem(), 2);
    popup.SetValue(3);
    // \"Week\" has no submenu, so even item 1 is refused.
    EXPECT_THROW(popup.SetSelectedSubmenuItem(1), ErrorCodeException);
}

TEST_F(ButtonControlsTest, ComboBoxCompletesFromItsChoicesAndAsksRoomForThem) {
    ControlFixture fixture;
    Vantrell::Interface::ComboBox combo(fixture.Root());
    const void* values[] = {CFSTR("Apple"), CFSTR("Apricot"), CFSTR("Banana")};
    CFArrayRef choices = CFArrayCreate(nullptr, values, 3, &kCFTypeArrayCallBacks);
    // The test releases its array right after this call, yet completion works from it later, so
    // the combo box has to hold on to the choices.
    combo.SetChoices(choices);
    CFRelease(choices);
    HIRect frame = CGRectMake(20, 20, 100, 20);
    HIViewSetFrame(combo.GetControlRef(), &frame);
    // The frame was set directly on the view, past the wrapper, so geometry worked out earlier has
    // to be discarded before it is read again.
    combo.InvalidateGeometry();
    CGFloat widest = std::max({TextWidth(CFSTR("Apple"), kThemeSystemFont),
                               TextWidth(CFSTR("Apricot"), kThemeSystemFont),
                               TextWidth(CFSTR("Banana"), kThemeSystemFont)});
    // The widest choice is rounded up before the fixed 100 is added, so the width depends on the
    // list and not on the text in the field.
    EXPECT_EQ(combo.GetGeometry().mIdealWidth, static_cast<float>(100 + std::ceil(widest)));
    EXPECT_GE(combo.GetGeometry().mIdealHeight, 20);

    fixture.Driver().Click(combo.GetControlRef(), CGPointMake(10, 10));
    fixture.Driver().Type("ap");
    // Two choices begin with these letters, and the first in list order wins. Matching ignores
    // case, and the typed letters keep theirs: \"ap\" plus \"ple\" gives \"apple\".
    EXPECT_TRUE(CFEqual(combo.GetTextValue().Get(), CFSTR("apple")));
    fixture.Driver().Type("r"); // replaces the completion
    // The completed tail was selected, so the new letter took its place: \"apr\" now matches
    // \"Apricot\" and is completed with \"icot\".
    EXPECT_TRUE(CFEqual(combo.GetTextValue().Get(), CFSTR("apricot")));
    fixture.Driver().Type("x");
    // No choice starts with \"aprx\", so the old completion goes and nothing is added.
    EXPECT_TRUE(CFEqual(combo.GetTextValue().Get(), CFSTR("aprx")));
    // A text set by the program need not be one of the choices and is not completed.
    combo.SetTextValue(CFSTR("Cherry"));
    EXPECT_TRUE(CFEqual(combo.GetTextValue().Get(), CFSTR("Cherry")));

    // The list drops down below the field; the first choice becomes the text.
    ControlRef view = combo.GetControlRef();
    // Presses near the right end of the 100-wide field, where the list opens, and lets go at y =
    // 34, which is below the field's height of 20. The choice replaces the text with its own
    // spelling, capital included.
    fixture.Driver().Drag(view, {{90, 10}, {30, 34}});
    EXPECT_TRUE(CFEqual(combo.GetTextValue().Get(), CFSTR("Apple")));
}

TEST_F(ButtonControlsTest, FrameworkComboBoxPutsLabelFieldAndPopupOnOneRow) {
    ControlFixture fixture;
    CommandRecorder recorder(fixture.Window());
    MenuRef menu = nullptr;
    CreateNewMenu(301, 0, &menu);
    Carbon::AppendMenuItemText(menu, "Home", 0, 0, nullptr);
    Carbon::AppendMenuItemText(menu, "Office", 0, 0, nullptr);
    // The combo box is given the menu by its number, 301, so the menu must be in the menu list
    // before the combo box is made.
    InsertMenu(menu, kInsertHierarchicalMenu);
    // Declared outside the block below, so the queue outlives the combo box that was given a
    // reference to it.
    ActionQueue queue(10);
    {
        MacFramework::ComboBox combo(fixture.Root(), queue, 301, String(CFSTR("Place:")));
        combo.GetPopup().SetCommandID('PPch');
        const Geometry& label = combo.GetLabel().GetGeometry();
        const Geometry& g = combo.GetGeometry();
        // The row needs at least the label's width and the popup's 22; the field comes on top of
        // that.
        EXPECT_GE(g.mIdealWidth, label.mIdealWidth + 22);
        EXPECT_GE(g.mIdealHeight, combo.GetPopup().GetGeometry().mIdealHeight);
        combo.SetBounds(CGRectMake(20, 20, 300, 20));
        // Where the layout put each part, before the parts' own adjustments
        // of their frames.
        auto placed = [](Control& control) {
            CGRect frame = Frame(control);
            CGRect layout;
            // The layout bounds are relative to the control's own frame, so they are shifted by
            // the frame's origin to make the three parts comparable in the combo box's
            // coordinates.
            control.GetLayoutBounds(layout);
            return CGRectOffset(layout, frame.origin.x, frame.origin.y);
        };
        CGRect labelFrame = placed(combo.GetLabel());
        CGRect field = placed(combo.GetField());
        CGRect popup = placed(combo.GetPopup());
        // The popup at the right end, 22 wide; the field up to 7 before it,
        // from after the label.
        EXPECT_EQ(CGRectGetMaxX(popup), 300);
        EXPECT_EQ(popup.size.width, 22);
        // In a row 300 wide the popup starts at 278, so the field ends at 271.
        EXPECT_EQ(CGRectGetMaxX(field) + 7, popup.origin.x);
        EXPECT_GE(field.origin.x, CGRectGetMaxX(labelFrame));
        // The field is 14 high in a row of 20 and starts 3 down, which leaves 3 above and 3 below.
        EXPECT_EQ(field.origin.y, 3);
        EXPECT_EQ(field.size.height, 14);
        EXPECT_EQ(labelFrame.origin.x, 0);
        EXPECT_EQ(popup.origin.y, 0);
        EXPECT_EQ(popup.size.height, 20);

        // A typed place is one undoable step; a chosen item reaches the owner
        // through the popup's command.
        fixture.Driver().Click(combo.GetField().GetControlRef(), CGPointMake(5, 5));
        fixture.Driver().Type("Gym");
        EXPECT_TRUE(CFEqual(combo.GetField().GetText().Get(), CFSTR("Gym")));
        String step;
        // Typing reached the queue passed to the constructor, which now names the step it would
        // undo.
        EXPECT_TRUE(queue.CurrentUndoActionName(step));
        EXPECT_EQ(step.to_utf8(), "Typing");
        // Nothing has been chosen yet, so the menu opens with its first item over the button and y
        // = 30 falls on the second, \"Office\".
        fixture.Driver().Drag(combo.GetPopup().GetControlRef(), {{10, 10}, {10, 20}, {10, 30}});
        EXPECT_EQ(combo.GetPopup().SelectedMenuItemIndex(), 2);
        EXPECT_EQ(recorder.commands, std::vector<UInt32>{'PPch'});
        // Resize-to-fit leaves the empty-titled popup its 22.
        EXPECT_EQ(placed(combo.GetPopup()).size.width, 22);
    }
    // Takes the menu out of the menu list, after the block has destroyed the combo box that used
    // it. The reference from CreateNewMenu is released separately.
    DeleteMenu(301);
    ReleaseMenu(menu);
}

// The space bar presses the focused button as a click would.
TEST_F(ButtonControlsTest, SpaceBarPressesTheFocusedButton) {
    ControlFixture fixture;
    CommandRecorder recorder(fixture.Window());
    PushButton push(fixture.Root(), CFSTR("Apply"), 'aply', false);
    CheckBox check(fixture.Root(), CFSTR("Late"), 0, true);
    check.SetCommandID('late');
    RadioGroup group(fixture.Root());
    RadioButton first(group, String(CFSTR("Daily")));
    RadioButton second(group, String(CFSTR("Weekly")));
    // Starts with the first button on, so pressing the second has something to turn off.
    first.SetValue(1);
    second.SetCommandID('wkly');
    MenuRef menu = nullptr;
    CreateNewMenu(0, 0, &menu);
    Carbon::AppendMenuItemText(menu, "Day", 0, 0, nullptr);
    Carbon::AppendMenuItemText(menu, "Week", 0, 0, nullptr);
    PopupButton popup(fixture.Root(), menu, false, nullptr, -1, 0, 0, false);
    ReleaseMenu(menu);
    popup.SetCommandID('rept');
    popup.SetValue(1);
    push.SetBounds(CGRectMake(10, 10, 100, 20));
    check.SetBounds(CGRectMake(10, 40, 100, 18));
    group.SetBounds(CGRectMake(10, 70, 120, 50));
    popup.SetBounds(CGRectMake(10, 130, 140, 20));

    auto press = [&](Control& control, UInt32 modifiers = 0) {
        // Focus comes first because a key goes to the focused control, not to a point on the
        // screen. Key code 49 and the space character are sent together.
        SetKeyboardFocus(fixture.Window(), control.GetControlRef(), kControlFocusNextPart);
        fixture.Driver().PressKey(49, ' ', modifiers);
    };
    press(push);
    EXPECT_EQ(recorder.commands, std::vector<UInt32>{'aply'});
    press(check);
    EXPECT_EQ(check.GetValue(), 1);
    press(second);
    EXPECT_EQ(second.GetValue(), 1);
    EXPECT_EQ(first.GetValue(), 0);
    // The three presses sent one command each, in this order. The first radio button has no
    // command of its own and adds none when it goes off.
    EXPECT_EQ(recorder.commands, (std::vector<UInt32>{'aply', 'late', 'wkly'}));

    // A dimmed button takes the space and does nothing; a command-space is
    // no press.
    check.Disable();
    press(check);
    EXPECT_EQ(check.GetValue(), 1);
    check.Enable();
    press(check, cmdKey);
    EXPECT_EQ(check.GetValue(), 1);
    // Neither the disabled press nor the one with the command key added anything to the three
    // commands above.
    EXPECT_EQ(recorder.commands.size(), 3u);

    // The popup opens its menu; a click on the second item chooses it.
    SetKeyboardFocus(fixture.Window(), popup.GetControlRef(), kControlFocusNextPart);
    EventRef key = nullptr;
    // This key press is built by hand and queued, not sent through the helper: the open menu waits
    // for events of its own, so the click that ends it must already be in the queue behind the
    // key.
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeUserEvent, &key);
    UInt32 code = 49, noModifiers = 0;
    UniChar space = ' ';
    SetEventParameter(key, kEventParamKeyCode, typeUInt32, sizeof(code), &code);
    SetEventParameter(key, kEventParamKeyModifiers, typeUInt32, sizeof(noModifiers), &noModifiers);
    SetEventParameter(key, kEventParamKeyUnicodes, typeUnicodeText, sizeof(space), &space);
    PostEventToQueue(GetMainEventQueue(), key, kEventPriorityStandard);
    // The queue keeps its own reference to the posted event, so the test can release its reference
    // straight away.
    ReleaseEvent(key);
    // The first item lies over the button at 0..20, so a point 30 down is on the second. Queued
    // mouse events take global coordinates, hence the conversion.
    HIPoint item = CarbonDriver::ToGlobal(popup.GetControlRef(), CGPointMake(10, 30));
    fixture.Driver().QueueMouse(kEventMouseDown, item);
    fixture.Driver().QueueMouse(kEventMouseUp, item);
    // Handles the queue in the order posted: the space opens the menu, then the mouse down and up
    // choose the item.
    fixture.Driver().Pump();
    EXPECT_EQ(popup.SelectedMenuItemIndex(), 2);
    EXPECT_EQ(recorder.commands.back(), 'rept');
}

// A window that offers one item.
class ToolbarTestWindow : public ToolbarWindow {
public:
    explicit ToolbarTestWindow(WindowRef window)
        : mWindow(window) {}
    WindowRef GetToolbarWindowRef() const override { return mWindow; }
    // Lists one identifier this window can make, one standard identifier, and one that nobody
    // knows, so the toolbar's three ways of dealing with an identifier are covered.
    void GetDefaultToolbarIdentifiers(CFMutableArrayRef identifiers) override {
        CFArrayAppendValue(identifiers, CFSTR("sync"));
        CFArrayAppendValue(identifiers, kHIToolbarFlexibleSpaceIdentifier);
        CFArrayAppendValue(identifiers, CFSTR("unknown"));
    }
    HIToolbarItemRef CreateToolbarItemWithIdentifier(CFStringRef identifier, CFTypeRef) override {
        if (!CFEqual(identifier, CFSTR("sync"))) {
            // Null says that the window does not make this item. The toolbar then leaves the
            // request unhandled, which the test below checks by sending the event itself.
            return nullptr;
        }
        HIToolbarItemRef item = nullptr;
        HIToolbarItemCreate(identifier, 0, &item);
        HIToolbarItemSetLabel(item, CFSTR("Sync"));
        HIToolbarItemSetCommandID(item, 'sync');
        // The new item is returned with the reference it was created with, so the caller takes it
        // over.
        return item;
    }

private:
    WindowRef mWindow;
};

TEST_F(ButtonControlsTest, ToolbarAsksTheWindowForItems) {
    ControlFixture fixture;
    CommandRecorder recorder(fixture.Window());
    ToolbarTestWindow window(fixture.Window());
    Toolbar toolbar(window, String::Constant("com.vantrell.merrow.toolbar"), 0);

    EventRef create = nullptr;
    CreateEvent(nullptr, kEventClassToolbar, kEventToolbarCreateItemWithIdentifier, 0, 0, &create);
    CFStringRef unknown = CFSTR("unknown");
    SetEventParameter(create, kEventParamToolbarItemIdentifier, typeCFStringRef, sizeof(unknown),
                      &unknown);
    // Left unhandled, the request can still be met elsewhere; the flexible space, for which the
    // window also returns null, appears in the toolbar all the same.
    EXPECT_EQ(SendEventToEventTarget(create, toolbar.GetEventTarget()), eventNotHandledErr);
    ReleaseEvent(create);

    toolbar.Show(false);
    EXPECT_TRUE(IsWindowToolbarVisible(fixture.Window()));
    std::vector<HIToolbarItemRef> items = Carbon::GetToolbarItems(toolbar.GetToolbarRef());
    // Fatal, because the lines below index into the list. The items keep the order of the default
    // identifiers, so items[0] is the one the window made.
    ASSERT_EQ(items.size(), 2u) << "the item and the flexible space; the unknown is left out";
    CFStringRef label = nullptr;
    HIToolbarItemCopyLabel(items[0], &label);
    EXPECT_TRUE(CFEqual(label, CFSTR("Sync")));
    CFRelease(label);
    toolbar.SelectItem(items[0]);
    OptionBits attributes = 0;
    HIToolbarItemGetAttributes(items[0], &attributes);
    // The attributes are a set of bits, so the selected bit is tested on its own and others may be
    // set beside it.
    EXPECT_TRUE(attributes & kHIToolbarItemSelected);
    EXPECT_EQ(Carbon::PressToolbarItem(fixture.Window(), items[0]), noErr);
    // Pressing the item sends the command ID it was given when it was made, and the window
    // receives it.
    EXPECT_EQ(recorder.commands, std::vector<UInt32>{'sync'});
    toolbar.Hide(false);
    EXPECT_FALSE(IsWindowToolbarVisible(fixture.Window()));
}

TEST(BoxTest, PlacesBoxesByHand) {
    using Vantrell::Interface::Box;
    HIViewRef pane = Carbon::CreateView();
    HIRect frame = CGRectMake(0, 0, 400, 300);
    HIViewSetFrame(pane, &frame);
    // The four numbers are the margins on the left, top, right and bottom.
    Box outer(20, 20, 20, 20);
    outer.Initialize(pane);
    // The margins narrow the width from 400 to 360 and move the origin, but the height stays at
    // the pane's 300. A box's height is settled later, by what it encloses.
    EXPECT_TRUE(CGRectEqualToRect(outer.mRect, CGRectMake(20, 20, 360, 300)));
    Carbon::ReleaseView(pane);

    struct Row {
        const char* name;
        CGFloat width;
        CGFloat aX, aWidth, bX, bWidth;
    };
    for (const Row& row : {Row{"even room", 400, 20, 174, 206, 174},
                           Row{"the odd point goes right", 401, 20, 174, 206, 175}}) {
        Box container(0, 0, 0, 0);
        container.mRect = CGRectMake(0, 0, row.width, 100);
        Box a(20, 6, 8, 6), b(12, 6, 20, 6);
        // Places two boxes side by side. The gap is the larger of the facing margins, max(8, 12) =
        // 12, not their sum. Of 400 points, 400 - 20 - 12 - 20 = 348 remain, 174 for each; 401
        // leaves 349, split into 174 and 175.
        container.Shelter(a, b);
        EXPECT_EQ(a.mRect.origin.x, row.aX) << row.name;
        EXPECT_EQ(a.mRect.size.width, row.aWidth) << row.name;
        EXPECT_EQ(b.mRect.origin.x, row.bX) << row.name;
        EXPECT_EQ(b.mRect.size.width, row.bWidth) << row.name;
    }

    Box container(0, 0, 0, 0);
    container.mRect = CGRectMake(0, 0, 400, 300);
    Box above(0, 0, 0, 6), inner(20, 10, 20, 0);
    above.mRect = CGRectMake(0, 40, 400, 20);
    // Puts the inner box under the other: its bottom is at 40 + 20 = 60, and the larger facing
    // margin, max(6, 10) = 10, gives 70. The width is 400 less 20 on both sides.
    container.ShelterBelow(above, inner);
    EXPECT_EQ(inner.mRect.origin.y, 70);
    EXPECT_EQ(inner.mRect.size.width, 360);
    // ShelterBelow settles position and width; the height is filled in by hand before the
    // container is closed around it.
    inner.mRect.size.height = 30;
    // The container shrinks to its content: 70 + 30 plus a bottom margin of 0 gives 100.
    container.EncloseBottom(inner);
    EXPECT_EQ(container.mRect.size.height, 100);

    Box sliding(0, 8, 0, 12);
    sliding.mRect = CGRectMake(0, 100, 50, 40);
    // Prepares the box so that the first SlideDown leaves it where it is. This lets a loop call
    // SlideDown at the start of each pass, the first included.
    sliding.InitializeSlideDown();
    sliding.SlideDown();
    EXPECT_EQ(sliding.mRect.origin.y, 100);
    sliding.mRect.size.height = 30;
    // Moves on by the current height and the larger margin: 100 + 30 + max(8, 12) = 142. The
    // height is read at this moment, so it must be set to the row just finished before the call.
    sliding.SlideDown();
    EXPECT_EQ(sliding.mRect.origin.y, 142);
    // The margins are added outside the rectangle: 142 - 8 = 134 for the top, and 8 + 30 + 12 = 50
    // for the height.
    EXPECT_TRUE(CGRectEqualToRect(sliding.GetRectWithMargins(), CGRectMake(0, 134, 50, 50)));

    Vantrell::Interface::ThemeTextInfo info(0, 1);
    // The argument is the number of lines allowed; the call also moves the truncation to the end
    // of the text.
    info.TruncateAtEnd(1);
    EXPECT_EQ(info.truncationPosition, kHIThemeTextTruncationEnd);
    EXPECT_EQ(info.truncationMaxLines, 1u);
}

} // namespace

// A click anywhere on the triangle or its title flips it and sends its
// command; it asks for at least the triangle's height, its title beside it.
TEST_F(ButtonControlsTest, DisclosureTriangleTogglesAndSendsItsCommand) {
    ControlFixture fixture;
    CommandRecorder recorder(fixture.Window());
    Vantrell::Interface::DisclosureTriangle triangle(fixture.Root(), String(CFSTR("Advanced")),
                                                     String(CFSTR("Advanced")));
    // A reference into the control, not a copy, so the width used for the second click is the one
    // in force then. The two titles passed in are the same, so the text to fit is the same open or
    // closed.
    const Geometry& geometry = triangle.GetGeometry();
    EXPECT_GE(geometry.mIdealHeight, 13.0f);
    // The triangle's 13 points and the title must fit side by side. The point taken off allows for
    // rounding.
    EXPECT_GT(geometry.mIdealWidth, 13.0f + TextWidth(CFSTR("Advanced"), kThemeSystemFont) - 1);
    // These take the two edges and not an origin and a size: 10 to 23 is a height of 13.
    triangle.SetHorizontalFrame(10, 10 + geometry.mIdealWidth);
    triangle.SetVerticalFrame(10, 23);
    EXPECT_FALSE(triangle.IsOpen());

    fixture.Driver().Click(triangle.GetControlRef(), CGPointMake(6, 6));
    EXPECT_TRUE(triangle.IsOpen());
    // Four points before the right end lies on the title, well away from the triangle that the
    // first click hit.
    fixture.Driver().Click(triangle.GetControlRef(), CGPointMake(geometry.mIdealWidth - 4, 6));
    EXPECT_FALSE(triangle.IsOpen());
    // Opening and closing send the same command, so a receiver has to ask IsOpen to tell them
    // apart.
    EXPECT_EQ(recorder.commands, (std::vector<UInt32>{'Disc', 'Disc'}));
}
