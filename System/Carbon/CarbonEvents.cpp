// Events, their parameters, event targets with handler stacks, and the
// dispatch of an event down a target's stack to its standard handler.
#include <Carbon/CarbonEvents.h>
#include <Carbon/HIShape.h>

#include "EventInternal.h"
#include "HIObjectInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

// Keeps a registry of event targets and their handlers, and carries each event down a target's
// handler stack. Sending an event looks up the target under the registry lock, copies its stack
// with the newest handler first, and walks that copy with the lock released, so handlers may
// install, remove or dispose while they run. A handler continues the walk through its call
// reference; past the last handler comes the target's standard handler, which by default passes
// commands on to the container. Targets and handlers are known by raw pointers that are looked up
// in the registry before use, while events are reference counted and own copies of their
// parameters.
struct OpaqueEventHandlerRef {
    EventTargetRef target = nullptr;
    EventHandlerUPP proc = nullptr;
    void* userData = nullptr;
    std::vector<EventTypeSpec> types;
    // Set under the registry lock on removal or disposal. A dispatch already walking a copied
    // chain still holds this handler, and the flag is what makes it skip the call.
    bool removed = false;
};

struct OpaqueEventTargetRef {
    // Bottom first: the last one is called first.
    std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers;
    // A raw key into the registry, not an owner. Disposing of the container resets it to null
    // through the container's contained set.
    EventTargetRef container = nullptr;
    // The targets whose container this is, so disposing of it reaches them
    // without looking at every target.
    std::unordered_set<EventTargetRef> contained;
    // When empty, Dispatch falls back to Carbon::DefaultStandardHandler.
    Carbon::StandardEventHandler standard;
    // Tells a dispatch that still holds the target that it was disposed of meanwhile, so no
    // standard handler is run for it.
    bool disposed = false;
};

using HandlerChain = std::vector<std::shared_ptr<OpaqueEventHandlerRef>>;

// The state of one walk down a chain. It lives on Dispatch's stack, so a handler must not keep the
// reference after it returns.
struct OpaqueEventHandlerCallRef {
    std::shared_ptr<OpaqueEventTargetRef> target;
    std::shared_ptr<const HandlerChain> chain; // top first
    // Index in chain where CallNextEventHandler resumes, one past the handler now running.
    std::size_t next = 0;
    bool nextCalled = false;
    bool inStandardHandler = false;
};

