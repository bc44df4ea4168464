/*
 * Connects Apple events to the application's scriptable objects. The constructor registers static
 * callbacks with the Object Support Library; while a specifier is resolved, OSLAccessorCallback()
 * finds an object in its container and StoreToken() wraps it as a token that carries a handle. The
 * event handlers turn resolved tokens back into objects with ObjectOfToken() or CoerceToObject(),
 * call them, and write any answer through a ReplyWriter. The handle table is reached through
 * sRootObject, so tokens can be used only while a coordinator is set there. Each token made by the
 * accessor owns one token reference, given back in OSLDisposeTokenCallback().
 */
#include "Interface/AppleEvents/AECoordinator.h"

#include "Interface/AppleEvents/AECollection.h"
#include "Interface/AppleEvents/AELocation.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/AEProperty.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/AppleEvents/TokenDesc.h"
#include "Platform/AEComparison.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AppleEvents.h>

#include <memory>

namespace AppleEventWrappers {

// Set by the constructor and cleared by the destructor. There is one slot, so the code counts on a
// single coordinator at a time: a second would replace the first here, and its end would leave
// null.
AECoordinator* AECoordinator::sRootObject = nullptr;

namespace {

// Where a handler writes its answer: the reply, or a scratch event when the
// sender asked for no reply.
class ReplyWriter {
public:
    // A missing reply and a null descriptor are treated alike. The scratch event lets handlers
    // write their answer in the same way in both cases, and it goes away with the writer.
    explicit ReplyWriter(AppleEvent* reply)
        : mReply(reply) {
        if (mReply == nullptr || mReply->descriptorType == typeNull) {
            ThrowIfError(AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr,
                                            kAutoGenerateReturnID, kAnyTransactionID, &mScratch));
            mReply = &mScratch;
        }
    }
    // mReply may point at this object's own mScratch, so a copy would point into the object it was
    // copied from.
    ReplyWriter(const ReplyWriter&) = delete;
    ReplyWriter& operator=(const ReplyWriter&) = delete;

    AppleEvent* Get() const { return mReply; }

private:
    AppleEvent* mReply;
    Desc mScratch;
};

void WriteMissingValue(Stream& stream) {
    stream << static_cast<std::uint32_t>(cMissingValue);
}

// Writes what write() writes as one item, built apart so that a failure half
// way leaves nothing in the stream; a failing item is the missing value.
// Answers 1 or 0 for what write() answered, -1 when it failed.
template <typename Write>
int WriteItemOrMissingValue(Stream& stream, Write write) {
    int answered = -1;
    try {
        Stream item;
        answered = write(item) ? 1 : 0;
        const Desc value(item);
        stream << value;
    } catch (...) {
        WriteMissingValue(stream);
        // Set again because write() may already have answered 1 or 0 before building the value or
        // adding it to the stream threw.
        answered = -1;
    }
    return answered;
}

// The ordinal 'all ' as the key data of an 'indx'.
bool IsOrdinal(const AEDesc* keyData, DescType ordinal) {
    // Type and size are both checked first, so that the copy below fills the whole of value and
    // nothing else.
    if (keyData->descriptorType != typeAbsoluteOrdinal ||
        AEGetDescDataSize(keyData) != sizeof(DescType)) {
        return false;
    }
    DescType value = 0;
    AEGetDescData(keyData, &value, sizeof value);
    return value == ordinal;
}

[[noreturn]] void NoSuchObject() {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
}

[[noreturn]] void NotHandled() {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAEEventNotHandled);
}

// Turns the null that a lookup gives for "not found" into errAENoSuchObject, so that callers can
// use the result without a test.
Object* Found(Object* object) {
    if (object == nullptr) {
        NoSuchObject();
    }
    return object;
}

} // namespace

// ---- Construction ----

