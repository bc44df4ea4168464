// Custom views: focus negotiation, drags, scrolling answers, the blank
// spacer and help tags.
#include "ControlFixture.h"
#include "WindowPixels.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/DynamicHelpContent.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Events/CarbonEvent.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/MacHelp.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using MacFramework::BlankControl;
using MacFramework::CarbonEvent;
using MacFramework::Control;
using MacFramework::CustomHIView;
using MacFramework::DynamicHelpContent;
using MacFramework::Geometry;
using MacFramework::RedrawRegion;

namespace {

// The features argument of the views that may take the focus; Recorder's default of 0 leaves this
// bit out, which gives the tests a view the focus must pass by.
constexpr UInt64 kFocusable = kControlSupportsFocus;

// Turns the callbacks of a custom view into strings in call order, so that one comparison with
// mLog checks which calls came, how often and in what order.
class Recorder : public CustomHIView {
public:
    explicit Recorder(Control& parent, UInt64 features = 0)
        : CustomHIView(parent, features) {}

    // The control passed in is compared with this view, so a call about another control logs a
    // different word and breaks a comparison with a plain "gained".
    void GainedKeyboardFocus(Control* focused) override {
        mLog.push_back(focused == this ? "gained" : "other gained");
    }
    void LostKeyboardFocus(Control* focused) override {
        mLog.push_back(focused == this ? "lost" : "other lost");
    }
    // The answer is read from mAccepts at the time of the question, so a test can change its mind
    // between two drags on the same view.
    bool DragIsAcceptable(DragRef) override { return mAccepts; }
    void DragEnter(DragRef) override { mLog.push_back("enter"); }
    void DragWithin(DragRef) override { mLog.push_back("within"); }
    void DragLeave(DragRef) override { mLog.push_back("leave"); }

    bool mAccepts = false;
    std::vector<std::string> mLog;
};

// Reads back the part the event holds now. SetFocusPart writes its answer over the part that was
// asked for, so the same parameter is the question before the call and the result after it.
ControlPartCode Part(EventRef event) {
    ControlPartCode part = 0;
    GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                      nullptr, &part);
    return part;
}

TEST(CustomViewTest, NegotiatesOneFocusPart) {
    // One call of SetFocusPart: the features and focus the view starts with, the part asked for,
    // then the expected return value and the part left in the event.
    struct Row {
        const char* name;
        UInt64 features;
        bool focused;
        ControlPartCode asked;
        OSStatus status;
        ControlPartCode result;
    };
    // Asking for the next part gives 1 on a view without the focus (it comes in) and 0 on one that
    // has it (it moves on). The unfocusable view returns eventNotHandledErr and leaves the asked
    // part in the event as it was.
    const Row rows[] = {
        {"not focusable", 0, false, kControlFocusNextPart, eventNotHandledErr,
         kControlFocusNextPart},
        {"next part comes in", kFocusable, false, kControlFocusNextPart, noErr, 1},
        {"previous part comes in", kFocusable, false, kControlFocusPrevPart, noErr, 1},
        {"part 1 comes in", kFocusable, false, 1, noErr, 1},
        {"no part leaves it alone", kFocusable, false, 0, noErr, 0},
        {"a real part keeps it", kFocusable, true, 1, noErr, 1},
        {"next part goes out", kFocusable, true, kControlFocusNextPart, noErr, 0},
        {"no part goes out", kFocusable, true, 0, noErr, 0},
    };
    ControlFixture fixture;
    for (const Row& row : rows) {
        Recorder view(fixture.Root(), row.features);
        // The focus must be in place before the call, since the same question has a different
        // answer then: next part yields 0 instead of 1.
        if (row.focused) {
            SetKeyboardFocus(fixture.Window(), view.GetControlRef(), 1);
        }
        // The event is handed straight to SetFocusPart rather than sent, so the status compared is
        // the method's own and not one that went through the event dispatch.
        CarbonEvent event(kEventClassControl, kEventControlSetFocusPart);
        SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(row.asked),
                          &row.asked);
        EXPECT_EQ(view.SetFocusPart(nullptr, event), row.status) << row.name;
        EXPECT_EQ(Part(event), row.result) << row.name;
    }
}

