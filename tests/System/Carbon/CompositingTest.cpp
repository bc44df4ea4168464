// Compositing a window: draw order, structure clips, dirty areas, recorded
// as device-space primitives.
#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/HIShape.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const EventTypeSpec kDrawing[] = {
    {kEventClassControl, kEventControlDraw},
    {kEventClassControl, kEventControlGetPartBounds},
};

// A view that fills its bounds grown by its ink margin, logs each draw
// event with its dirty shape's bounds, and reports its structure grown by
// its structure margin when it has one.
struct Painter {
    Painter(HIViewRef parent, const char* name, CGRect frame, std::vector<std::string>& log)
        : name(name)
        , log(&log) {
        view = Carbon::CreateView();
        HIViewSetFrame(view, &frame);
        HIViewAddSubview(parent, view);
        Carbon::ReleaseView(view);
        InstallEventHandler(GetControlEventTarget(view), Handle, std::size(kDrawing), kDrawing,
                            this, &handler);
    }
    ~Painter() { RemoveEventHandler(handler); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
        auto* p = static_cast<Painter*>(data);
        HIRect bounds;
        HIViewGetBounds(p->view, &bounds);
        if (GetEventKind(event) == kEventControlGetPartBounds) {
            if (p->structureMargin == 0) {
                return eventNotHandledErr;
            }
            HIRect structure = CGRectInset(bounds, -p->structureMargin, -p->structureMargin);
            SetEventParameter(event, kEventParamControlPartBounds, typeHIRect, sizeof structure,
                              &structure);
            return noErr;
        }
        CGContextRef context = nullptr;
        GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context,
                          nullptr, &context);
        HIShapeRef shape = nullptr;
        GetEventParameter(event, kEventParamShape, typeHIShapeRef, nullptr, sizeof shape, nullptr,
                          &shape);
        CGRect dirty;
        HIShapeGetBounds(shape, &dirty);
        p->log->push_back(p->name + " " + std::to_string(int(dirty.origin.x)) + "," +
                          std::to_string(int(dirty.origin.y)) + "," +
                          std::to_string(int(dirty.size.width)) + "," +
                          std::to_string(int(dirty.size.height)));
        CGContextFillRect(context, CGRectInset(bounds, -p->ink, -p->ink));
        return noErr;
    }

    HIViewRef view = nullptr;
    std::string name;
    std::vector<std::string>* log;
    EventHandlerRef handler = nullptr;
    CGFloat ink = 0;
    CGFloat structureMargin = 0;
};

class CompositingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rect bounds{100, 100, 300, 400}; // top, left, bottom, right
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &mWindow), noErr);
        ShowWindow(mWindow);
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &mContent);
        mContext = Carbon::CreateRecordingContext(300, 200);
    }
    void TearDown() override {
        CGContextRelease(mContext);
        DisposeWindow(mWindow);
    }
    std::string Recording() const { return Carbon::GetRecording(mContext); }

    // A 200 by 80 sheet shown on the window, and its content view.
    WindowRef ShowSheet(HIViewRef& content) {
        Rect bounds{0, 0, 80, 200};
        WindowRef sheet = nullptr;
        EXPECT_EQ(CreateNewWindow(kSheetWindowClass, 0, &bounds, &sheet), noErr);
        EXPECT_EQ(ShowSheetWindow(sheet, mWindow), noErr);
        HIViewFindByID(HIViewGetRoot(sheet), kHIViewWindowContentID, &content);
        return sheet;
    }
    // What the sheet draws: all of it, or what needs display.
    static std::string RecordSheet(WindowRef sheet, bool whole) {
        CGContextRef context = Carbon::CreateRecordingContext(200, 80);
        if (whole) {
            Carbon::RenderWholeWindow(sheet, context);
        } else {
            Carbon::RenderWindow(sheet, context);
        }
        std::string recording = Carbon::GetRecording(context);
        CGContextRelease(context);
        return recording;
    }

    WindowRef mWindow = nullptr;
    HIViewRef mContent = nullptr;
    CGContextRef mContext = nullptr;
    std::vector<std::string> mLog;
};

} // namespace

TEST_F(CompositingTest, ParentsBeforeChildrenInSubviewOrder) {
    Painter a(mContent, "a", CGRectMake(10, 10, 100, 100), mLog);
    Painter b(mContent, "b", CGRectMake(150, 10, 50, 50), mLog);
    Painter child(a.view, "a.child", CGRectMake(5, 5, 20, 20), mLog);
    HIViewSetBoundsOrigin(a.view, 0, 3); // scrolled: children move up by 3
    Carbon::RenderWholeWindow(mWindow, mContext);
    EXPECT_EQ(mLog,
              (std::vector<std::string>{"a 0,3,100,100", "a.child 0,0,20,20", "b 0,0,50,50"}));
    // The context is the root's: the content view starts below the 22-point
    // title bar. The child's corner: 10 + 5, 22 + 10 + 5 - 3.
    EXPECT_NE(Recording().find("clip 15,34,20,20 M 15,34 L 35,34"), std::string::npos)
        << Recording();
    mLog.clear();
    Carbon::RenderWindow(mWindow, mContext);
    EXPECT_TRUE(mLog.empty()); // nothing left to draw
}

