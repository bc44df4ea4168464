/*
 * Links a control to the Help Manager so that its help tag is computed on demand. The constructor
 * stores the object's pointer as a control property and installs one callback shared by all
 * instances. The callback reads the property back to find the object, then calls SupplyContent or
 * DisposeContent according to the request. The destructor removes the callback first, then the
 * pointer.
 */
#include "Interface/Controls/DynamicHelpContent.h"

#include "Interface/Controls/Control.h"
#include "Platform/ThrowIfError.h"

#include <cmath>

namespace MacFramework {

DynamicHelpContent::DynamicHelpContent(ControlRef control)
    : mControl(control) {
    DynamicHelpContent* self = this;
    ThrowIfError(
        SetControlProperty(control, Control::kPropertyCreator, kHelpTag, sizeof(self), &self));
    static const HMControlContentUPP sCallback = NewHMControlContentUPP(ContentCallback);
    OSStatus status = HMInstallControlContentCallback(control, sCallback);
    if (status != noErr) {
        // A destructor does not run when its constructor throws, so the property is removed here;
        // otherwise it would keep pointing at a dead object.
        RemoveControlProperty(control, Control::kPropertyCreator, kHelpTag);
        ThrowIfError(status);
    }
}

DynamicHelpContent::~DynamicHelpContent() {
    HMInstallControlContentCallback(mControl, nullptr);
    RemoveControlProperty(mControl, Control::kPropertyCreator, kHelpTag);
}

void DynamicHelpContent::DisposeContent(HMHelpContentRec*) {}

OSStatus DynamicHelpContent::ContentCallback(ControlRef control, Point globalMouse,
                                             HMContentRequest request,
                                             HMContentProvidedType* outProvided,
                                             HMHelpContentRec* content) {
    DynamicHelpContent* self = nullptr;
    if (GetControlProperty(control, Control::kPropertyCreator, kHelpTag, sizeof(self), nullptr,
                           &self) != noErr ||
        !self) {
        return noErr;
    }
    if (request == kHMSupplyContent) {
        // Global to view: less the window's structure corner, then from the
        // window's root to the view.
        Rect structure{0, 0, 0, 0};
        WindowRef window = HIViewGetWindow(control);
        if (window) {
            GetWindowBounds(window, kWindowStructureRgn, &structure);
        }
        CGPoint where = CGPointMake(globalMouse.h - structure.left, globalMouse.v - structure.top);
        HIViewConvertPoint(&where, nullptr, control);
        // Cleared before the call, so that a rect still empty afterwards means the subclass set
        // none.
        content->absHotRect = Rect{0, 0, 0, 0};
        HMContentProvidedType provided = self->SupplyContent(where, content);
        if (outProvided) {
            *outProvided = provided;
        }
        // The reverse conversion: view to window root, then plus the structure corner, because the
        // Help Manager expects global coordinates. A left edge of 20.4 in the root with the
        // structure at 100 becomes 120.
        if (provided == kHMContentProvided && !EmptyRect(&content->absHotRect)) {
            const Rect& local = content->absHotRect;
            CGRect hot = CGRectMake(local.left, local.top, local.right - local.left,
                                    local.bottom - local.top);
            HIViewConvertRect(&hot, control, nullptr);
            auto edge = [](double v) { return static_cast<short>(std::lround(v)); };
            content->absHotRect =
                Rect{edge(hot.origin.y + structure.top), edge(hot.origin.x + structure.left),
                     edge(CGRectGetMaxY(hot) + structure.top),
                     edge(CGRectGetMaxX(hot) + structure.left)};
        }
    } else if (request == kHMDisposeContent) {
        self->DisposeContent(content);
    }
    return noErr;
}

} // namespace MacFramework