AECoordinator::AECoordinator()
    : mGetData(*this, kAECoreSuite, kAEGetData, &AECoordinator::GetDataHandler)
    , mSetData(*this, kAECoreSuite, kAESetData, &AECoordinator::SetDataHandler)
    , mCountElements(*this, kAECoreSuite, kAECountElements, &AECoordinator::CountElementsHandler)
    , mCreateElement(*this, kAECoreSuite, kAECreateElement, &AECoordinator::CreateElementHandler)
    , mCoreDispatcher(*this, kAECoreSuite, typeWildCard,
                      &AECoordinator::StandardDirectObjectDispatcher)
    , mAppDispatcher(*this, kAppEventClass, typeWildCard,
                     &AECoordinator::StandardDirectObjectDispatcher)
    , mExists(*this, kAECoreSuite, kAEDoObjectsExist, &AECoordinator::ExistsHandler) {
    // Set before the callbacks are installed, because they are static and reach the root object
    // and its handles only through this pointer.
    sRootObject = this;
    try {
        ThrowIfError(AEObjectInit());
        // With wildcards for both the class and the container type, this one accessor serves every
        // step of a resolution; Access() then sorts out the key forms.
        ThrowIfError(AEInstallObjectAccessor(typeWildCard, typeWildCard, GetOSLAccessorUPP(),
                                             nullptr, false));
        ThrowIfError(AESetObjectCallbacks(GetOSLCompareUPP(), GetOSLCountUPP(),
                                          GetOSLDisposeTokenUPP(), nullptr, nullptr, nullptr,
                                          nullptr));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the accessor and
        // the root pointer have to be undone here.
        AERemoveObjectAccessor(typeWildCard, typeWildCard, GetOSLAccessorUPP(), false);
        sRootObject = nullptr;
        throw;
    }
}

AECoordinator::~AECoordinator() {
    // The accessor goes first, so that the library no longer calls it once the root pointer is
    // null.
    AERemoveObjectAccessor(typeWildCard, typeWildCard, GetOSLAccessorUPP(), false);
    sRootObject = nullptr;
}

void AECoordinator::CreateObjectSpecifier(AEDesc* specifier) const {
    // The application is the null container.
    Desc().MoveInto(specifier);
}

// ---- Tokens ----

void AECoordinator::StoreToken(AEDesc* token, Object* object) {
    if (sRootObject == nullptr || object == nullptr) {
        NoSuchObject();
    }
    // The token carries a handle and not the object's address, so a token that outlives its object
    // fails the lookup in ObjectOfToken() instead of leading to freed memory. No reference is
    // taken here; the caller adds it.
    const ObjectToken handle = sRootObject->mHandles.Add(object);
    Desc made(typeObjectToken, &handle, sizeof handle);
    made.MoveInto(token);
}

// The way back from StoreToken(). It never returns null: a wrong type or size, an unknown handle
// or a missing coordinator all throw errAENoSuchObject. A null descriptor is refused too, so
// callers that take it for the application must test for it first.
Object* AECoordinator::ObjectOfToken(const AEDesc* token) {
    ObjectToken handle{};
    if (sRootObject == nullptr || token == nullptr || token->descriptorType != typeObjectToken ||
        AEGetDescDataSize(token) != sizeof handle ||
        AEGetDescData(token, &handle, sizeof handle) != noErr) {
        NoSuchObject();
    }
    return Found(sRootObject->mHandles.Find(handle));
}

void AECoordinator::ForgetObject(const Object* object) noexcept {
    // Without a coordinator there is no handle table left, and the call does nothing.
    if (sRootObject != nullptr) {
        sRootObject->mHandles.Remove(object);
    }
}

// ---- Handlers ----

OSErr AECoordinator::GetDataHandler(const AppleEvent* event, AppleEvent* reply) {
    DebugBlock block('ApEv', "AECoordinator::GetDataHandler");
    const AEParameter<std::uint32_t, typeType> requestedType(event, keyAERequestedType, typeBest);
    const TokenDesc token(event, keyDirectObject);
    ReplyWriter writer(reply);
    Stream stream(writer.Get());
    stream.WriteKey(keyDirectObject);
    // The call writes the value that belongs to the key above and answers whether it came out in
    // the requested type. The second key may follow only after that value, so the order of these
    // steps matters.
    if (GetDataFromToken(token.Get(), stream, requestedType)) {
        stream.WriteKey(keyAEIsAppleScriptType);
        stream << true;
    }
    stream.Close(writer.Get());
    return noErr;
}

