// The details pane on the sample document: the page follows the selection,
// also when a sync replaces it with one summary notification, and the tabs
// of its three detail pages travel in the 'DPda' slot.
#include "Mac/Interface/Details/DetailsPanel.h"
#include "DetailsFixture.h"

#include "Engine/ByteIOStream.h"
#include "Engine/ContextAggregator.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/TabsControl.h"
#include "Mac/Interface/Common/AppointmentModificationCheck.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Sources/MerrowDocument.h"

#include <functional>
#include <string>

using Vantrell::Merrow::Interface::AppointmentModificationCheck;
using Vantrell::Merrow::Interface::DetailsPanel;

namespace DetailsTest {
namespace {

// Adds a details panel to the fixture's window and looks up, by name, the sample's task with
// events and its place, for the tests to select.
class DetailsPanelTest : public DetailsFixture {
public:
    DetailsPanelTest() {
        // Filled before the panel is made, so the window already has its check while the panel is
        // being built.
        Window().mAppointmentCheck =
            std::make_shared<AppointmentModificationCheck>(Window(), Document());
        mPanel = &Window().AddView<DetailsPanel>(Document(), Window());
        Layout(*mPanel);
    }
    int Page() const { return mPanel->GetCurrentPage(); }
    Appointment Meeting() {
        std::vector<Appointment> events;
        Document().ExistingAppointmentsForWish(
            Document().FindWishByName("Attend weekly project meetings")->GetWishID(), events);
        // Relies on the sample holding at least one existing event for this task; front() needs a
        // list that is not empty.
        return events.front();
    }
    Place Office() {
        for (auto places = Document().AllPlaces(); places->IsValid(); places->Next()) {
            if (places->GetPlace()->GetName().to_utf8() == "Office") {
                return places->GetPlace();
            }
        }
        // An empty Place means that no place has exactly this name.
        return Place();
    }

    // Not deleted here: the view goes when the fixture closes the window.
    DetailsPanel* mPanel = nullptr;
};

TEST_F(DetailsPanelTest, ThePageFollowsTheSelection) {
    EXPECT_EQ(Page(), DetailsPanel::kBlankPage);
    Document().Select(Document().FindWishByName("Vacuum"));
    EXPECT_EQ(Page(), DetailsPanel::kTaskPage);
    Document().Deselect();
    EXPECT_EQ(Page(), DetailsPanel::kBlankPage);
    Document().Select(Office());
    EXPECT_EQ(Page(), DetailsPanel::kPlacePage);
    Document().Select(Meeting(), Meeting()->GetStartTime(), false);
    EXPECT_EQ(Page(), DetailsPanel::kEventPage);

    // A sync tells only that the selection changed, once at its end.
    struct Row {
        // Kept as a function so that the selection happens inside the loop, once the row's
        // aggregator exists.
        std::function<void()> select;
        int page;
    };
    const Row rows[] = {
        {[&] { Document().Select(Document().FindWishByName("Vacuum")); }, DetailsPanel::kTaskPage},
        {[&] { Document().Select(Office()); }, DetailsPanel::kPlacePage},
        {[&] { Document().Select(Meeting(), Meeting()->GetStartTime(), false); },
         DetailsPanel::kEventPage},
        {[&] { Document().Deselect(); }, DetailsPanel::kBlankPage},
    };
    // The row order matters. The page starts at the event page and goes to task, place, event and
    // blank, so each row moves to a different page and the check against the old one can fail.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        Vantrell::Merrow::ContextAggregator sync(Document(), {});
        const int before = Page();
        row.select();
        EXPECT_EQ(Page(), before) << "nothing heard during the sync";
        sync.SyncSucceeded();
        EXPECT_EQ(Page(), row.page);
    }
}

// Left on Note, the place details come back on Note; a slot of someone
// else's survives.
TEST_F(DetailsPanelTest, TheTabsTravelInTheirSlot) {
    // ShowPage counts from 0 while GetValue counts from 1, so page 2 here is read back as 3 at the
    // end, and page 1 as 2.
    mPanel->GetPlaceDetails().GetTabs().ShowPage(2);
    mPanel->GetAppointmentDetails().GetTabs().ShowPage(1);
    // A four-byte tag, a four-byte length of 1 and one byte of data. The size 9 is given because
    // the text holds zero bytes, at which a plain C string would end.
    const std::string other("XXxx\0\0\0\1\7", 9);
    {
        const std::string slots = other + std::string("\0\0\0\0", 4);
        ByteInputStream in(reinterpret_cast<const unsigned char*>(slots.data()),
                           std::uint32_t(slots.size()));
        // The input has no 'DPda' slot, and the bytes checked below expect the tabs chosen above
        // to outlast this read.
        mPanel->Read(in);
    }
    VectorOutputStream out;
    mPanel->Write(out);
    const std::string bytes(out.GetData().begin(), out.GetData().end());
    // After the tag comes the length 6, then three two-byte numbers, high byte first: task tab 0,
    // place tab 2, event tab 1.
    EXPECT_EQ(bytes.substr(0, 14), std::string("DPda\0\0\0\6\0\0\0\2\0\1", 14));
    EXPECT_NE(bytes.find(other), std::string::npos);

    // A second panel reads the bytes, as its tabs were not touched by the ShowPage calls above.
    DetailsPanel& reopened = Window().AddView<DetailsPanel>(Document(), Window());
    ByteInputStream in(out.GetData().data(), out.size());
    reopened.Read(in);
    EXPECT_EQ(reopened.GetTaskDetails().GetTabs().GetValue(), 1);
    EXPECT_EQ(reopened.GetPlaceDetails().GetTabs().GetValue(), 3);
    EXPECT_EQ(reopened.GetAppointmentDetails().GetTabs().GetValue(), 2);
}

} // namespace
} // namespace DetailsTest
