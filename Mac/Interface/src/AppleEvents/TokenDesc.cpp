/*
 * Resolves an object specifier into a token on construction, keeps the token until destruction,
 * and looks up its scriptable object on request.
 */
#include "Interface/AppleEvents/TokenDesc.h"

#include "Interface/AppleEvents/AECoordinator.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>

namespace AppleEventWrappers {

TokenDesc::TokenDesc(const AEDesc* specifier) {
    DebugBlock block('ApEv', "TokenDesc::TokenDesc");
    Resolve(specifier);
}

TokenDesc::TokenDesc(const AEDesc* event, AEKeyword keyword) {
    DebugBlock block('ApEv', "TokenDesc::TokenDesc");
    AppleEventWrappers::Desc specifier;
    // The wild card keeps the parameter's own type, which Resolve tests to tell a specifier from
    // other data.
    ThrowIfError(AEGetParamDesc(event, keyword, typeWildCard, &specifier));
    Resolve(&specifier);
}

TokenDesc::~TokenDesc() {
    DebugBlock block('ApEv', "TokenDesc::~TokenDesc");
    AEDisposeToken(&mToken);
}

void TokenDesc::Resolve(const AEDesc* specifier) {
    if (specifier != nullptr && specifier->descriptorType == typeObjectSpecifier) {
        ThrowIfError(AEResolve(specifier, kAEIDoMinimum, &mToken));
    }
}

Object* TokenDesc::GetObject() const {
    // Still null when Resolve skipped its input, so a plain text parameter, for example, yields
    // the root object.
    if (mToken.descriptorType == typeNull) {
        return AECoordinator::GetRootObject();
    }
    return AECoordinator::ObjectOfToken(&mToken);
}

} // namespace AppleEventWrappers