// Writes one value for the token: the data of an object, a list with one item per list item, or
// the descriptor itself when it is anything else. The last case, which includes a null descriptor,
// answers false.
bool AECoordinator::GetDataFromToken(const AEDesc* token, Stream& stream,
                                     std::uint32_t requestedType) {
    switch (token->descriptorType) {
    case typeObjectToken:
        return ObjectOfToken(token)->GetData(stream, requestedType);
    case typeAEList: {
        SInt32 count = 0;
        ThrowIfError(AECountItems(token, &count));
        bool all = true;
        const Stream::List list(stream);
        // Apple event lists count from 1, so the loop includes count.
        for (SInt32 i = 1; i <= count; ++i) {
            const int answered = WriteItemOrMissingValue(stream, [&](Stream& item) {
                // Items are asked for typeBest, so requestedType has an effect only when the token
                // is a single object.
                const Desc element(token, i, typeWildCard);
                return GetDataFromToken(&element, item, typeBest);
            });
            // Only a plain 0 clears the result; a failed item, -1, does not. Answers of 1, -1, 1
            // give true, and 1, 0, 1 give false.
            if (answered == 0) {
                all = false;
            }
        }
        return all;
    }
    default:
        stream << token;
        return false;
    }
}

OSErr AECoordinator::SetDataHandler(const AppleEvent* event, AppleEvent*) {
    DebugBlock block('ApEv', "AECoordinator::SetDataHandler");
    const TokenDesc token(event, keyDirectObject);
    const Desc value(event, keyAEData, typeWildCard);
    // A list of tokens becomes a Collection here, so the single SetData() call below reaches each
    // object in it.
    const ObjectReference object = CoerceToObject(token.Get());
    object->SetData(&value);
    return noErr;
}

OSErr AECoordinator::CountElementsHandler(const AppleEvent* event, AppleEvent* reply) {
    DebugBlock block('ApEv', "AECoordinator::CountElementsHandler");
    const TokenDesc token(event, keyDirectObject);
    const AEParameter<std::uint32_t, typeType> elementClass(event, keyAEObjectClass);
    const ObjectReference object = CoerceToObject(token.Get());
    // Counted before the reply is opened, so a count that throws leaves the reply untouched.
    const std::int32_t count = object->CountElements(elementClass);
    ReplyWriter writer(reply);
    Stream stream(writer.Get());
    stream.WriteKey(keyDirectObject);
    stream << count;
    stream.Close(writer.Get());
    return noErr;
}

OSErr AECoordinator::ExistsHandler(const AppleEvent* event, AppleEvent* reply) {
    DebugBlock block('ApEv', "AECoordinator::ExistsHandler");
    bool exists = false;
    try {
        // Existence is tested by fetching the data for real. The scratch has to be a true event:
        // given a null one, GetDataHandler() would write to a scratch of its own and the result
        // would be lost.
        Desc scratch;
        ThrowIfError(AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                                        kAnyTransactionID, &scratch));
        if (GetDataHandler(event, &scratch) == noErr) {
            const Desc result(&scratch, keyDirectObject, typeWildCard);
            // One missing value anywhere in a list is enough for the answer false.
            exists = !ContainsMissingValue(&result);
        }
    } catch (...) {
        // A specifier that does not resolve ends up here, so it is an answer of false and not an
        // error for the sender.
        exists = false;
    }
    ReplyWriter writer(reply);
    Stream stream(writer.Get());
    stream.WriteKey(keyDirectObject);
    stream << exists;
    stream.Close(writer.Get());
    return noErr;
}