namespace {

// Targets and handlers are used on the loop's thread; the lock keeps the
// registries sound should another thread look a target up.
std::mutex& RegistryMutex() {
    // Not recursive: code holding it must not call FindTarget, NewTarget or other functions here
    // that lock it again, nor run handlers.
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<EventTargetRef, std::shared_ptr<OpaqueEventTargetRef>>& Targets() {
    // This map is the lasting owner of a target. A raw reference counts as live only while it is a
    // key here.
    static std::unordered_map<EventTargetRef, std::shared_ptr<OpaqueEventTargetRef>> targets;
    return targets;
}

std::unordered_map<EventHandlerRef, std::shared_ptr<OpaqueEventHandlerRef>>& Handlers() {
    static std::unordered_map<EventHandlerRef, std::shared_ptr<OpaqueEventHandlerRef>> handlers;
    return handlers;
}

// The explicitly set focus, guarded by the registry lock. Null means none is set, and also stands
// for the application target.
EventTargetRef gFocus = nullptr;

// Returns a shared owner, so the target outlives a disposal that happens while the caller works
// with it. Unknown and null references give null.
std::shared_ptr<OpaqueEventTargetRef> FindTarget(EventTargetRef target) {
    std::lock_guard lock(RegistryMutex());
    auto found = Targets().find(target);
    return found == Targets().end() ? nullptr : found->second;
}

// Puts target into container, out of its previous one; under the lock.
void SetContainerLocked(OpaqueEventTargetRef& target, EventTargetRef container) {
    // The old container must let go before the field is overwritten, as the field is the only way
    // to find it. A null container is not in the registry, so the lookup simply misses.
    if (auto old = Targets().find(target.container); old != Targets().end()) {
        old->second->contained.erase(&target);
    }
    target.container = container;
    if (auto found = Targets().find(container); found != Targets().end()) {
        found->second->contained.insert(&target);
    }
}

// The registry holds the target once this returns, so callers may keep just the raw pointer.
std::shared_ptr<OpaqueEventTargetRef> NewTarget(EventTargetRef container) {
    auto target = std::make_shared<OpaqueEventTargetRef>();
    std::lock_guard lock(RegistryMutex());
    Targets()[target.get()] = target;
    SetContainerLocked(*target, container);
    return target;
}

// Matches the entries of a handler's type list that name the event type.
auto OfType(UInt32 eventClass, UInt32 eventKind) {
    return [=](const EventTypeSpec& t) {
        return t.eventClass == eventClass && t.eventKind == eventKind;
    };
}

// Takes the lock because the type list and the removed flag can change during a dispatch. Types
// added or removed by one handler therefore already count for the handlers further down.
bool Takes(const OpaqueEventHandlerRef& handler, UInt32 eventClass, UInt32 eventKind) {
    std::lock_guard lock(RegistryMutex());
    if (handler.removed) {
        return false;
    }
    return std::any_of(handler.types.begin(), handler.types.end(), OfType(eventClass, eventKind));
}

// Turns an escaping exception into eventInternalErr. As that differs from eventNotHandledErr, the
// walk stops at the faulty handler and the sender gets the error.
OSStatus CallHandler(EventHandlerUPP proc, EventHandlerCallRef callRef, EventRef event,
                     void* userData) {
    try {
        return proc(callRef, event, userData);
    } catch (const std::exception& e) {
        Carbon::Internal::LogFault(e.what());
    } catch (...) {
        Carbon::Internal::LogFault("an exception escaped an event handler");
    }
    return eventInternalErr;
}

// Walks the chain from start and calls each handler that takes the event's type, until one settles
// it. CallNextEventHandler re-enters here with a later start, so nested handlers mean nested
// calls, each with its own call record.
OSStatus Dispatch(const std::shared_ptr<OpaqueEventTargetRef>& target,
                  const std::shared_ptr<const HandlerChain>& chain, std::size_t start,
                  EventRef event) {
    OpaqueEventHandlerCallRef call;
    call.target = target;
    call.chain = chain;
    for (std::size_t i = start; i < chain->size(); ++i) {
        const auto& handler = (*chain)[i];
        if (!Takes(*handler, event->eventClass, event->eventKind)) {
            continue;
        }
        // With three handlers, the one at index 0 gets next = 1, so calling on from it runs 1 and
        // 2 and then the standard handler.
        call.next = i + 1;
        call.nextCalled = false;
        OSStatus status = CallHandler(handler->proc, &call, event, handler->userData);
        // Once a handler has called on, the rest of the chain has already run inside it. Its
        // status is final even if it is eventNotHandledErr; continuing the loop would deliver the
        // event twice to the handlers below.
        if (call.nextCalled || status != eventNotHandledErr) {
            return status;
        }
    }
    Carbon::StandardEventHandler standard;
    {
        std::lock_guard lock(RegistryMutex());
        if (target->disposed) {
            return eventNotHandledErr;
        }
        // Copied so that the call below runs without the lock, and survives a handler replacing
        // the standard handler or disposing of the target meanwhile.
        standard = target->standard;
    }
    call.next = chain->size();
    // Nothing lies below the standard handler, so CallNextEventHandler answers eventNotHandledErr
    // from here on.
    call.inStandardHandler = true;
    try {
        if (standard) {
            return standard(target.get(), &call, event);
        }
        return Carbon::DefaultStandardHandler(target.get(), &call, event);
    } catch (const std::exception& e) {
        Carbon::Internal::LogFault(e.what());
    } catch (...) {
        Carbon::Internal::LogFault("an exception escaped a standard event handler");
    }
    return eventInternalErr;
}

} // namespace

void Carbon::Internal::LogFault(const char* what) {
    std::fprintf(stderr, "Carbon: %s\n", what);
}

// On success the caller owns a reference and gives it up with ReleaseEvent. The first argument is
// ignored.
OSStatus CreateEvent(const void*, UInt32 eventClass, UInt32 eventKind, EventTime when,
                     EventAttributes flags, EventRef* outEvent) {
    if (!outEvent) {
        return paramErr;
    }
    auto* event = new OpaqueEventRef;
    event->eventClass = eventClass;
    event->eventKind = eventKind;
    // A time of 0 means now.
    event->when = when != 0 ? when : GetCurrentEventTime();
    event->attributes = flags;
    *outEvent = event;
    return noErr;
}

EventRef RetainEvent(EventRef event) {
    if (event) {
        event->references.fetch_add(1);
    }
    return event;
}

void ReleaseEvent(EventRef event) {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Deleting the event also drops the shapes and views its parameters hold.
    if (event && event->references.fetch_sub(1) == 1) {
        delete event;
    }
}

ItemCount GetEventRetainCount(EventRef event) {
    // The event must not be null here, nor in the three getters that follow; only retain and
    // release accept null.
    return event->references.load();
}
UInt32 GetEventClass(EventRef event) {
    return event->eventClass;
}
UInt32 GetEventKind(EventRef event) {
    return event->eventKind;
}
EventTime GetEventTime(EventRef event) {
    return event->when;
}

// Stores a copy of the bytes, so the caller's buffer may go away afterwards. Setting a name again
// replaces the old value. Size 0 is allowed, with or without data.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data) {
    if (!event || (size > 0 && !data)) {
        return paramErr;
    }
    OpaqueEventRef::Parameter parameter{type, {}, {}};
    const auto* bytes = static_cast<const unsigned char*>(data);
    parameter.bytes.assign(bytes, bytes + size);
    // The event keeps the shapes it carries alive, as their readers expect.
    if (type == typeHIShapeRef && size == sizeof(HIShapeRef)) {
        HIShapeRef shape = nullptr;
        std::memcpy(&shape, data, sizeof(shape));
        if (shape) {
            // The parameter takes a reference of its own, and the deleter gives it back when the
            // parameter is replaced or the event is deleted.
            parameter.held = std::shared_ptr<const void>(HIShapeRetain(shape), [](const void* s) {
                HIShapeRelease(static_cast<HIShapeRef>(s));
            });
        }
    }
    // And the views: a control released while an event still names it
    // stays until the event goes, so its handlers never see a freed view.
    // A view already being destroyed (no references left) is not revived.
    if (type == typeControlRef && size == sizeof(ControlRef)) {
        ControlRef control = nullptr;
        std::memcpy(&control, data, sizeof(control));
        HIObjectRef view = control;
        ItemCount count = view ? view->references.load() : 0;
        // Adds a reference only while the count is above zero. A failed exchange reloads count: if
        // it was 1 and another thread drops it to 0 first, the loop ends and nothing is held. A
        // plain increment could turn that 0 back into 1 during destruction.
        while (count > 0 && !view->references.compare_exchange_weak(count, count + 1)) {
        }
        if (count > 0) {
            parameter.held = std::shared_ptr<OpaqueHIObjectRef>(view, Carbon::ReleaseHIObject);
        }
    }
    // The new value already holds its reference before the old one is dropped, so setting the same
    // shape or view again never lets go of it in between.
    event->parameters[name] = std::move(parameter);
    return noErr;
}

