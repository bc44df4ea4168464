// Pictures of the task list over the sample document at a pinned moment: the
// due texts in each colour, ticks and glyphs, and the field over a wrapped
// name being edited. They are written to $MERROW_PICTURES (a scratch folder
// without it) for a person to look at; the test checks the rows a person
// would look for are there.
#include "WishListFixture.h"

#include "Engine/FixedClock.h"
#include "Platform/String.h"
#include "Support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using MacFramework::String;
using TestSupport::WishListFixture;
using Vantrell::Merrow::Interface::WishList;
namespace fs = std::filesystem;

namespace {
// A Monday, 10:00.
constexpr Time kTen(44000 * 1440 + 600);

} // namespace

TEST(WishListPicture, TheSampleDocumentsRowsDueTextsAndGlyphs) {
    FixedClock clock(kTen);
    WishListFixture f("Soon1 Now1 Overdue1 Today1 NextWeek1 Done1 Postponed1 Skipped1 CaughtUp1",
                      true, true);
    Rect bounds{60, 60, 60 + 420, 60 + 360}; // top, left, bottom, right
    SetWindowBounds(f.mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
    f.Frame(345, 420);
    f.mBar->SetBounds(CGRectMake(345, 0, 15, 420));

    struct Routine {
        const char* name;
        std::int32_t minutesAway;
    };
    for (const Routine& r : {Routine{"Soon", 50}, Routine{"Now", 20}, Routine{"Overdue", -5}}) {
        const Wish w = f[r.name];
        w->SetWishScheduleType(kScheduleRoutinely);
        w->SetWishLeadTime(30);
        w->SetWishScheduledTime(kTen + Minutes(r.minutesAway));
    }
    f["Today"]->SetWishScheduleType(kScheduleByDueDate);
    f["Today"]->SetWishScheduledTime(kTen + Minutes(240));
    f["NextWeek"]->SetWishScheduleType(kScheduleByDueDate);
    f["NextWeek"]->SetWishScheduledTime(kTen + Minutes(7 * 1440));
    f["Done"]->SetWishIsDone(true);
    f["Postponed"]->SetDueFlag(kDueFlagPostponed);
    f["Skipped"]->SetDueFlag(kDueFlagSkipped);
    f["CaughtUp"]->SetDueFlag(kDueFlagCaughtUp);
    const char* names[][2] = {{"Soon", "Water the plants"},       {"Now", "Stretch"},
                              {"Overdue", "Take the pills"},      {"Today", "Call the plumber"},
                              {"NextWeek", "Renew the passport"}, {"Done", "Buy stamps"},
                              {"Postponed", "Clean the gutters"}, {"Skipped", "Mow the lawn"},
                              {"CaughtUp", "Water the roses"}};
    for (const auto& name : names) {
        f[name[0]]->SetName(String::UTF8(name[1]));
    }
    f.mList->PositionWishes();
    f.mList->MakeWishVisible(f["CaughtUp"]);
    f.Data().Select(f["Soon"]);

    EXPECT_TRUE(f.mDriver.Snapshot(f.mWindow->GetWindowRef(),
                                   TestPictures::PathOf("wishlist-rows.png").c_str()));
    // The moments of the due texts drawn (the recorder tests check their
    // colours): one task in each state.
    const char* texts[][2] = {{"Soon", "soon"}, {"Now", "now"}, {"Overdue", "overdue"}};
    for (const auto& text : texts) {
        EXPECT_EQ(f.mList->GetRowPainter().FormatDueDate(f[text[0]], kTen).to_utf8(), text[1]);
    }
}

TEST(WishListPicture, AFieldOverAWrappedNameBeingEdited) {
    FixedClock clock(kTen);
    WishListFixture f("Short1 Long1 After1", true, true);
    f["Long"]->SetName(String::UTF8("A long"));
    Rect bounds{60, 60, 60 + 320, 60 + 260}; // top, left, bottom, right
    SetWindowBounds(f.mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
    f.Frame(245, 320);
    f.mBar->SetBounds(CGRectMake(245, 0, 15, 320));
    f.mList->MakeWishVisible(f["After"]);
    f.Click(f.WidgetPoint(f["Long"], WishList::kName));
    f.mDriver.Type(" name that goes on and on until it has to wrap onto a second line");
    const CGRect row = f.mList->GetWishBounds(f["Long"].GetWishID());
    EXPECT_GE(row.size.height, 2 * f.mList->GetRowHeight()) << "the row grew with the text";
    EXPECT_TRUE(f.mDriver.Snapshot(f.mWindow->GetWindowRef(),
                                   TestPictures::PathOf("wishlist-editing.png").c_str()));
}
