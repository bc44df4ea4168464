/*
 * Wraps the engine's error, action and date calls for the scripting objects, so that a refused
 * request leaves by exception and not by a return value.
 */
#include "Mac/Sources/AEScriptSupport.h"

#include "Engine/Context.h"
#include "Engine/TimeAppleEvents.h"
#include "Platform/AEParameter.h"
#include "Platform/Action.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

namespace Vantrell::Merrow::AEScript {

void Fail(std::int32_t code) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, code);
}

void Perform(Context& context, const char* name, std::unique_ptr<Action> action) {
    context.Perform(MacFramework::String::Localized(name, ""), std::move(action));
}

Time DateOf(const AEDesc* value) {
    const Time time = AppleEventWrappers::AEParameter<Time, typeLongDateTime>(value);
    // Coercion can succeed and still yield an unset time, so this is tested separately.
    if (!time.IsSet()) {
        Fail(errAECoercionFail);
    }
    return time;
}

} // namespace Vantrell::Merrow::AEScript