OSErr AECoordinator::CreateElementHandler(const AppleEvent* event, AppleEvent* reply) {
    DebugBlock block('ApEv', "AECoordinator::CreateElementHandler");
    const AEParameter<std::uint32_t, typeType> elementClass(event, keyAEObjectClass);
    const Location location(event, keyAEInsertHere, Location::kOptional);
    Desc properties;
    {
        // The property data is optional. If it is absent or cannot be made a record, properties is
        // a null descriptor and creation goes on without it.
        Desc given;
        if (AEGetParamDesc(event, keyAEPropData, typeWildCard, &given) == noErr &&
            AECoerceDesc(&given, typeAERecord, &properties) != noErr) {
            AEInitializeDesc(&properties);
        }
    }
    // Found() stops here when no element was made, and the reference holds the new element through
    // the calls that follow.
    const ObjectReference created(Found(
        location.GetObject()->CreateElement(elementClass, location.GetPosition(), &properties)));
    created->SetProperties(&properties);
    // Made after the properties are set, so that a specifier which depends on one of them, such as
    // a name, describes the element as it now is.
    Desc specifier;
    created->CreateObjectSpecifier(&specifier);
    ReplyWriter writer(reply);
    Stream stream(writer.Get());
    stream.WriteKey(keyDirectObject);
    stream << &specifier;
    stream.Close(writer.Get());
    return noErr;
}

// Registered for a wildcard event ID, and the Apple Event Manager prefers a handler with an exact
// ID. So this one gets the core suite and application class events that have no handler of their
// own, and passes them to the direct object.
OSErr AECoordinator::StandardDirectObjectDispatcher(const AppleEvent* event, AppleEvent* reply) {
    DebugBlock block('ApEv', "AECoordinator::StandardDirectObjectDispatcher");
    const TokenDesc token(event, keyDirectObject);
    DescType eventClass = 0;
    DescType eventID = 0;
    ThrowIfError(AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, &eventClass,
                                   sizeof eventClass, nullptr));
    ThrowIfError(AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &eventID,
                                   sizeof eventID, nullptr));
    const AEDesc* tokenDesc = token.Get();
    switch (tokenDesc->descriptorType) {
    case typeAEList: {
        SInt32 count = 0;
        ThrowIfError(AECountItems(tokenDesc, &count));
        // Every item must be an object token, since ObjectOfToken() throws for others. The first
        // failure ends the loop, when the objects before it have already handled the event; an
        // empty list succeeds.
        for (SInt32 i = 1; i <= count; ++i) {
            const Desc item(tokenDesc, i, typeWildCard);
            const OSErr status = ObjectOfToken(&item)->HandleAppleEventAsDirectObject(
                eventClass, eventID, event, reply);
            if (status != noErr) {
                ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
            }
        }
        return noErr;
    }
    // With no direct object to name, the event goes to the application itself.
    case typeNull:
        return Found(GetRootObject())
            ->HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
    case typeObjectToken:
        return ObjectOfToken(tokenDesc)->HandleAppleEventAsDirectObject(eventClass, eventID, event,
                                                                        reply);
    default:
        return errAEEventNotHandled;
    }
}

// ---- Objects of tokens ----

ObjectReference AECoordinator::GetSubject(const AEDesc* event) {
    // Whatever goes wrong, be it a missing attribute, one that is no object specifier or one that
    // does not resolve, the answer falls back to the root object. Callers cannot tell this from a
    // subject that is the application.
    try {
        Desc subject;
        if (AEGetAttributeDesc(event, keySubjectAttr, typeObjectSpecifier, &subject) == noErr) {
            const TokenDesc token(&subject);
            return CoerceToObject(token.Get());
        }
    } catch (...) {
    }
    return ObjectReference(GetRootObject());
}

