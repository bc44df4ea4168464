// Drags: a drag task started from a view (its image placed under the mouse,
// its result kept), the items as a receiving view reads them, the drag
// events a view with drag tracking hears while timers fire, and files
// dropped from outside the program.
#include "ControlFixture.h"

#include "Interface/Controls/CustomHIView.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Events/DragData.h"
#include "Interface/Events/DragTask.h"

#include "Support/ScratchFolder.h"

#include <Carbon/Drag.h>
#include <CoreGraphics/CGImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

// The plain text flavour, shared by Source, which adds it, FakeDesktop, which looks for it, and
// the DragData tests, so that the sending and receiving sides agree on one type.
constexpr FlavorType kText = 'TEXT';

// A view that starts a drag of one text item from a 30 by 40 region at
// (10, 20) when pressed.
class Source : public CustomHIView {
public:
    explicit Source(Control& parent)
        : CustomHIView(parent, 0) {}

    // Any point counts as part 1. A part code of 0 is kControlNoPart, which would mean that the
    // press hit nothing.
    ControlPartCode GetPartCodeAtLocation(Point) override { return 1; }
    // Building the DragTask runs the whole drag, so its result is already settled when the
    // constructor returns. Until then mTask is still empty, and code that runs during the drag has
    // to use the task it is handed. The view answers noErr however the drag ended; the outcome is
    // read from the kept task.
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override {
        mTask = std::make_unique<DragTask>(*this, where, modifiers);
        return noErr;
    }
    void AddDragFlavors(DragTask& task) override {
        // Three bytes, so the terminating zero of the literal is left out; FakeDesktop copies the
        // data whole and the desktop test compares it with "fig". The flavour has to come before
        // the bounds below, because an item exists only once it has a flavour, and setting the
        // bounds of an item the drag lacks gives badDragItemErr.
        AddDragItemFlavor(task.mDragRef, 0, kText, "fig", 3, 0);
        // The item is the region, on the screen.
        Point topLeft{}, bottomRight{};
        // The two corners are those of the region in ComputeDragRegion: (10, 20), and (10 + 30, 20
        // + 40) = (40, 60). If one changes, the other has to follow, or the item and its image
        // part ways.
        ViewToGlobalCoordinates(CGPointMake(10, 20), topLeft);
        ViewToGlobalCoordinates(CGPointMake(40, 60), bottomRight);
        // A Rect lists top, left, bottom, right, so each corner gives its v before its h.
        Rect bounds{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
        SetDragItemBounds(task.mDragRef, 0, &bounds);
    }
    // The region is in the view's own coordinates, unlike the item bounds above, which are global.
    void ComputeDragRegion(DragTask&, Vantrell::MutableShape& region) override {
        region = CGRectMake(10, 20, 30, 40);
    }

    // Empty until the view is pressed, which is why the tests assert it before reading a result:
    // an empty pointer means the press never reached TrackMouse.
    std::unique_ptr<DragTask> mTask;
};

// A view with drag tracking that takes drops and notes what it hears.
class Target : public CustomHIView {
public:
    // Tracking is turned on here for the control alone. Each test with a Target also turns on
    // automatic tracking for the window before the drag starts.
    explicit Target(Control& parent, bool accepts = true)
        : CustomHIView(parent, 0)
        , mAccepts(accepts) {
        SetControlDragTrackingEnabled(GetControlRef(), true);
    }
    // With false here the view hears none of the four drag events below; the timer test's last row
    // relies on that.
    bool DragIsAcceptable(DragRef) override { return mAccepts; }
    void DragEnter(DragRef) override { Note(kEventControlDragEnter); }
    void DragWithin(DragRef) override { Note(kEventControlDragWithin); }
    void DragLeave(DragRef) override { Note(kEventControlDragLeave); }
    OSStatus DragReceive(DragRef drag) override {
        Note(kEventControlDragReceive);
        // The location has to be set while the drop is being received, since the task reports it
        // once the drag is over. Left at 0, nothing is set and the task reports
        // kDragStandardDropLocationUnknown.
        if (mDropLocation != 0) {
            SetStandardDropLocation(drag, mDropLocation);
        }
        DragData data(drag);
        mItems = data.CountItems();
        // DragData counts items from 0, while the Drag Manager's own calls want an item's
        // reference number; GetItemRef turns the one into the other for GetFlavorData.
        for (std::uint16_t i = 0; i < mItems; ++i) {
            if (data.ItemHasFlavor(i, kDragFlavorTypeHFS)) {
                HFSFlavor file{};
                // Goes in as the room in the buffer and comes back as the number of bytes read, so
                // it is set afresh for each item.
                Size size = sizeof(file);
                GetFlavorData(drag, data.GetItemRef(i), kDragFlavorTypeHFS, &file, &size, 0);
                mFiles.emplace_back(file.fileSpec.path);
            }
        }
        return noErr;
    }
    // Only a repeat of the last entry is folded, so the order stays visible: within, within, tick,
    // tick, within is kept as within, tick, within. Tests can then compare whole sequences without
    // depending on how often an event came.
    void Note(UInt32 kind) {
        if (mEvents.empty() || mEvents.back() != kind) {
            mEvents.push_back(kind);
        }
        if (kind == kEventControlDragWithin) {
            ++mWithin;
        }
    }

