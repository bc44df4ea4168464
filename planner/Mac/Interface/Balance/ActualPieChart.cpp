/*
 * Feeds the pie chart with one total of actual credits per existing section, in outline order, and
 * totals all sections again whenever the credits of any wish change.
 */
#include "Mac/Interface/Balance/ActualPieChart.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"

#include <vector>

namespace Vantrell::Merrow::Interface {

ActualPieChart::ActualPieChart(MacFramework::Control& parent, MerrowDocument& document,
                               BalancePanel& panel)
    : MerrowPieChart(parent, document, panel) {
    RecomputeAngles();
}

void ActualPieChart::RecomputeAngles() {
    // Taken once, so that every section is totalled for the same moment.
    const Time now = Time::Now();
    std::vector<double> credits;
    for (OutlineWalk section(GetContext().FindFirstExistingWish()); section;
         section.MoveTo(section->NextExistingSection())) {
        credits.push_back(section->TotalActualCredits(now));
    }
    SetCredits(credits);
}

void ActualPieChart::ChangedWishCredits(Wish) {
    RecomputeAngles();
}

} // namespace Vantrell::Merrow::Interface