TEST_F(CompositingTest, InkOutsideTheFrameShowsWithinTheStructureOnly) {
    Painter ring(mContent, "ring", CGRectMake(20, 20, 40, 40), mLog);
    ring.ink = 3;
    ring.structureMargin = 2;
    Carbon::RenderWholeWindow(mWindow, mContext);
    // Filled 3 outside, clipped 2 outside (22 lower for the title bar).
    EXPECT_NE(Recording().find("clip 18,40,44,44 M 17,39"), std::string::npos) << Recording();
}

TEST_F(CompositingTest, OnlyViewsMeetingTheDirtyAreaDraw) {
    Painter left(mContent, "left", CGRectMake(0, 0, 50, 50), mLog);
    Painter right(mContent, "right", CGRectMake(100, 0, 50, 50), mLog);
    Carbon::RenderWholeWindow(mWindow, mContext);
    mLog.clear();
    HIRect spot = CGRectMake(10, 10, 5, 5);
    HIViewSetNeedsDisplayInRect(left.view, &spot, true);
    Carbon::RenderWindow(mWindow, mContext);
    // The content view under it redraws the spot too; the right view does not.
    ASSERT_EQ(mLog, (std::vector<std::string>{"left 10,10,5,5"}));
}

TEST_F(CompositingTest, AMovedViewsOldPlaceIsPaintedAgain) {
    Painter back(mContent, "back", CGRectMake(0, 0, 300, 150), mLog);
    Painter moving(back.view, "moving", CGRectMake(10, 10, 40, 40), mLog);
    Carbon::RenderWholeWindow(mWindow, mContext);
    mLog.clear();
    HIRect moved = CGRectMake(100, 10, 40, 40);
    HIViewSetFrame(moving.view, &moved);
    Carbon::RenderWindow(mWindow, mContext);
    // The parent repaints from the old place to the new one.
    ASSERT_EQ(mLog, (std::vector<std::string>{"back 10,10,130,40", "moving 0,0,40,40"}));
}

TEST_F(CompositingTest, TheWindowBackgroundShowsWhereAViewWas) {
    Painter moving(mContent, "moving", CGRectMake(10, 10, 40, 40), mLog);
    Carbon::RenderWholeWindow(mWindow, mContext);
    HIRect moved = CGRectMake(100, 10, 40, 40);
    HIViewSetFrame(moving.view, &moved);
    CGContextRef after = Carbon::CreateRecordingContext(300, 200);
    Carbon::RenderWindow(mWindow, after);
    const std::string recording = Carbon::GetRecording(after);
    CGContextRelease(after);
    // The old place, 22 lower for the title bar, in the background colour.
    EXPECT_NE(
        recording.find("fill nonzero rgba(0.93,0.93,0.93,1) clip 10,32,130,40 M 10,32 L 50,32 "
                       "L 50,72 L 10,72 Z"),
        std::string::npos)
        << recording;
}

// A parent that fills its whole area whatever the dirty shape (a list's
// frame) must not paint over a subview's rows that are not drawn again.
TEST_F(CompositingTest, AParentsDrawingIsHeldToTheDirtyPart) {
    Painter frame(mContent, "frame", CGRectMake(0, 0, 300, 150), mLog);
    Painter top(frame.view, "top", CGRectMake(10, 10, 100, 20), mLog);
    Painter bottom(frame.view, "bottom", CGRectMake(10, 40, 100, 20), mLog);
    Carbon::RenderWholeWindow(mWindow, mContext);
    mLog.clear();
    HIViewSetNeedsDisplay(top.view, true);
    CGContextRef after = Carbon::CreateRecordingContext(300, 200);
    Carbon::RenderWindow(mWindow, after);
    const std::string recording = Carbon::GetRecording(after);
    CGContextRelease(after);
    ASSERT_EQ(mLog, (std::vector<std::string>{"frame 10,10,100,20", "top 0,0,100,20"}));
    // The frame's fill, 22 lower for the title bar, clipped to the top row.
    EXPECT_NE(recording.find("clip 10,32,100,20 M 0,22 L 300,22 L 300,172 L 0,172 Z"),
              std::string::npos)
        << recording;
    EXPECT_EQ(recording.find("clip 0,22,300,150"), std::string::npos) << recording;
}

