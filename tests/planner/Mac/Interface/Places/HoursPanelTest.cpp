// The opening-hours grid and panel: painting rectangles of cells with the
// mouse, the whole-week buttons, cells found for points anywhere, the
// summary in words in two locales, and the help tags.
#include "Mac/Interface/Places/HoursPanel.h"

#include "Interface/Layouts/VerticalLayout.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"

#include <CoreFoundation/CFLocale.h>

#include <string>

using Vantrell::Merrow::Interface::HoursGadget;
using Vantrell::Merrow::Interface::HoursPanel;

namespace {

using MacFramework::String;

// The panel inside a level that counts the 'Hour' commands reaching it, as
// the place details would store them.
class HoursHost : public MacFramework::VerticalLayout {
public:
    explicit HoursHost(MacFramework::Control& parent)
        : VerticalLayout(parent, 0) {}
    // Counts a kHoursCommand and ends it here by returning noErr. Other commands take the base
    // layout's route, so the tally holds nothing but hours changes.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == HoursGadget::kHoursCommand) {
            ++mHourCommands;
            return noErr;
        }
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
    HoursPanel mPanel{*this};
    int mHourCommands = 0;
};

// The user's locale for one test, then the environment's again.
class LocaleScope {
public:
    // The setting is global to the process, and the destructor resets it to null instead of to an
    // earlier identifier. Scopes therefore must not be nested: the inner one's end would also
    // cancel the outer one's locale.
    explicit LocaleScope(const char* identifier) { CFLocaleSetCurrentIdentifier(identifier); }
    ~LocaleScope() { CFLocaleSetCurrentIdentifier(nullptr); }
};

// A default-constructed Hours is open all week, as the "all open" row below relies on, so a blank
// week has to be closed explicitly.
Hours Closed() {
    Hours hours;
    hours.SetAlwaysClosed();
    return hours;
}

// The open cells as "day:slot" ranges per day, for readable failures.
std::string OpenCells(const Hours& hours) {
    std::string text;
    for (int day = 0; day < 7; ++day) {
        for (int slot = 0; slot < 48; ++slot) {
            if (hours.IsOpenAt(day, slot)) {
                // `end` is the last open slot of the run, inclusive. With slots 18 to 34 open on
                // day 1 the text gains "1:18-34 ", trailing space included, which is why the
                // expected strings end in a space. A run stops at slot 47 and never continues into
                // the next day.
                int end = slot;
                while (end + 1 < 48 && hours.IsOpenAt(day, end + 1)) {
                    ++end;
                }
                text += std::to_string(day) + ":" + std::to_string(slot) + "-" +
                        std::to_string(end) + " ";
                // Jumps to the end of the run just written. The loop's own increment then moves
                // past it, so no run is reported twice.
                slot = end;
            }
        }
    }
    return text;
}

class HoursPanelTest : public PlacesFixture {
protected:
    // The base SetUp must come first because it provides mWindow. The grid gets its size from
    // LayOut before any test asks for cell positions, and the week starts closed so that whatever
    // OpenCells reports was painted by the test.
    void SetUp() override {
        PlacesFixture::SetUp();
        mHost = &mWindow->AddView<HoursHost>();
        LayOut(400, 440);
        Panel().SetHours(Closed());
    }
    HoursPanel& Panel() { return mHost->mPanel; }
    HoursGadget& Grid() { return Panel().GetGrid(); }
    // Returns the centre of a cell in the grid's own coordinates, which is what the driver calls
    // on the grid take. The result depends on the current layout, so work it out again after
    // resizing the grid.
    CGPoint Cell(int day, int slot) {
        CGRect r;
        Grid().GetSlotBounds(day, slot, r);
        return CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }

    HoursHost* mHost = nullptr;
};