    bool mAccepts;
    // Where the view says a drop on it went (0: it says nothing).
    StandardDropLocation mDropLocation = 0;
    std::vector<UInt32> mEvents; // repeats folded
    int mWithin = 0;
    // Set anew by each drop, whereas mFiles grows from one drop to the next.
    std::uint16_t mItems = 0;
    std::vector<std::string> mFiles;
};

// The task is built directly, not through a press, so source.mTask stays empty here and the local
// task is the one to ask.
TEST(DragTest, TheImageSitsWhereTheRegionIsAgainstTheMouse) {
    ControlFixture fixture;
    Source source(fixture.Root());
    source.SetBounds(CGRectMake(0, 0, 100, 100));
    // Nobody is under the mouse when it goes up: the drag is cancelled,
    // which the task keeps rather than throws.
    DragTask task(source, CGPointMake(15, 30), 0);
    Carbon::DragImageInfo image{};
    ASSERT_EQ(Carbon::GetDragImageInfo(task.mDragRef, &image), noErr);
    // The offset is the region's corner less the mouse: 10 - 15 = -5 across and 20 - 30 = -10
    // down. The image is as large as the region, 30 by 40.
    EXPECT_EQ(image.offset.x, -5);
    EXPECT_EQ(image.offset.y, -10);
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image.image), 30U);
    EXPECT_EQ(CGImageGetHeight(image.image), 40U);
    EXPECT_EQ(task.GetTrackingResult(), userCanceledErr);
    EXPECT_EQ(task.GetStandardDropLocation(), kDragStandardDropLocationUnknown);
}