// A view redrawn whole is redrawn with its focus ring, and its parent
// clears around it, so a ring that goes leaves nothing behind.
TEST_F(CompositingTest, AViewDirtyAllOverIsRedrawnWithItsStructure) {
    Painter back(mContent, "back", CGRectMake(0, 0, 300, 150), mLog);
    Painter ringed(back.view, "ringed", CGRectMake(20, 20, 40, 40), mLog);
    ringed.structureMargin = 2;
    Carbon::RenderWholeWindow(mWindow, mContext);
    mLog.clear();
    HIViewSetNeedsDisplay(ringed.view, true);
    Carbon::RenderWindow(mWindow, mContext);
    EXPECT_EQ(mLog, (std::vector<std::string>{"back 18,18,44,44", "ringed -2,-2,44,44"}));
}

TEST_F(CompositingTest, TheContentColourRepaintsTheBackground) {
    RGBColor colour{};
    ASSERT_EQ(GetWindowContentColor(mWindow, &colour), noErr);
    RGBColor theme{};
    GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, 32, true, &theme);
    EXPECT_EQ(colour.red, theme.red) << "the theme's background until set";
    Carbon::RenderWholeWindow(mWindow, mContext);

    const RGBColor red{65535, 0, 0};
    ASSERT_EQ(SetWindowContentColor(mWindow, &red), noErr);
    ASSERT_EQ(GetWindowContentColor(mWindow, &colour), noErr);
    EXPECT_EQ(colour.red, 65535);
    EXPECT_EQ(colour.green, 0);
    // Only what changed is drawn again: the whole content, in the new colour.
    CGContextRef after = Carbon::CreateRecordingContext(300, 200);
    Carbon::RenderWindow(mWindow, after);
    const std::string recording = Carbon::GetRecording(after);
    CGContextRelease(after);
    EXPECT_NE(recording.find("fill nonzero rgba(1,0,0,1) clip 0,22,300,178"), std::string::npos)
        << recording;
    EXPECT_EQ(SetWindowContentColor(mWindow, nullptr), paramErr);
}

