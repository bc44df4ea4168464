// The month and week panels on the sample document: the month grid's rows
// and cells, the year's wrap, hidden days, a task dropped on a day cell;
// the week's Monday and its cells; the page-format slots of the three
// calendar panels; and pictures of the day, week and month panels.
#include "Mac/Interface/Calendar/DayPanel.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/Calendar/WeekPanel.h"
#include "Mac/Interface/Calendar/WeekView.h"
#include "planner/Mac/Interface/Details/DetailsFixture.h"

#include "Engine/ByteIOStream.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/DateFormatter.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Support/GoldenPictures.h"
#include "Support/PopplerTools.h"
#include "Support/TestPictures.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <Carbon/MacHelp.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Printing.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentList;
using Vantrell::Merrow::Interface::DayPanel;
using Vantrell::Merrow::Interface::MonthPanel;
using Vantrell::Merrow::Interface::MonthView;
using Vantrell::Merrow::Interface::WeekPanel;
using Vantrell::Merrow::Interface::WeekView;
using Vantrell::Merrow::Interface::WishDragRecord;

namespace DetailsTest {
namespace {

using MacFramework::String;

class CalendarPanelsTest : public DetailsFixture {
public:
    static bool Shown(MacFramework::Control& control) {
        return HIViewIsVisible(control.GetControlRef());
    }
    // The window made big enough for a month, and the panel filling it.
    void Fill(MacFramework::Control& panel) {
        const Rect bounds{40, 40, 40 + 520, 40 + 720};
        SetWindowBounds(Window().GetWindowRef(), kWindowContentRgn, &bounds);
        panel.SetBounds(CGRectMake(0, 0, 720, 520));
        Driver().Pump();
    }
    void Picture(const char* name) {
        const std::filesystem::path png = TestPictures::PathOf(name);
        ASSERT_TRUE(Driver().Snapshot(Window().GetWindowRef(), png.c_str()));
        EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
    }
    // A few events around today beside the sample's, for the pictures.
    void AddEvents() {
        Wish dentist = NewCalendarTask("Dentist", Now());
        NewEvent(dentist, At(2026, 3, 2, 15));
        Wish gym = NewCalendarTask("Exercise at the gym", Now());
        NewEvent(gym, At(2026, 3, 2, 7), true, true)->SetDuration(Minutes(45));
        Wish bills = NewCalendarTask("Pay the bills", Now());
        NewEvent(bills, At(2026, 3, 5), false);
    }
};

TEST_F(CalendarPanelsTest, MonthRowsAndTheYearsWrap) {
    MonthPanel& panel = Window().AddView<MonthPanel>(Document());
    MonthView& view = panel.GetMonthView();
    EXPECT_EQ(panel.GetLabel().GetText().to_utf8(), "March 2026");
    struct Row {
        Time date;
        int rows;
    };
    // February 2026 begins on a Sunday; May on a Friday, August on a
    // Saturday (31 days each); March on a Sunday.
    for (const Row row : {Row{At(2026, 2, 10), 4}, Row{At(2026, 5, 1), 6}, Row{At(2026, 8, 31), 6},
                          Row{At(2026, 3, 2), 5}}) {
        view.GoToDate(row.date);
        EXPECT_EQ(view.NumberOfRows(), row.rows) << view.GetTitle().to_utf8();
    }
    panel.GoToDate(At(2026, 12, 31, 23, 59));
    panel.ProcessCommand(HICommand{0, 'NxtM', {}}, 0);
    EXPECT_EQ(view.GetMonth(), 1);
    EXPECT_EQ(view.GetYear(), 2027);
    EXPECT_EQ(panel.GetLabel().GetText().to_utf8(), "January 2027");
    panel.ProcessCommand(HICommand{0, 'PrvM', {}}, 0);
    panel.ProcessCommand(HICommand{0, 'PrvM', {}}, 0);
    EXPECT_EQ(view.GetMonth(), 11);
    EXPECT_EQ(view.GetYear(), 2026);
    panel.GoToDate(At(2026, 1, 15));
    panel.ProcessCommand(HICommand{0, 'PrvM', {}}, 0);
    EXPECT_EQ(view.GetMonth(), 12);
    EXPECT_EQ(view.GetYear(), 2025);
    panel.ProcessCommand(HICommand{0, 'Toda', {}}, 0);
    EXPECT_EQ(view.GetMonth(), 3);
    EXPECT_EQ(view.GetYear(), 2026);
}

// Days beyond a short month are hidden lists; the lists that show take
// their own days, in the cell of their weekday; six rows are always
// reserved.
TEST_F(CalendarPanelsTest, MonthDaysAndCells) {
    MonthPanel& panel = Window().AddView<MonthPanel>(Document());
    Fill(panel);
    MonthView& view = panel.GetMonthView();
    const float height = view.GetGeometry().mMinHeight;
    view.GoToDate(At(2026, 2, 1));
    Driver().Pump();
    EXPECT_EQ(view.GetGeometry().mMinHeight, height);
    for (int day = 28; day <= 31; ++day) {
        EXPECT_EQ(Shown(view.GetDayList(day)), day == 28) << day;
    }
    EXPECT_EQ(view.GetDayList(14).GetStartTime(), At(2026, 2, 14));
    int row = 0;
    int column = 0;
    view.GetCellOfDay(14, row, column); // a Saturday
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 6);
    view.GoToDate(At(2026, 3, 1));
    EXPECT_TRUE(Shown(view.GetDayList(31)));
    EXPECT_EQ(view.GetDayList(31).GetStartTime(), At(2026, 3, 31));

