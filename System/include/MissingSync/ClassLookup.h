// Finding the host's classes by name, as a plug-in of Missing Sync does. The
// host exports the C function MissingSyncLookUpClass from its program; a
// plug-in finds it in the process (dlsym), so a host without it has no
// classes at all.
#pragma once

namespace MissingSync {

class Object;

// A class of the host: its name and its class method "manager", which
// answers the class's shared instance (never null, owned by the host).
struct Class {
    const char* mName;
    Object* (*mManager)();
};

// The host's class of that name; null when the host has none, or offers no
// class lookup.
const Class* LookUpClass(const char* name);

} // namespace MissingSync

extern "C" {
// What a host exports: its class of that name, or null.
using MissingSyncLookUpClassFunction = const MissingSync::Class* (*)(const char* name);
}

// The name of the host's export.
inline constexpr const char* kMissingSyncLookUpClassExport = "MissingSyncLookUpClass";