TEST(CustomViewTest, TabbingMovesTheFocusThroughFocusableViews) {
    ControlFixture fixture;
    Recorder a(fixture.Root(), kFocusable);
    // Made between the two focusable views, so the second Tab has to step over it to reach b.
    Recorder never(fixture.Root());
    Recorder b(fixture.Root(), kFocusable);
    fixture.Driver().PressKey(kVK_Tab, '\t');
    EXPECT_EQ(a.mLog, std::vector<std::string>{"gained"});
    EXPECT_TRUE(a.HasKeyboardFocus());
    fixture.Driver().PressKey(kVK_Tab, '\t');
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // a list of one string needs none.
    EXPECT_EQ(a.mLog, (std::vector<std::string>{"gained", "lost"}));
    EXPECT_EQ(b.mLog, std::vector<std::string>{"gained"});
    EXPECT_TRUE(never.mLog.empty());
}

TEST(CustomViewTest, ARefusedDragIsNotEntered) {
    ControlFixture fixture;
    Recorder view(fixture.Root());
    // Not a real drag: the view's address merely serves as a non-null value to carry in the event.
    // Recorder's drag callbacks leave their DragRef unnamed and so never look into it.
    auto drag = reinterpret_cast<DragRef>(&view);
    // Sends one drag event through the control, as the toolbox would, and returns its status. With
    // a non-null accepted it also reads the view's answer from the event after the send.
    auto send = [&view, drag](UInt32 kind, Boolean* accepted) {
        CarbonEvent event(kEventClassControl, kind);
        SetEventParameter(event, kEventParamDragRef, typeDragRef, sizeof(drag), &drag);
        OSStatus status = event.SendTo(view.GetControlRef());
        // The answer is preset to true, so it can turn false only if the event really carries a
        // refusal.
        if (accepted) {
            *accepted = true;
            GetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, nullptr,
                              sizeof(*accepted), nullptr, accepted);
        }
        return status;
    };
    Boolean accepted = true;
    // A refusal is still a handled event: the status is noErr, and the no is in the would-accept
    // parameter.
    EXPECT_EQ(send(kEventControlDragEnter, &accepted), noErr);
    EXPECT_FALSE(accepted);
    send(kEventControlDragWithin, nullptr);
    send(kEventControlDragLeave, nullptr);
    // Just the enter call depends on the answer. The within and leave events sent by hand reach
    // the callbacks even though the drag was refused.
    EXPECT_EQ(view.mLog, (std::vector<std::string>{"within", "leave"}));
    // The same view now accepts, which shows that the earlier refusal is not remembered: the
    // question is put again at the next enter.
    view.mAccepts = true;
    send(kEventControlDragEnter, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(view.mLog.back(), "enter");
}

TEST(CustomViewTest, AnswersTheScrollableProtocol) {
    ControlFixture fixture;
    Recorder view(fixture.Root());
    // The view is smaller than what it holds, so the size of the image and the size of the view
    // cannot be mistaken for each other in the answers.
    view.SetBounds(CGRectMake(0, 0, 80, 60));
    BlankControl a(view, Geometry(10, 10));
    BlankControl b(view, Geometry(10, 10));
    // The image reaches to the far edges of the children: a ends at x 5 + 100 = 105 and b at y 200
    // + 50 = 250, hence 105 by 250, although b lies wholly below the view's 60.
    a.SetBounds(CGRectMake(5, 5, 100, 20));
    b.SetBounds(CGRectMake(0, 200, 30, 50));
    CarbonEvent ask(kEventClassScrollable, kEventScrollableGetInfo);
    ASSERT_EQ(ask.SendTo(view.GetControlRef()), noErr);
    // Zeroed, so that a size the view does not answer fails the checks below instead of comparing
    // garbage.
    HISize image{}, size{}, line{};
    GetEventParameter(ask, kEventParamImageSize, typeHISize, nullptr, sizeof(image), nullptr,
                      &image);
    GetEventParameter(ask, kEventParamViewSize, typeHISize, nullptr, sizeof(size), nullptr, &size);
    GetEventParameter(ask, kEventParamLineSize, typeHISize, nullptr, sizeof(line), nullptr, &line);
    EXPECT_EQ(image.width, 105);
    EXPECT_EQ(image.height, 250);
    EXPECT_EQ(size.width, 80);
    EXPECT_EQ(line.height, 20);
    CarbonEvent scroll(kEventClassScrollable, kEventScrollableScrollTo);
    // An origin of 40 is within reach: the image is 250 high and the view 60, which leaves 190 to
    // scroll.
    scroll.AddParameter(kEventParamOrigin, CGPointMake(0, 40));
    ASSERT_EQ(scroll.SendTo(view.GetControlRef()), noErr);
    EXPECT_EQ(view.GetOrigin().y, 40);
}

