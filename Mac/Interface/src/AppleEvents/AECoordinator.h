// AppleEventWrappers::AECoordinator, the root of the scripting object model:
// it installs the standard object events and the object accessor and
// callbacks, resolves the specifiers of incoming events into objects and
// sends each event to the object it names. The application derives from it.
//
// Tokens of type 'Obje' name objects by a handle into the coordinator's
// table of live objects (a slot and the slot's generation), never by
// address: a token whose object has been destroyed, or one that names no
// slot, reads as no such object (-1728).
#pragma once

#include "Interface/AppleEvents/AEObject.h"
#include "Interface/AppleEvents/AppleEventHandler.h"
#include "Platform/ObjectHandleTable.h"

#include <CoreServices/AEObjects.h>

#include <cstdint>

namespace AppleEventWrappers {

class ObjectReference;

class AECoordinator : public Object {
public:
    // The data of an 'Obje' token.
    using ObjectToken = ObjectHandle;

    // Installs the handlers, the accessor and the callbacks and becomes the
    // root; a failure throws and undoes what was installed.
    AECoordinator();
    ~AECoordinator() override;

    // The root's specifier is the null descriptor.
    void CreateObjectSpecifier(AEDesc* specifier) const override;

    // The handlers of the standard object events.
    OSErr GetDataHandler(const AppleEvent* event, AppleEvent* reply);
    OSErr SetDataHandler(const AppleEvent* event, AppleEvent* reply);
    OSErr CountElementsHandler(const AppleEvent* event, AppleEvent* reply);
    OSErr CreateElementHandler(const AppleEvent* event, AppleEvent* reply);
    OSErr ExistsHandler(const AppleEvent* event, AppleEvent* reply);
    OSErr StandardDirectObjectDispatcher(const AppleEvent* event, AppleEvent* reply);

    // Writes the data of the token's object (or objects, as a list; an item
    // that fails is the missing value); true when every object answered in
    // the requested type. Other descriptors are written as they are (false).
    static bool GetDataFromToken(const AEDesc* token, Stream& stream, std::uint32_t requestedType);

    // The object the event's 'subj' attribute names, else the root.
    static ObjectReference GetSubject(const AEDesc* event);
    // 'Obje': its object; 'list': a collection of the items' objects; 'null':
    // the root; 'obj ': the object it resolves to. Anything else -1700.
    static ObjectReference CoerceToObject(const AEDesc* token);
    // True for the missing value, or a list holding one anywhere.
    static bool ContainsMissingValue(const AEDesc* desc);

    // Comparisons of whose-clauses: an 'Obje' first operand answers through
    // its object, any other descriptor as the descriptor comparisons do.
    static std::int32_t Compare(const AEDesc* a, const AEDesc* b);
    static bool PairBeginsWith(const AEDesc* a, const AEDesc* b);
    static bool PairContains(const AEDesc* a, const AEDesc* b);
    static bool PairEndsWith(const AEDesc* a, const AEDesc* b);

    // The coordinator alive, or null.
    static AECoordinator* GetRootObject() { return sRootObject; }

    // token becomes an 'Obje' naming the object (the object's own token
    // references are the caller's business). Without a coordinator -1728.
    static void StoreToken(AEDesc* token, Object* object);
    // The object an 'Obje' token names; -1728 for any other descriptor, a
    // handle to no slot, or an object that is gone.
    static Object* ObjectOfToken(const AEDesc* token);
    // Retires the object's handle, if it has one.
    static void ForgetObject(const Object* object) noexcept;

    static OSLAccessorUPP GetOSLAccessorUPP();
    static OSLCompareUPP GetOSLCompareUPP();
    static OSLCountUPP GetOSLCountUPP();
    static OSLDisposeTokenUPP GetOSLDisposeTokenUPP();

private:
    static OSErr OSLAccessorCallback(DescType desiredClass, const AEDesc* containerToken,
                                     DescType containerClass, DescType keyForm,
                                     const AEDesc* keyData, AEDesc* resultToken, SRefCon refcon);
    static OSErr OSLCountCallback(DescType desiredClass, DescType containerClass,
                                  const AEDesc* containerToken, SInt32* result);
    static OSErr OSLDisposeTokenCallback(AEDesc* token);
    static OSErr OSLCompareCallback(DescType comparisonOperator, const AEDesc* operand1,
                                    const AEDesc* operand2, Boolean* result);
    static Object* Access(DescType desiredClass, Object& container, DescType keyForm,
                          const AEDesc* keyData);

    using Handler = MacFramework::AppleEventHandler<AECoordinator>;
    Handler mGetData;
    Handler mSetData;
    Handler mCountElements;
    Handler mCreateElement;
    Handler mCoreDispatcher;
    Handler mAppDispatcher;
    Handler mExists;

    ObjectHandleTable mHandles;

    static AECoordinator* sRootObject;
};

} // namespace AppleEventWrappers
