// MacFramework::ToolbarWindow: what a window with a toolbar answers for it:
// the item identifiers it offers and the items themselves. The defaults
// offer nothing.
#pragma once

#include <Carbon/HIToolbar.h>

namespace MacFramework {

class ToolbarWindow {
public:
    virtual ~ToolbarWindow() = default;

    virtual WindowRef GetToolbarWindowRef() const = 0;
    virtual void GetDefaultToolbarIdentifiers(CFMutableArrayRef) {}
    virtual void GetAllowedToolbarIdentifiers(CFMutableArrayRef) {}
    virtual void GetSelectableToolbarIdentifiers(CFMutableArrayRef) {}
    // A new item (the caller takes its reference), or null for none.
    virtual HIToolbarItemRef CreateToolbarItemWithIdentifier(CFStringRef, CFTypeRef) {
        return nullptr;
    }
};

} // namespace MacFramework
