/*
 * Ties a window's content view to the layout system, passing frames down to subcontrol 0 and its
 * size request up to the window. Margins are folded into mGeometry by ComputeGeometry and taken
 * off again whenever the child is placed, so both sides must use the same full margins. With no
 * child, placement does nothing and the request is empty apart from any standard margins.
 */
#include "Interface/Controls/RootControl.h"

#include "Interface/Windows/Window.h"
#include "Platform/ThrowIfError.h"

namespace MacFramework {

namespace {

bool KeepsStandardMargins(WindowRef window) {
    // Preset to document, so if the call sets nothing the answer is no margins.
    WindowClass windowClass = kDocumentWindowClass;
    GetWindowClass(window, &windowClass);
    switch (windowClass) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
    case kSheetWindowClass:
        return true;
    default:
        return false;
    }
}

} // namespace

RootControl::RootControl(Window& owner)
    : Control(MakeRootControl(owner.GetWindowRef()))
    , mOwner(&owner)
    , mStandardMargins(KeepsStandardMargins(owner.GetWindowRef())) {}

ControlRef RootControl::MakeRootControl(WindowRef window) {
    WindowAttributes attributes = kWindowNoAttributes;
    ThrowIfError(GetWindowAttributes(window, &attributes));
    // Both lookups return the view without a reference of its own, hence the retain before
    // returning.
    ControlRef root = HIViewGetRoot(window);
    if (attributes & kWindowCompositingAttribute) {
        // The root serves as the start of the search and is then replaced by the view found.
        ThrowIfError(HIViewFindByID(root, kHIViewWindowContentID, &root));
    }
    // The window server keeps the view over the window's port, at its
    // origin, as the window's size changes.
    Carbon::RetainView(root);
    return root;
}

Window* RootControl::GetWindow() {
    return mOwner;
}

bool RootControl::FilterKey(Control& target, std::u16string& text, UInt32& modifiers) {
    // Text and modifiers go by reference, so the window's changes reach the caller.
    return mOwner->FilterKey(target, text, modifiers);
}

void RootControl::SetHorizontalFrame(float left, float right) {
    if (Control* child = GetSubControl(0)) {
        const Geometry& g = GetGeometry();
        // Only the child is moved; the root's own frame is not set. A span of 0 to 400 with full
        // margins of 20 gives it 20 to 380.
        child->SetHorizontalFrame(left + g.mFullLeft, right - g.mFullRight);
    }
}

void RootControl::SetVerticalFrame(float top, float bottom) {
    if (Control* child = GetSubControl(0)) {
        const Geometry& g = GetGeometry();
        child->SetVerticalFrame(top + g.mFullTop, bottom - g.mFullBottom);
    }
}

void RootControl::ComputeGeometry() {
    Control* child = GetSubControl(0);
    mGeometry = child ? child->GetGeometry() : Geometry();
    if (mStandardMargins) {
        mGeometry.IncreaseFullMargins(kStandardMarginLeft, kStandardMarginTop, kStandardMarginRight,
                                      kStandardMarginBottom);
    }
}

void RootControl::SetStandardMargins(bool keep) {
    if (keep != mStandardMargins) {
        mStandardMargins = keep;
        // The margins are part of the cached request, so a real change must have it computed anew.
        InvalidateGeometry();
    }
}

void RootControl::RepositionSubcontrols(bool horizontal, bool vertical) {
    Control* child = GetSubControl(0);
    if (!child) {
        return;
    }
    CGRect b;
    // Takes the space from the view as it stands now, unlike the frame setters, which are told
    // theirs.
    HIViewGetBounds(GetControlRef(), &b);
    const Geometry& g = GetGeometry();
    const auto x = static_cast<float>(b.origin.x);
    const auto y = static_cast<float>(b.origin.y);
    const auto width = static_cast<float>(b.size.width);
    const auto height = static_cast<float>(b.size.height);
    if (horizontal) {
        child->SetHorizontalBoundsUsingAlignment(x + g.mFullLeft, x + width - g.mFullRight);
    }
    if (vertical) {
        child->SetVerticalBoundsUsingAlignment(y + g.mFullTop, y + height - g.mFullBottom,
                                               Geometry::kNoBaseline);
    }
}

} // namespace MacFramework