TEST_F(CompositingTest, StructuresAreAskedOnceUntilTheyMayHaveChanged) {
    Painter ringed(mContent, "ringed", CGRectMake(20, 20, 40, 40), mLog);
    Painter other(mContent, "other", CGRectMake(100, 20, 40, 40), mLog);
    ringed.structureMargin = 2;
    int asked = 0;
    const EventTypeSpec partBounds{kEventClassControl, kEventControlGetPartBounds};
    EventHandlerRef counter = nullptr;
    InstallEventHandler(
        GetControlEventTarget(ringed.view),
        [](EventHandlerCallRef next, EventRef event, void* data) -> OSStatus {
            ++*static_cast<int*>(data);
            return CallNextEventHandler(next, event);
        },
        1, &partBounds, &asked, &counter);
    Carbon::RenderWholeWindow(mWindow, mContext);
    EXPECT_EQ(asked, 1);
    // Another view's redraw costs the ringed view nothing.
    HIViewSetNeedsDisplay(other.view, true);
    Carbon::RenderWindow(mWindow, mContext);
    EXPECT_EQ(asked, 1);
    struct Change {
        const char* name;
        void (*apply)(HIViewRef);
    };
    const Change changes[] = {
        {"reshaped", [](HIViewRef v) { HIViewReshapeStructure(v); }},
        {"moved", [](HIViewRef v) { HIViewMoveBy(v, 1, 0); }},
        {"scrolled", [](HIViewRef v) { HIViewSetBoundsOrigin(v, 0, 2); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        int before = asked;
        change.apply(ringed.view);
        Carbon::RenderWindow(mWindow, mContext);
        EXPECT_EQ(asked, before + 1);
    }
    // A reshaped structure repaints where the old one reached.
    mLog.clear();
    HIViewReshapeStructure(ringed.view);
    Carbon::RenderWindow(mWindow, mContext);
    ASSERT_FALSE(mLog.empty());
    EXPECT_EQ(mLog.front(), "ringed -2,0,44,44") << mLog.front();
    RemoveEventHandler(counter);
}

// A sheet has no frame and the parent's background: a line along its sides
// and bottom, drawn over its content, shows where it ends.
TEST_F(CompositingTest, ASheetsEdgeIsDrawnOverItsContent) {
    HIViewRef content = nullptr;
    WindowRef sheet = ShowSheet(content);
    Painter cover(content, "cover", CGRectMake(0, 0, 200, 80), mLog);
    const std::string recording = RecordSheet(sheet, true);
    const std::size_t covered = recording.find("M 0,0 L 200,0 L 200,80 L 0,80 Z");
    ASSERT_NE(covered, std::string::npos) << recording;
    for (const char* line : {"M 0,0 L 1,0 L 1,80 L 0,80 Z", "M 199,0 L 200,0 L 200,80 L 199,80 Z",
                             "M 0,79 L 200,79 L 200,80 L 0,80 Z"}) {
        const std::size_t at = recording.find(line, covered);
        EXPECT_NE(at, std::string::npos) << line << " after the content in\n" << recording;
    }
    // A document window's content gets no such line.
    Carbon::RenderWholeWindow(mWindow, mContext);
    EXPECT_EQ(Recording().find("rgba(0.6,0.6,0.6,1)"), std::string::npos) << Recording();
    HideSheetWindow(sheet);
    DisposeWindow(sheet);
}

TEST_F(CompositingTest, ADirtyAreaBetweenPixelsIsRedrawnInWholePixels) {
    // A view placed between pixels: redrawing what lies under it in only a
    // part of its edge pixels would blend the background painted again
    // into what they showed, leaving a faint line.
    Painter under(mContent, "under", CGRectMake(0, 0, 200, 150), mLog);
    Painter between(under.view, "between", CGRectMake(10.5, 10.5, 40, 30), mLog);
    Carbon::RenderWholeWindow(mWindow, mContext);
    mLog.clear();
    HIViewSetNeedsDisplay(between.view, true);
    Carbon::RenderWindow(mWindow, mContext);
    EXPECT_EQ(mLog, (std::vector<std::string>{"under 10,10,41,31", "between 0,0,40,30"}));
}

// A view that paints all of its bounds (opaque) paints a dirty rect that
// lies inside it alone: the views it lies in leave that rect to it, and
// still paint what reaches past it.
TEST_F(CompositingTest, WhatAnOpaqueViewPaintsWholeIsLeftToIt) {
    Painter frame(mContent, "frame", CGRectMake(0, 0, 300, 150), mLog);
    Painter box(frame.view, "box", CGRectMake(10, 10, 100, 50), mLog);
    Painter inner(box.view, "inner", CGRectMake(5, 5, 20, 20), mLog);
    Painter beside(frame.view, "beside", CGRectMake(150, 10, 50, 50), mLog);
    ASSERT_EQ(HIViewChangeFeatures(box.view, kHIViewFeatureIsOpaque, 0), noErr);
    Carbon::RenderWholeWindow(mWindow, mContext);
    struct Case {
        const char* name;
        HIViewRef view;
        CGRect spot;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"inside the opaque view", box.view, CGRectMake(30, 10, 20, 20), {"box 30,10,20,20"}},
        {"reaching past it",
         box.view,
         CGRectMake(90, 40, 30, 20),
         {"frame 100,50,30,20", "box 90,40,10,10"}},
        {"inside a view inside it",
         inner.view,
         CGRectMake(0, 0, 5, 5),
         {"box 5,5,5,5", "inner 0,0,5,5"}},
        {"in a view beside it",
         beside.view,
         CGRectMake(0, 0, 5, 5),
         {"frame 150,10,5,5", "beside 0,0,5,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        HIViewSetNeedsDisplayInRect(c.view, &c.spot, true);
        Carbon::RenderWindow(mWindow, mContext);
        EXPECT_EQ(mLog, c.drawn);
    }
}

// What a window's frame draws over its views (a sheet's edge) goes over an
// opaque view's redraw too.
TEST_F(CompositingTest, ASheetsEdgeStaysOverAnOpaqueView) {
    HIViewRef content = nullptr;
    WindowRef sheet = ShowSheet(content);
    Painter cover(content, "cover", CGRectMake(0, 0, 200, 80), mLog);
    ASSERT_EQ(HIViewChangeFeatures(cover.view, kHIViewFeatureIsOpaque, 0), noErr);
    RecordSheet(sheet, true);
    mLog.clear();
    const HIRect spot = CGRectMake(0, 20, 10, 10);
    HIViewSetNeedsDisplayInRect(cover.view, &spot, true);
    const std::string recording = RecordSheet(sheet, false);
    EXPECT_EQ(mLog, (std::vector<std::string>{"cover 0,20,10,10"}));
    const std::size_t covered = recording.find("M 0,0 L 200,0 L 200,80 L 0,80 Z");
    ASSERT_NE(covered, std::string::npos) << recording;
    EXPECT_NE(recording.find("M 0,0 L 1,0 L 1,80 L 0,80 Z", covered), std::string::npos)
        << recording;
    HideSheetWindow(sheet);
    DisposeWindow(sheet);
}