    // A task dropped on a day's cell gets an event that day.
    Wish task = Document().FindWishByName("Buy groceries");
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    WishDragRecord(task).AddToDrag(drag, 1);
    EXPECT_EQ(view.GetDayList(20).DragReceive(drag), noErr);
    DisposeDrag(drag);
    std::vector<Appointment> events;
    Document().ExistingAppointmentsForWish(task->GetWishID(), events);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0]->GetStartTime().DateOnly(), At(2026, 3, 20));
    EXPECT_EQ(UndoName(), "Create Event");
}

TEST_F(CalendarPanelsTest, WeeksBeginOnMonday) {
    struct Row {
        Time time;
        Time monday;
    };
    for (const Row row :
         {Row{At(2026, 3, 8, 18), At(2026, 3, 2)}, // a Sunday
          Row{At(2026, 3, 2), At(2026, 3, 2)},     // a Monday
          Row{At(2026, 3, 4, 12), At(2026, 3, 2)}, Row{At(2027, 1, 1), At(2026, 12, 28)}}) {
        EXPECT_EQ(WeekPanel::StartOfWeek(row.time), row.monday);
    }
    WeekPanel& panel = Window().AddView<WeekPanel>(Document());
    Fill(panel);
    EXPECT_EQ(panel.GetStartTime(), At(2026, 3, 2));
    EXPECT_EQ(panel.GetLabel().GetText().to_utf8(),
              String::Format(String::Localized("%@ - %@", ""),
                             WeekPanel::ComputeDateString(At(2026, 3, 2)),
                             WeekPanel::ComputeDateString(At(2026, 3, 8)))
                  .to_utf8())
        << "Monday to Sunday";
    panel.ProcessCommand(HICommand{0, 'NxtW', {}}, 0);
    EXPECT_EQ(panel.GetStartTime(), At(2026, 3, 9));
    EXPECT_EQ(panel.GetWeekView().GetDayList(6).GetStartTime(), At(2026, 3, 15));
    panel.ProcessCommand(HICommand{0, 'PrvW', {}}, 0);
    panel.ProcessCommand(HICommand{0, 'PrvW', {}}, 0);
    EXPECT_EQ(panel.GetStartTime(), At(2026, 2, 23));
    panel.GoToDate(At(2026, 3, 8));
    EXPECT_EQ(panel.GetStartTime(), At(2026, 3, 2));

    // Saturday and Sunday share a cell's height; the rest are full cells.
    const CGRect bounds = CGRectMake(0, 0, 601, 401);
    WeekView& view = panel.GetWeekView();
    const CGRect monday = view.GetCellRect(0, bounds);
    const CGRect saturday = view.GetCellRect(5, bounds);
    const CGRect sunday = view.GetCellRect(6, bounds);
    EXPECT_EQ(monday.size.height, 199);
    EXPECT_EQ(saturday.size.height, 99);
    EXPECT_EQ(sunday.size.height, 99);
    EXPECT_EQ(sunday.origin.y, saturday.origin.y + 100);
    EXPECT_EQ(saturday.origin.x, view.GetCellRect(2, bounds).origin.x);
}