// The reference numbers 7 and 9 are neither consecutive nor equal to any index, so mixing up a
// reference, a 0-based index and a 1-based index shows at once.
TEST(DragTest, ItemsCountFromZeroAsTheReceiverSeesThem) {
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    AddDragItemFlavor(drag, 7, kText, "a", 1, 0);
    // The same reference number adds a second flavour to item 7 and makes no new item, hence the
    // count of 2 below.
    AddDragItemFlavor(drag, 7, 'utf8', "a", 1, flavorSenderOnly);
    AddDragItemFlavor(drag, 9, 'utf8', "b", 1, 0);
    // An item holds a flavour once. The refused call leaves the first data in place: the read
    // further down still gets 'b', not 'c'.
    EXPECT_EQ(AddDragItemFlavor(drag, 9, 'utf8', "c", 1, 0), duplicateFlavorErr);
    DragData data(drag);
    EXPECT_EQ(data.CountItems(), 2);
    EXPECT_EQ(data.GetItemRef(0), 7U) << "index 0 is the Drag Manager's item 1";
    EXPECT_EQ(data.GetItemRef(1), 9U);
    // Asking for the reference of an item past the end throws, but asking whether such an item has
    // a flavour, as with index 5 below, is simply answered with false.
    EXPECT_THROW(data.GetItemRef(2), std::exception);
    EXPECT_TRUE(data.ItemHasFlavor(0, kText));
    EXPECT_FALSE(data.ItemHasFlavor(1, kText));
    EXPECT_FALSE(data.ItemHasFlavor(5, kText));
    FlavorFlags flags = 0;
    EXPECT_EQ(GetFlavorFlags(drag, 7, 'utf8', &flags), noErr);
    EXPECT_EQ(flags, flavorSenderOnly);
    char bytes[4] = {};
    // The buffer has room for four bytes; the call brings size down to the one byte the flavour
    // holds.
    Size size = sizeof(bytes);
    EXPECT_EQ(GetFlavorData(drag, 9, 'utf8', bytes, &size, 0), noErr);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(bytes[0], 'b');
    // Before the drag an item's bounds are as set; only items it has have them.
    Rect set{10, 20, 30, 40}, read{};
    EXPECT_EQ(SetDragItemBounds(drag, 9, &set), noErr);
    EXPECT_EQ(GetDragItemBounds(drag, 9, &read), noErr);
    // As a Rect, {10, 20, 30, 40} is top 10, left 20, bottom 30, right 40. Four different values
    // make a swapped side show.
    EXPECT_EQ(read.top, 10);
    EXPECT_EQ(read.right, 40);
    EXPECT_EQ(SetDragItemBounds(drag, 8, &set), badDragItemErr);
    EXPECT_EQ(GetDragItemBounds(drag, 8, &read), badDragItemErr);
    // The test made this drag with NewDrag and so disposes of it. data refers to the same drag and
    // must not be used after this.
    DisposeDrag(drag);
}

TEST(DragTest, AnItemIsReadOnlyWhenItsFlavourHasExactlyTheSizeAsked) {
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    const std::uint32_t serial = 0x01020304;
    AddDragItemFlavor(drag, 3, 'Wish', &serial, sizeof(serial), flavorSenderOnly);
    // A flavour with no bytes is still present: asking for it with size 0 succeeds, which differs
    // from asking for a flavour the item lacks.
    AddDragItemFlavor(drag, 3, kText, "", 0, 0);
    DragData data(drag);
    struct Row {
        const char* name;
        std::uint16_t index;
        FlavorType flavor;
        Size size;
        bool read;
    };
    // The wanted flavour holds four bytes, so 2 and 8 fail on either side of it; a larger buffer
    // is refused, not partly filled. Index 0xFFFF is the largest the 16-bit type holds: adding 1
    // to it in 16 bits gives 0, so a 1-based conversion done in that width would slip past a range
    // check.
    const Row rows[] = {
        {"exactly its size", 0, 'Wish', 4, true},
        {"a buffer too small", 0, 'Wish', 2, false},
        {"a buffer too large", 0, 'Wish', 8, false},
        {"a flavour it has not", 0, 'hfs ', 4, false},
        {"an item the drag has not", 1, 'Wish', 4, false},
        {"the index past every item", 0xFFFF, 'Wish', 4, false},
        {"an empty flavour read as empty", 0, kText, 0, true},
    };
    for (const Row& row : rows) {
        // Eight bytes, the largest size any row asks for, so that even the refused read has a real
        // buffer behind it.
        unsigned char buffer[8];
        // A known fill lets the checks below tell bytes that were written from bytes that were
        // left alone.
        std::memset(buffer, 0xAB, sizeof(buffer));
        EXPECT_EQ(data.GetItem(row.index, row.flavor, buffer, row.size), row.read) << row.name;
        // The empty flavour falls into neither branch: it is read, but there are no bytes to
        // compare, so only the returned true counts.
        if (row.read && row.size == 4) {
            std::uint32_t read = 0;
            std::memcpy(&read, buffer, sizeof(read));
            EXPECT_EQ(read, serial) << row.name;
            EXPECT_EQ(buffer[4], 0xAB) << row.name << ": nothing written past the size";
        } else if (!row.read) {
            EXPECT_TRUE(std::all_of(buffer, buffer + sizeof(buffer),
                                    [](unsigned char b) { return b == 0xAB; }))
                << row.name << ": the buffer is untouched";
        }
    }
    DisposeDrag(drag);
}

