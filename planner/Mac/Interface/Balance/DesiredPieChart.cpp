/*
 * Shows the sections' desired credits as slices and lets the user drag a slice's end to change
 * them. RecomputeAngles reads the credits from the outline and hands them to SetCredits.
 * TrackMouse works the other way: it moves the slices live through AdjustSlice and on release
 * passes them to AnglesChanged, which turns degrees back into credits and performs one action.
 * Both directions walk the existing sections in the same order, because a slice is tied to its
 * section only by its position.
 */
#include "Mac/Interface/Balance/DesiredPieChart.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"

#include <Carbon/MacHelp.h>
#include <Carbon/MacWindows.h>

#include <algorithm>
#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

DesiredPieChart::DesiredPieChart(MacFramework::Control& parent, MerrowDocument& document,
                                 BalancePanel& panel)
    : MerrowPieChart(parent, document, panel) {
    // The base class constructor cannot do this, since this override is not reachable while it
    // runs.
    RecomputeAngles();
}

void DesiredPieChart::RecomputeAngles() {
    std::vector<double> credits;
    for (OutlineWalk section(GetContext().FindFirstExistingWish()); section;
         section.MoveTo(section->NextExistingSection())) {
        credits.push_back(section->GetDesiredCredits());
    }
    SetCredits(credits);
}

// The IDs come in outline order, so comparing two lists reveals a moved or replaced section even
// when the count is the same.
std::vector<WishID> DesiredPieChart::ExistingSectionIDs() {
    std::vector<WishID> ids;
    for (OutlineWalk section(GetContext().FindFirstExistingWish()); section;
         section.MoveTo(section->NextExistingSection())) {
        ids.push_back(section->GetWishID());
    }
    return ids;
}

void DesiredPieChart::ChangedDesiredCredits() {
    RecomputeAngles();
}

void DesiredPieChart::ShowShare(short degrees, CGPoint point) {
    // The tag's rectangle is global: the window's root lies at the
    // structure's corner.
    ViewToWindowRootCoordinates(point);
    Rect structure{0, 0, 0, 0};
    GetWindowBounds(GetControlWindowRef(), kWindowStructureRgn, &structure);
    point.x += structure.left;
    point.y += structure.top;
    HMHelpContentRec content{};
    FillTag(String::Format(CFSTR("%d%%"), degrees * 100 / 360), point, content);
    HMDisplayTag(&content);
}

OSStatus DesiredPieChart::TrackMouse(const CGPoint& point, UInt32) {
    const int slice = SliceAt(point);
    UserSelectedSlice(slice);
    // A lone slice has no neighbour to trade degrees with, so the click only selects.
    if (GetAngles().size() <= 2 || slice < 0 || !GetSection(slice)) {
        Invalidate();
        return noErr;
    }
    const short click = AngleOf(point);
    std::vector<short>& angles = GetMutableAngles();
    const short start = angles[slice];
    const short end = angles[slice + 1];
    // The drag may start anywhere in the slice, and the end keeps its distance from the mouse.
    // With a slice from 90 to 180 clicked at 120 the offset is 60, so the mouse at 150 puts the
    // end at 210.
    const auto offset = static_cast<short>(end - click);
    const auto smallest = static_cast<short>(start + kMinimumSlice);
    const auto largest = static_cast<short>(start + kMaximumSlice);
    // Each step is computed from this copy, so rounding does not add up over the drag.
    std::vector<short> before = angles;
    const std::vector<WishID> sections = ExistingSectionIDs();
    short previous = click;
    // Stays -1 when the button comes up before any step was handled, so such a click records
    // nothing.
    short newEnd = -1;
    CGPoint mouse = point;
    for (;;) {
        const MouseTrackingResult result = TrackMouseInView(mouse, -1);
        if (result == kMouseTrackingMouseUp) {
            break;
        }
        short candidate = 0;
        if (IsNearby(mouse, point)) {
            candidate = end;
        } else {
            auto c = static_cast<short>(AngleOf(mouse) + offset);
            // Past the top the mouse angle starts again at 0. With start 270 and offset 60, the
            // mouse at 10 gives 70, which becomes 430: a width of 160.
            if (start > c) {
                c = static_cast<short>(c + 360);
            }
            const int dPrevious = previous - start;
            const int dNew = c - start;
            if (dNew > 270 && dPrevious <= 89) {
                // Backwards over the slice's start: the slice stays narrow
                // rather than jumping to the whole circle.
                candidate = smallest;
            } else if (dNew <= 89 && dPrevious > 270) {
                // Forwards past the full circle.
                candidate = largest;
            } else {
                candidate = std::clamp(c, smallest, largest);
            }
        }
        newEnd = candidate;
        if (newEnd == previous) {
            continue;
        }
        AdjustSlice(slice, start, newEnd, before);
        ShowShare(static_cast<short>(newEnd - start), mouse);
        previous = newEnd;
    }
    if (ExistingSectionIDs() != sections) {
        // The tracking loop let other work run, and the sections changed
        // meanwhile: the slices no longer say which section gets what.
        RecomputeAngles();
    } else if (newEnd == -1 || newEnd == click) {
        angles = before;
    } else {
        // The first angle may have left 0 during the drag, and SliceAt needs the angles to start
        // there.
        NormalizeAngles();
        AnglesChanged(angles);
    }
    Invalidate();
    return noErr;
}

void DesiredPieChart::AnglesChanged(const std::vector<short>& angles) {
    // One walk gives both the total and the sections the slices stand for,
    // the same walk that computed the slices.
    std::vector<Wish> sections;
    double total = 0;
    for (OutlineWalk section(GetContext().FindFirstExistingWish()); section;
         section.MoveTo(section->NextExistingSection())) {
        sections.push_back(*section);
        total += section->GetDesiredCredits();
    }
    if (sections.size() + 1 != angles.size()) {
        // The sections changed while the boundary was dragged: the drag
        // no longer says which section gets what.
        RecomputeAngles();
        return;
    }
    // Written as a negation so that a total that is not a number also ends here.
    if (!(total > 0)) {
        return;
    }
    std::vector<double> credits;
    credits.reserve(sections.size());
    for (std::size_t k = 0; k < sections.size(); ++k) {
        // With a total of 8, a slice of 90 degrees gets 2 credits; a share below the minimum is
        // lifted to it.
        const double share = (angles[k + 1] - angles[k]) * total / 360;
        credits.push_back(std::max(share, kMinimumCredit));
    }
    GetContext().Perform(String::Localized("Change Desired Pie Chart", ""),
                         std::make_unique<SetDesiredCreditsAction>(GetContext(), credits));
}

} // namespace Vantrell::Merrow::Interface