// Gives one object to call, whatever the token holds: the object itself, a Collection for a list,
// or the root for a null descriptor. Plain data has no object and throws errAECoercionFail.
ObjectReference AECoordinator::CoerceToObject(const AEDesc* token) {
    switch (token->descriptorType) {
    case typeObjectToken:
        return ObjectReference(ObjectOfToken(token));
    case typeAEList: {
        SInt32 count = 0;
        ThrowIfError(AECountItems(token, &count));
        // Held by a reference from the start, so that an item which throws in the loop does not
        // leave the collection without an owner.
        const ObjectReference collection(new Collection);
        for (SInt32 i = 1; i <= count; ++i) {
            const Desc item(token, i, typeWildCard);
            // Lists are not flattened: an item that is itself a list is no object token and
            // throws.
            static_cast<Collection*>(collection.Get())->push_back(ObjectOfToken(&item));
        }
        return collection;
    }
    case typeNull:
        return ObjectReference(GetRootObject());
    case typeObjectSpecifier: {
        const TokenDesc resolved(token);
        // The resolved token is one of the kinds handled above, or plain data, so it goes through
        // the same switch once more.
        return CoerceToObject(resolved.Get());
    }
    default:
        ThrowErrorCodeException(ErrorCodeException::kUnknown, errAECoercionFail);
    }
}

// Looks into nested lists, so {1, {missing value}} gives true. An empty list gives false, and
// records are not searched.
bool AECoordinator::ContainsMissingValue(const AEDesc* desc) {
    if (desc->descriptorType == typeType && AEGetDescDataSize(desc) == sizeof(DescType)) {
        DescType value = 0;
        AEGetDescData(desc, &value, sizeof value);
        return value == cMissingValue;
    }
    if (desc->descriptorType == typeAEList) {
        SInt32 count = 0;
        ThrowIfError(AECountItems(desc, &count));
        for (SInt32 i = 1; i <= count; ++i) {
            const Desc item(desc, i, typeWildCard);
            if (ContainsMissingValue(&item)) {
                return true;
            }
        }
    }
    return false;
}

// ---- Comparisons ----

std::int32_t AECoordinator::Compare(const AEDesc* a, const AEDesc* b) {
    // The first operand decides: if it is an object, that object interprets the second one itself,
    // whatever its type. A token only in second place goes to the general comparison.
    if (a->descriptorType == typeObjectToken) {
        return ObjectOfToken(a)->CompareTo(b);
    }
    // The namespace has to be spelled out, because the bare name would find this method and call
    // it without end.
    return AppleEventWrappers::Compare(a, b);
}

// This and the two methods below follow the rule of Compare(). The operands are not
// interchangeable: a is the whole, and b is the part looked for in it.
bool AECoordinator::PairBeginsWith(const AEDesc* a, const AEDesc* b) {
    if (a->descriptorType == typeObjectToken) {
        return ObjectOfToken(a)->BeginsWith(b);
    }
    return AppleEventWrappers::PairBeginsWith(a, b);
}

bool AECoordinator::PairContains(const AEDesc* a, const AEDesc* b) {
    if (a->descriptorType == typeObjectToken) {
        return ObjectOfToken(a)->Contains(b);
    }
    return AppleEventWrappers::PairContains(a, b);
}

bool AECoordinator::PairEndsWith(const AEDesc* a, const AEDesc* b) {
    if (a->descriptorType == typeObjectToken) {
        return ObjectOfToken(a)->EndsWith(b);
    }
    return AppleEventWrappers::PairEndsWith(a, b);
}

// ---- Callbacks ----

OSLAccessorUPP AECoordinator::GetOSLAccessorUPP() {
    // Made once and kept, because the accessor has to be removed with the same pointer it was
    // installed with.
    static const OSLAccessorUPP sUPP = NewOSLAccessorUPP(&OSLAccessorCallback);
    return sUPP;
}

OSLCompareUPP AECoordinator::GetOSLCompareUPP() {
    static const OSLCompareUPP sUPP = NewOSLCompareUPP(&OSLCompareCallback);
    return sUPP;
}

OSLCountUPP AECoordinator::GetOSLCountUPP() {
    static const OSLCountUPP sUPP = NewOSLCountUPP(&OSLCountCallback);
    return sUPP;
}

OSLDisposeTokenUPP AECoordinator::GetOSLDisposeTokenUPP() {
    static const OSLDisposeTokenUPP sUPP = NewOSLDisposeTokenUPP(&OSLDisposeTokenCallback);
    return sUPP;
}