// The type and size are filled in before the buffer is looked at, so a caller can pass a null
// outData to learn the size and then ask again with a fitting buffer. A shape or view is handed
// out without an extra reference: a reader who needs it beyond the event must retain it.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outData) {
    if (!event) {
        return paramErr;
    }
    auto found = event->parameters.find(name);
    if (found == event->parameters.end()) {
        return eventParameterNotFoundErr;
    }
    const OpaqueEventRef::Parameter& parameter = found->second;
    // No conversion is done: the type must match exactly unless the caller passes typeWildCard.
    if (desiredType != typeWildCard && desiredType != parameter.type) {
        return errAECoercionFail;
    }
    if (outActualType) {
        *outActualType = parameter.type;
    }
    if (outActualSize) {
        *outActualSize = parameter.bytes.size();
    }
    if (!outData) {
        return noErr;
    }
    // Text may be cut to fit the buffer, while any other type needs a buffer of exactly its size.
    // Reading 12 bytes of text into 5 copies 5 and reports 12 as the actual size; reading an
    // 8-byte value into 4 or 16 fails with paramErr. No terminator is added to text.
    bool text = parameter.type == typeChar || parameter.type == typeUnicodeText ||
                parameter.type == typeUTF8Text;
    if (!text && bufferSize != parameter.bytes.size()) {
        return paramErr;
    }
    std::size_t count = std::min<std::size_t>(bufferSize, parameter.bytes.size());
    if (count > 0) {
        std::memcpy(outData, parameter.bytes.data(), count);
    }
    return noErr;
}

// The new handler goes on top of the stack and is called before the earlier ones. A dispatch under
// way walks its own copy of the stack and does not see it.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP proc, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData,
                             EventHandlerRef* outHandlerRef) {
    if (!proc || (numTypes > 0 && !list)) {
        return paramErr;
    }
    auto handler = std::make_shared<OpaqueEventHandlerRef>();
    handler->target = target;
    handler->proc = proc;
    handler->userData = userData;
    handler->types.assign(list, list + numTypes);
    {
        std::lock_guard lock(RegistryMutex());
        auto found = Targets().find(target);
        if (found == Targets().end()) {
            return paramErr;
        }
        found->second->handlers.push_back(handler);
        Handlers()[handler.get()] = handler;
    }
    // The reference stays good until the handler is removed or its target is disposed of. A caller
    // that passes null leaves the removal to the target's disposal.
    if (outHandlerRef) {
        *outHandlerRef = handler.get();
    }
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handlerRef) {
    std::lock_guard lock(RegistryMutex());
    auto found = Handlers().find(handlerRef);
    if (found == Handlers().end()) {
        return paramErr;
    }
    // Keeps the handler alive past the erase below, which invalidates found and drops the
    // registry's share.
    std::shared_ptr<OpaqueEventHandlerRef> handler = found->second;
    Handlers().erase(found);
    handler->removed = true;
    auto target = Targets().find(handler->target);
    if (target != Targets().end()) {
        auto& stack = target->second->handlers;
        stack.erase(std::remove(stack.begin(), stack.end(), handler), stack.end());
    }
    return noErr;
}