TEST(CustomViewTest, ABlankControlKeepsItsRequestAndIgnoresClicks) {
    ControlFixture fixture;
    Geometry g(10, 0);
    BlankControl blank(fixture.Root(), g);
    const Geometry& got = blank.GetGeometry();
    EXPECT_EQ(got.mMinWidth, 10);
    EXPECT_EQ(got.mMinHeight, 0);
    EXPECT_EQ(got.mFullLeft, 0);
    EXPECT_FALSE(got.HasBaseline());
    // The first margin is the left one, as the 4 turning up in mFullLeft shows; it was 0 before
    // the call.
    blank.SetMinimumMargins(4, 0, 0, 0);
    EXPECT_EQ(blank.GetGeometry().mFullLeft, 4);
    OptionBits features = HIViewGetFeatures(blank.GetControlRef());
    EXPECT_TRUE(features & kHIViewFeatureIgnoresClicks);
    EXPECT_TRUE(features & kHIViewFeatureDoesNotDraw);
    // The point tested below lies well inside these bounds, so a miss must come from the ignored
    // clicks and not from the place.
    blank.SetBounds(CGRectMake(0, 0, 50, 50));
    HIPoint inside = CGPointMake(10, 10);
    HIViewRef hit = nullptr;
    HIViewGetSubviewHit(fixture.Root().GetControlRef(), &inside, true, &hit);
    // The hit may be null or another view; the test rules out just the blank control itself.
    EXPECT_NE(hit, blank.GetControlRef());
}

TEST(CustomViewTest, ARedrawRegionWithoutAShapeDrawsEverything) {
    CarbonEvent draw(kEventClassControl, kEventControlDraw);
    // No shape has been added to the event yet, so there is nothing to limit the drawing and even
    // a far rectangle counts as dirty.
    RedrawRegion everything(draw);
    EXPECT_TRUE(everything(CGRectMake(500, 500, 1, 1)));
    CGRect dirty = CGRectMake(0, 0, 10, 10);
    HIShapeRef shape = HIShapeCreateWithRect(&dirty);
    draw.AddParameter(kEventParamShape, shape);
    // A second region is built because the shape joined the event after the first one was made.
    RedrawRegion part(draw);
    // A partial overlap is enough: this rectangle spans 5 to 15 and the dirty one 0 to 10. The
    // next starts at 20 and misses it.
    EXPECT_TRUE(part(CGRectMake(5, 5, 10, 10)));
    EXPECT_FALSE(part(CGRectMake(20, 20, 10, 10)));
    // The test created the shape and so gives up its own reference, after the last use of the
    // region built from it.
    HIShapeRelease(shape);
}

// A view whose tag names the point it was asked at.
class Tagged : public CustomHIView, public DynamicHelpContent {
public:
    // CustomHIView must stay the first base: bases are built in the order they are listed, and
    // GetControlRef needs the view to exist before its result goes to DynamicHelpContent.
    explicit Tagged(Control& parent)
        : CustomHIView(parent, 0)
        , DynamicHelpContent(GetControlRef()) {}

    // Called when a tag is due, with the point in the view's own coordinates. The hot rect is
    // given in those coordinates too, and an empty one makes the whole view the tag's area.
    HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) override {
        mAsked.push_back(where);
        content->content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
        content->content[kHMMinimumContentIndex].u.tagCFString = mText;
        content->absHotRect = mHotRect;
        content->tagSide = mSide;
        return kHMContentProvided;
    }
    // The count tells the tests that a tag was taken down; the text is a CFSTR constant, so there
    // is nothing to release.
    void DisposeContent(HMHelpContentRec*) override { ++mDisposed; }

    CFStringRef mText = CFSTR("Drag to move");
    Rect mHotRect{0, 0, 0, 0};
    HMTagDisplaySide mSide = kHMDefaultSide;
    std::vector<CGPoint> mAsked;
    int mDisposed = 0;
};

