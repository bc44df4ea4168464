/*
 * Answers a script's reads and changes of one place, using its record when there is one and the
 * bare identifier when there is not. The two constructors settle which case applies, and an empty
 * mPlace marks a pseudo-place from then on. Plain values go out through GetProperty, the included
 * places through GetObjectProperty, and codes unknown here go to the base class. Changes reach the
 * record only as actions performed on mContext.
 */
#include "Mac/Sources/AEPlace.h"

#include "Mac/Sources/AEScriptSupport.h"
#include "Mac/Sources/ScriptingDocument.h"

#include "Engine/Context.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceRecord.h"
#include "Interface/AppleEvents/AECollection.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>

#include <memory>

namespace Vantrell::Merrow {

using AppleEventWrappers::AEParameter;
using AppleEventWrappers::Desc;
using AppleEventWrappers::Stream;

namespace {

using AEScript::Fail;

enum : std::uint32_t {
    cPlace = 'Plac',
    pID = 'ID  ',
    pName = 'pnam',
    pNotes = 'Note',
    pIncludedPlaces = 'IncP',
};

Context& ContextOf(PlaceRecord* record) {
    if (record == nullptr) {
        Fail(errAENoSuchObject);
    }
    return record->GetContext();
}

PlaceID PseudoPlace(PlaceID id) {
    if (id != AEPlace::kAnywhere && id != AEPlace::kAllPlaces) {
        Fail(errAENoSuchObject);
    }
    return id;
}

} // namespace

// Members are initialized in the order mPlace, mPlaceID, mContext, so the identifier is worked out
// before ContextOf can refuse a null record. That is why the null test is needed here too.
AEPlace::AEPlace(PlaceRecord* record)
    : mPlace(record)
    , mPlaceID(record != nullptr ? record->GetPlaceID() : kAnywhere)
    , mContext(ContextOf(record)) {}

AEPlace::AEPlace(ScriptingDocument& document, PlaceID id)
    : mPlaceID(PseudoPlace(id))
    , mContext(document.GetContext()) {}

AEPlace::~AEPlace() = default;

void AEPlace::CreateObjectSpecifier(AEDesc* specifier) const {
    ScriptingDocument::CreateElementSpecifier(mContext, cPlace, mPlaceID, specifier);
}

std::uint32_t AEPlace::GetAppleEventObjectClass() const {
    return cPlace;
}

AppleEventWrappers::Object* AEPlace::GetObjectProperty(std::uint32_t code) {
    if (code != pIncludedPlaces) {
        return Object::GetObjectProperty(code);
    }
    auto places = std::make_unique<AppleEventWrappers::Collection>();
    // A pseudo-place gives an empty collection, not an error. The unique_ptr frees the collection
    // if the AEPlace constructor throws for an identifier that has no record.
    if (mPlace) {
        for (const PlaceID id : mPlace->GetIncludedPlaces()) {
            places->push_back(new AEPlace(mContext.FindPlace(id).Get()));
        }
    }
    return places.release();
}

void AEPlace::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    switch (code) {
    case pID:
        stream << FormatUniqueID(mPlaceID);
        return;
    case pName:
        if (mPlace) {
            stream << mPlace->GetName();
        } else {
            stream << MacFramework::String::Localized(
                mPlaceID == kAnywhere ? "Anywhere" : "All places", "");
        }
        return;
    case pNotes:
        stream << (mPlace ? mPlace->GetNotes() : MacFramework::String());
        return;
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

void AEPlace::GetProperties(Stream& stream) {
    Object::GetProperties(stream);
    // 'IncP' is left out because GetProperty has no case for it; GetObjectProperty serves it.
    for (const std::uint32_t code : {pID, pName, pNotes}) {
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

void AEPlace::SetProperty(std::uint32_t code, const AEDesc* value) {
    // Foreign codes go to the base class before the pseudo-place test, so -10006 from here
    // concerns just the name and the notes. It is raised before the value is coerced.
    if (code != pName && code != pNotes) {
        Object::SetProperty(code, value);
        return;
    }
    if (!mPlace) {
        Fail(AppleEventWrappers::errAEWriteDenied);
    }
    const AEParameter<MacFramework::String, typeUnicodeText> text(value);
    if (code == pName) {
        mContext.Perform(MacFramework::String::Localized("Change Place Name", ""),
                         std::make_unique<SetPlaceNameAction>(mPlace, text));
    } else {
        mContext.Perform(MacFramework::String::Localized("Change Place Notes", ""),
                         std::make_unique<SetPlaceNotesAction>(mPlace, text));
    }
}

} // namespace Vantrell::Merrow