namespace {

// Validates the list and the handler, then applies the change to each type
// of the list in turn, under the registry lock.
template <typename Change>
OSStatus ChangeHandlerTypes(EventHandlerRef handlerRef, ItemCount numTypes,
                            const EventTypeSpec* list, Change change) {
    // An empty list is accepted, but the handler must still exist. The change runs with the lock
    // held, so it must touch only the type list.
    if (numTypes > 0 && !list) {
        return paramErr;
    }
    std::lock_guard lock(RegistryMutex());
    auto found = Handlers().find(handlerRef);
    if (found == Handlers().end()) {
        return paramErr;
    }
    auto& types = found->second->types;
    for (ItemCount i = 0; i < numTypes; ++i) {
        change(types, list[i]);
    }
    return noErr;
}

} // namespace

OSStatus AddEventTypesToHandler(EventHandlerRef handlerRef, ItemCount numTypes,
                                const EventTypeSpec* list) {
    return ChangeHandlerTypes(
        handlerRef, numTypes, list,
        [](std::vector<EventTypeSpec>& types, const EventTypeSpec& type) {
            // A type already listed is skipped. Each addition is visible to the next check, so a
            // pair given twice in one list is added once.
            if (std::none_of(types.begin(), types.end(), OfType(type.eventClass, type.eventKind))) {
                types.push_back(type);
            }
        });
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef handlerRef, ItemCount numTypes,
                                     const EventTypeSpec* list) {
    return ChangeHandlerTypes(handlerRef, numTypes, list,
                              [](std::vector<EventTypeSpec>& types, const EventTypeSpec& type) {
                                  // Removes every copy of the type, since InstallEventHandler
                                  // stores its list without dropping duplicates. A type that isn't
                                  // there is no error.
                                  std::erase_if(types, OfType(type.eventClass, type.eventKind));
                              });
}

// Called from inside a handler to run the rest of the chain at that moment, letting the handler
// act before and after it. The result is that of the handlers below.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
    if (!callRef || !event) {
        return paramErr;
    }
    if (callRef->inStandardHandler) {
        return eventNotHandledErr;
    }
    callRef->nextCalled = true;
    return Dispatch(callRef->target, callRef->chain, callRef->next, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef targetRef) {
    if (!event) {
        return paramErr;
    }
    std::shared_ptr<OpaqueEventTargetRef> target;
    auto chain = std::make_shared<HandlerChain>();
    {
        std::lock_guard lock(RegistryMutex());
        auto found = Targets().find(targetRef);
        if (found == Targets().end()) {
            return paramErr;
        }
        target = found->second;
        // Reversed, since the stack is stored bottom first. The copy fixes which handlers can see
        // this event; those removed later are skipped by their flag.
        chain->assign(target->handlers.rbegin(), target->handlers.rend());
    }
    return Dispatch(target, chain, 0, event);
}

EventTargetRef GetApplicationEventTarget() {
    // Below the application's handlers: clicks go to the window under the
    // mouse, keys to the window that takes them.
    static EventTargetRef application = [] {
        auto target = NewTarget(nullptr);
        target->standard = Carbon::Internal::ApplicationStandardHandler;
        return target.get();
    }();
    // The raw pointer stays valid because DisposeEventTarget refuses this target.
    return application;
}

// Tries the explicitly set focus first, then the window's focus target, then the application, so
// the result is never null. The lock is released before the window code is asked.
EventTargetRef GetUserFocusEventTarget() {
    EventTargetRef focus;
    {
        std::lock_guard lock(RegistryMutex());
        focus = gFocus;
    }
    if (!focus) {
        focus = Carbon::Internal::WindowFocusTarget();
    }
    return focus ? focus : GetApplicationEventTarget();
}