// A view that snaps the dragged item to a grid point while the drag is over
// it, as a list snaps a dragged row to the nearest place: it reads where the
// item is, then pins the drag so that the item's corner sits on the point.
class Snapper : public Target {
public:
    explicit Snapper(Control& parent, Point snap)
        : Target(parent)
        , mSnap(snap) {}
    // Each call records where the item was, pins the drag, then records where the image and the
    // item went. The order matters: reading the bounds after SetDragMouse would give the snapped
    // place, not the one the mouse brought.
    void DragWithin(DragRef drag) override {
        Target::DragWithin(drag);
        DragItemRef item = 0;
        // The Drag Manager counts items from 1 here. The reference number has to be asked for, as
        // it is the sender's choice; Source uses 0.
        GetDragItemReferenceNumber(drag, 1, &item);
        Rect bounds{};
        GetDragItemBounds(drag, item, &bounds);
        Point mouse{}, pinned{};
        GetDragMouse(drag, &mouse, &pinned);
        mItemBefore.push_back(bounds);
        // The item keeps its distance from the pinned point, so that distance is added to the snap
        // point. Measured from the source's corner, for the first move: the pinned point is (220,
        // 20), the item's corner (215, 10) and the snap (250, 50), so the pin is (250 + 220 - 215,
        // 50 + 20 - 10) = (255, 60). The item, 5 left of it and 10 above, lands on (250, 50).
        Point pin{static_cast<short>(mSnap.v + pinned.v - bounds.top),
                  static_cast<short>(mSnap.h + pinned.h - bounds.left)};
        SetDragMouse(drag, pin);
        CGRect image{};
        Carbon::GetDragImageBounds(drag, &image);
        mImageAfter.push_back(image);
        GetDragItemBounds(drag, item, &bounds);
        mItemAfter.push_back(bounds);
    }

    Point mSnap;
    // One entry for each DragWithin call, without the folding of mEvents, so an index here matches
    // a mouse move.
    std::vector<Rect> mItemBefore, mItemAfter;
    std::vector<CGRect> mImageAfter;
};

TEST(DragTest, APinnedDragDrawsItsImageAndItemWhereTheViewSnappedThem) {
    ControlFixture fixture;
    SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
    Source source(fixture.Root());
    source.SetBounds(CGRectMake(0, 0, 100, 100));
    // Given in the source's coordinates; the target starts 200 to the right, so this is (50, 50)
    // inside the target.
    HIPoint snapPoint = fixture.Global(source.GetControlRef(), {250, 50});
    Point snap{static_cast<short>(snapPoint.y), static_cast<short>(snapPoint.x)};
    Snapper target(fixture.Root(), snap);
    target.SetBounds(CGRectMake(200, 0, 100, 100));
    CarbonDriver& driver = fixture.Driver();
    ControlRef over = target.GetControlRef();
    HIPoint down = fixture.Global(source.GetControlRef(), {15, 30});
    HIPoint first = fixture.Global(over, {20, 20});
    HIPoint second = fixture.Global(over, {27, 31});
    driver.QueueMouse(kEventMouseDown, down);
    // Entering the view; the moves after it are within.
    driver.QueueMouse(kEventMouseDragged, fixture.Global(over, {10, 10}));
    driver.QueueMouse(kEventMouseDragged, first);
    // A second move shows that a pin lasts only until the mouse moves: the item is expected at the
    // mouse's offset again, not at the snap point.
    driver.QueueMouse(kEventMouseDragged, second);
    driver.QueueMouse(kEventMouseUp, second);
    // The press starts the drag inside TrackMouse, and the drag takes the queued moves and the
    // release, so everything has to be queued before this call.
    driver.Pump();
    ASSERT_TRUE(source.mTask);
    // The loop below reads entries 0 and 1, so the test has to stop here if there are fewer. More
    // are allowed and are not looked at.
    ASSERT_GE(target.mItemBefore.size(), 2U);
    // Before the view pins it, the item has moved with the mouse: its
    // corner keeps its place against the mouse, (-5, -10).
    for (std::size_t i = 0; i < 2; ++i) {
        HIPoint mouse = i == 0 ? first : second;
        EXPECT_EQ(target.mItemBefore[i].left, mouse.x - 5) << i;
        EXPECT_EQ(target.mItemBefore[i].top, mouse.y - 10) << i;
        EXPECT_EQ(target.mItemBefore[i].right - target.mItemBefore[i].left, 30) << i;
        EXPECT_EQ(target.mItemBefore[i].bottom - target.mItemBefore[i].top, 40) << i;
        // Pinned: the image and the item sit on the snap point.
        EXPECT_EQ(target.mImageAfter[i].origin.x, snap.h) << i;
        EXPECT_EQ(target.mImageAfter[i].origin.y, snap.v) << i;
        EXPECT_EQ(target.mImageAfter[i].size.width, 30) << i;
        EXPECT_EQ(target.mImageAfter[i].size.height, 40) << i;
        EXPECT_EQ(target.mItemAfter[i].left, snap.h) << i;
        EXPECT_EQ(target.mItemAfter[i].top, snap.v) << i;
    }
}

