// Objects of the other stand-ins' types behind CoreFoundation references: a
// runtime object that owns the stand-in's object.
#include <CoreFoundation/CFRuntimeExtension.h>

#include "CFRuntime.h"

#include <atomic>

namespace CFRuntime {
namespace {

// Above every type identifier of CoreFoundation's own.
constexpr CFTypeID kFirstExtensionTypeID = 1000;
std::atomic<CFTypeID> sNextTypeID{kFirstExtensionTypeID};

class ExtensionHolder final : public Object {
public:
    ExtensionHolder(CFTypeID typeID, std::unique_ptr<ExtensionObject> object)
        : Object(typeID)
        , mObject(std::move(object)) {}

    std::u16string Description() const override { return FromUTF8(mObject->Describe()); }
    ExtensionObject* Get() const { return mObject.get(); }

private:
    std::unique_ptr<ExtensionObject> mObject;
};

} // namespace

CFTypeID RegisterExtensionType() {
    return sNextTypeID.fetch_add(1);
}

CFTypeRef CreateExtensionReference(CFTypeID typeID, std::unique_ptr<ExtensionObject> object) {
    if (typeID < kFirstExtensionTypeID || !object) {
        Fatal("CreateExtensionReference", "not an extension type or no object");
    }
    const Object* holder = new ExtensionHolder(typeID, std::move(object));
    return holder;
}

ExtensionObject* GetExtensionObject(CFTypeRef ref, CFTypeID typeID) {
    if (!ref || typeID < kFirstExtensionTypeID || ToObject(ref)->GetTypeID() != typeID) {
        return nullptr;
    }
    return static_cast<const ExtensionHolder*>(ToObject(ref))->Get();
}

} // namespace CFRuntime