TEST_F(HoursPanelTest, DraggingPaintsTheRectangleFromThePressedCell) {
    LocaleScope locale("en_US");
    // Monday 9:00 to Wednesday 17:00, then back to Monday 9:00.
    mDriver.Drag(Grid().GetControlRef(), {Cell(1, 18), Cell(2, 25), Cell(3, 34)});
    EXPECT_EQ(OpenCells(Grid().GetHours()), "1:18-34 2:18-34 3:18-34 ");
    // The whole drag counts as one command, however many cells it crossed. SetHours in SetUp sent
    // none, or the count would be higher.
    EXPECT_EQ(mHost->mHourCommands, 1);
    EXPECT_EQ(Panel().GetSummary().to_utf8(), "Mon-Wed: 9:00\u202fAM-5:30\u202fPM");

    Panel().SetHours(Closed());
    // Coming back to the pressed cell shrinks the rectangle to that cell. Cells covered earlier in
    // the same drag must return to closed, so the painting cannot simply add up cells along the
    // path.
    mDriver.Drag(Grid().GetControlRef(), {Cell(1, 18), Cell(3, 34), Cell(1, 18)});
    EXPECT_EQ(OpenCells(Grid().GetHours()), "1:18-18 ");

    // A click toggles one cell back and is one more change.
    mDriver.Click(Grid().GetControlRef(), Cell(1, 18));
    EXPECT_EQ(OpenCells(Grid().GetHours()), "");
    // Two drags and one click make three. The SetHours call between them adds nothing.
    EXPECT_EQ(mHost->mHourCommands, 3);
}

TEST_F(HoursPanelTest, TheWholeWeekButtonsSendAChangeEachTime) {
    // The week is closed from SetUp on, so neither press alters the hours, yet both must send the
    // command.
    for (int press = 1; press <= 2; ++press) {
        mDriver.Click(CarbonDriver::FindViewByTitle(mWindow->GetWindowRef(), "Always closed"),
                      CGPointMake(10, 6));
        EXPECT_EQ(mHost->mHourCommands, press);
        EXPECT_EQ(Panel().GetSummary().to_utf8(), "Always closed");
    }
    mDriver.Click(CarbonDriver::FindViewByTitle(mWindow->GetWindowRef(), "Always open"),
                  CGPointMake(10, 6));
    EXPECT_TRUE(Grid().GetHours().AlwaysOpen());
    EXPECT_EQ(Panel().GetSummary().to_utf8(), "Always open");
}

TEST_F(HoursPanelTest, PointsMapToCellsInsideTheGrid) {
    CGRect box;
    Grid().GetBoxBounds(box);
    struct Row {
        CGPoint point;
        int day;
        int slot;
    };
    // Points outside the box are pulled to the nearest cell. Days run across and slots run down:
    // above and left gives 0:0, beyond the lower right corner gives 6:47, and just below the first
    // column gives 0:47.
    const Row rows[] = {
        {CGPointMake(-50, -50), 0, 0},
        {CGPointMake(CGRectGetMaxX(box) + 50, CGRectGetMaxY(box) + 50), 6, 47},
        {CGPointMake(box.origin.x + 1, CGRectGetMaxY(box) + 5), 0, 47},
        {Cell(4, 20), 4, 20},
    };
    for (const Row& row : rows) {
        // Starting at -1, which no cell uses, shows up a FindSlot that leaves its results unset.
        int day = -1;
        int slot = -1;
        Grid().FindSlot(row.point, day, slot);
        EXPECT_EQ(day, row.day) << row.point.x << "," << row.point.y;
        EXPECT_EQ(slot, row.slot) << row.point.x << "," << row.point.y;
    }
    // Pressing left of the grid and dragging below it paints to the edges.
    mDriver.Drag(Grid().GetControlRef(), {CGPointMake(2, Cell(0, 40).y),
                                          CGPointMake(box.origin.x + 2, CGRectGetMaxY(box) + 40)});
    EXPECT_EQ(OpenCells(Grid().GetHours()), "0:40-47 ");

    // A grid smaller than its labels has no cells: nothing is painted.
    HIRect tiny = CGRectMake(0, 0, 10, 10);
    HIViewSetFrame(Grid().GetControlRef(), &tiny);
    // With no cells to find, FindSlot still answers 0:0. That answer alone does not mean a cell
    // was hit, so the click below checks separately that cell 0:0 stays closed and that no command
    // is sent.
    int day = -1;
    int slot = -1;
    Grid().FindSlot(CGPointMake(5, 5), day, slot);
    EXPECT_EQ(day, 0);
    EXPECT_EQ(slot, 0);
    const int commands = mHost->mHourCommands;
    mDriver.Click(Grid().GetControlRef(), CGPointMake(5, 5));
    EXPECT_EQ(OpenCells(Grid().GetHours()), "0:40-47 ");
    EXPECT_EQ(mHost->mHourCommands, commands);
}