TEST(CustomViewTest, AHelpTagShowsAfterTheMouseRests) {
    ControlFixture fixture;
    Tagged view(fixture.Root());
    view.SetBounds(CGRectMake(20, 30, 100, 50));
    BlankControl other(fixture.Root(), Geometry(10, 10));
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(7, 9));
    // The wait is split in two to bracket the delay: half a second is too short for a tag, and a
    // full second is enough.
    fixture.Driver().AdvanceClock(0.5);
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));
    fixture.Driver().AdvanceClock(0.5);
    // Asserted rather than expected because the next lines index the first entry. One entry also
    // means that one rest asks for the content once.
    ASSERT_EQ(view.mAsked.size(), 1u);
    EXPECT_EQ(view.mAsked[0].x, 7);
    EXPECT_EQ(view.mAsked[0].y, 9);
    Carbon::ShownHelpTag tag;
    ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
    EXPECT_EQ(tag.text, "Drag to move");
    // The hot rect stays empty, so the view's 100 points of width decide below: x 50 keeps the tag
    // and x 150 loses it.
    EXPECT_TRUE(EmptyRect(&tag.hotRect));
    EXPECT_EQ(tag.control, view.GetControlRef());
    EXPECT_TRUE(IsWindowVisible(tag.window));
    EXPECT_EQ(ActiveNonFloatingWindow(), fixture.Window()); // the tag takes no activation
    // Within the view the tag stays; outside it goes.
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(50, 9));
    EXPECT_TRUE(Carbon::GetShownHelpTag(nullptr));
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(150, 9));
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));
    EXPECT_EQ(view.mDisposed, 1);
}

// A tag shows the whole of its text: each of its lines, and a line too long
// for the tag wrapped, with the box as tall as the lines drawn in it.
TEST(CustomViewTest, AHelpTagShowsEveryLineOfItsText) {
    Carbon::EnsureGuiApplication();
    struct Case {
        const char* name;
        CFStringRef text;
        int lines; // the box holds
        int drawn; // of them hold ink
    };
    // The blank line of the two events takes up room but holds no ink, so that case has 5 lines
    // and 4 bands.
    const Case cases[] = {
        {"one line", CFSTR("Drag to move"), 1, 1},
        {"an event", CFSTR("10:00 AM - 11:00 AM\nAttend weekly project meetings"), 2, 2},
        {"two events", CFSTR("10:00 AM\nDentist\n\n2:00 PM - 3:00 PM\nWater the roses"), 5, 4},
        {"a long line",
         CFSTR("A tag whose one line of text runs on for longer than any tag is wide, so "
               "that it has to wrap onto the lines below it"),
         2, 2},
    };
    // The height of the one-line tag, the measure for the later cases, so that case must come
    // first in the table.
    short oneLine = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlFixture fixture;
        Tagged view(fixture.Root());
        view.mText = c.text;
        view.SetBounds(CGRectMake(20, 30, 100, 50));
        fixture.MoveMouse(view.GetControlRef(), CGPointMake(7, 9));
        fixture.Driver().AdvanceClock(1.0);
        Carbon::ShownHelpTag tag;
        ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
        Rect bounds{};
        GetWindowBounds(tag.window, kWindowStructureRgn, &bounds);
        const short height = static_cast<short>(bounds.bottom - bounds.top);
        EXPECT_LE(bounds.right - bounds.left, 408);
        if (c.lines == 1) {
            oneLine = height;
        } else {
            // Each further line must add more than 10 to the height: the tag of five lines has to
            // be taller than the single line plus 40.
            EXPECT_GT(height, oneLine + (c.lines - 1) * 10);
        }
        // The bands of dark rows are the lines drawn (a blank line draws
        // none).
        const WindowPixels pixels(tag.window);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(tag.window), kHIViewWindowContentID, &content);
        int bands = 0;
        bool inBand = false;
        // Two pixels at each edge are left out, in both directions, so that the edge of the box is
        // not taken for text.
        for (int y = 2; y < height - 2; ++y) {
            bool ink = false;
            for (int x = 2; x < bounds.right - bounds.left - 2 && !ink; ++x) {
                // The half-pixel offset samples the middle of a pixel. A low red value is enough
                // to tell dark text from a light ground, and the inner loop ends at the first such
                // pixel.
                ink = pixels.At(content, CGPointMake(x + 0.5, y + 0.5)).red < 100;
            }
            // A band is counted at its first dark row only, so inBand must still hold the state of
            // the row above here. Rows of light, dark, dark, light, dark make two bands.
            bands += ink && !inBand;
            inBand = ink;
        }
        EXPECT_EQ(bands, c.drawn);
    }
}

