/*
 * Fills a data set with places, then with an outline of tasks that refer to those places by ID, so
 * the places have to come first. Each top-level section is made with an empty parent and given its
 * settings, and its subtasks follow through the add helper. Event times are computed from today's
 * date and weekday, so the sample fits the week in which it is created. Recolouring comes last,
 * over the finished outline.
 */
#include "Engine/SampleData.h"

#include "Engine/Context.h"
#include "Engine/Hours.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

#include <initializer_list>

using MacFramework::String;

namespace Vantrell::Merrow {

namespace {

String Text(const char* english) {
    return String::Localized(english, "");
}

// One span of open hours: days first to last (0 is Sunday), minutes from the
// start of the day.
struct OpenRange {
    int mFirstDay;
    int mLastDay;
    int mOpens;
    int mCloses;
};

void SetOpeningHours(const Place& place, std::initializer_list<OpenRange> ranges) {
    Hours hours = place->GetHours();
    // Closes the whole week first, days 0 to 6 and minutes 0 to 1440, so that just the listed
    // ranges end up open. Without this, hours the place already had would remain alongside them.
    hours.SetRange(0, 6, 0, 1440, false);
    for (const OpenRange& range : ranges) {
        hours.SetRange(range.mFirstDay, range.mLastDay, range.mOpens, range.mCloses, true);
    }
    place->SetHours(hours);
}

} // namespace

void CreateSampleData(Context& context) {
    const Place bank = context.CreatePlace(Text("Bank"), 0);
    const Place grocery = context.CreatePlace(Text("Grocery store"), 0);
    const Place home = context.CreatePlace(Text("Home"), 0);
    const Place office = context.CreatePlace(Text("Office"), 0);
    const Place mall = context.CreatePlace(Text("Shopping Mall"), 0);
    context.CreatePlace(Text("Spare time"), 0);
    const Place telephone = context.CreatePlace(Text("Telephone"), 0);

    // Minutes divided by 60 give the clock time: the bank opens Monday to Friday from 540 (9:00)
    // to 1020 (17:00), and on Saturday until 900 (15:00). The mall's 1350 is 22:30. Days not
    // listed, such as the bank's Sunday, stay closed.
    SetOpeningHours(bank, {{1, 5, 540, 1020}, {6, 6, 540, 900}});
    SetOpeningHours(office, {{1, 5, 480, 1080}});
    SetOpeningHours(mall, {{0, 0, 600, 1020}, {1, 6, 600, 1350}});

    grocery->AddIncludedPlace(bank->GetPlaceID());
    home->AddIncludedPlace(telephone->GetPlaceID());
    office->AddIncludedPlace(telephone->GetPlaceID());
    mall->AddIncludedPlace(bank->GetPlaceID());
    mall->AddIncludedPlace(grocery->GetPlaceID());

    // A task below the top level takes over its parent's place and credit
    // increment as it is made.
    auto add = [&context](const char* name, const Wish& parent) {
        return context.CreateWish(Text(name), parent, 1);
    };
    const Time today = Time::Now().DateOnly();
    const int weekday = today.DayOfWeek();

    Wish living = add("Earn a living", Wish());
    // Set before the subtasks are made, since they take over the parent's place at creation; a
    // later change here would come too late for that.
    living->SetWishPlaceID(office->GetPlaceID());
    living->SetDesiredCredits(3.5);
    Wish project = add("Finish big project", living);
    Wish meetings = add("Attend weekly project meetings", project);
    // For the appointment below, on a Friday (weekday 5) the offset is (2 - 5) * 1440 + 600 =
    // -3720 minutes, which is 62 hours before the start of Friday: Tuesday at 10:00.
    meetings->SetWishScheduleType(kScheduleByCalendar);
    // Tuesday of this week (weeks begin on Sunday), which may lie in the
    // past, at 10:00.
    const auto weekly = context.CreateAppointment(
        meetings->GetWishID(), today + Minutes((2 - weekday) * 1440 + 600), true, 0);
    weekly->SetRepeatType(kRepeatWeekly);
    weekly->SetDuration(Minutes(60));

    Wish household = add("Organize household", Wish());
    household->SetWishPlaceID(home->GetPlaceID());
    Wish organized = add("Get organized with Merrow", household);
    add("Install Merrow", organized)->ToggleWishDone(context);
    add("Look over Merrow Help in the Help menu", organized);
    add("Customize the outline to fit my life", organized);
    add("Visit the Merrow user forums", organized)
        ->SetNotes(String::UTF8("https://forums.merrow.example/"));
    Wish clean = add("Keep the house clean", household);
    add("Vacuum", clean);
    add("Wash dishes", clean);
    add("Do laundry", clean);
    add("Buy groceries", household);

    Wish family = add("Spend time with my family and friends", Wish());
    family->SetWishPlaceID(home->GetPlaceID());
    Wish party = add("Have a dinner party once a month", family);
    party->SetWishImportance(0.5);
    party->SetWishIsStaged(true);
    party->SetWishLeadTime(Minutes(10080));
    // The date below lies 13 - weekday days ahead: 13 on a Sunday, 7 on a Saturday, so it is never
    // in the current week. The added 1140 minutes make it 19:00.
    party->SetWishScheduleType(kScheduleByCalendar);
    // Saturday of next week at 19:00.
    const auto monthly = context.CreateAppointment(
        party->GetWishID(), today + Minutes((13 - weekday) * 1440 + 1140), true, 0);
    monthly->SetRepeatType(kRepeatMonthlyByWeek);
    for (const char* name : {"Invite guests", "Plan menu", "Prepare gourmet snacks", "Socialize",
                             "Clean up living room"}) {
        add(name, party);
    }

    Wish self = add("Take care of myself", Wish());
    Wish meditate = add("Meditate", self);
    meditate->SetWishImportance(0.75);
    meditate->SetWishScheduleType(kScheduleRoutinely);
    // Periods and lead times are in minutes: 4320 is three days and 720 is twelve hours. The
    // routine tasks below use two days with six hours, and one day with one hour.
    meditate->SetWishPeriod(Minutes(4320));
    meditate->SetWishLeadTime(Minutes(720));
    Wish read = add("Read a book", self);
    read->SetWishImportance(0.75);
    read->SetWishScheduleType(kScheduleRoutinely);
    read->SetWishPeriod(Minutes(2880));
    read->SetWishLeadTime(Minutes(360));
    read->ToggleWishDone(context);
    Wish exercise = add("Exercise", self);
    exercise->SetWishImportance(0.9);
    exercise->SetWishScheduleType(kScheduleRoutinely);
    exercise->SetWishPeriod(Minutes(2880));
    exercise->SetWishLeadTime(Minutes(360));
    Wish sleep = add("Sleep", self);
    sleep->SetWishScheduleType(kScheduleRoutinely);
    sleep->SetWishPeriod(Minutes(1440));
    sleep->SetWishLeadTime(Minutes(60));
    sleep->ToggleWishDone(context);
    add("Eat well", self);

    Wish relax = add("Relax and enjoy", Wish());
    relax->SetDesiredCredits(0.5);
    for (const char* name :
         {"Take a bubble bath", "Listen to music", "Visit a spa", "Plan my next vacation"}) {
        add(name, relax);
    }

    // Runs once all five top-level sections exist, so that none is left out.
    context.RemapToplevelColors();
}

} // namespace Vantrell::Merrow
