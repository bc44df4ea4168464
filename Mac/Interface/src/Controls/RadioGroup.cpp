/*
 * Creates a Carbon radio group and lays out the buttons embedded in it through a vertical and a
 * horizontal arrangement that it owns. Its size request is gathered from the subcontrols, and the
 * draw margins in that result later widen the structure bounds it reports.
 */
#include "Interface/Controls/RadioGroup.h"

#include "Interface/Layouts/SpreadArrangement.h"
#include "Interface/Layouts/StackedArrangement.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace MacFramework {

ControlRef RadioGroup::MakeControl(Control& parent) {
    Rect bounds{0, 0, 100, 100};
    ControlRef group = nullptr;
    ThrowIfError(CreateRadioGroupControl(parent.GetControlWindowRef(), &bounds, &group));
    return group;
}

RadioGroup::RadioGroup(Control& parent)
    : Control(parent, MakeControl(parent))
    , mVertical(std::make_unique<SpreadArrangement>(*this, kVerticalAxis, 5.0f))
    , mHorizontal(std::make_unique<StackedArrangement>(*this, kHorizontalAxis)) {}

RadioGroup::~RadioGroup() {
    // Detach both arrangements before freeing them: the Control base outlives this body and must
    // not keep pointers to them.
    SetVerticalArrangement(nullptr);
    SetHorizontalArrangement(nullptr);
    mVertical.reset();
    mHorizontal.reset();
}

void RadioGroup::ComputeGeometry() {
    // Starting from an empty Geometry keeps the margins from piling up on repeated calls.
    mGeometry = Geometry();
    ComputeSubGeometry(mGeometry);
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

OSStatus RadioGroup::GetPartBounds(ControlPartCode part, CGRect& bounds) {
    if (part != kControlStructureMetaPart) {
        return eventNotHandledErr;
    }
    GetLayoutBounds(bounds);
    const Geometry& g = mGeometry;
    // Layout bounds at (10, 20) sized 100 x 50, with draw margins of 3 on each side, give (7, 17)
    // sized 106 x 56.
    bounds = CGRectMake(bounds.origin.x - g.mDrawLeft, bounds.origin.y - g.mDrawTop,
                        bounds.size.width + g.mDrawLeft + g.mDrawRight,
                        bounds.size.height + g.mDrawTop + g.mDrawBottom);
    return noErr;
}

} // namespace MacFramework