TEST(DragTest, TheDropLocationIsWhatTheViewThatTookTheDropSaid) {
    struct Row {
        const char* name;
        StandardDropLocation said;
        StandardDropLocation reported;
    };
    const Row rows[] = {
        {"a view standing for the Trash", kDragStandardDropLocationTrash,
         kDragStandardDropLocationTrash},
        {"an ordinary view", 0, kDragStandardDropLocationUnknown},
    };
    for (const Row& row : rows) {
        // A new window and new views for each row, so no events or drop location carry over from
        // the row before.
        ControlFixture fixture;
        SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
        Source source(fixture.Root());
        source.SetBounds(CGRectMake(0, 0, 100, 100));
        Target target(fixture.Root());
        target.mDropLocation = row.said;
        target.SetBounds(CGRectMake(200, 0, 100, 100));
        CarbonDriver& driver = fixture.Driver();
        driver.QueueMouse(kEventMouseDown, fixture.Global(source.GetControlRef(), {15, 30}));
        driver.QueueMouse(kEventMouseDragged, fixture.Global(target.GetControlRef(), {20, 20}));
        driver.QueueMouse(kEventMouseUp, fixture.Global(target.GetControlRef(), {20, 20}));
        driver.Pump();
        ASSERT_TRUE(source.mTask) << row.name;
        EXPECT_EQ(source.mTask->GetTrackingResult(), noErr) << row.name;
        EXPECT_EQ(source.mTask->GetStandardDropLocation(), row.reported) << row.name;
    }
}

// Has the same type as the event kinds, so that firings can stand among the drag events in
// Target::mEvents and their order be compared.
constexpr UInt32 kTick = 'tick';

// A repeating timer (a view's auto-scroll) that notes its firings among the
// target's drag events.
struct Ticker {
    explicit Ticker(Target& target)
        : target(target) {
        // Fires first after 0.2 seconds and then every 0.2. The timer holds this object's address,
        // so a Ticker must stay where it was built.
        InstallEventLoopTimer(GetMainEventLoop(), 0.2, 0.2, Fire, this, &timer);
    }
    // Without this the timer could fire into a Ticker that is gone.
    ~Ticker() { RemoveEventLoopTimer(timer); }
    static void Fire(EventLoopTimerRef, void* self) {
        auto* ticker = static_cast<Ticker*>(self);
        // Counts every firing, while Note folds firings in a row into one entry.
        ++ticker->fired;
        ticker->target.Note(kTick);
    }
    Target& target;
    EventLoopTimerRef timer = nullptr;
    int fired = 0;
};