TEST_F(HoursPanelTest, TheSummaryInWordsFollowsTheLocale) {
    // Builds a closed week with the same open range on the listed days. The last slot is
    // inclusive: 18 to 33 is 9:00 to 17:00, because slot 33 covers 16:30 to 17:00.
    auto week = [](std::initializer_list<int> days, int slot1, int slot2) {
        Hours hours = Closed();
        for (int day : days) {
            hours.SetSlots(day, day, slot1, slot2, true);
        }
        return hours;
    };
    Hours sundayOpen = week({1, 2, 3, 4, 5}, 18, 33);
    sundayOpen.SetSlots(0, 0, 0, 47, true);
    Hours allOpen;
    struct Row {
        const char* name;
        Hours hours;
        const char* us;
        const char* day24;
    };
    // Monday to Friday together become "Weekdays" and a run of three days becomes a range, while
    // Mon, Tue and Thu are listed singly. Slots 46 and 47 end at the close of the day, which is
    // written as 12:00 AM or 00:00.
    const Row rows[] = {
        {"weekdays", week({1, 2, 3, 4, 5}, 18, 33), "Weekdays: 9:00\u202fAM-5:00\u202fPM",
         "Weekdays: 09:00-17:00"},
        {"separate days", week({1, 2, 4}, 18, 33), "Mon, Tue, Thu: 9:00\u202fAM-5:00\u202fPM",
         "Mon, Tue, Thu: 09:00-17:00"},
        {"a run of days", week({1, 2, 3}, 18, 33), "Mon-Wed: 9:00\u202fAM-5:00\u202fPM",
         "Mon-Wed: 09:00-17:00"},
        {"a day open all day", sundayOpen, "Sun: Always open; Weekdays: 9:00\u202fAM-5:00\u202fPM",
         "Sun: Always open; Weekdays: 09:00-17:00"},
        {"until midnight", week({6}, 46, 47), "Sat: 11:00\u202fPM-12:00\u202fAM",
         "Sat: 23:00-00:00"},
        {"all open", allOpen, "Always open", "Always open"},
        {"all closed", Closed(), "Always closed", "Always closed"},
    };
    for (const char* locale : {"en_US", "en_GB"}) {
        // The locale must be in force while HoursToText runs. Only the form of the times differs
        // between the two columns; the day names and the words are the same.
        LocaleScope scope(locale);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(locale) + " " + row.name);
            EXPECT_EQ(HoursPanel::HoursToText(row.hours).to_utf8(),
                      std::string(locale) == "en_US" ? row.us : row.day24);
        }
    }
}

TEST_F(HoursPanelTest, HelpTagsReadTheHoursOut) {
    LocaleScope locale("en_US");
    Hours hours = Closed();
    hours.SetSlots(1, 1, 18, 33, true);
    Panel().SetHours(hours);
    CGRect box;
    Grid().GetBoxBounds(box);
    HMHelpContentRec content{};
    // Three points above the box, over Monday's column, is the day's heading. Its tag gives the
    // hours of the whole day instead of one slot.
    ASSERT_EQ(Grid().SupplyContent(CGPointMake(Cell(1, 0).x, box.origin.y - 3), &content),
              kHMContentProvided);
    EXPECT_EQ(Grid().GetHelpText().to_utf8(), "Mon: 9:00\u202fAM-5:00\u202fPM");
    // A cell says its day and time, and whether the place is open then.
    ASSERT_EQ(Grid().SupplyContent(Cell(3, 19), &content), kHMContentProvided);
    EXPECT_EQ(Grid().GetHelpText().to_utf8(), "Closed Wed: 9:30\u202fAM-10:00\u202fAM");
    // The record handed to the Help Manager must carry the same text that GetHelpText reports.
    EXPECT_EQ(String::Retain(content.content[0].u.tagCFString).to_utf8(),
              "Closed Wed: 9:30\u202fAM-10:00\u202fAM");
    ASSERT_EQ(Grid().SupplyContent(Cell(1, 19), &content), kHMContentProvided);
    EXPECT_EQ(Grid().GetHelpText().to_utf8(), "Open Mon: 9:30\u202fAM-10:00\u202fAM");
    // Below the grid there is no tag, and this result also stops the Help Manager from asking the
    // enclosing views for one.
    EXPECT_EQ(Grid().SupplyContent(CGPointMake(2, CGRectGetMaxY(box) + 3), &content),
              kHMContentNotProvidedDontPropagate);
}

} // namespace
