// The HIObject base: a reference count and an event target.
#include <Carbon/Controls.h>
#include <Carbon/HIObject.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>

#include "HIObjectInternal.h"

#include <cstring>

// Gives each object a reference count that starts at one and an event target, made in the
// constructor and disposed of in the destructor. Retain and release move the count, and the
// release that gives up the last reference deletes the object. Windows and views derive from this
// base, so the target lookups and the class ID work on them too. The property functions at the end
// serve a separate store of bytes by creator and tag.
OpaqueHIObjectRef::OpaqueHIObjectRef(EventTargetRef container)
    : target(Carbon::CreateEventTarget(container)) {}

OpaqueHIObjectRef::~OpaqueHIObjectRef() {
    Carbon::DisposeEventTarget(target);
}

EventTargetRef HIObjectGetEventTarget(HIObjectRef object) {
    return object ? object->target : nullptr;
}

CFStringRef HIObjectCopyClassID(HIObjectRef object) {
    if (!object) {
        return nullptr;
    }
    CFStringRef classID = CFSTR("HIObject");
    if (dynamic_cast<OpaqueWindowPtr*>(object)) {
        classID = CFSTR("HIWindow");
    } else if (auto* view = dynamic_cast<OpaqueControlRef*>(object)) {
        using Carbon::Internal::ViewKind;
        switch (view->kind) {
        case ViewKind::kScrollBar:
            classID = CFSTR("HIScrollBar");
            break;
        case ViewKind::kRelevanceBar:
            classID = CFSTR("HIRelevanceBar");
            break;
        case ViewKind::kWindowHeader:
            classID = CFSTR("HIWindowHeader");
            break;
        case ViewKind::kScrollView:
            classID = CFSTR("HIScrollView");
            break;
        default:
            classID = kHIViewClassID;
            break;
        }
    }
    // The caller receives a reference of its own and must release it.
    CFRetain(classID);
    return classID;
}

CFStringRef HIObjectCopyClassID(OpaqueControlRef* view) {
    // The cast picks the overload for the base; passing view as it is would choose this function
    // again and recurse without end.
    return HIObjectCopyClassID(static_cast<HIObjectRef>(view));
}

EventTargetRef GetWindowEventTarget(WindowRef window) {
    return window ? window->target : nullptr;
}

EventTargetRef GetControlEventTarget(ControlRef control) {
    return control ? control->target : nullptr;
}

HIObjectRef Carbon::CreateHIObject(EventTargetRef container) {
    return new OpaqueHIObjectRef(container);
}

void Carbon::RetainHIObject(HIObjectRef object) {
    if (object) {
        object->references.fetch_add(1);
    }
}

void Carbon::ReleaseHIObject(HIObjectRef object) {
    // fetch_sub gives the count before the subtraction, so 1 means that this was the last
    // reference.
    if (object && object->references.fetch_sub(1) == 1) {
        delete object;
    }
}

namespace Carbon::Internal {

OSStatus ReadProperty(const PropertyMap& map, OSType creator, OSType tag, ByteCount bufferSize,
                      ByteCount* outActualSize, void* outBuffer, OSStatus notFound) {
    auto found = map.find({creator, tag});
    if (found == map.end()) {
        return notFound;
    }
    return CopyBytesOut(found->second, bufferSize, outActualSize, outBuffer);
}

OSStatus CopyBytesOut(const std::vector<unsigned char>& bytes, ByteCount bufferSize,
                      ByteCount* outActualSize, void* outBuffer) {
    // The size goes out before the buffer is checked: with 8 bytes stored and room for 4, the
    // caller gets 8 and errDataSizeMismatch, and nothing is copied.
    if (outActualSize) {
        *outActualSize = bytes.size();
    }
    if (!outBuffer) {
        return noErr;
    }
    if (bufferSize < bytes.size()) {
        return errDataSizeMismatch;
    }
    if (!bytes.empty()) {
        std::memcpy(outBuffer, bytes.data(), bytes.size());
    }
    return noErr;
}

OSStatus WriteProperty(PropertyMap& map, OSType creator, OSType tag, ByteCount size,
                       const void* data) {
    if (size > 0 && !data) {
        return paramErr;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A size of 0 still makes an entry, so ReadProperty then finds the property and reports 0
    // bytes.
    map[{creator, tag}].assign(bytes, bytes + size);
    return noErr;
}

} // namespace Carbon::Internal
