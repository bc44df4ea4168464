/*
 * Creates a window's toolbar, attaches it and answers the toolbox's questions about its items. The
 * toolbar's events arrive in HandleEvent, which passes the requests for identifiers, or for an
 * item by its identifier, on to the ToolbarWindow and writes a created item back into the event.
 * The window is held by reference, so it must outlive this object, whose destructor still asks it
 * for its WindowRef.
 */
#include "Interface/Windows/Toolbar.h"

#include "Interface/Windows/ToolbarWindow.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

namespace MacFramework {

const EventTypeSpec Toolbar::kEventTypes[5] = {
    {kEventClassToolbar, kEventToolbarGetDefaultIdentifiers},
    {kEventClassToolbar, kEventToolbarGetAllowedIdentifiers},
    {kEventClassToolbar, kEventToolbarCreateItemWithIdentifier},
    {kEventClassToolbar, kEventToolbarCreateItemFromDrag},
    {kEventClassToolbar, kEventToolbarGetSelectableIdentifiers},
};

// Static because the constructor calls it before the base class exists; the reference it returns
// is released in the destructor.
HIObjectRef Toolbar::CreateToolbar(const String& identifier, UInt32 attributes) {
    HIToolbarRef toolbar = nullptr;
    ThrowIfError(HIToolbarCreate(identifier.Get(), attributes, &toolbar));
    return toolbar;
}

Toolbar::Toolbar(ToolbarWindow& window, const String& identifier, UInt32 attributes)
    : ToolbarEventHandler(CreateToolbar(identifier, attributes))
    , mWindow(window)
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes) {
    // Attached last, when the handler and mWindow are ready, because attaching can make the
    // toolbox ask for the items.
    ThrowIfError(SetWindowToolbar(mWindow.GetToolbarWindowRef(), GetToolbarRef()));
}

Toolbar::~Toolbar() {
    WindowRef window = mWindow.GetToolbarWindowRef();
    HIToolbarRef attached = nullptr;
    // Another toolbar may have replaced this one since, so only its own is taken off.
    if (window && GetWindowToolbar(window, &attached) == noErr && attached == GetToolbarRef()) {
        SetWindowToolbar(window, nullptr);
    }
    // The handler sits on the toolbar's event target, so it goes before the toolbar is released.
    RemoveEventHandler();
    Carbon::ReleaseHIObject(GetToolbarRef());
}

void Toolbar::Show(bool animate) {
    ThrowIfError(ShowHideWindowToolbar(mWindow.GetToolbarWindowRef(), true, animate));
}

void Toolbar::Hide(bool animate) {
    ThrowIfError(ShowHideWindowToolbar(mWindow.GetToolbarWindowRef(), false, animate));
}

void Toolbar::SelectItem(HIToolbarItemRef item) {
    ThrowIfError(HIToolbarItemChangeAttributesInWindow(item, mWindow.GetToolbarWindowRef(),
                                                       kHIToolbarItemSelected, 0));
}

OSStatus Toolbar::HandleEvent(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassToolbar) {
        return eventNotHandledErr;
    }
    // The toolbox passes its own array in the event; the window adds to it in place and nothing is
    // written back.
    auto array = [event] {
        CFMutableArrayRef identifiers = nullptr;
        ThrowIfError(GetEventParameter(event, kEventParamMutableArray, typeCFMutableArrayRef,
                                       nullptr, sizeof(identifiers), nullptr, &identifiers));
        return identifiers;
    };
    switch (GetEventKind(event)) {
    case kEventToolbarGetDefaultIdentifiers:
        mWindow.GetDefaultToolbarIdentifiers(array());
        return noErr;
    case kEventToolbarGetAllowedIdentifiers:
        mWindow.GetAllowedToolbarIdentifiers(array());
        return noErr;
    case kEventToolbarGetSelectableIdentifiers:
        mWindow.GetSelectableToolbarIdentifiers(array());
        return noErr;
    case kEventToolbarCreateItemWithIdentifier: {
        CFStringRef identifier = nullptr;
        CFTypeRef data = nullptr;
        ThrowIfError(GetEventParameter(event, kEventParamToolbarItemIdentifier, typeCFStringRef,
                                       nullptr, sizeof(identifier), nullptr, &identifier));
        // Configuration data is optional: the status is ignored and data stays null without it.
        GetEventParameter(event, kEventParamToolbarItemConfigData, typeCFTypeRef, nullptr,
                          sizeof(data), nullptr, &data);
        HIToolbarItemRef item = mWindow.CreateToolbarItemWithIdentifier(identifier, data);
        if (!item) {
            return eventNotHandledErr;
        }
        ThrowIfError(SetEventParameter(event, kEventParamToolbarItem, typeHIToolbarItemRef,
                                       sizeof(item), &item));
        return noErr;
    }
    case kEventToolbarCreateItemFromDrag:
        return noErr;
    default:
        return eventNotHandledErr;
    }
}

} // namespace MacFramework