TEST(CustomViewTest, AHelpTagHotRectIsGivenInGlobalCoordinates) {
    ControlFixture fixture;
    Tagged view(fixture.Root());
    view.SetBounds(CGRectMake(20, 30, 100, 50));
    view.mHotRect = Rect{0, 0, 10, 20}; // top, left, bottom, right in the view
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(5, 5));
    fixture.Driver().AdvanceClock(1.0);
    Carbon::ShownHelpTag tag;
    ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
    // The view's own corner in global coordinates is the offset expected on the hot rect: its left
    // and top of 0 land on the corner, its right of 20 at corner.x + 20.
    HIPoint corner = fixture.Global(view.GetControlRef(), CGPointMake(0, 0));
    EXPECT_EQ(tag.hotRect.left, corner.x);
    EXPECT_EQ(tag.hotRect.top, corner.y);
    EXPECT_EQ(tag.hotRect.right, corner.x + 20);
    // Leaving the hot rect, though still over the view, hides the tag.
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(40, 5));
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));
}

// A press takes a shown tag down, and no tag shows while the mouse drags
// or after the release until the mouse moves again: a tag of the rest
// before the press would tell of the place pressed at, which the drag may
// have changed and the mouse left.
TEST(CustomViewTest, APressEndsTheHelpTagAndItsRest) {
    ControlFixture fixture;
    Tagged view(fixture.Root());
    view.SetBounds(CGRectMake(20, 30, 100, 50));
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(7, 9));
    fixture.Driver().AdvanceClock(1.0);
    ASSERT_TRUE(Carbon::GetShownHelpTag(nullptr));
    fixture.Drag(view.GetControlRef(), CGPointMake(7, 9), {CGPointMake(50, 9)});
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));
    EXPECT_EQ(view.mDisposed, 1);
    // Twice the wait that brought the tag up, with the mouse left where the drag ended: the
    // release must not start a new rest.
    fixture.Driver().AdvanceClock(2.0);
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));

    // A press part way through the rest.
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(60, 9));
    // Half of the wait used above, so the press comes while a rest is running and no tag is up
    // yet.
    fixture.Driver().AdvanceClock(0.5);
    fixture.Drag(view.GetControlRef(), CGPointMake(60, 9), {CGPointMake(70, 9)});
    fixture.Driver().AdvanceClock(2.0);
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));
    // Still the one request from the first tag: the broken-off rest did not even ask the view for
    // its content.
    EXPECT_EQ(view.mAsked.size(), 1u);

    // A move with the buttons up rests again.
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(72, 9));
    fixture.Driver().AdvanceClock(1.0);
    Carbon::ShownHelpTag tag;
    ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
    EXPECT_EQ(tag.control, view.GetControlRef());
    ASSERT_EQ(view.mAsked.size(), 2u);
    EXPECT_EQ(view.mAsked[1].x, 72);
}

