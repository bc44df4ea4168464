// The day panel and its arrow buttons on the sample document: steps and
// Today, holding an arrow with the clock moving under the press, midnight
// (also on a day the clocks change), and the saved page format.
#include "Mac/Interface/Calendar/DayPanel.h"
#include "planner/Mac/Interface/Details/DetailsFixture.h"

#include "Engine/ByteIOStream.h"
#include "Engine/VectorOutputStream.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/LeftRightArrows.h"
#include "Mac/Interface/Calendar/MidnightTimer.h"
#include "Support/ScopedTimeZone.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/LowMem.h>

#include <vector>

using Vantrell::Merrow::Interface::DayPanel;
using Vantrell::Merrow::Interface::LeftRightArrows;
using Vantrell::Merrow::Interface::MidnightTimer;

namespace DetailsTest {
namespace {

class DayPanelTest : public DetailsFixture {
public:
    DayPanelTest()
        : mPanel(Window().AddView<DayPanel>(Document())) {
        Layout(mPanel);
    }

    // Presses the arrow, lets the clock run the seconds given between
    // moves, and releases at the point.
    void Hold(LeftRightArrows& arrows, const std::vector<EventTime>& waits, CGPoint release) {
        const HIViewRef view = arrows.GetControlRef();
        Driver().QueueMouse(kEventMouseDown, CarbonDriver::ToGlobal(view, {5, 5}));
        for (EventTime wait : waits) {
            Driver().QueueAdvanceClock(wait);
        }
        Driver().QueueMouse(kEventMouseUp, CarbonDriver::ToGlobal(view, release));
        Driver().Pump();
    }
    Time Day() const { return mPanel.GetDay(); }

    DayPanel& mPanel;
};

TEST_F(DayPanelTest, StepsAndToday) {
    EXPECT_EQ(Day(), At(2026, 3, 2));
    EXPECT_TRUE(mPanel.IsLabelHighlighted());
    mPanel.ProcessCommand(HICommand{0, 'NxtD', {}}, 0);
    EXPECT_EQ(Day(), At(2026, 3, 3));
    EXPECT_EQ(mPanel.GetList().GetStartTime(), At(2026, 3, 3));
    EXPECT_EQ(mPanel.GetList().GetEndTime(), At(2026, 3, 4));
    EXPECT_FALSE(mPanel.IsLabelHighlighted());
    mPanel.ProcessCommand(HICommand{0, 'PrvD', {}}, 0);
    mPanel.ProcessCommand(HICommand{0, 'PrvD', {}}, 0);
    EXPECT_EQ(Day(), At(2026, 3, 1));
    mPanel.GoToDate(At(2026, 12, 25, 17, 30));
    EXPECT_EQ(Day(), At(2026, 12, 25));
    EXPECT_EQ(mPanel.GetLabel().GetText().to_utf8(),
              MacFramework::FormatDate(At(2026, 12, 25), 4, 0).to_utf8());
    Driver().Click(mPanel.GetTodayButton().GetControlRef(), CGPointMake(8, 6));
    EXPECT_EQ(Day(), At(2026, 3, 2));
}

// Held down, an arrow steps once after the key-repeat delay, then once per
// repeat interval; the release adds nothing. A short click steps once, on
// release; a release outside steps nothing.
TEST_F(DayPanelTest, ArrowsRepeatWhileHeld) {
    const EventTime delay = LMGetKeyThresh() / 60.0;
    const EventTime interval = LMGetKeyRepThresh() / 60.0;
    LeftRightArrows& next = mPanel.GetNextArrows();

    Hold(next, {delay / 2}, {5, 5});
    EXPECT_EQ(Day(), At(2026, 3, 3)) << "a short click";

    Hold(next, {delay + 0.001, interval, interval}, {5, 5});
    EXPECT_EQ(Day(), At(2026, 3, 6)) << "one after the delay, then one per interval";

    Hold(next, {delay / 2}, {200, 200});
    EXPECT_EQ(Day(), At(2026, 3, 6)) << "released outside";
    EXPECT_EQ(next.GetDrawState(), kThemeStateActive);

    Hold(mPanel.GetPreviousArrows(), {}, {5, 5});
    EXPECT_EQ(Day(), At(2026, 3, 5));
}

// At midnight the highlight moves with the clock; the day shown stays.
TEST_F(DayPanelTest, MidnightMovesTheHighlightNotTheDay) {
    struct Row {
        const char* zone;
        Time lastMinute; // 23:59 on the day before a change of clocks, or not
    };
    for (const Row row :
         {Row{"UTC", At(2026, 3, 2, 23, 59)}, Row{"Europe/Berlin", At(2026, 3, 28, 23, 59)},
          Row{"Europe/Berlin", At(2026, 10, 24, 23, 59)}}) {
        SCOPED_TRACE(row.zone);
        ScopedTimeZone zone(row.zone);
        mClock.Set(row.lastMinute);
        // A panel made now aims its timer at the coming midnight.
        DayPanel& panel = Window().AddView<DayPanel>(Document());
        const Time today = row.lastMinute.DateOnly();
        ASSERT_EQ(panel.GetDay(), today);
        EXPECT_DOUBLE_EQ(MidnightTimer::SecondsToNextMidnight(), 60.0);
        mClock.Set(today + Minutes(1440));
        Driver().AdvanceClock(60.5);
        EXPECT_EQ(panel.GetDay(), today) << "the day shown stays";
        EXPECT_FALSE(panel.IsLabelHighlighted()) << "yesterday loses the highlight";
        // A day on which the clocks change lasts 23 or 25 hours.
        const double day = MidnightTimer::SecondsToNextMidnight();
        const Time next = today + Minutes(1440);
        EXPECT_DOUBLE_EQ(day, (next + Minutes(1440)).AsAbsoluteTime() - next.AsAbsoluteTime());
        panel.ProcessCommand(HICommand{0, 'NxtD', {}}, 0);
        EXPECT_TRUE(panel.IsLabelHighlighted());
    }
    // Both Berlin days are not 24 hours long.
    ScopedTimeZone berlin("Europe/Berlin");
    EXPECT_DOUBLE_EQ(At(2026, 3, 30).AsAbsoluteTime() - At(2026, 3, 29).AsAbsoluteTime(),
                     23 * 3600.0);
    EXPECT_DOUBLE_EQ(At(2026, 10, 26).AsAbsoluteTime() - At(2026, 10, 25).AsAbsoluteTime(),
                     25 * 3600.0);
}

// The page format travels in the 'DAmp' slot; a count of 0 reads as none,
// and other slots survive.
TEST_F(DayPanelTest, ThePageFormatSlotRoundTrips) {
    VectorOutputStream written;
    mPanel.Write(written);
    {
        ByteInputStream in(written.GetData().data(), written.size());
        Window().AddView<DayPanel>(Document()).Read(in);
    }
    // 'DAmp' with a count of 0, then a slot of someone else's.
    const unsigned char slots[] = {'D', 'A', 'm', 'p', 0, 0, 0, 4, 0, 0, 0, 0, 'X',
                                   'X', 'x', 'x', 0,   0, 0, 1, 7, 0, 0, 0, 0};
    ByteInputStream in(slots, sizeof slots);
    mPanel.Read(in);
    EXPECT_EQ(mPanel.GetList().GetPageFormat().Get(), nullptr);
    VectorOutputStream again;
    mPanel.Write(again);
    const std::string bytes(again.GetData().begin(), again.GetData().end());
    EXPECT_NE(bytes.find(std::string("XXxx\0\0\0\1\7", 9)), std::string::npos);
}

} // namespace
} // namespace DetailsTest
