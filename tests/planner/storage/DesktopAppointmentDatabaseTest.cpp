// The desktop appointment database keeps its records in slabs: destroyed
// appointments give their slots to new ones, and one held past the data
// set stays readable while the slabs no record holds go back at once.
#include "storage/DesktopAppointmentDatabase.h"

#include "Engine/Date.h"
#include "Engine/RecordSlabs.h"
#include "Engine/SlabPool.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TestSupport::OutlineFixture;

const Time kStart = Date(2024, 5, 13, 9, 0);

TEST(DesktopAppointmentDatabaseTest, SlotsAreReusedAndHeldRecordsOutliveTheDataSet) {
    SlabPool& pool = SlabPool::Get();
    const std::size_t before = pool.CountSlabsInUse();
    Context::Appointment held;
    {
        DesktopContext context(false);
        OutlineFixture outline(context, "A1");
        const WishID task = outline["A"]->GetWishID();
        std::vector<Context::Appointment> made;
        for (int i = 0; i < 500; ++i) {
            made.push_back(context.CreateAppointment(task, kStart + i * 3600, true, 0));
        }
        const RecordSlabs& slabs = context.GetAppointmentDB().GetSlabs();
        const std::size_t slabCount = slabs.CountSlabs();
        ASSERT_GT(slabCount, 1u);
        EXPECT_EQ(slabs.CountInUse(), 500u);

        // Half of them destroyed and let go: the next as many take their
        // slots, and no new slab.
        for (int i = 0; i < 500; i += 2) {
            made[i]->Destroy();
            made[i] = Context::Appointment();
        }
        for (int i = 0; i < 250; ++i) {
            context.CreateAppointment(task, kStart - (i + 1) * 3600, true, 0);
        }
        EXPECT_EQ(slabs.CountSlabs(), slabCount);
        held = made[251];
        made.clear();
    }
    EXPECT_EQ(held->GetStartTime(), kStart + 251 * 3600);
    EXPECT_EQ(pool.CountSlabsInUse(), before + 1);
    held = Context::Appointment();
    EXPECT_EQ(pool.CountSlabsInUse(), before);
}

} // namespace