// The tag's window sits on the asked side of the hot rect; without a side
// it sits below and right of the mouse.
TEST(CustomViewTest, AHelpTagShowsOnTheSideItAsksFor) {
    struct Case {
        HMTagDisplaySide side;
        // Expected tag corner from the hot rect's corners and the tag's size.
        std::function<Point(const Rect& hot, short width, short height, HIPoint mouse)> corner;
    };
    const Case cases[] = {
        {kHMDefaultSide,
         [](const Rect&, short, short, HIPoint mouse) {
             // A Point lists v before h, so the offset from the mouse's y comes first here and in
             // the other cases.
             return Point{static_cast<short>(mouse.y + 18), static_cast<short>(mouse.x + 8)};
         }},
        {kHMOutsideTopScriptAligned,
         [](const Rect& hot, short, short h, HIPoint) {
             return Point{static_cast<short>(hot.top - h), hot.left};
         }},
        {kHMOutsideTopCenterAligned,
         [](const Rect& hot, short w, short h, HIPoint) {
             // The two halves are taken separately in whole numbers, so an odd width rounds down:
             // 61 wide starts 30 left of the hot rect's middle.
             return Point{static_cast<short>(hot.top - h),
                          static_cast<short>((hot.left + hot.right) / 2 - w / 2)};
         }},
        {kHMOutsideBottomScriptAligned,
         [](const Rect& hot, short, short, HIPoint) {
             return Point{hot.bottom, hot.left};
         }},
        {kHMOutsideRightCenterAligned,
         [](const Rect& hot, short, short h, HIPoint) {
             return Point{static_cast<short>((hot.top + hot.bottom) / 2 - h / 2), hot.right};
         }},
        {kHMOutsideLeftTopAligned,
         [](const Rect& hot, short w, short, HIPoint) {
             return Point{hot.top, static_cast<short>(hot.left - w)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        ControlFixture fixture;
        Tagged view(fixture.Root());
        view.SetBounds(CGRectMake(120, 130, 100, 50));
        // In the view this spans x 20 to 80 and y 10 to 30, so the mouse at (40, 20) is inside it
        // when the tag comes up.
        view.mHotRect = Rect{10, 20, 30, 80};
        view.mSide = c.side;
        fixture.MoveMouse(view.GetControlRef(), CGPointMake(40, 20));
        fixture.Driver().AdvanceClock(1.0);
        Carbon::ShownHelpTag tag;
        ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
        EXPECT_EQ(tag.side, c.side);
        Rect bounds{};
        GetWindowBounds(tag.window, kWindowStructureRgn, &bounds);
        const short width = static_cast<short>(bounds.right - bounds.left);
        const short height = static_cast<short>(bounds.bottom - bounds.top);
        HIPoint mouse = fixture.Global(view.GetControlRef(), CGPointMake(40, 20));
        // The hot rect of the shown tag is already global, like the window bounds, so the expected
        // corner needs no further conversion.
        Point expected = c.corner(tag.hotRect, width, height, mouse);
        EXPECT_EQ(bounds.top, expected.v);
        EXPECT_EQ(bounds.left, expected.h);
    }
}

// A tag shown directly stays while the mouse is inside its hot rect and
// goes when it leaves, or at once on HMHideTag; it replaces a view's tag.
TEST(CustomViewTest, HMDisplayTagShowsATagAtOnce) {
    ControlFixture fixture;
    Tagged view(fixture.Root());
    view.SetBounds(CGRectMake(20, 30, 100, 50));
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(7, 9));
    fixture.Driver().AdvanceClock(1.0);
    ASSERT_TRUE(Carbon::GetShownHelpTag(nullptr));

    HIPoint mouse = fixture.Global(view.GetControlRef(), CGPointMake(7, 9));
    HMHelpContentRec record{};
    record.version = kMacHelpVersion;
    // A hot rect of one pixel right under the mouse, in global coordinates because no view is
    // there to convert from.
    record.absHotRect = Rect{static_cast<short>(mouse.y), static_cast<short>(mouse.x),
                             static_cast<short>(mouse.y + 1), static_cast<short>(mouse.x + 1)};
    record.tagSide = kHMOutsideTopCenterAligned;
    record.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
    record.content[kHMMinimumContentIndex].u.tagCFString = CFSTR("25%");
    record.content[kHMMaximumContentIndex] = record.content[kHMMinimumContentIndex];
    ASSERT_EQ(HMDisplayTag(&record), noErr);
    EXPECT_EQ(view.mDisposed, 1); // the view's tag went
    Carbon::ShownHelpTag tag;
    ASSERT_TRUE(Carbon::GetShownHelpTag(&tag));
    EXPECT_EQ(tag.text, "25%");
    // The tag came from a record and not from a view's content, so it belongs to no control.
    EXPECT_EQ(tag.control, nullptr);
    Rect bounds{};
    GetWindowBounds(tag.window, kWindowStructureRgn, &bounds);
    EXPECT_EQ(bounds.bottom, record.absHotRect.top);

    // Still over the view but 23 points off the one-pixel hot rect, so it is the rect that
    // decides. The clock stands still, so the view's own tag cannot come up instead.
    fixture.MoveMouse(view.GetControlRef(), CGPointMake(30, 9));
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));

    // The mouse is now outside the record's hot rect, yet the tag is accepted; HMHideTag then
    // takes it down without any move.
    ASSERT_EQ(HMDisplayTag(&record), noErr);
    EXPECT_EQ(HMHideTag(), noErr);
    EXPECT_FALSE(Carbon::GetShownHelpTag(nullptr));

    // A record without content is refused with the same error as no record at all.
    HMHelpContentRec empty{};
    empty.content[kHMMinimumContentIndex].contentType = kHMNoContent;
    EXPECT_EQ(HMDisplayTag(&empty), paramErr);
    EXPECT_EQ(HMDisplayTag(nullptr), paramErr);
}

} // namespace
