// How the other stand-ins make objects of types of their own (run-loop
// sources, pasteboards, dynamic stores) that CFRetain, CFRelease,
// CFGetTypeID and CFCopyDescription treat like CoreFoundation's objects.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <memory>
#include <string>

namespace CFRuntime {

// What a reference of a registered type stands for. The reference's last
// CFRelease deletes it, on whichever thread releases it.
class ExtensionObject {
public:
    ExtensionObject() = default;
    ExtensionObject(const ExtensionObject&) = delete;
    ExtensionObject& operator=(const ExtensionObject&) = delete;
    virtual ~ExtensionObject() = default;
    // The text "%@" prints for the object, in UTF-8.
    virtual std::string Describe() const = 0;
};

// A type identifier that no other type has; call it once per type.
CFTypeID RegisterExtensionType();
// A reference (retained once, for the caller) to the object, which must not
// be null.
CFTypeRef CreateExtensionReference(CFTypeID typeID, std::unique_ptr<ExtensionObject> object);
// The object behind the reference when the reference is of that type; null
// for a null reference or one of another type.
ExtensionObject* GetExtensionObject(CFTypeRef ref, CFTypeID typeID);

} // namespace CFRuntime