OSStatus ProcessHICommand(const HICommand* command) {
    if (!command) {
        return paramErr;
    }
    EventRef event = nullptr;
    OSStatus status = CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess,
                                  GetCurrentEventTime(), kEventAttributeUserEvent, &event);
    if (status != noErr) {
        return status;
    }
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(HICommand), command);
    // A command from a menu starts at that menu's target; any other starts at the user focus. From
    // there the default standard handler passes it outward through the containers.
    EventTargetRef target = (command->attributes & kHICommandFromMenu) && command->menu.menuRef
                                ? GetMenuEventTarget(command->menu.menuRef)
                                : GetUserFocusEventTarget();
    status = SendEventToEventTarget(event, target);
    // Gives up the reference from CreateEvent; a handler that wants the event for longer must have
    // retained it.
    ReleaseEvent(event);
    return status;
}

EventTargetRef Carbon::CreateEventTarget(EventTargetRef container) {
    return NewTarget(container).get();
}

// Unregisters the target first, so new lookups miss it, then marks it and its handlers for
// dispatches still holding them. Disposing of an unknown or already disposed target does nothing.
void Carbon::DisposeEventTarget(EventTargetRef targetRef) {
    if (targetRef == GetApplicationEventTarget()) {
        return;
    }
    std::shared_ptr<OpaqueEventTargetRef> target;
    StandardEventHandler standard;
    {
        std::lock_guard lock(RegistryMutex());
        auto found = Targets().find(targetRef);
        if (found == Targets().end()) {
            return;
        }
        target = found->second;
        SetContainerLocked(*target, nullptr);
        Targets().erase(found);
        target->disposed = true;
        standard = std::move(target->standard);
        for (auto& handler : target->handlers) {
            handler->removed = true;
            Handlers().erase(handler.get());
        }
        target->handlers.clear();
        // Contained targets are detached, not disposed of. Without this they would keep a dangling
        // container, and commands passed on to it would end in paramErr.
        for (EventTargetRef inside : target->contained) {
            if (auto other = Targets().find(inside); other != Targets().end()) {
                other->second->container = nullptr;
            }
        }
        target->contained.clear();
        if (gFocus == targetRef) {
            gFocus = nullptr;
        }
    }
    // The standard handler is destroyed outside the lock: it may hold objects
    // whose destruction removes handlers of their own.
}

void Carbon::SetEventTargetContainer(EventTargetRef targetRef, EventTargetRef container) {
    std::lock_guard lock(RegistryMutex());
    auto found = Targets().find(targetRef);
    if (found != Targets().end()) {
        SetContainerLocked(*found->second, container);
    }
}

EventTargetRef Carbon::GetEventTargetContainer(EventTargetRef targetRef) {
    std::lock_guard lock(RegistryMutex());
    auto found = Targets().find(targetRef);
    return found == Targets().end() ? nullptr : found->second->container;
}

void Carbon::SetEventTargetStandardHandler(EventTargetRef targetRef, StandardEventHandler handler) {
    std::shared_ptr<OpaqueEventTargetRef> target = FindTarget(targetRef);
    if (!target) {
        return;
    }
    // Declared outside the locked block so the previous handler is destroyed after the lock is
    // released; its destruction may call back into functions that take the lock.
    StandardEventHandler old;
    {
        std::lock_guard lock(RegistryMutex());
        old = std::move(target->standard);
        target->standard = std::move(handler);
    }
}

// Passes command events to the container's full handler stack, whose own standard handler may pass
// them further out. Other classes of event stop here as not handled, as do commands with no
// container left.
OSStatus Carbon::DefaultStandardHandler(EventTargetRef target, EventHandlerCallRef,
                                        EventRef event) {
    if (GetEventClass(event) != kEventClassCommand) {
        return eventNotHandledErr;
    }
    EventTargetRef container = GetEventTargetContainer(target);
    return container ? SendEventToEventTarget(event, container) : eventNotHandledErr;
}

void Carbon::SetUserFocusEventTarget(EventTargetRef target) {
    // Fetched before locking, because the first call creates the application target and takes the
    // same lock.
    EventTargetRef application = GetApplicationEventTarget();
    std::lock_guard lock(RegistryMutex());
    gFocus = target == application ? nullptr : target;
}

// Delivers an event taken from a queue. The modifiers are noted first, even when the target turns
// out to be gone.
void Carbon::Internal::DispatchPostedEvent(EventRef event) {
    NoteInputModifiers(event);
    EventTargetRef target = nullptr;
    OSStatus status = GetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, nullptr,
                                        sizeof(target), nullptr, &target);
    // An event posted without a target goes to the application.
    if (status != noErr) {
        target = GetApplicationEventTarget();
    }
    if (!FindTarget(target)) {
        return; // The target went away while its event waited.
    }
    SendEventToEventTarget(event, target);
}
