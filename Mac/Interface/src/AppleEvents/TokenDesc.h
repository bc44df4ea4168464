// AppleEventWrappers::TokenDesc, the token an object specifier resolves to,
// disposed (with the references it holds) at the end of its scope.
#pragma once

#include <CoreServices/AEDataModel.h>

namespace AppleEventWrappers {

class Object;

class TokenDesc {
public:
    // Resolves an object specifier ('obj '); any other descriptor leaves the
    // null token, the root. A failed resolution throws its status.
    explicit TokenDesc(const AEDesc* specifier);
    // The same on the event's parameter; a missing one throws -1701.
    TokenDesc(const AEDesc* event, AEKeyword keyword);
    TokenDesc(const TokenDesc&) = delete;
    TokenDesc& operator=(const TokenDesc&) = delete;
    ~TokenDesc();

    const AEDesc* Get() const { return &mToken; }
    // The object of an 'Obje' token, the root for the null token; anything
    // else, or a token whose object is gone, throws -1728.
    Object* GetObject() const;

private:
    void Resolve(const AEDesc* specifier);

    AEDesc mToken{typeNull, nullptr};
};

} // namespace AppleEventWrappers
