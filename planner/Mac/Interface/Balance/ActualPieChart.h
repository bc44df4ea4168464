// ActualPieChart: how effort was really shared among the sections, from
// their actual credits decayed to now. A click only selects.
#pragma once

#include "Mac/Interface/Balance/MerrowPieChart.h"

namespace Vantrell::Merrow::Interface {

class ActualPieChart : public MerrowPieChart {
public:
    ActualPieChart(MacFramework::Control& parent, MerrowDocument& document, BalancePanel& panel);

    void ChangedWishCredits(Wish wish) override;
    void RecomputeAngles() override;
};

} // namespace Vantrell::Merrow::Interface
