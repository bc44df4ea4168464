// DesiredPieChart: how the user wants effort shared among the sections. A
// slice's end boundary can be dragged; the new shares become the sections'
// desired credits in one undoable step.
#pragma once

#include "Engine/RecordTypes.h"
#include "Mac/Interface/Balance/MerrowPieChart.h"

#include <vector>

namespace Vantrell::Merrow::Interface {

class DesiredPieChart : public MerrowPieChart {
public:
    // The narrowest and widest a dragged slice may become, in degrees.
    static constexpr short kMinimumSlice = 10;
    static constexpr short kMaximumSlice = 350;
    // No section's desired credit falls below this.
    static constexpr double kMinimumCredit = 0.1;

    DesiredPieChart(MacFramework::Control& parent, MerrowDocument& document, BalancePanel& panel);

    void ChangedDesiredCredits() override;
    OSStatus TrackMouse(const CGPoint& point, UInt32 modifiers) override;
    void RecomputeAngles() override;
    // Turns the slices into desired credits, keeping their total, and
    // records them. When the sections no longer match the slices nothing is
    // recorded and the slices are computed again.
    void AnglesChanged(const std::vector<short>& angles);

private:
    std::vector<WishID> ExistingSectionIDs();
    void ShowShare(short degrees, CGPoint point);
};

} // namespace Vantrell::Merrow::Interface