TEST(DragTest, AViewWithTrackingHearsTheDragWhileTimersFire) {
    struct Row {
        const char* name;
        bool endOutside;
        bool accepts;
        std::vector<UInt32> events;
        OSErr result;
    };
    // The first move enters, the second is within, the three ticks fold into one, and the third
    // move is within again; the release then gives receive or leave. The view that refuses the
    // drag has only the ticks in its list, and the drag ends as cancelled even though the release
    // is over it.
    const Row rows[] = {
        {"dropped on the view",
         false,
         true,
         {kEventControlDragEnter, kEventControlDragWithin, kTick, kEventControlDragWithin,
          kEventControlDragReceive},
         noErr},
        {"released outside it",
         true,
         true,
         {kEventControlDragEnter, kEventControlDragWithin, kTick, kEventControlDragWithin,
          kEventControlDragLeave},
         userCanceledErr},
        {"a view that would not take it", false, false, {kTick}, userCanceledErr},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
        Source source(fixture.Root());
        source.SetBounds(CGRectMake(0, 0, 100, 100));
        Target target(fixture.Root(), row.accepts);
        target.SetBounds(CGRectMake(200, 0, 100, 100));
        // Declared after the target, so it is destroyed first and its reference to the target
        // holds for as long as the timer can fire.
        Ticker ticker(target);
        CarbonDriver& driver = fixture.Driver();
        ControlRef over = target.GetControlRef();
        driver.QueueMouse(kEventMouseDown, fixture.Global(source.GetControlRef(), {15, 30}));
        driver.QueueMouse(kEventMouseDragged, fixture.Global(over, {20, 20}));
        driver.QueueMouse(kEventMouseDragged, fixture.Global(over, {25, 25}));
        // Three steps of one timer period each, queued between two moves, so the three firings
        // fall while the drag is under way.
        for (int i = 0; i < 3; ++i) {
            driver.QueueAdvanceClock(0.2);
        }
        driver.QueueMouse(kEventMouseDragged, fixture.Global(over, {30, 30}));
        // The target is 100 wide, so 150 lies past its right edge. No move is queued there: the
        // release alone has to bring the leave.
        HIPoint end =
            row.endOutside ? fixture.Global(over, {150, 30}) : fixture.Global(over, {30, 30});
        driver.QueueMouse(kEventMouseUp, end);
        driver.Pump();
        ASSERT_TRUE(source.mTask) << row.name;
        EXPECT_EQ(target.mEvents, row.events) << row.name;
        EXPECT_EQ(ticker.fired, 3) << row.name << ": the timer fired during the drag";
        EXPECT_EQ(source.mTask->GetTrackingResult(), row.result) << row.name;
        // Lets the task go while both views and the fixture still exist; otherwise it would go
        // with source, after the target.
        source.mTask.reset();
    }
}

// What the desktop's handler saw and how it answers.
struct Desktop {
    // The verdict FakeDesktop hands back: how the drag ended, and where.
    Carbon::DesktopDragEnd end;
    // Where the drag comes back over the program's window, for an end there.
    std::vector<HIPoint> backOver;
    int calls = 0;
    std::string text;
};
// FakeDesktop is a plain function with no argument for the test's record, so it finds it here. It
// has to point at a live Desktop whenever the handler can be called.
Desktop* gDesktop = nullptr;

// Plays the desktop's part: it notes the call and the text of item 1, reports each point of
// backOver through moved, as if the pointer had come back there, and returns the prepared end.
Carbon::DesktopDragEnd FakeDesktop(DragRef drag, const std::function<void(HIPoint)>& moved) {
    ++gDesktop->calls;
    for (const Carbon::DragFlavorData& flavor : Carbon::GetDragItemFlavors(drag, 1)) {
        if (flavor.type == kText) {
            gDesktop->text.assign(flavor.data.begin(), flavor.data.end());
        }
    }
    for (HIPoint at : gDesktop->backOver) {
        moved(at);
    }
    return gDesktop->end;
}