// One step of a resolution. The result is never null, since each path finds an object, makes one
// or throws. It may be a new Property or Collection that nobody owns yet, so the caller must take
// a reference at once.
Object* AECoordinator::Access(DescType desiredClass, Object& container, DescType keyForm,
                              const AEDesc* keyData) {
    // Tested before the switch, as the general path for positions would try to count elements of
    // the class typePropertyCode.
    if (desiredClass == typePropertyCode && keyForm == formAbsolutePosition &&
        IsOrdinal(keyData, kAEAll)) {
        return new Property(&container, pAll);
    }
    switch (keyForm) {
    case formUniqueID:
        return Found(container.FindElementByID(desiredClass, keyData));
    case formName: {
        const AEParameter<MacFramework::String, typeUnicodeText> name(keyData);
        return Found(container.FindElementByName(desiredClass, name));
    }
    case formPropertyID: {
        const AEParameter<std::uint32_t, typeType> code(keyData);
        return new Property(&container, code);
    }
    case formAbsolutePosition:
        break;
    default:
        NotHandled();
    }
    if (keyData->descriptorType == typeSInt32) {
        const AEParameter<std::int32_t, typeSInt32> position(keyData);
        const std::int32_t count = container.CountElements(desiredClass);
        const std::int32_t i = position;
        // Compared as 64-bit numbers so that the smallest 'long' cannot
        // overflow on negation.
        if (i == 0 || static_cast<std::int64_t>(i) > count ||
            static_cast<std::int64_t>(i) < -static_cast<std::int64_t>(count)) {
            NoSuchObject();
        }
        // Positions count from 1, or from -1 backwards, and indexes from 0. With 5 elements, 1
        // gives index 0, -1 gives 4 and -5 gives 0, while 0, 6 and -6 were refused above.
        return Found(container.FindElementByIndex(desiredClass, i > 0 ? i - 1 : count + i));
    }
    DescType ordinal = 0;
    // Key data that is neither a number nor a well-formed ordinal counts as not handled, which
    // differs from an element that does not exist.
    if (keyData->descriptorType != typeAbsoluteOrdinal ||
        AEGetDescDataSize(keyData) != sizeof ordinal ||
        AEGetDescData(keyData, &ordinal, sizeof ordinal) != noErr) {
        NotHandled();
    }
    // A negative index is the sign of an empty container and throws errAENoSuchObject.
    const auto element = [&](std::int32_t index) -> Object* {
        if (index < 0) {
            NoSuchObject();
        }
        return Found(container.FindElementByIndex(desiredClass, index));
    };
    switch (ordinal) {
    case kAEFirst:
        return element(container.CountElements(desiredClass) > 0 ? 0 : -1);
    case kAELast:
        // An empty container gives 0 - 1 = -1, which the helper refuses.
        return element(container.CountElements(desiredClass) - 1);
    case kAEMiddle: {
        const std::int32_t count = container.CountElements(desiredClass);
        // Rounds to the later of two middle elements: 5 elements give index 2, and so do 4.
        return element(count > 0 ? count / 2 : -1);
    }
    // Unlike the other ordinals, this one succeeds on an empty container and gives an empty
    // Collection. An element that comes back null keeps its place in it.
    case kAEAll: {
        const std::int32_t count = container.CountElements(desiredClass);
        auto all = std::make_unique<Collection>();
        for (std::int32_t i = 0; i < count; ++i) {
            all->push_back(container.FindElementByIndex(desiredClass, i));
        }
        return all.release();
    }
    default:
        NotHandled();
    }
}

