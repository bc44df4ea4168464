/*
 * Creates a Carbon relevance bar with its value and range and hands it to Control, which does
 * everything else. The maker is static because it runs before the object exists.
 */
#include "Interface/Controls/RelevanceBar.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HIScrollView.h>

namespace MacFramework {

ControlRef RelevanceBar::MakeRelevanceBar(WindowRef window, SInt32 value, SInt32 minimum,
                                          SInt32 maximum) {
    // Top, left, bottom, right: 12 high and 100 wide.
    Rect bounds{0, 0, 12, 100};
    ControlRef bar = nullptr;
    ThrowIfError(CreateRelevanceBarControl(window, &bounds, value, minimum, maximum, &bar));
    return bar;
}

RelevanceBar::RelevanceBar(Control& parent, SInt32 value, SInt32 minimum, SInt32 maximum)
    : Control(parent, MakeRelevanceBar(parent.GetControlWindowRef(), value, minimum, maximum)) {}

} // namespace MacFramework
