// Vantrell::Merrow::AEPlace, a place of an open document as a script sees
// it: an object of class 'Plac' made for one request, over a place record or
// for one of the two pseudo-places (0, anywhere; 1, all places), which have
// no record.
#pragma once

#include "Engine/Place.h"
#include "Engine/RecordTypes.h"
#include "Interface/AppleEvents/AEObject.h"

#include <cstdint>

class Context;
class PlaceRecord;

namespace Vantrell::Merrow {

class ScriptingDocument;

class AEPlace : public AppleEventWrappers::LightweightObject {
public:
    static constexpr PlaceID kAnywhere = kPlaceAnywhere;
    static constexpr PlaceID kAllPlaces = kPlaceAnyOpen;

    // A null record throws -1728.
    explicit AEPlace(PlaceRecord* record);
    // A pseudo-place of the document; an identifier other than 0 or 1
    // throws -1728.
    AEPlace(ScriptingDocument& document, PlaceID id);
    ~AEPlace() override;

    PlaceID GetPlaceID() const { return mPlaceID; }
    // Empty for a pseudo-place.
    const Place& GetPlace() const { return mPlace; }
    Context& GetContext() const { return mContext; }

    // The place by ID inside the specifier of its document.
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    std::uint32_t GetAppleEventObjectClass() const override;
    // 'IncP': the included places, as a collection.
    Object* GetObjectProperty(std::uint32_t code) override;
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    // 'pnam' and 'Note' of a place record; a pseudo-place refuses them
    // (-10006).
    void SetProperty(std::uint32_t code, const AEDesc* value) override;

private:
    Place mPlace;
    PlaceID mPlaceID;
    Context& mContext;
};

} // namespace Vantrell::Merrow