OSErr AECoordinator::OSLAccessorCallback(DescType desiredClass, const AEDesc* containerToken,
                                         DescType, DescType keyForm, const AEDesc* keyData,
                                         AEDesc* resultToken, SRefCon) {
    // The library calls this through a C function pointer, so no exception may leave it; each one
    // becomes a status here.
    try {
        const ObjectReference container = CoerceToObject(containerToken);
        if (!container) {
            return errAENoSuchObject;
        }
        // Keeps a new Property or Collection alive until the token has its own reference.
        const ObjectReference found(Access(desiredClass, *container.Get(), keyForm, keyData));
        // Done before the token's reference is added, so that a throw here leaves no reference
        // behind that no token would release.
        StoreToken(resultToken, found.Get());
        // The token's own reference, which the disposal callback releases.
        found->AddTokenReference();
        return noErr;
    } catch (const ErrorCodeException& e) {
        return MacFramework::AppleEventHandlerBase::StatusOfErrorCode(e.GetErrorCode());
    } catch (...) {
        return errAEEventNotHandled;
    }
}

OSErr AECoordinator::OSLCountCallback(DescType desiredClass, DescType containerClass,
                                      const AEDesc* containerToken, SInt32* result) {
    try {
        // A null container class means the application, and the token is then not looked at.
        const ObjectReference container = containerClass == typeNull
                                              ? ObjectReference(GetRootObject())
                                              : CoerceToObject(containerToken);
        *result = container->CountElements(desiredClass);
        return noErr;
    } catch (const ErrorCodeException& e) {
        return MacFramework::AppleEventHandlerBase::StatusOfErrorCode(e.GetErrorCode());
    } catch (...) {
        return errAENoSuchObject;
    }
}

OSErr AECoordinator::OSLDisposeTokenCallback(AEDesc* token) {
    // Gives back what the accessor added, one reference for each object token.
    switch (token->descriptorType) {
    case typeAEList: {
        SInt32 count = 0;
        if (AECountItems(token, &count) == noErr) {
            for (SInt32 i = 1; i <= count; ++i) {
                // A copy of the list item, but with the same handle in it, so disposing of it
                // releases the reference that belongs to the item.
                Desc item;
                if (AEGetNthDesc(token, i, typeWildCard, nullptr, &item) == noErr) {
                    OSLDisposeTokenCallback(&item);
                }
            }
        }
        AEDisposeDesc(token);
        return noErr;
    }
    case typeNull:
        return noErr;
    case typeObjectToken: {
        // A token whose object is already gone has no reference to release.
        Object* object = nullptr;
        try {
            object = ObjectOfToken(token);
        } catch (...) {
        }
        // The handle is in the token, so the object had to be looked up before this. Its reference
        // goes last, because that may be what ends the object.
        AEDisposeDesc(token);
        if (object != nullptr) {
            object->RemoveTokenReference();
        }
        return noErr;
    }
    default:
        // Plain data holds no token reference, so its disposal is left to the library.
        return errAEEventNotHandled;
    }
}

OSErr AECoordinator::OSLCompareCallback(DescType comparisonOperator, const AEDesc* operand1,
                                        const AEDesc* operand2, Boolean* result) {
    try {
        // Kept apart from *result, which is written only when the comparison succeeded. The five
        // ordering operators all read the sign of Compare(): -1 makes "less than" and "less than
        // or equal" true and the other three false.
        bool value = false;
        switch (comparisonOperator) {
        case kAEGreaterThan:
            value = Compare(operand1, operand2) > 0;
            break;
        case kAELessThan:
            value = Compare(operand1, operand2) < 0;
            break;
        case kAELessThanEquals:
            value = Compare(operand1, operand2) <= 0;
            break;
        case kAEEquals:
            value = Compare(operand1, operand2) == 0;
            break;
        case kAEGreaterThanEquals:
            value = Compare(operand1, operand2) >= 0;
            break;
        case kAEBeginsWith:
            value = PairBeginsWith(operand1, operand2);
            break;
        case kAEContains:
            value = PairContains(operand1, operand2);
            break;
        case kAEEndsWith:
            value = PairEndsWith(operand1, operand2);
            break;
        default:
            return errAEEventNotHandled;
        }
        *result = value;
        return noErr;
    } catch (...) {
        // No status is passed on from here: whatever an operand throws, the comparison counts as
        // not handled.
        return errAEEventNotHandled;
    }
}

} // namespace AppleEventWrappers