// A drag whose pointer leaves the program's windows goes on as the
// desktop's drag: taken by another program, dropped nowhere, or brought
// back and dropped on a view, which then hears it as any drag.
TEST(DragTest, ADragLeavingTheWindowsGoesOnOnTheDesktop) {
    using Kind = Carbon::DesktopDragEnd::Kind;
    struct Row {
        const char* name;
        Kind kind;
        bool back;
        OSErr result;
        std::vector<UInt32> events;
    };
    const Row rows[] = {
        {"taken by another program",
         Kind::kTaken,
         false,
         noErr,
         {kEventControlDragEnter, kEventControlDragLeave}},
        {"dropped nowhere",
         Kind::kCancelled,
         false,
         userCanceledErr,
         {kEventControlDragEnter, kEventControlDragLeave}},
        {"brought back and dropped",
         Kind::kDroppedHere,
         true,
         noErr,
         {kEventControlDragEnter, kEventControlDragLeave, kEventControlDragEnter,
          kEventControlDragWithin, kEventControlDragReceive}},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
        Source source(fixture.Root());
        source.SetBounds(CGRectMake(0, 0, 100, 100));
        Target target(fixture.Root());
        target.SetBounds(CGRectMake(200, 0, 100, 100));
        const HIPoint back = fixture.Global(target.GetControlRef(), {40, 40});
        Desktop desktop;
        desktop.end = {row.kind, back};
        if (row.back) {
            // The same point twice: the first report makes the view hear enter, the second within.
            // The drop itself comes from the kDroppedHere end.
            desktop.backOver = {back, back};
        }
        gDesktop = &desktop;
        Carbon::SetDesktopDragHandler(FakeDesktop);
        CarbonDriver& driver = fixture.Driver();
        driver.QueueMouse(kEventMouseDown, fixture.Global(source.GetControlRef(), {15, 30}));
        driver.QueueMouse(kEventMouseDragged, fixture.Global(target.GetControlRef(), {20, 20}));
        // Off every window of the program.
        driver.QueueMouse(kEventMouseDragged, fixture.Global(target.GetControlRef(), {20, 900}));
        // No release is queued: once the pointer is off the windows, the handler's answer ends the
        // drag.
        driver.Pump();
        // Both are cleared before the first assertion, since a failing ASSERT returns from the
        // test at once, and gDesktop would be left pointing at a local that is gone.
        Carbon::SetDesktopDragHandler(nullptr);
        gDesktop = nullptr;
        ASSERT_TRUE(source.mTask) << row.name;
        EXPECT_EQ(desktop.calls, 1) << row.name;
        EXPECT_EQ(desktop.text, "fig") << row.name;
        EXPECT_EQ(source.mTask->GetTrackingResult(), row.result) << row.name;
        EXPECT_EQ(target.mEvents, row.events) << row.name;
        // Even a drag that was taken reports an unknown location, as nobody set one.
        EXPECT_EQ(source.mTask->GetStandardDropLocation(), kDragStandardDropLocationUnknown);
    }
}

class DropTest : public ScratchFolder {};

TEST_F(DropTest, AFileDroppedFromOutsideArrivesAsOneHFSItem) {
    ControlFixture fixture;
    SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
    Target target(fixture.Root());
    target.SetBounds(CGRectMake(0, 0, 200, 200));
    std::string path = PathOf("list.txt").string();
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before it is dropped.
    std::ofstream(path) << "fig\n";
    HIPoint where = fixture.Global(target.GetControlRef(), {50, 50});
    // The drop is over when the call returns, so the events can be checked without pumping the
    // driver.
    EXPECT_EQ(Carbon::DropFiles(fixture.Window(), where, {path}), noErr);
    EXPECT_EQ(target.mEvents, (std::vector<UInt32>{kEventControlDragEnter, kEventControlDragWithin,
                                                   kEventControlDragReceive}));
    EXPECT_EQ(target.mItems, 1);
    EXPECT_EQ(target.mFiles, (std::vector<std::string>{path}));

    // Dropped beside the view: nobody takes it.
    HIPoint beside = fixture.Global(target.GetControlRef(), {300, 50});
    // The target is 200 wide, so x = 300 is 100 past its right edge.
    EXPECT_EQ(Carbon::DropFiles(fixture.Window(), beside, {path}), userCanceledErr);
}

TEST_F(DropTest, TextDroppedFromOutsideArrivesAsOneUnicodeTextItem) {
    ControlFixture fixture;
    SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
    Target target(fixture.Root());
    target.SetBounds(CGRectMake(0, 0, 200, 200));
    HIPoint where = fixture.Global(target.GetControlRef(), {50, 50});
    // The last character lies outside ASCII, so the dropped text is not plain ASCII.
    EXPECT_EQ(Carbon::DropText(fixture.Window(), where, u"fig\u00E9"), noErr);
    EXPECT_EQ(target.mItems, 1);
    EXPECT_EQ(target.mEvents.back(), kEventControlDragReceive);
}

} // namespace