// Each panel keeps its page format in a slot of its own; a count of 0
// reads as none, and slots of others survive.
TEST_F(CalendarPanelsTest, PageFormatSlots) {
    struct Row {
        StorableObject* panel;
        std::string tag;
        std::function<PMPageFormat()> format;
    };
    DayPanel& day = Window().AddView<DayPanel>(Document());
    WeekPanel& week = Window().AddView<WeekPanel>(Document());
    MonthPanel& month = Window().AddView<MonthPanel>(Document());
    const Row rows[] = {
        {&day, "DAmp", [&] { return day.GetList().GetPageFormat().Get(); }},
        {&week, "WEmp", [&] { return week.GetWeekView().GetPageFormat().Get(); }},
        {&month, "MOmp", [&] { return month.GetMonthView().GetPageFormat().Get(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        std::string slots = row.tag + std::string("\0\0\0\4\0\0\0\0", 8) +
                            std::string("XXxx\0\0\0\1\7", 9) + std::string("\0\0\0\0", 4);
        ByteInputStream in(reinterpret_cast<const unsigned char*>(slots.data()),
                           std::uint32_t(slots.size()));
        row.panel->Read(in);
        EXPECT_EQ(row.format(), nullptr);
        VectorOutputStream out;
        row.panel->Write(out);
        const std::string bytes(out.GetData().begin(), out.GetData().end());
        EXPECT_EQ(bytes.find(row.tag), 0U) << "its own slot first";
        EXPECT_NE(bytes.find(std::string("XXxx\0\0\0\1\7", 9)), std::string::npos);
    }
}

// The week and the month each print on one page under their title, with
// the events of their days.
TEST_F(CalendarPanelsTest, WeekAndMonthPrintOnOnePage) {
    AddEvents();
    WeekPanel& week = Window().AddView<WeekPanel>(Document());
    MonthPanel& month = Window().AddView<MonthPanel>(Document());
    struct Row {
        const char* name;
        std::function<void()> print;
        std::string title;
    };
    const Row rows[] = {
        {"week", [&] { week.Print(); }, week.GetWeekView().GetTitle().to_utf8()},
        {"month", [&] { month.Print(); }, "March 2026"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char folder[] = "/tmp/merrow-calendar-print-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string pdf = std::string(folder) + "/calendar.pdf";
        row.print();
        Driver().Pump();
        Carbon::PrintDialogAnswer answer;
        answer.path = pdf;
        EXPECT_TRUE(Driver().AnswerPrintDialog(Window().GetWindowRef(), answer));
        Driver().Pump();
        const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
        const std::string text = CommandOutput("pdftotext '" + pdf + "' - 2>&1");
        // Kept for a person to look at when pictures are asked for.
        if (TestPictures::Asked()) {
            std::filesystem::copy_file(pdf,
                                       TestPictures::PathOf(std::string(row.name) + "-print.pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::remove_all(folder);
        const std::size_t pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
        EXPECT_NE(text.find(row.title), std::string::npos) << text;
        EXPECT_NE(text.find("Dentist"), std::string::npos) << text;
    }
}

// In a month as small as the main window shows it, a day with more events
// than its cell holds shows whole boxes only, and counts the others; a day
// of events without a time names them rather than show their symbols.
TEST_F(CalendarPanelsTest, ADayCellCountsTheEventsItHasNoRoomFor) {
    NewEvent(NewCalendarTask("Dentist", Now()), At(2026, 3, 4, 9));
    NewEvent(NewCalendarTask("Call the plumber", Now()), At(2026, 3, 4, 11, 30));
    NewEvent(NewCalendarTask("Pay the bills", Now()), At(2026, 3, 4, 15));
    for (const char* chore : {"Vacuum", "Wash dishes", "Do laundry"}) {
        NewEvent(NewCalendarTask(chore, Now()), At(2026, 3, 12), false);
    }
    MonthPanel& panel = Window().AddView<MonthPanel>(Document());
    const Rect bounds{40, 40, 40 + 290, 40 + 400};
    SetWindowBounds(Window().GetWindowRef(), kWindowContentRgn, &bounds);
    panel.SetBounds(CGRectMake(0, 0, 400, 290));
    Driver().Pump();
    const std::filesystem::path png = TestPictures::PathOf("month-crowded-days.png");
    ASSERT_TRUE(Driver().Snapshot(Window().GetWindowRef(), png.c_str()));
    for (const int day : {3, 4, 12}) {
        SCOPED_TRACE(day);
        AppointmentList& list = panel.GetMonthView().GetDayList(day);
        HIRect inside{};
        HIViewGetBounds(list.GetControlRef(), &inside);
        for (std::size_t i = 0; i < list.GetShownCount(); ++i) {
            EXPECT_TRUE(CGRectContainsRect(inside, list.GetLayoutInfos()[i].mFrame)) << i;
        }
        if (list.GetShownCount() < list.GetLayoutInfos().size()) {
            EXPECT_TRUE(CGRectContainsRect(inside, list.GetMoreFrame()));
        } else {
            EXPECT_TRUE(CGRectIsNull(list.GetMoreFrame()));
        }
    }
    // Events without a time are named, not shown as the symbol alone.
    EXPECT_GE(panel.GetMonthView().GetDayList(12).GetStrategyIndex(),
              AppointmentList::kSparsestNamingStrategy);
    AppointmentList& crowded = panel.GetMonthView().GetDayList(4);
    ASSERT_LT(crowded.GetShownCount(), 3U) << "too small for three";
    CGContextRef context = Carbon::CreateRecordingContext(400, 312);
    Carbon::RenderWholeWindow(Window().GetWindowRef(), context);
    const std::string drawn = Carbon::GetRecording(context);
    CGContextRelease(context);
    EXPECT_NE(drawn.find("text \"+" + std::to_string(3 - crowded.GetShownCount()) + "\""),
              std::string::npos)
        << drawn;
}

// Days that each hold far more events than their cells: every cell of the
// month and of the week shows the day's first events in time order (the
// one from the evening before first), and counts the others; what cannot
// show is not laid out. The count's tag names the first of the others and
// counts the rest.
TEST_F(CalendarPanelsTest, CrowdedDaysShowTheirFirstEventsAndCountTheOthers) {
    const Rect bounds{40, 40, 40 + 290, 40 + 800};
    SetWindowBounds(Window().GetWindowRef(), kWindowContentRgn, &bounds);
    MonthPanel& month = Window().AddView<MonthPanel>(Document());
    month.SetBounds(CGRectMake(0, 0, 400, 290));
    WeekPanel& week = Window().AddView<WeekPanel>(Document());
    week.SetBounds(CGRectMake(400, 0, 400, 290));
    Driver().Pump();
    const auto draw = [this] {
        CGContextRef context = Carbon::CreateRecordingContext(800, 312);
        Carbon::RenderWholeWindow(Window().GetWindowRef(), context);
        std::string drawn = Carbon::GetRecording(context);
        CGContextRelease(context);
        return drawn;
    };
    struct Day {
        AppointmentList* list;
        Time start;
        std::size_t sample; // the sample's own events that day, later in it
    };
    std::vector<Day> days;
    for (int day = 1; day <= 31; ++day) {
        days.push_back(Day{&month.GetMonthView().GetDayList(day), At(2026, 3, day), 0});
    }
    for (int day = 0; day < 7; ++day) {
        days.push_back(Day{&week.GetWeekView().GetDayList(day), At(2026, 3, 2 + day), 0});
    }
    draw();
    for (Day& day : days) {
        day.sample = day.list->GetLayoutInfos().size();
    }

    // Every day from 01:00 every two minutes, and from 23:30 to 00:30.
    constexpr int kDaily = 200;
    for (int i = 0; i < kDaily; ++i) {
        const std::string name = "Daily " + std::to_string(i);
        NewEvent(NewCalendarTask(name.c_str(), Now()), At(2026, 2, 1, 1) + Minutes(2 * i), true,
                 true);
    }
    NewEvent(NewCalendarTask("Night watch", Now()), At(2026, 2, 1, 23, 30), true, true)
        ->SetDuration(Minutes(60));
    const std::string drawn = draw();
    for (const Day& day : days) {
        SCOPED_TRACE(MacFramework::FormatDate(day.start, 1, 0).to_utf8());
        // The night watch of the evening before and the day's own.
        const std::size_t count = day.sample + kDaily + 2;
        EXPECT_EQ(day.list->GetOccurrenceCount(), count);
        const std::size_t shown = day.list->GetShownCount();
        ASSERT_GE(shown, 1U);
        ASSERT_LT(shown, count);
        const auto& infos = day.list->GetLayoutInfos();
        EXPECT_LT(infos.size(), count) << "what cannot show is not laid out";
        EXPECT_EQ(infos[0].mOccurrence, day.start - Minutes(30));
        for (std::size_t i = 1; i < shown; ++i) {
            EXPECT_EQ(infos[i].mOccurrence, day.start + Minutes(60 + 2 * int(i - 1))) << i;
        }
        EXPECT_NE(drawn.find("text \"+" + std::to_string(count - shown) + "\""), std::string::npos)
            << count - shown;
    }

    AppointmentList& crowded = month.GetMonthView().GetDayList(4);
    const CGRect more = crowded.GetMoreFrame();
    const CGPoint middle =
        CGPointMake(more.origin.x + more.size.width / 2, more.origin.y + more.size.height / 2);
    HMHelpContentRec content{};
    ASSERT_EQ(crowded.SupplyContent(middle, &content), kHMContentProvided);
    const std::string tag = crowded.GetHelpText().to_utf8();
    const std::size_t shown = crowded.GetShownCount();
    const std::size_t named = AppointmentList::kMaximumTaggedEvents;
    // The boxes show the night watch and the first dailies.
    EXPECT_NE(tag.find("Daily " + std::to_string(shown - 1) + "\n"), std::string::npos) << tag;
    EXPECT_NE(tag.find("Daily " + std::to_string(shown - 2 + named) + "\n"), std::string::npos)
        << tag;
    EXPECT_EQ(tag.find("Daily " + std::to_string(shown - 1 + named) + "\n"), std::string::npos)
        << tag;
    const std::size_t others = crowded.GetOccurrenceCount() - shown - named;
    EXPECT_NE(tag.find("and " + std::to_string(others) + " more"), std::string::npos) << tag;
}

TEST_F(CalendarPanelsTest, PicturesOfTheDayWeekAndMonthPanels) {
    AddEvents();
    Document().Select(
        [&] {
            std::vector<Appointment> events;
            Document().ExistingAppointmentsForWish(
                Document().FindWishByName("Attend weekly project meetings")->GetWishID(), events);
            return events.front();
        }(),
        At(2026, 3, 3, 10), false);
    {
        DayPanel& panel = Window().AddView<DayPanel>(Document());
        Fill(panel);
        Picture("day-panel.png");
        panel.SetVisibility(false);
    }
    {
        WeekPanel& panel = Window().AddView<WeekPanel>(Document());
        Fill(panel);
        Picture("week-panel.png");
        panel.SetVisibility(false);
    }
    MonthPanel& panel = Window().AddView<MonthPanel>(Document());
    Fill(panel);
    Picture("month-panel.png");
}

} // namespace
} // namespace DetailsTest
